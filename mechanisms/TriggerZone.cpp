// A trigger zone: joins the object list and keeps its record id until its behaviour is written.
#include "mechanisms/TriggerZone.h"

TriggerZone::TriggerZone(MapRecord, MapRecordId recordId_) : MapRecordObject(ObjectType::None, recordId_) {}
