// A door of the level: joins the object list and keeps its record id until its behaviour is written.
#include "mechanisms/Door.h"

Door::Door(MapRecord, MapRecordId recordId_) : MapRecordObject(ObjectType::Door, recordId_) {}
