// A flying guard spawner: joins the object list and keeps its record id until its behaviour is written.
#include "creatures/flying_grel/FlyingGrelSpawner.h"

FlyingGrelSpawner::FlyingGrelSpawner(MapRecord, MapRecordId recordId_)
    : MapRecordObject(ObjectType::FlyingGrelSpawner, recordId_)
{
}
