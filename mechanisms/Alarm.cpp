// An alarm: joins the object list and keeps its record id until its behaviour is written.
#include "mechanisms/Alarm.h"

Alarm::Alarm(MapRecord, MapRecordId recordId_) : MapRecordObject(ObjectType::Alarm, recordId_) {}
