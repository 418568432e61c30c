// The bar meter: joins the object list and keeps its record id until its behaviour is written.
#include "mechanisms/BarMeter.h"

BarMeter::BarMeter(MapRecord, MapRecordId recordId_) : MapRecordObject(ObjectType::BarMeter, recordId_) {}
