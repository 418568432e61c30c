// A guard: joins the object list and keeps its record id until its behaviour is written.
#include "creatures/grel/Grel.h"

Grel::Grel(MapRecord, MapRecordId recordId_) : MapRecordObject(ObjectType::Grel, recordId_) {}
