// The executive: joins the object list and keeps its record id until its behaviour is written.
#include "creatures/morbath/Morbath.h"

Morbath::Morbath(MapRecord, MapRecordId recordId_) : MapRecordObject(ObjectType::Morbath, recordId_) {}
