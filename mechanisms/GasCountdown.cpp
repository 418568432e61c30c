// The gas countdown: joins the object list and keeps its record id until its behaviour is written.
#include "mechanisms/GasCountdown.h"

GasCountdown::GasCountdown(MapRecord, MapRecordId recordId_) : MapRecordObject(ObjectType::GasCountdown, recordId_) {}
