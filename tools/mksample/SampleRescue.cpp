#include "tools/mksample/SampleRescue.h"

#include "engine/world/MapRecordType.h"
#include "engine/world/records/BirdPortalRecord.h"
#include "engine/world/records/RescueTallyRecord.h"
#include "tools/datakit/PathWriter.h"
#include "tools/mksample/SampleGeometry.h"

void SampleRescue_AddRecords(PathDescription* path)
{
    using namespace sample;
    // A rescue portal: it stays open while the chant lasts, and the workers come to it from the left.
    BirdPortalRecord portal;
    portal.side = 1;
    portal.kind = 1;
    portal.appearSwitch = 1; // switch 1 always reads on
    path->records.push_back(PathRecord_Of(MapRecordType::BirdPortal,
                                          MapRect{int16_t(kMinesRescuePortalX - 20), int16_t(kMinesFloorY - 55),
                                                  int16_t(kMinesRescuePortalX + 20), int16_t(kMinesFloorY + 5)},
                                          portal));
    // High on the wall over the door: the level's workers, those left here, the rescued and the killed.
    RescueTallyRecord tally;
    tally.areaWorkers = 3;
    tally.areaIndex = 1;
    const int top = MinesCellTop(kMinesRescueCamera);
    path->records.push_back(PathRecord_Of(
        MapRecordType::RescueTally,
        MapRect{int16_t(kMinesDoorX + 5), int16_t(top + 24), int16_t(kMinesDoorX + 45), int16_t(top + 88)}, tally));
}
