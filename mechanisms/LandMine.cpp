// A land mine: joins the object list and keeps its record id until its behaviour is written.
#include "mechanisms/LandMine.h"

LandMine::LandMine(MapRecord, MapRecordId recordId_) : MapRecordObject(ObjectType::LandMine, recordId_) {}
