// A moving bomb: joins the object list and keeps its record id until its behaviour is written.
#include "mechanisms/MovingBomb.h"

MovingBomb::MovingBomb(MapRecord, MapRecordId recordId_) : MapRecordObject(ObjectType::None, recordId_) {}
