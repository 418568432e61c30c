// A fire: joins the object list and keeps its record id until its behaviour is written.
#include "mechanisms/Fire.h"

Fire::Fire(MapRecord, MapRecordId recordId_) : MapRecordObject(ObjectType::None, recordId_) {}
