#include "tools/mksample/SampleGoodsLift.h"

#include "engine/world/MapRecordType.h"
#include "engine/world/records/LeverRecord.h"
#include "engine/world/records/LiftMoverRecord.h"
#include "engine/world/records/LiftStopRecord.h"
#include "engine/world/records/ThrowableDispenserRecord.h"
#include "engine/world/records/TimedBombRecord.h"
#include "mechanisms/LiftBase.h"
#include "tools/mksample/SampleHazards.h"

using namespace sample;

void SampleGoodsLift_AddRecords(PathDescription* d)
{
    const auto stop = [&](int top, LiftStopKind kind, int16_t home) {
        LiftStopRecord r;
        r.liftId = kHazardsLiftId;
        r.stopKind = int16_t(kind);
        r.homeStop = home;
        d->records.push_back(PathRecord_Of(MapRecordType::LiftStop,
                                           MapRect{int16_t(kHazardsLiftX - 50), int16_t(top),
                                                   int16_t(kHazardsLiftX + 50), int16_t(top + 30)},
                                           r));
    };
    // Home at the bottom, its platform a little over the floor; the wheel hangs under the ceiling's cable run.
    stop(kHazardsLiftBottomY, LiftStopKind::Bottom, 1);
    stop(kHazardsLiftTopY, LiftStopKind::Top, 0);
    d->records.push_back(PathRecord_Plain(MapRecordType::LiftWheel,
                                          MapRect{int16_t(kHazardsLiftX - 5), int16_t(kHazardsLiftTopY - 50),
                                                  int16_t(kHazardsLiftX + 5), int16_t(kHazardsLiftTopY - 40)}));

    // The lever sends it up; pulled back, the mover brings it down again.
    LiftMoverRecord mover;
    mover.switchId = kHazardsLiftSwitch;
    mover.liftId = kHazardsLiftId;
    mover.startUpwards = 1;
    d->records.push_back(PathRecord_Of(MapRecordType::LiftMover,
                                       MapRect{int16_t(kHazardsLiftX - 5), int16_t(kHazardsLiftTopY),
                                               int16_t(kHazardsLiftX + 5), int16_t(kHazardsLiftTopY + 10)},
                                       mover));
    LeverRecord lever;
    lever.switchOp = 2;
    lever.onSound = 3;
    lever.offSound = 3;
    lever.switchId = kHazardsLiftSwitch;
    d->records.push_back(PathRecord_Of(MapRecordType::Lever,
                                       MapRect{int16_t(kHazardsLiftLeverX - 30), int16_t(kHazardsFloorY - 20),
                                               int16_t(kHazardsLiftLeverX + 30), int16_t(kHazardsFloorY)},
                                       lever));

    // A timed bomb lying on the platform, found there by its first look for a lift.
    TimedBombRecord bomb;
    bomb.size = 0;
    bomb.fuse = 150;
    bomb.flags = 2;
    d->records.push_back(PathRecord_Of(MapRecordType::TimedBomb,
                                       MapRect{int16_t(kHazardsLiftBombX - 18), int16_t(kHazardsLiftBottomY - 17),
                                               int16_t(kHazardsLiftBombX + 18), int16_t(kHazardsLiftBottomY)},
                                       bomb));

    // Rocks to throw at it: the sack by the lever tosses them toward the shaft.
    ThrowableDispenserRecord sack;
    sack.direction = 1;
    sack.speedX = 512;
    sack.speedUp = 1280;
    sack.scale = 0;
    sack.countPerHit = 3;
    d->records.push_back(PathRecord_Of(MapRecordType::RockSack,
                                       MapRect{int16_t(kHazardsRockSackX - 20), int16_t(kHazardsFloorY - 80),
                                               int16_t(kHazardsRockSackX + 20), int16_t(kHazardsFloorY - 40)},
                                       sack));
}
