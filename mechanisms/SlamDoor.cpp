// A slam door: joins the object list and keeps its record id until its behaviour is written.
#include "mechanisms/SlamDoor.h"

SlamDoor::SlamDoor(MapRecord, MapRecordId recordId_) : MapRecordObject(ObjectType::SlamDoor, recordId_) {}
