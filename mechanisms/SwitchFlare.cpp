// A switch flare: joins the object list and keeps its record id until its behaviour is written.
#include "mechanisms/SwitchFlare.h"

SwitchFlare::SwitchFlare(MapRecord, MapRecordId recordId_) : MapRecordObject(ObjectType::None, recordId_) {}
