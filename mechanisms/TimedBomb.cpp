// A timed bomb: joins the object list and keeps its record id until its behaviour is written.
#include "mechanisms/TimedBomb.h"

TimedBomb::TimedBomb(MapRecord, MapRecordId recordId_) : MapRecordObject(ObjectType::None, recordId_) {}
