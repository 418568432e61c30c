#include "tools/mksample/SampleTessuk2.h"

#include "engine/world/MapRecordType.h"
#include "engine/world/records/TessukRecord.h"
#include "tools/datakit/PathWriter.h"
#include "tools/mksample/SampleGeometry.h"

void SampleTessuk2_AddRecords(PathDescription* path)
{
    using namespace sample;
    // One block right of the lever, facing the way the hero comes in; it keeps with him from camera to camera.
    TessukRecord scrubber;
    scrubber.kind = 1;
    scrubber.facing = 0;
    scrubber.voicePitch = 150;
    scrubber.flagA0002 = 1;
    const int16_t x = int16_t(kMinesLeverX + 25);
    path->records.push_back(PathRecord_Of(
        MapRecordType::Tessuk,
        MapRect{int16_t(x - 10), int16_t(kMinesFloorY - 60), int16_t(x + 10), int16_t(kMinesFloorY)}, scrubber));
}
