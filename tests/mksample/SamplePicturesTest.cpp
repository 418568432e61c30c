// Tests of the sample world's camera pictures: size, repeatability, distinct screens, and a mines tunnel whose
// floor and walls show where the collision lines are once the picture has been through the camera codec.
#include "tools/mksample/SamplePictures.h"

#include "engine/render/CameraImage.h"
#include "tools/datakit/CameraEncoder.h"
#include "tools/mksample/SampleFrontEndPictures.h"
#include "tools/mksample/SampleGeometry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

namespace {

struct Camera
{
    std::string name;
    RgbPicture picture;
};

std::vector<Camera> AllCameras()
{
    std::vector<Camera> cameras;
    for (int camera : sample::kStartCameras) {
        cameras.push_back({"start " + std::to_string(camera), SampleFrontEnd_PagePicture(camera)});
    }
    for (int i = 0; i < sample::kMinesCameraCount; ++i) {
        const int camera = sample::kMinesFirstCamera + i;
        cameras.push_back({"mines " + std::to_string(camera), SamplePicture_MinesCamera(camera)});
    }
    return cameras;
}

// A picture after the camera encoder and the engine's decoder, as 5-bit components.
class DecodedPicture
{
public:
    explicit DecodedPicture(const RgbPicture& picture)
    {
        CameraImage_BuildTables(11, 6, 0);
        std::vector<uint16_t> work(kCameraImageWorkWords);
        status = CameraImage_DecodePicture(CameraEncoder_EncodePicture(picture), work, {pixels_, kCameraImageWidth});
    }
    // Red, green and blue summed, 0-93.
    int Brightness(int x, int y) const
    {
        const uint16_t p = pixels_[size_t(y) * kCameraImageWidth + size_t(x)];
        return (p >> 11) + ((p >> 6) & 31) + (p & 31);
    }

    CameraImageStatus status = CameraImageStatus::Ok;

private:
    std::vector<uint16_t> pixels_ = std::vector<uint16_t>(size_t(kCameraImageWidth) * kCameraImageHeight);
};

// The first screen column whose pixel centre lies at or right of world x in the given mines camera.
int ScreenColumn(int camera, int worldX)
{
    const double x = (worldX - sample::MinesCellLeft(camera)) * double(kCameraImageWidth) / sample::kViewWidth;
    return int(std::ceil(x - 0.5));
}

} // namespace

TEST(SamplePictures, EveryCameraIsFullSizeRepeatableAndItsOwn)
{
    const std::vector<Camera> cameras = AllCameras();
    const std::vector<Camera> again = AllCameras();
    std::vector<std::array<double, 3>> means;
    for (size_t i = 0; i < cameras.size(); ++i) {
        SCOPED_TRACE(cameras[i].name);
        const RgbPicture& p = cameras[i].picture;
        ASSERT_EQ(p.width, 640);
        ASSERT_EQ(p.height, 240);
        ASSERT_EQ(p.rgb.size(), 640u * 240u * 3u);
        EXPECT_TRUE(p.rgb == again[i].picture.rgb);
        std::array<double, 3> mean{};
        for (size_t k = 0; k < p.rgb.size(); ++k) {
            mean[k % 3] += p.rgb[k];
        }
        for (double& m : mean) {
            m /= 640.0 * 240.0;
        }
        means.push_back(mean);
    }
    // Each front-end screen has its own colours, so its average colour stands apart from every other's.
    for (size_t i = 0; i < std::size(sample::kStartCameras); ++i) {
        for (size_t j = i + 1; j < std::size(sample::kStartCameras); ++j) {
            const double d =
                std::hypot(means[i][0] - means[j][0], means[i][1] - means[j][1], means[i][2] - means[j][2]);
            EXPECT_GT(d, 10.0) << cameras[i].name << " and " << cameras[j].name;
        }
    }
    // The mines pictures share their colours but not their content.
    for (size_t i = std::size(sample::kStartCameras); i < cameras.size(); ++i) {
        for (size_t j = i + 1; j < cameras.size(); ++j) {
            size_t differing = 0;
            for (size_t k = 0; k < cameras[i].picture.rgb.size(); ++k) {
                differing += cameras[i].picture.rgb[k] != cameras[j].picture.rgb[k];
            }
            EXPECT_GT(differing, cameras[i].picture.rgb.size() / 10) << cameras[i].name << " and " << cameras[j].name;
        }
    }
}

// The codec keeps smooth art small; a picture full of pixel noise would come near the raw 300 KB.
TEST(SamplePictures, CameraFilesStaySmall)
{
    for (const Camera& c : AllCameras()) {
        SCOPED_TRACE(c.name);
        const size_t size = CameraEncoder_CameraFile(c.picture, 1, 1).size();
        EXPECT_GT(size, 0u);
        EXPECT_LT(size, 64u * 1024u);
    }
}

