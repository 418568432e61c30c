// A secret door: joins the object list and keeps its record id until its behaviour is written.
#include "mechanisms/SecretDoor.h"

SecretDoor::SecretDoor(MapRecord, MapRecordId recordId_) : MapRecordObject(ObjectType::SecretDoor, recordId_) {}
