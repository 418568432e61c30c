// A teleporter: joins the object list and keeps its record id until its behaviour is written.
#include "mechanisms/Teleporter.h"

Teleporter::Teleporter(MapRecord, MapRecordId recordId_) : MapRecordObject(ObjectType::None, recordId_) {}
