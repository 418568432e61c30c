// A glow lamp: joins the object list and keeps its record id until its behaviour is written.
#include "effects/GlowLamp.h"

GlowLamp::GlowLamp(MapRecord, MapRecordId recordId_) : MapRecordObject(ObjectType::None, recordId_) {}
