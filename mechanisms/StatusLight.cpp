// A status light: joins the object list and keeps its record id until its behaviour is written.
#include "mechanisms/StatusLight.h"

StatusLight::StatusLight(MapRecord, MapRecordId recordId_) : MapRecordObject(ObjectType::None, recordId_) {}
