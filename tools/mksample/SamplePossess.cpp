/*
 * Builds one sample path twice over, as a picture and as playable data: a ledge, a floor broken by
 * a gap, and a gas room beyond. PossessPixel paints the scene from the same position constants
 * that SamplePossess_Path turns into collision lines and records, so moving a shared constant
 * moves both. SamplePossess_AddCameras hands the painter to the shared camera code. The two entry
 * points don't call each other and agree only through those constants.
 */
#include "tools/mksample/SamplePossess.h"

#include "engine/world/CollisionLines.h"
#include "engine/world/MapRecordType.h"
#include "engine/world/records/CheckpointRecord.h"
#include "engine/world/records/EdgeRecord.h"
#include "engine/world/records/GasCountdownRecord.h"
#include "engine/world/records/GrelRecord.h"
#include "engine/world/records/LeverRecord.h"
#include "tools/mksample/SampleCameraFiles.h"
#include "tools/mksample/SampleGeometry.h"
#include "tools/mksample/SampleGrelArt.h"
#include "tools/mksample/SampleHall.h"
#include "tools/mksample/SamplePictureCanvas.h"

#include <cmath>

using namespace sample;

namespace {

// Given both to the guard and to its patrol bounds, so the two must keep the same value.
constexpr int kGroup = 10;
constexpr int kLeftWallX = 20;
constexpr int kRightWallX = 1105;
// Used only for painting; changing it moves the frame and the tint but no collision line or
// record.
constexpr int kGasRoomLeft = 470;

PathLineDesc Line(int x1, int y1, int x2, int y2, LineType type)
{
    PathLineDesc l{int16_t(x1), int16_t(y1), int16_t(x2), int16_t(y2)};
    l.type = uint8_t(type);
    return l;
}

// Grey rock; the ledge a lighter shelf, the gap black, the gas room tinged green behind a yellow-striped frame.
SampleRgb PossessPixel(double wx, double wy, double n)
{
    // The tests below run from front to back and the first match wins: the outer rock covers floor
    // and gap, and the floor covers the ledge's foot.
    const int top = kPossessRow * kCellHeight;
    // Rounding n down to quarters gives flat bands instead of a smooth blend: 0.5 gives floor(2.5)
    // / 4 = 0.5, and 0.7 gives 0.75.
    const SampleRgb rock = SampleRgb_Mix({46, 46, 52}, {108, 104, 110}, std::floor(n * 5.0) / 4.0);
    if (wx < kLeftWallX || wx >= kRightWallX || wy < top + 18) {
        return SampleRgb_Scale(rock, 1.1);
    }
    if (wy >= kPossessFloorY) {
        if (wx >= kPossessGapLeft && wx < kPossessGapRight) {
            return {6, 4, 4};
        }
        return wy < kPossessFloorY + 2 ? SampleRgb{160, 150, 130} : SampleRgb_Scale(rock, 0.8);
    }
    if (wx < kPossessLedgeRight && wy >= kPossessLedgeY) {
        return wy < kPossessLedgeY + 3 ? SampleRgb{170, 160, 140} : SampleRgb_Scale(rock, 0.95);
    }
    SampleRgb back = SampleRgb_Scale(rock, 0.7);
    if (wx >= kGasRoomLeft) {
        if (wx < kGasRoomLeft + 10) {
            // Stripes repeat every 20 pixels: a wy of 325 leaves 5 and is yellow, 335 leaves 15
            // and is dark.
            return SampleFmod(wy, 20.0) < 10 ? SampleRgb{200, 170, 30} : SampleRgb{30, 30, 30};
        }
        back = SampleRgb_Mix(back, {70, 150, 60}, 0.35);
    }
    return back;
}

RgbPicture PossessPicture(int camera)
{
    return SampleCamera_RowPicture(camera, kPossessRow, {83, 32.0, 22.0, 3}, PossessPixel);
}

} // namespace

