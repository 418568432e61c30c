// A twinkling star: joins the object list and keeps its record id until its behaviour is written.
#include "effects/TwinkleStar.h"

TwinkleStar::TwinkleStar(MapRecord, MapRecordId recordId_) : MapRecordObject(ObjectType::None, recordId_) {}
