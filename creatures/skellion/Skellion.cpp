// A skellion: joins the object list and keeps its record id until its behaviour is written.
#include "creatures/skellion/Skellion.h"

Skellion::Skellion(MapRecord, MapRecordId recordId_) : MapRecordObject(ObjectType::Skellion, recordId_) {}
