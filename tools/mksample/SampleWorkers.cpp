/*
 * Builds the workers' hall twice from one worker table: as a painted backdrop and as the path's
 * collision lines and records. Each camera's picture comes from a per-pixel function in hall
 * coordinates, while the path walks the same table and places every worker with its lever, wheel
 * and lamp. The two halves share only constants and literal offsets, so a wall, wheel or lamp
 * moved in one must be moved in the other.
 */
#include "tools/mksample/SampleWorkers.h"

#include "creatures/tessuk/Tessuk.h"
#include "engine/core/SwitchTable.h"
#include "engine/world/CollisionLines.h"
#include "engine/world/MapRecordType.h"
#include "engine/world/records/LeverRecord.h"
#include "engine/world/records/StatusLightRecord.h"
#include "engine/world/records/TessukRecord.h"
#include "engine/world/records/WorkWheelRecord.h"
#include "tools/mksample/SampleCameraFiles.h"
#include "tools/mksample/SampleGeometry.h"
#include "tools/mksample/SampleHall.h"
#include "tools/mksample/SamplePictureCanvas.h"

#include <cmath>

using namespace sample;

namespace {

constexpr int kWidth = 3 * kCellWidth;
constexpr int kLeftWallX = 20;
// Ten units inside the right edge of the third camera's view, so the wall shows on screen.
constexpr int kRightWallX = 2 * kCellWidth + kViewWidth - 10;

// Brick walls in warm lamplight, a lamp over each worker, a stone floor.
SampleRgb HallPixel(double wx, double wy, double n)
{
    if (wx < kLeftWallX || wx >= kRightWallX) {
        return SampleRgb_Mix({70, 60, 52}, {110, 96, 80}, n);
    }
    if (wy >= kHallFloorY) {
        return wy < kHallFloorY + 2 ? SampleRgb{190, 176, 150} : SampleRgb_Mix({70, 64, 58}, {100, 92, 80}, n);
    }
    for (const HallWorker& w : kHallWorkers) {
        // A dark round plate behind each work wheel, on a post to the floor, and an iron plate for each lamp.
        // The distance is never below the column's offset: columns 32 or more off the plate need none.
        const double dx = std::abs(wx - w.x);
        if (w.atWheel && dx < 32.0) {
            const double r = std::hypot(dx, wy - (kHallFloorY - 40.0));
            // The plate is centred 40 above the floor with radius 32, so it ends 8 short of the
            // floor; the 8-wide post fills that gap.
            if (r < 32.0 || (dx < 4.0 && wy > kHallFloorY - 40.0)) {
                return r > 29.0 && r < 32.0 ? SampleRgb{120, 104, 84} : SampleRgb_Mix({30, 28, 30}, {50, 46, 46}, n);
            }
        }
        // A lever's lamp hangs over the lever, 25 left of its worker, while a wheel's lamp hangs
        // over the worker. The plate spans 91 to 109, leaving a margin round the lamp record's 95
        // to 105.
        const double lampDx = w.atLever ? std::abs(wx - (w.x - 25)) : dx;
        if ((w.leavesWheel || w.atLever) && lampDx < 9.0 && wy > 91.0 && wy < 109.0) {
            return lampDx > 7.0 || wy < 93.0 || wy > 107.0 ? SampleRgb{96, 92, 88} : SampleRgb{36, 34, 34};
        }
    }
    const int row = int(std::floor(wy / 12.0));
    // Odd rows shift by half a brick. At wx 32 an even row has a joint, (32 + 1000) mod 24 being
    // 0, while an odd row gives 12, mid-brick.
    const double bx = SampleFmod(wx + (row % 2 ? 12.0 : 0.0) + 1000.0, 24.0), by = SampleFmod(wy, 12.0);
    const SampleRgb brick = bx < 1.0 || by < 1.0 ? SampleRgb{52, 40, 34} : SampleRgb_Mix({104, 58, 42}, {140, 84, 60}, n);
    double light = 0.35;
    for (const HallWorker& w : kHallWorkers) {
        const double dx = wx - w.x, dy = wy - 40.0;
        light += 0.5 * std::exp(-(dx * dx + dy * dy) / (2.0 * 70.0 * 70.0));
    }
    // Glows of close neighbours add up, hence the cap: at x 812, y 40 the base 0.35, the worker's
    // own 0.5 and about 0.28 from the one at 887 already pass 1.
    return SampleRgb_Scale(brick, std::min(1.0, light));
}

// Cameras count from 1, so camera 2 starts one cell width along; sampling in hall coordinates
// carries the brickwork on from one camera to the next.
RgbPicture HallPicture(int camera)
{
    return SampleCamera_Picture((camera - 1) * kCellWidth, 0, {97, 40.0, 30.0, 3}, HallPixel);
}

} // namespace

