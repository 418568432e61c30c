// The gas clock's record; the guard, its alcove and the deadly gap are the mines' own records.
#include "tools/mksample/SampleChant.h"

#include "tools/datakit/PathWriter.h"
#include "tools/mksample/SampleGeometry.h"

using namespace sample;

void SampleChant_AddRecords(PathDescription* path)
{
    // The clock's top-left is where its "mm:ss" is drawn: high on the wall, right of the lever.
    const int16_t left = int16_t(MinesCellLeft(kChantGasClockCamera) + 290);
    const int16_t top = int16_t(kMinesCellTop + 40);
    PathRecordDesc clock = PathRecord_Plain(MapRecordType::GasCountdown, MapRect{left, top, int16_t(left + 40),
                                                                                 int16_t(top + 16)});
    clock.S16(16, kMinesDoorSwitch);           // started by the door's lever
    clock.U16(18, uint16_t(kChantGasDuration)); // frames
    clock.S16(20, 0);                           // nothing stops it
    path->records.push_back(clock);
}
