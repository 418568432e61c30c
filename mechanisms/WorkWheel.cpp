// A work wheel: joins the object list and keeps its record id until its behaviour is written.
#include "mechanisms/WorkWheel.h"

WorkWheel::WorkWheel(MapRecord, MapRecordId recordId_) : MapRecordObject(ObjectType::WorkWheel, recordId_) {}
