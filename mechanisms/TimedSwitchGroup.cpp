// A timed switch group: joins the object list and keeps its record id until its behaviour is written.
#include "mechanisms/TimedSwitchGroup.h"

TimedSwitchGroup::TimedSwitchGroup(MapRecord, MapRecordId recordId_) : MapRecordObject(ObjectType::None, recordId_) {}
