// A lift: joins the object list and keeps its record id until its behaviour is written.
#include "mechanisms/Lift.h"

#include "engine/world/PathData.h"

Lift::Lift(MapRecord stop, MapRecordId recordId_) : MapRecordObject(ObjectType::Lift, recordId_)
{
    liftId = stop.U16(16);
    x = int32_t(stop.rect().left) * 65536;
    if (gPathData) {
        level = int16_t(gPathData->level);
        path = int16_t(gPathData->path);
    }
}
