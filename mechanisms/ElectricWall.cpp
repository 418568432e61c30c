// An electric wall: joins the object list and keeps its record id until its behaviour is written.
#include "mechanisms/ElectricWall.h"

ElectricWall::ElectricWall(MapRecord, MapRecordId recordId_) : MapRecordObject(ObjectType::ElectricWall, recordId_) {}
