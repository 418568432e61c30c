// A plimp spawner: joins the object list and keeps its record id until its behaviour is written.
#include "creatures/plimp/PlimpSpawner.h"

PlimpSpawner::PlimpSpawner(MapRecord, MapRecordId recordId_) : MapRecordObject(ObjectType::PlimpSpawner, recordId_) {}
