// A door lock: joins the object list and keeps its record id until its behaviour is written.
#include "mechanisms/DoorLock.h"

DoorLock::DoorLock(MapRecord, MapRecordId recordId_) : MapRecordObject(ObjectType::DoorLock, recordId_) {}
