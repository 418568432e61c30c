// A ghost trap: joins the object list and keeps its record id until its behaviour is written.
#include "mechanisms/GhostTrap.h"

GhostTrap::GhostTrap(MapRecord, MapRecordId recordId_) : MapRecordObject(ObjectType::GhostTrap, recordId_) {}
