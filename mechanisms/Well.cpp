// A well: joins the object list and keeps its record id until its behaviour is written.
#include "mechanisms/Well.h"

Well::Well(MapRecord, int32_t x_, int32_t y_, MapRecordId recordId_)
    : MapRecordObject(ObjectType::Well, recordId_), x(x_), y(y_)
{
}
