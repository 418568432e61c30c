#include "tools/mksample/SampleFlyingLocker.h"

#include "engine/world/MapRecordType.h"
#include "engine/world/records/FlyingGrelRecord.h"
#include "tools/mksample/SampleCrawlingGrel.h"

using namespace sample;

void SampleFlyingLocker_AddRecord(PathDescription* d)
{
    // What comes out: a flying guard that rises and keeps watch at once, throwing no grenades.
    FlyingGrelRecord guard;
    guard.scale = 0;
    guard.startKind = 2;
    guard.pauseMin = 30;
    guard.pauseMax = 70;
    guard.facing = 0;
    guard.chantLookTime = 40;
    guard.lostPause = 40;
    guard.alertDelay = 30;
    guard.listenTime = 60;
    guard.grenadeDelay = 70;
    guard.topSpeed = 3;
    guard.grenadeSwitch = 0;
    d->records.push_back(PathRecord_Of(MapRecordType::FlyingGrelLocker,
                                       MapRect{int16_t(kCrawlFlyerLockerLeft), int16_t(kCrawlFloorY - 20),
                                               int16_t(kCrawlFlyerLockerLeft + 20), int16_t(kCrawlFloorY)},
                                       guard));
}
