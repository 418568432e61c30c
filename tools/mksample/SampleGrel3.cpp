#include "tools/mksample/SampleGrel3.h"

#include "engine/world/CollisionLines.h"
#include "engine/world/MapRecordType.h"
#include "engine/world/records/GrelRecord.h"
#include "engine/world/records/ShadowZoneRecord.h"
#include "tools/mksample/SampleCameraFiles.h"
#include "tools/mksample/SampleGeometry.h"
#include "tools/mksample/SampleGrelArt.h"
#include "tools/mksample/SampleHall.h"
#include "tools/mksample/SamplePictureCanvas.h"

#include <cmath>

using namespace sample;

namespace {

constexpr int kGroup = 9;
constexpr int kPassageTop = kBeatFloorY - 110;
constexpr int kRecessRight = 95;

// Brown rock with timber props; the passage along the floor darker, the recess nearly black.
SampleRgb BeatPixel(double wx, double wy, double n)
{
    const int top = kBeatRow * kCellHeight;
    const SampleRgb rock = SampleRgb_Mix({52, 38, 26}, {112, 86, 60}, std::floor(n * 5.0) / 4.0);
    if (wx < kBeatLeftWallX || wx >= kBeatRightWallX) {
        return SampleRgb_Scale(rock, 1.15);
    }
    if (wy >= kBeatFloorY) {
        return wy < kBeatFloorY + 2 ? SampleRgb{170, 140, 100}
                                    : SampleRgb_Scale(rock, 0.9 - 0.4 * (wy - kBeatFloorY) / 40.0);
    }
    if (wy < top + 22 + 8 * SampleNoise_Value(73, wx / 44.0, 0.5)) {
        return SampleRgb_Scale(rock, 0.7);
    }
    // Props every 150 units with a beam over the passage.
    const double prop = SampleFmod(wx + 1000.0, 150.0);
    if (wx < kBeatPassageRight && std::abs(wy - kPassageTop) < 4) {
        return {96, 64, 34};
    }
    if (prop < 8 && wy > kPassageTop) {
        return {120, 82, 44};
    }
    SampleRgb back = SampleRgb_Scale(rock, 0.8);
    if (wx < kRecessRight && wy > kPassageTop) {
        return SampleRgb_Scale(back, 0.25);
    }
    if (wx < kBeatPassageRight && wy > kPassageTop) {
        return SampleRgb_Scale(back, 0.55);
    }
    // Lamps on the wall above the passage.
    const double lx = SampleFmod(wx + 1075.0, 150.0) - 75.0, ly = wy - (kPassageTop - 30);
    const double glow = std::exp(-(lx * lx + ly * ly) / 60.0);
    return SampleRgb_Mix(back, {255, 220, 140}, std::min(1.0, glow * 1.5));
}

RgbPicture BeatPicture(int camera)
{
    return SampleCamera_RowPicture(camera, kBeatRow, {71, 36.0, 24.0, 3}, BeatPixel);
}

} // namespace

PathDescription SampleGrel3_BeatPath()
{
    PathDescription d = SampleHall_Path(kBeatPath, kBeatCameras, kBeatRow, kBeatFloorY, kBeatLeftWallX, kBeatRightWallX);

    d.records.push_back(
        PathRecord_Plain(MapRecordType::HeroStart, WorldRect(38, kBeatFloorY - 30, 58, kBeatFloorY - 10)));

    // The guard stands a moment, then walks between its bounds, pausing and turning at each.
    const GrelRecord guard = SampleGrelArt_Patrol(1, 1, kGroup, 30, 60);
    d.records.push_back(PathRecord_Of(MapRecordType::Grel,
                                      WorldRect(kBeatGuardX, kBeatFloorY - 10, kBeatGuardX + 20, kBeatFloorY), guard));
    SampleGrelArt_AddBounds(&d, kGroup, kBeatBoundLeftX, kBeatBoundRightX, kBeatFloorY);
    // The recess and the passage hide the hero. A zone hides only a figure wholly inside it, so it reaches well
    // below the floor (crouched frames hang a little under the feet). The guard looks it up in the camera cell of
    // the figure's middle: each cell the passage crosses has its own zone, and the two overlap by more than a
    // figure's half width so that one holds him wherever his middle is.
    const int zoneTop = kBeatRow * kCellHeight, zoneBottom = kBeatFloorY + 30;
    d.records.push_back(
        PathRecord_Plain(MapRecordType::HidingZone, WorldRect(0, zoneTop, kCellWidth + 75, zoneBottom)));
    d.records.push_back(PathRecord_Plain(MapRecordType::HidingZone,
                                         WorldRect(kCellWidth - 75, zoneTop, kBeatPassageRight, zoneBottom)));
    ShadowZoneRecord shade;
    shade.red = shade.green = -60;
    shade.blue = -40;
    shade.layerFilter = 2;
    d.records.push_back(PathRecord_Of(MapRecordType::ShadowZone,
                                      WorldRect(kBeatLeftWallX, kPassageTop, kRecessRight, kBeatFloorY), shade));
    return d;
}

bool SampleGrel3_AddCameras(SampleFiles* out, std::string* error)
{
    return SampleCamera_AddAll(out, "MI", kBeatPath, kBeatCameras, BeatPicture, "guard's beat", error);
}
