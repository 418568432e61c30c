// A beast spawner: joins the object list and keeps its record id until its behaviour is written.
#include "mechanisms/BrakSpawner.h"

BrakSpawner::BrakSpawner(MapRecord, MapRecordId recordId_) : MapRecordObject(ObjectType::None, recordId_) {}
