// A pattern mine: joins the object list and keeps its record id until its behaviour is written.
#include "mechanisms/PatternMine.h"

PatternMine::PatternMine(MapRecord, MapRecordId recordId_) : MapRecordObject(ObjectType::PatternMine, recordId_) {}
