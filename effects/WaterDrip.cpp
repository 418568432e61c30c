// A water drip: joins the object list and keeps its record id until its behaviour is written.
#include "effects/WaterDrip.h"

WaterDrip::WaterDrip(MapRecord, MapRecordId recordId_) : MapRecordObject(ObjectType::None, recordId_) {}
