// A zubble: joins the object list and keeps its record id until its behaviour is written.
#include "creatures/zubble/Zubble.h"

Zubble::Zubble(MapRecord, MapRecordId recordId_) : MapRecordObject(ObjectType::Zubble, recordId_) {}
