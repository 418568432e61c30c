// A security door: joins the object list and keeps its record id until its behaviour is written.
#include "mechanisms/SecurityDoor.h"

SecurityDoor::SecurityDoor(MapRecord, MapRecordId recordId_) : MapRecordObject(ObjectType::None, recordId_) {}
