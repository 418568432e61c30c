// A spark light: joins the object list and keeps its record id until its behaviour is written.
#include "effects/SparkLight.h"

SparkLight::SparkLight(MapRecord, MapRecordId recordId_) : MapRecordObject(ObjectType::None, recordId_) {}
