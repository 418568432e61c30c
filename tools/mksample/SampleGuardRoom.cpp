#include "tools/mksample/SampleGuardRoom.h"

#include "engine/world/CollisionLines.h"
#include "engine/world/MapRecordType.h"
#include "engine/world/records/GrelRecord.h"
#include "engine/world/records/MorbathRecord.h"
#include "tools/datakit/CameraEncoder.h"
#include "tools/mksample/SampleGeometry.h"
#include "tools/mksample/SamplePictureCanvas.h"
#include "tools/mksample/SampleWorks.h"

#include <algorithm>
#include <cmath>

using namespace sample;

namespace {

constexpr int kRow = 0;
constexpr int kWallLeft = 24;
constexpr int kWallRight = kCellWidth + kViewWidth - 24;

MapRect Rect(int left, int top, int right, int bottom)
{
    return MapRect{int16_t(left), int16_t(top), int16_t(right), int16_t(bottom)};
}

// Grey-green stone blocks under a row of barred windows, a plank floor, and racks of batons on the back wall.
SampleRgb GuardRoomPixel(double wx, double wy)
{
    const double n = SampleNoise_Fractal(419, wx / 18.0, wy / 18.0, 3);
    if (wy >= kGuardRoomFloorY) {
        const SampleRgb wood = SampleRgb_Mix({66, 46, 28}, {100, 72, 44}, n);
        return wy < kGuardRoomFloorY + 3 ? SampleRgb{140, 112, 72}
                                         : (std::fmod(wx, 60.0) < 2.0 ? SampleRgb{40, 28, 18} : wood);
    }
    if (wx < kWallLeft || wx > kWallRight) {
        return SampleRgb_Mix({40, 44, 40}, {70, 76, 68}, n);
    }
    const double row = std::floor(wy / 22.0);
    const double bx = std::fmod(wx + (int(row) % 2) * 24.0, 48.0);
    SampleRgb c = SampleRgb_Mix({74, 84, 76}, {112, 124, 110}, n);
    if (bx < 2.0 || std::fmod(wy, 22.0) < 2.0) {
        c = {48, 54, 48};
    }
    // Barred windows high up, letting in a cold light.
    const double wxm = std::fmod(wx, 150.0);
    if (wy > 40 && wy < 90 && wxm > 55 && wxm < 95) {
        c = std::fmod(wxm, 10.0) < 2.5 ? SampleRgb{30, 30, 34} : SampleRgb{150, 170, 190};
    }
    // Baton racks at waist height.
    if (wy > 130 && wy < 136 && wxm > 20 && wxm < 130) {
        c = {90, 60, 30};
    }
    if (wy > 110 && wy < 160 && wxm > 30 && wxm < 120 && std::fmod(wxm, 14.0) < 3.0) {
        c = {60, 40, 24};
    }
    return c;
}

RgbPicture GuardRoomPicture(int camera)
{
    constexpr int kWidth = 640, kHeight = 240;
    const int left = (camera - 1) * kCellWidth, top = kRow * kCellHeight;
    SamplePictureCanvas c(kWidth, kHeight);
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            c.Plot(x, y, GuardRoomPixel(left + (x + 0.5) * kViewWidth / kWidth, top + y + 0.5));
        }
    }
    return c.Take();
}

PathRecordDesc Guard(int16_t startKind, int16_t facing, int atX)
{
    GrelRecord g;
    g.startKind = startKind;
    g.facing = facing;
    g.startWait = 30000; // the watch stands until it is called
    g.challengeWait = 30;
    g.burstShots = 3;
    g.listenTime = 60;
    g.pauseLeftMin = g.pauseRightMin = 30;
    g.pauseLeftMax = g.pauseRightMax = 60;
    return PathRecord_Of(MapRecordType::Grel, Rect(atX, kGuardRoomFloorY - 10, atX + 20, kGuardRoomFloorY), g);
}

} // namespace

PathDescription SampleGuardRoom_Path()
{
    PathDescription d;
    d.level = kWorksLevel;
    d.path = kGuardRoomPath;
    for (int camera : kGuardRoomCameras) {
        d.cameras.push_back({camera - 1, kRow, camera, {}});
    }
    auto line = [&](int x1, int y1, int x2, int y2, LineType type) {
        PathLineDesc l{int16_t(x1), int16_t(y1), int16_t(x2), int16_t(y2)};
        l.type = uint8_t(type);
        d.lines.push_back(l);
    };
    line(0, kGuardRoomFloorY, 2 * kCellWidth, kGuardRoomFloorY, LineType::Floor);
    line(kWallLeft, 20, kWallLeft, kGuardRoomFloorY, LineType::WallA);
    line(kWallRight, 20, kWallRight, kGuardRoomFloorY, LineType::WallB);
    d.records.push_back(PathRecord_Plain(MapRecordType::HeroStart, Rect(kGuardRoomHeroX - 10, kGuardRoomFloorY - 30,
                                                                        kGuardRoomHeroX + 10, kGuardRoomFloorY - 10)));
    // The executive comes first: the follower looks for it as it is made.
    MorbathRecord executive;
    executive.facesLeft = 0;
    executive.alarmDelay = 60;
    executive.calmDownTime = 150;
    d.records.push_back(PathRecord_Of(MapRecordType::Morbath,
                                      Rect(kGuardRoomExecutiveX - 10, kGuardRoomFloorY - 40, kGuardRoomExecutiveX + 10,
                                           kGuardRoomFloorY),
                                      executive));
    d.records.push_back(Guard(6, 1, kGuardRoomFollowerX));
    d.records.push_back(Guard(1, 0, kGuardRoomWatchX));
    return d;
}

bool SampleGuardRoom_Cameras(SampleFiles* out, std::string* error)
{
    for (int camera : kGuardRoomCameras) {
        std::vector<uint8_t> bytes = CameraEncoder_CameraFile(GuardRoomPicture(camera), kGuardRoomPath, camera);
        if (bytes.empty()) {
            if (error) {
                *error = "guard room camera " + std::to_string(camera) + " was not encoded";
            }
            return false;
        }
        out->push_back({CameraEncoder_FileName("NE", kGuardRoomPath, camera), std::move(bytes)});
    }
    return true;
}

bool SampleGuardRoom_Art(SampleFiles*, std::string*)
{
    return true;
}
