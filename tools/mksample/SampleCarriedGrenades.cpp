#include "tools/mksample/SampleCarriedGrenades.h"

#include "engine/world/MapRecordType.h"
#include "engine/world/records/GrenadeMachineRecord.h"
#include "tools/datakit/PathWriter.h"
#include "tools/mksample/SampleBrewery.h"

void SampleCarriedGrenades_AddRecords(PathDescription* d)
{
    using namespace sample;
    // The arm throws to the right, away from the wall; the dog's blow-up art is left out.
    GrenadeMachineRecord machine;
    machine.size = 0;
    machine.facing = 0;
    machine.flags = 0x2;
    machine.count = kBreweryMachineCount;
    d->records.push_back(PathRecord_Of(MapRecordType::GrenadeMachine,
                                       MapRect{int16_t(kBreweryMachineLeft), int16_t(kBreweryFloorY - 20),
                                               int16_t(kBreweryMachineLeft + 25), int16_t(kBreweryFloorY)},
                                       machine));
}
