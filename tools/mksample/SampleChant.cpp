// The gas clock's record; the guard, its alcove and the deadly gap are the mines' own records.
#include "tools/mksample/SampleChant.h"

#include "engine/world/records/GasCountdownRecord.h"
#include "tools/datakit/PathWriter.h"
#include "tools/mksample/SampleGeometry.h"

using namespace sample;

void SampleChant_AddRecords(PathDescription* path)
{
    // The clock's top-left is where its "mm:ss" is drawn: high on the wall, right of the lever.
    const int16_t left = int16_t(MinesCellLeft(kChantGasClockCamera) + 290);
    const int16_t top = int16_t(kMinesCellTop + 40);
    GasCountdownRecord gas;
    gas.startSwitch = kMinesDoorSwitch; // started by the door's lever
    gas.duration = uint16_t(kChantGasDuration);
    gas.stopSwitch = 0; // nothing stops it
    path->records.push_back(
        PathRecord_Of(MapRecordType::GasCountdown, MapRect{left, top, int16_t(left + 40), int16_t(top + 16)}, gas));
}
