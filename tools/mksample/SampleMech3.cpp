// The workshop of path 3: its records (lines, lever, doors, wells, wheel and level change) and its pictures,
// plank walls with the door frames, the wells' mouths, the ledge and the wheel's post drawn in.
#include "tools/mksample/SampleMech3.h"
#include "engine/world/records/LevelChangeTriggerRecord.h"
#include "engine/world/records/WellRecord.h"
#include "tools/mksample/SampleCameraFiles.h"
#include "tools/mksample/SampleFrontEndDemos.h"

#include "engine/world/CollisionLines.h"
#include "engine/world/MapRecordType.h"
#include "engine/world/records/DoorRecord.h"
#include "engine/world/records/LeverRecord.h"
#include "engine/world/records/WorkWheelRecord.h"
#include "tools/mksample/SampleGeometry.h"
#include "tools/mksample/SampleHall.h"
#include "tools/mksample/SampleMechanisms.h"
#include "tools/mksample/SamplePictureCanvas.h"

#include <cmath>
#include <cstdlib>
#include <utility>
#include <vector>

using namespace sample;

namespace {

constexpr int16_t kDoorId = 31;
constexpr int16_t kBackDoorId = 32;
constexpr int16_t kArrivalWellId = 6;

MapRect Standing(int x, int halfWidth, int height)
{
    return MapRect{int16_t(x - halfWidth), int16_t(kShopFloorY - height), int16_t(x + halfWidth),
                   int16_t(kShopFloorY)};
}

MapRect WellMouth(int x)
{
    return Standing(x, 20, 50);
}

PathRecordDesc DoorTo(int x, int16_t doorId, int16_t toPath, int16_t toCamera, int16_t toDoorId, int16_t switchId)
{
    DoorRecord door;
    door.destinationLevel = 1;
    door.destinationPath = toPath;
    door.destinationCamera = toCamera;
    door.doorId = doorId;
    door.switchId = switchId;
    door.targetDoorId = toDoorId;
    door.openWhenOn = switchId != 0 ? 1 : 0; // a door with a switch opens on it; one without stands open
    return PathRecord_Of(MapRecordType::Door, Standing(x, 20, 70), door);
}

int CellLeft(int camera)
{
    return (camera - 1) * kCellWidth;
}

// ---- Pictures: warm plank walls over a stone floor ----

SampleRgb ShopPixel(double wx, double wy, double grain, double rock)
{
    // Brass foot plates on the floor a block either side of the lever, where he stands to reach it; in front of
    // the door frame beside them.
    for (int x : {kShopLeverX - 25, kShopLeverX + 25}) {
        if (std::abs(wx - x) < 9 && wy > kShopFloorY - 5 && wy <= kShopFloorY) {
            return std::abs(wx - x) < 7.5 && wy > kShopFloorY - 4 ? SampleRgb{236, 196, 90} : SampleRgb{110, 80, 34};
        }
    }
    const int top = kShopRow * kCellHeight;
    const int plank = int(std::floor(wy / 18.0));
    SampleRgb wood = SampleRgb_Mix({70, 44, 24}, {128, 86, 48}, grain);
    if (plank % 2) {
        wood = SampleRgb_Scale(wood, 0.88);
    }
    if (SampleFmod(wy, 18.0) < 1.0) {
        wood = SampleRgb_Scale(wood, 0.6); // the seams
    }
    const SampleRgb stone = SampleRgb_Mix({60, 58, 56}, {110, 104, 96}, rock);
    if (wx < kShopLeftWallX || wx >= kShopRightWallX) {
        return stone;
    }
    if (wy >= kShopFloorY) {
        return wy < kShopFloorY + 2 ? SampleRgb{190, 170, 130} : SampleRgb_Scale(stone, 0.9 - (wy - kShopFloorY) / 80.0);
    }
    if (wy < top + 20) {
        return SampleRgb_Scale(stone, 0.7); // the ceiling beam
    }
    // The two doors' frames and dark openings.
    for (int dx : {kShopDoorX, kShopBackDoorX, kShopEntryDoorX}) {
        if (std::abs(wx - dx) < 26 && wy > kShopFloorY - 78) {
            return std::abs(wx - dx) < 20 && wy > kShopFloorY - 72 ? SampleRgb{14, 12, 10} : SampleRgb{150, 140, 120};
        }
    }
    // The wells' stone rims and black mouths.
    for (int x : {kShopWellX, kShopArrivalWellX, kShopExpressWellX}) {
        if (std::abs(wx - x) < 22 && wy > kShopFloorY - 14) {
            return std::abs(wx - x) < 16 && wy > kShopFloorY - 10 ? SampleRgb{4, 4, 6} : SampleRgb{130, 130, 140};
        }
    }
    // The ledge, a thick shelf on two brackets.
    if (wx >= kShopLedgeLeft && wx < kShopLedgeRight) {
        if (wy >= kShopLedgeY && wy < kShopLedgeY + 6) {
            return {170, 120, 70};
        }
        if ((wx < kShopLedgeLeft + 5 || wx >= kShopLedgeRight - 5) && wy >= kShopLedgeY + 6 && wy < kShopLedgeY + 24) {
            return {90, 60, 30};
        }
    }
    // The lever's base and the wheel's post.
    if (std::abs(wx - kShopLeverX) < 10 && wy > kShopFloorY - 6) {
        return {80, 80, 90};
    }

    if (std::abs(wx - kShopWheelX) < 3 && wy > kShopFloorY - 52) {
        return {60, 40, 20};
    }
    return wood;
}

RgbPicture ShopPicture(int camera)
{
    return SampleCamera_Picture(CellLeft(camera), kShopRow * kCellHeight, {71, 90.0, 6.0, 3}, {73, 30.0, 20.0, 2},
                                ShopPixel);
}

} // namespace

