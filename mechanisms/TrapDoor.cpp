// A trap door: joins the object list and keeps its record id until its behaviour is written.
#include "mechanisms/TrapDoor.h"

TrapDoor::TrapDoor(MapRecord, PathData*, MapRecordId recordId_) : MapRecordObject(ObjectType::TrapDoor, recordId_) {}
