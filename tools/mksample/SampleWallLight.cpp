// A warm light rippling on the gallery's wall in camera 10, fading in on the switch that is always on.
#include "tools/mksample/SampleWallLight.h"

#include "engine/world/MapRecordType.h"
#include "engine/world/records/ShimmerSurfaceRecord.h"
#include "tools/datakit/PathWriter.h"
#include "tools/mksample/SampleGeometry.h"

void SampleWallLight_AddRecords(PathDescription* path)
{
    using namespace sample;
    const int left = MinesCellLeft(10), top = MinesCellTop(10);
    ShimmerSurfaceRecord light;
    light.fade = 1;     // yellow light that fades in
    light.switchId = 1; // on from the start
    path->records.push_back(PathRecord_Of(
        MapRecordType::ShimmerSurface,
        MapRect{int16_t(left + 40), int16_t(top + 30), int16_t(left + 320), int16_t(top + 190)}, light));
}
