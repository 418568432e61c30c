// The train door: joins the object list and keeps its record id until its behaviour is written.
#include "mechanisms/TrainDoor.h"

TrainDoor::TrainDoor(MapRecord, MapRecordId recordId_) : MapRecordObject(ObjectType::None, recordId_) {}
