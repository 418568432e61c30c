// A welcomer robot: joins the object list and keeps its record id until its behaviour is written.
#include "creatures/welcomer/Welcomer.h"

Welcomer::Welcomer(MapRecord, MapRecordId recordId_) : MapRecordObject(ObjectType::Welcomer, recordId_) {}
