// Tests of the route's door frames painted into the camera files: the strips a frame covers coded again, the
// others kept, against the whole picture decoded and coded again.
#include "tools/mksample/SampleRoute.h"

#include "engine/render/CameraImage.h"
#include "engine/world/LevelInfo.h"
#include "tools/datakit/CameraEncoder.h"
#include "tools/mksample/SampleBrewery.h"
#include "tools/mksample/SampleGeometry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>

namespace {

using namespace sample;

// Noise over every value of each component, one-pixel checkers of black and white, and smooth ramps, in
// patches: the transform's details reach their widest on the checkers.
RgbPicture Patches(uint32_t seed)
{
    RgbPicture picture(kCameraImageWidth, kCameraImageHeight);
    uint32_t state = seed * 2654435761u + 1;
    for (int y = 0; y < picture.height; ++y) {
        for (int x = 0; x < picture.width; ++x) {
            uint8_t* p = picture.At(x, y);
            const uint32_t kind = (uint32_t(x / 40) + uint32_t(y / 48) + seed) % 3;
            for (int c = 0; c < 3; ++c) {
                state = state * 1664525u + 1013904223u;
                p[c] = kind == 0   ? uint8_t(state >> 24)
                       : kind == 1 ? uint8_t(((x ^ y ^ c) & 1) ? 255 : 0)
                                   : uint8_t((x + 2 * y + 50 * c) & 0xFF);
            }
        }
    }
    return picture;
}

// Every camera a door of the level stands in, each coded from its own picture, and one no door stands in.
SampleFiles DoorCameras(int level)
{
    SampleFiles files;
    uint32_t seed = uint32_t(level) * 100;
    for (const RouteLink& link : SampleRoute_Links()) {
        for (const RouteDoorAt& at : {link.from, link.to}) {
            const std::string name = CameraEncoder_FileName(kLevelInfo[level].code, at.path, at.camera);
            if (at.level != level ||
                std::any_of(files.begin(), files.end(), [&](const SampleFile& f) { return f.name == name; })) {
                continue;
            }
            files.push_back({name, CameraEncoder_CameraFile(Patches(++seed), at.path, at.camera)});
        }
    }
    files.push_back({CameraEncoder_FileName(kLevelInfo[level].code, 40, 9), CameraEncoder_CameraFile(Patches(7), 40, 9)});
    return files;
}

TEST(SampleRoute, PaintedExitsEqualTheWholePictureCodedAgain)
{
    for (int level : {1, 2, kDepotLevel, kBoneValeLevel, kBreweryLevel}) {
        SCOPED_TRACE("level " + std::to_string(level));
        const SampleFiles made = DoorCameras(level);
        SampleFiles fast = made, reference = made;
        std::string error;
        ASSERT_TRUE(SampleRoute_PaintExits(level, &fast, &error)) << error;
        ASSERT_TRUE(SampleRoute_PaintExitsReference(level, &reference, &error)) << error;
        ASSERT_EQ(fast.size(), made.size());
        int painted = 0;
        for (size_t i = 0; i < made.size(); ++i) {
            EXPECT_EQ(fast[i].bytes, reference[i].bytes) << made[i].name;
            painted += fast[i].bytes != made[i].bytes;
        }
        EXPECT_GT(painted, 0);
        EXPECT_EQ(fast.back().bytes, made.back().bytes);
    }
}

TEST(SampleRoute, MissingOrDamagedDoorCameraIsAnError)
{
    const SampleFiles made = DoorCameras(2);
    SampleFiles missing(made.begin() + 1, made.end());
    SampleFiles cut = made;
    cut[0].bytes.resize(cut[0].bytes.size() / 2);
    SampleFiles oddStrip = made;
    oddStrip[0].bytes[16] ^= 1; // the first strip's length
    for (SampleFiles* files : {&missing, &cut, &oddStrip}) {
        SampleFiles again = *files;
        std::string fastError, referenceError;
        EXPECT_FALSE(SampleRoute_PaintExits(2, files, &fastError));
        EXPECT_FALSE(SampleRoute_PaintExitsReference(2, &again, &referenceError));
        EXPECT_NE(fastError.find(made[0].name), std::string::npos) << fastError;
        EXPECT_EQ(fastError, referenceError);
    }
}

} // namespace