PathDescription SampleWorkers_HallPath()
{
    PathDescription d = SampleHall_Row(kHallLevel, kHallPath, kHallCameras, 0);
    auto line = [&](int x1, int y1, int x2, int y2, LineType type) {
        PathLineDesc l{int16_t(x1), int16_t(y1), int16_t(x2), int16_t(y2)};
        l.type = uint8_t(type);
        d.lines.push_back(l);
    };
    // The floor runs on under both walls, across all three cells; the wall lines stand at the same
    // x where the picture turns from wall to brick.
    line(0, kHallFloorY, kWidth, kHallFloorY, LineType::Floor);
    line(kLeftWallX, 20, kLeftWallX, kHallFloorY, LineType::WallA);
    line(kRightWallX, 20, kRightWallX, kHallFloorY, LineType::WallB);
    d.records.push_back(PathRecord_Plain(MapRecordType::HeroStart,
                                         WorldRect(kHallStartX, kHallFloorY - 30, kHallStartX + 20, kHallFloorY - 10)));
    for (const HallWorker& w : kHallWorkers) {
        TessukRecord f;
        f.kind = w.kind;
        f.moodIndex = w.moodIndex;
        f.blind = w.blind ? 1 : 0;
        f.facing = 0;
        if (w.kind == TessukKind::PowerGiver || w.kind == TessukKind::HealPowerGiver) {
            f.flagA8000 = 1; // offers its power when greeted
        }
        // Set only for the chiseller at the wheel; the wheel turner has atWheel without
        // leavesWheel and keeps 0.
        f.flagA0200 = w.leavesWheel ? 1 : 0;
        // The sad one, once distraught, can be consoled back to sad.
        f.flagA0400 = w.moodIndex == 2 ? 1 : 0;
        d.records.push_back(
            PathRecord_Of(MapRecordType::Tessuk, WorldRect(w.x - 10, kHallFloorY - 30, w.x + 10, kHallFloorY + 5), f));
        if (w.atLever) {
            // For the worker at 812 the lever is at 787 and its box spans 757 to 817, so the
            // worker stands within it.
            const int leverX = w.x - 25;
            LeverRecord lever;
            lever.switchOp = int16_t(SwitchOp::Toggle);
            lever.switchId = kHallLeverSwitch;
            lever.onSound = 3;
            lever.offSound = 3;
            d.records.push_back(PathRecord_Of(
                MapRecordType::Lever, WorldRect(leverX - 30, kHallFloorY - 20, leverX + 30, kHallFloorY), lever));
            StatusLightRecord lamp;
            // Lamp and lever share one switch, which is all that links them.
            lamp.mainSwitchId = kHallLeverSwitch;
            lamp.freePlacement = 1;
            d.records.push_back(
                PathRecord_Of(MapRecordType::StatusLight, WorldRect(leverX - 5, 95, leverX + 5, 105), lamp));
        }
        if (w.atWheel) {
            WorkWheelRecord wheel;
            // Only a wheel its worker leaves gets a switch, a threshold and a lamp; the other is
            // added with the record's default values.
            if (w.leavesWheel) {
                wheel.switchId = kHallWheelSwitch;
                wheel.threshold = kHallWheelThreshold;
                StatusLightRecord lamp;
                lamp.mainSwitchId = kHallWheelSwitch;
                lamp.freePlacement = 1;
                d.records.push_back(
                    PathRecord_Of(MapRecordType::StatusLight, WorldRect(w.x - 5, 95, w.x + 5, 105), lamp));
            }
            d.records.push_back(PathRecord_Of(MapRecordType::WorkWheel,
                                              WorldRect(w.x - 20, kHallFloorY - 10, w.x + 20, kHallFloorY), wheel));
        }
    }
    return d;
}

bool SampleWorkers_HallCameras(SampleFiles* out, std::string* error)
{
    return SampleCamera_AddAll(out, "FD", kHallPath, kHallCameras, HallPicture, "workers' hall", error);
}

// Adds nothing and reports success, leaving both arguments untouched.
bool SampleWorkers_HallArt(SampleFiles*, std::string*)
{
    return true;
}
