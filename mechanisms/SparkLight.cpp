// A spark light: joins the object list and keeps its record id until its behaviour is written.
#include "mechanisms/SparkLight.h"

SparkLight::SparkLight(MapRecord, MapRecordId recordId_) : MapRecordObject(ObjectType::None, recordId_) {}