// The floor's top edge lies on the floor line in every column of the tunnel: it is the brightest step downwards
// of the whole picture, and it is clear in each column on its own.
TEST(SamplePictures, MinesFloorShowsWhereTheFloorLineIs)
{
    const int floorRow = sample::kMinesFloorY - sample::kMinesCellTop;
    for (int i = 0; i < sample::kMinesCameraCount; ++i) {
        const int camera = sample::kMinesFirstCamera + i;
        SCOPED_TRACE(camera);
        const DecodedPicture decoded(SamplePicture_MinesCamera(camera));
        ASSERT_EQ(decoded.status, CameraImageStatus::Ok);
        const int from = std::max(0, ScreenColumn(camera, sample::kMinesLeftWallX) + 2);
        const int to = std::min(kCameraImageWidth, ScreenColumn(camera, sample::kMinesRightWallX) - 2);
        ASSERT_LT(from, to);
        int bestRow = -1;
        double bestStep = 0;
        // Over the gap in the floor there is no floor to show.
        const int gapFrom = ScreenColumn(camera, sample::kMinesTunnelGapLeft);
        const int gapTo = ScreenColumn(camera, sample::kMinesTunnelGapRight);
        const auto overGap = [&](int x) { return x >= gapFrom - 2 && x < gapTo + 2; };
        for (int y = 1; y < kCameraImageHeight; ++y) {
            double step = 0;
            int columns = 0;
            for (int x = from; x < to; ++x) {
                if (!overGap(x)) {
                    step += decoded.Brightness(x, y) - decoded.Brightness(x, y - 1);
                    ++columns;
                }
            }
            step /= columns;
            if (step > bestStep) {
                bestStep = step;
                bestRow = y;
            }
        }
        EXPECT_EQ(bestRow, floorRow);
        for (int x = from; x < to; ++x) {
            if (overGap(x)) {
                // Inside its lips the gap is dark below the floor's height.
                if (x >= gapFrom + 2 && x < gapTo - 2) {
                    EXPECT_LT(decoded.Brightness(x, floorRow + 4), 12) << "column " << x;
                }
                continue;
            }
            ASSERT_GE(decoded.Brightness(x, floorRow) - decoded.Brightness(x, floorRow - 1), 10) << "column " << x;
        }
    }
}

// Beyond each end wall stands solid rock, lighter than the tunnel's back wall; its sharpest edge near the wall is
// the wall line itself.
TEST(SamplePictures, MinesEndWallsShowWhereTheWallLinesAre)
{
    struct Case
    {
        int camera;
        int wallX;
        int searchFrom, searchTo; // screen columns to look for the edge in
    };
    const Case cases[] = {
        {sample::kMinesFirstCamera, sample::kMinesLeftWallX, 1, 120},
        {sample::kMinesFirstCamera + sample::kMinesCameraCount - 1, sample::kMinesRightWallX, 520, 640},
    };
    const int top = sample::kMinesWallTop - sample::kMinesCellTop + 40;
    const int bottom = sample::kMinesFloorY - sample::kMinesCellTop - 10;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.camera);
        const DecodedPicture decoded(SamplePicture_MinesCamera(c.camera));
        ASSERT_EQ(decoded.status, CameraImageStatus::Ok);
        const int wallColumn = ScreenColumn(c.camera, c.wallX);
        int bestColumn = -1;
        double bestStep = 0;
        for (int x = c.searchFrom; x < c.searchTo; ++x) {
            double step = 0;
            for (int y = top; y < bottom; ++y) {
                step += std::abs(decoded.Brightness(x, y) - decoded.Brightness(x - 1, y));
            }
            if (step > bestStep) {
                bestStep = step;
                bestColumn = x;
            }
        }
        EXPECT_EQ(bestColumn, wallColumn);
        // Rock is on the outer side.
        const int outer =
            c.wallX < sample::MinesCellLeft(c.camera) + sample::kViewWidth / 2 ? wallColumn - 4 : wallColumn + 4;
        const int inner =
            c.wallX < sample::MinesCellLeft(c.camera) + sample::kViewWidth / 2 ? wallColumn + 4 : wallColumn - 4;
        double rock = 0, tunnel = 0;
        for (int y = top; y < bottom; ++y) {
            rock += decoded.Brightness(outer, y);
            tunnel += decoded.Brightness(inner, y);
        }
        EXPECT_GT(rock, tunnel * 1.2);
    }
}