PathDescription SamplePossess_Path()
{
    PathDescription d = SampleHall_Row(1, kPossessPath, kPossessCameras, kPossessRow);
    // The ledge, the guard's floor up to the gap, and the floor past it, one line per cell.
    d.lines.push_back(Line(kLeftWallX, kPossessLedgeY, kPossessLedgeRight, kPossessLedgeY, LineType::Floor));
    // No floor line spans the gap, so this one stops at its left lip and the next starts at its
    // right.
    d.lines.push_back(Line(kPossessLedgeRight, kPossessFloorY, kPossessGapLeft, kPossessFloorY, LineType::Floor));
    const int far[] = {kPossessGapRight, kCellWidth, 2 * kCellWidth, 3 * kCellWidth};
    for (int i = 0; i < 3; ++i) {
        PathLineDesc floor = Line(far[i], kPossessFloorY, far[i + 1], kPossessFloorY, LineType::Floor);
        // Before the push, size() is the index this floor is about to get, so its neighbours are
        // one below and one above. With 2 lines present the floors become 2, 3 and 4, linked -1/3,
        // 2/4 and 3/-1. Pushing another line inside the loop would break these links.
        floor.previous = int16_t(i > 0 ? d.lines.size() - 1 : -1);
        floor.next = int16_t(i < 2 ? d.lines.size() + 1 : -1);
        d.lines.push_back(floor);
    }
    // Two pixels below the painted ceiling band, which is 18 deep.
    const int top = kPossessRow * kCellHeight + 20;
    d.lines.push_back(Line(kLeftWallX, top, kLeftWallX, kPossessLedgeY, LineType::WallA));
    d.lines.push_back(Line(kPossessLedgeRight, kPossessLedgeY, kPossessLedgeRight, kPossessFloorY, LineType::WallA));
    d.lines.push_back(Line(kRightWallX, top, kRightWallX, kPossessFloorY, LineType::WallB));

    d.records.push_back(
        PathRecord_Plain(MapRecordType::HeroStart, WorldRect(40, kPossessLedgeY - 30, 60, kPossessLedgeY - 10)));
    // The guard stands below the ledge, looking out over the gap.
    const GrelRecord guard = SampleGrelArt_Patrol(0, 1, kGroup, 30, 60);
    d.records.push_back(
        PathRecord_Of(MapRecordType::Grel,
                      WorldRect(kPossessGuardX, kPossessFloorY - 10, kPossessGuardX + 20, kPossessFloorY), guard));
    // The bounds stay 20 pixels clear of the ledge face and 30 short of the gap.
    SampleGrelArt_AddBounds(&d, kGroup, kPossessLedgeRight + 20, kPossessGapLeft - 30, kPossessFloorY);
    // The gap kills whatever falls in; its lips can be caught by the hero.
    d.records.push_back(PathRecord_Plain(MapRecordType::DeadlyDrop, WorldRect(kPossessGapLeft, kPossessFloorY + 8,
                                                                              kPossessGapRight, kPossessFloorY + 38)));
    // Each record reaches 8 pixels to either side of its lip; the left lip gets facing 0, the
    // right one 1.
    for (auto [at, facing] : {std::pair{kPossessGapLeft, 0}, std::pair{kPossessGapRight, 1}}) {
        d.records.push_back(PathRecord_Of(MapRecordType::Edge,
                                          WorldRect(at - 8, kPossessFloorY, at + 8, kPossessFloorY + 40),
                                          EdgeRecord{.facing = int16_t(facing), .catchable = 1, .layer = 0}));
    }
    d.records.push_back(PathRecord_Of(
        MapRecordType::Checkpoint,
        WorldRect(kPossessCheckpointX - 10, kPossessFloorY - 60, kPossessCheckpointX + 10, kPossessFloorY),
        CheckpointRecord{.scales = 0, .continuePoint = 1}));
    // The gas clock, started by switch 1 (always on) as soon as its camera is shown, stopped by the lever.
    const int clockTop = kPossessRow * kCellHeight + 40;
    GasCountdownRecord gas;
    gas.startSwitch = 1;
    gas.duration = uint16_t(kPossessGasDuration);
    // Must match the lever's switchId below, or pulling the lever would not stop the clock.
    gas.stopSwitch = kPossessGasStopSwitch;
    d.records.push_back(
        PathRecord_Of(MapRecordType::GasCountdown,
                      WorldRect(kPossessGasClockLeft, clockTop, kPossessGasClockLeft + 40, clockTop + 16), gas));
    LeverRecord lever;
    lever.switchOp = 0;
    lever.onSound = 3;
    lever.offSound = 3;
    lever.switchId = kPossessGasStopSwitch;
    d.records.push_back(
        PathRecord_Of(MapRecordType::Lever,
                      WorldRect(kPossessLeverX - 30, kPossessFloorY - 20, kPossessLeverX + 30, kPossessFloorY), lever));
    return d;
}

bool SamplePossess_AddCameras(SampleFiles* out, std::string* error)
{
    return SampleCamera_AddAll(out, "MI", kPossessPath, kPossessCameras, PossessPicture, "possession", error);
}
