// A worker: joins the object list and keeps its record id until its behaviour is written.
#include "creatures/tessuk/Tessuk.h"

Tessuk::Tessuk(MapRecord, MapRecordId recordId_) : MapRecordObject(ObjectType::Tessuk, recordId_) {}
