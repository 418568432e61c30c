// The rescue tally: joins the object list and keeps its record id until its behaviour is written.
#include "mechanisms/RescueTally.h"

RescueTally::RescueTally(MapRecord, MapRecordId recordId_) : MapRecordObject(ObjectType::None, recordId_) {}
