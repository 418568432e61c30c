#include "tools/mksample/SampleWorks.h"

#include "engine/world/CollisionLines.h"
#include "engine/world/MapRecordType.h"
#include "tools/datakit/CameraEncoder.h"
#include "tools/mksample/SampleGeometry.h"
#include "tools/mksample/SamplePictureCanvas.h"

#include <algorithm>
#include <cmath>

using namespace sample;

namespace {

constexpr int kRow = 0;

MapRect Rect(int left, int top, int right, int bottom)
{
    return MapRect{int16_t(left), int16_t(top), int16_t(right), int16_t(bottom)};
}

// Rust-brown brick with soot above, a riveted iron floor, and the two pillars that close the hall.
SampleRgb GatePixel(double wx, double wy)
{
    const double n = SampleNoise_Fractal(211, wx / 24.0, wy / 24.0, 3);
    if (wy >= kWorksFloorY) {
        const SampleRgb iron = SampleRgb_Mix({36, 34, 34}, {74, 70, 66}, n);
        return wy < kWorksFloorY + 3 ? SampleRgb{128, 120, 108} : iron;
    }
    if (wx < 24 || wx > kViewWidth - 24) {
        return SampleRgb_Mix({40, 36, 34}, {92, 84, 76}, n);
    }
    const int row = int(wy / 14.0);
    const double bx = std::fmod(wx + (row % 2) * 16.0, 32.0), by = std::fmod(wy, 14.0);
    SampleRgb brick = SampleRgb_Mix({88, 44, 30}, {146, 78, 48}, n);
    if (bx < 1.5 || by < 1.5) {
        brick = {52, 40, 36};
    }
    const double soot = std::clamp(1.0 - wy / 120.0, 0.0, 1.0);
    return SampleRgb_Scale(brick, 1.0 - 0.6 * soot);
}

RgbPicture GatePicture(int camera)
{
    constexpr int kWidth = 640, kHeight = 240;
    const int left = (camera - 1) * kCellWidth, top = kRow * kCellHeight;
    SamplePictureCanvas c(kWidth, kHeight);
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            c.Plot(x, y, GatePixel(left + (x + 0.5) * kViewWidth / kWidth, top + y + 0.5));
        }
    }
    return c.Take();
}

} // namespace

PathDescription SampleWorks_GatePath()
{
    PathDescription d;
    d.level = kWorksLevel;
    d.path = kWorksGatePath;
    for (int camera : kWorksGateCameras) {
        d.cameras.push_back({camera - 1, kRow, camera, {}});
    }
    auto line = [&](int x1, int y1, int x2, int y2, LineType type) {
        PathLineDesc l{int16_t(x1), int16_t(y1), int16_t(x2), int16_t(y2)};
        l.type = uint8_t(type);
        d.lines.push_back(l);
    };
    line(0, kWorksFloorY, kCellWidth, kWorksFloorY, LineType::Floor);
    line(24, 20, 24, kWorksFloorY, LineType::WallA);
    line(kViewWidth - 24, 20, kViewWidth - 24, kWorksFloorY, LineType::WallB);
    d.records.push_back(
        PathRecord_Plain(MapRecordType::HeroStart, Rect(60, kWorksFloorY - 30, 80, kWorksFloorY - 10)));
    return d;
}

bool SampleWorks_GateCameras(SampleFiles* out, std::string* error)
{
    for (int camera : kWorksGateCameras) {
        std::vector<uint8_t> bytes = CameraEncoder_CameraFile(GatePicture(camera), kWorksGatePath, camera);
        if (bytes.empty()) {
            if (error) {
                *error = "works gate camera " + std::to_string(camera) + " was not encoded";
            }
            return false;
        }
        out->push_back({CameraEncoder_FileName("NE", kWorksGatePath, camera), std::move(bytes)});
    }
    return true;
}

bool SampleWorks_GateArt(SampleFiles*, std::string*)
{
    return true;
}
