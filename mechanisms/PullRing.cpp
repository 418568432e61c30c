// A pull ring: joins the object list and keeps its record id until its behaviour is written.
#include "mechanisms/PullRing.h"

PullRing::PullRing(MapRecord, MapRecordId recordId_) : MapRecordObject(ObjectType::PullRing, recordId_) {}
