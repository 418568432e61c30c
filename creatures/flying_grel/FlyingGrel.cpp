// A flying guard: joins the object list and keeps its record id until its behaviour is written.
#include "creatures/flying_grel/FlyingGrel.h"

FlyingGrel::FlyingGrel(MapRecord, MapRecordId recordId_) : MapRecordObject(ObjectType::FlyingGrel, recordId_) {}
