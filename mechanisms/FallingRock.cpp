// A falling rock: joins the object list and keeps its record id until its behaviour is written.
#include "mechanisms/FallingRock.h"

FallingRock::FallingRock(MapRecord, MapRecordId recordId_) : MapRecordObject(ObjectType::FallingRock, recordId_) {}
