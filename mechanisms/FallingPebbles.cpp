// Falling pebbles: joins the object list and keeps its record id until its behaviour is written.
#include "mechanisms/FallingPebbles.h"

FallingPebbles::FallingPebbles(MapRecord, MapRecordId recordId_) : MapRecordObject(ObjectType::None, recordId_) {}
