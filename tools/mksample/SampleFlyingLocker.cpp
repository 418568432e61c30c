#include "tools/mksample/SampleFlyingLocker.h"

#include "engine/world/MapRecordType.h"
#include "tools/mksample/SampleCrawlingGrel.h"
#include "tools/mksample/SampleFlyingGrel.h"

using namespace sample;

void SampleFlyingLocker_AddRecord(PathDescription* d)
{
    // What comes out: a flying guard that rises and keeps watch at once, throwing no grenades.
    const FlyingGrelRecord guard = SampleFlyingGrel_Guard(2, 0);
    d->records.push_back(PathRecord_Of(MapRecordType::FlyingGrelLocker,
                                       MapRect{int16_t(kCrawlFlyerLockerLeft), int16_t(kCrawlFloorY - 20),
                                               int16_t(kCrawlFlyerLockerLeft + 20), int16_t(kCrawlFloorY)},
                                       guard));
}
