// A guard locker: joins the object list and keeps its record id until its behaviour is written.
#include "mechanisms/GrelLocker.h"

GrelLocker::GrelLocker(MapRecord, MapRecordId recordId_) : MapRecordObject(ObjectType::GrelLocker, recordId_) {}
