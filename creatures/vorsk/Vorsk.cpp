// A vorsk: joins the object list and keeps its record id until its behaviour is written.
#include "creatures/vorsk/Vorsk.h"

Vorsk::Vorsk(MapRecord, MapRecordId recordId_, int16_t) : MapRecordObject(ObjectType::Vorsk, recordId_) {}
