// A lift mover: joins the object list and keeps its record id until its behaviour is written.
#include "mechanisms/LiftMover.h"

LiftMover::LiftMover(MapRecord, MapRecordId recordId_) : MapRecordObject(ObjectType::LiftMover, recordId_) {}
