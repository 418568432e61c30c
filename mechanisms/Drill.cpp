// A drill: joins the object list and keeps its record id until its behaviour is written.
#include "mechanisms/Drill.h"

Drill::Drill(MapRecord, MapRecordId recordId_) : MapRecordObject(ObjectType::Drill, recordId_) {}
