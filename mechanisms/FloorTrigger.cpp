// A floor trigger plate: joins the object list and keeps its record id until its behaviour is written.
#include "mechanisms/FloorTrigger.h"

FloorTrigger::FloorTrigger(MapRecord, MapRecordId recordId_) : MapRecordObject(ObjectType::FloorTrigger, recordId_) {}
