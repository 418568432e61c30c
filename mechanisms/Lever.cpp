// A lever: joins the object list and keeps its record id until its behaviour is written.
#include "mechanisms/Lever.h"

Lever::Lever(MapRecord, MapRecordId recordId_) : MapRecordObject(ObjectType::Lever, recordId_) {}
