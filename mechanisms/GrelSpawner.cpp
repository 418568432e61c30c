// A guard spawner: joins the object list and keeps its record id until its behaviour is written.
#include "mechanisms/GrelSpawner.h"

GrelSpawner::GrelSpawner(MapRecord, MapRecordId recordId_) : MapRecordObject(ObjectType::GrelSpawner, recordId_) {}
