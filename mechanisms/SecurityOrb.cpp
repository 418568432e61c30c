// A security orb: joins the object list and keeps its record id until its behaviour is written.
#include "mechanisms/SecurityOrb.h"

SecurityOrb::SecurityOrb(MapRecord, MapRecordId recordId_) : MapRecordObject(ObjectType::SecurityOrb, recordId_) {}
