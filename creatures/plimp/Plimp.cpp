// A plimp: joins the object list and keeps its record id until its behaviour is written.
#include "creatures/plimp/Plimp.h"

Plimp::Plimp(MapRecord, MapRecordId recordId_) : MapRecordObject(ObjectType::Plimp, recordId_) {}