PathDescription SampleMech3_Path()
{
    PathDescription d = SampleHall_Path(kShopPath, kShopCameras, kShopRow, kShopFloorY, kShopLeftWallX, kShopRightWallX);
    PathLineDesc ledge{int16_t(kShopLedgeLeft), int16_t(kShopLedgeY), int16_t(kShopLedgeRight), int16_t(kShopLedgeY)};
    ledge.type = uint8_t(LineType::Floor);
    d.lines.push_back(ledge);

    // Camera 1: the hero's start; the lever toggles the door's switch; the door leads to the far end (camera 3);
    // the express well's arrival throws him back toward the start.
    d.records.push_back(PathRecord_Plain(MapRecordType::HeroStart, Standing(kShopStartX, 10, 20)));
    LeverRecord lever;
    lever.switchOp = 2; // toggle
    lever.onSound = 3;
    lever.offSound = 3;
    lever.switchId = kShopDoorSwitch;
    d.records.push_back(PathRecord_Of(MapRecordType::Lever, Standing(kShopLeverX, 30, 20), lever));
    d.records.push_back(DoorTo(kShopDoorX, kDoorId, kShopPath, 3, kBackDoorId, kShopDoorSwitch));
    // The way in from the deep mine's wheel door, and back there (always open).
    d.records.push_back(DoorTo(kShopEntryDoorX, kShopEntryDoorId, kDeepPath, 2, kDeepDoorId, 0));
    WellRecord arrival;
    arrival.wellId = kArrivalWellId;
    // Out at the entry door's step, so that his walks stop where they stop from the door.
    arrival.throwX = int16_t(kShopEntryDoorX);
    arrival.throwY = int16_t(kShopFloorY);
    d.records.push_back(
        PathRecord_OfUpTo(MapRecordType::Well, WellMouth(kShopArrivalWellX), arrival, &WellRecord::throwY));

    // Camera 2: up out of the well onto the ledge; the wheel, whose switch fades out to the guard's beat.
    WellRecord well;
    well.throwX = int16_t(kShopLedgeLeft + 42); // on the ledge, on a step of the entry door's walks
    well.throwY = int16_t(kShopLedgeY);
    d.records.push_back(PathRecord_OfUpTo(MapRecordType::Well, WellMouth(kShopWellX), well, &WellRecord::throwY));
    WorkWheelRecord wheel;
    wheel.switchId = kShopWheelSwitch;
    wheel.threshold = kShopWheelThreshold;
    d.records.push_back(PathRecord_Of(MapRecordType::WorkWheel, Standing(kShopWheelX, 20, 10), wheel));
    LevelChangeTriggerRecord change;
    change.switchId = kShopWheelSwitch;
    change.level = kShopChangeLevel;
    change.path = kShopChangePath;
    change.camera = kShopChangeCamera;
    d.records.push_back(PathRecord_OfUpTo(MapRecordType::LevelChangeTrigger, Standing(kShopWheelX + 30, 5, 10), change,
                                          &LevelChangeTriggerRecord::camera));

    // Camera 3: the door back (always open) and the express well to the first camera.
    d.records.push_back(DoorTo(kShopBackDoorX, kBackDoorId, kShopPath, 1, kDoorId, 0));
    ExpressWellRecord express;
    express.offLevel = express.onLevel = 1;
    express.offPath = express.onPath = kShopPath;
    express.offCamera = express.onCamera = 1;
    express.offWell = express.onWell = kArrivalWellId;
    d.records.push_back(PathRecord_OfUpTo(MapRecordType::ExpressWell, WellMouth(kShopExpressWellX), express,
                                          &ExpressWellRecord::onWell));
    SampleDemos_AddPlayerRecords(&d);
    return d;
}

bool SampleMech3_AddCameras(SampleFiles* out, std::string* error)
{
    return SampleCamera_AddAll(out, "MI", kShopPath, kShopCameras, ShopPicture, "workshop", error);
}
