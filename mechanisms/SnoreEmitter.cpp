// A snore emitter: joins the object list and keeps its record id until its behaviour is written.
#include "mechanisms/SnoreEmitter.h"

SnoreEmitter::SnoreEmitter(MapRecord, MapRecordId recordId_) : MapRecordObject(ObjectType::None, recordId_) {}
