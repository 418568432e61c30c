// A switch relay: joins the object list and keeps its record id until its behaviour is written.
#include "mechanisms/SwitchRelay.h"

SwitchRelay::SwitchRelay(MapRecord, MapRecordId recordId_) : MapRecordObject(ObjectType::SwitchRelay, recordId_) {}
