// A vorsk spawner: joins the object list and keeps its record id until its behaviour is written.
#include "creatures/vorsk/VorskSpawner.h"

VorskSpawner::VorskSpawner(MapRecord, MapRecordId recordId_) : MapRecordObject(ObjectType::VorskSpawner, recordId_) {}
