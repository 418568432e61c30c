// A rolling ball: joins the object list and keeps its record id until its behaviour is written.
#include "mechanisms/RollingBall.h"

RollingBall::RollingBall(MapRecord, MapRecordId recordId_) : MapRecordObject(ObjectType::RollingBall, recordId_) {}
