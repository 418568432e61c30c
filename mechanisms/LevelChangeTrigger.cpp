// A level change trigger: joins the object list and keeps its record id until its behaviour is written.
#include "mechanisms/LevelChangeTrigger.h"

LevelChangeTrigger::LevelChangeTrigger(MapRecord, MapRecordId recordId_) : MapRecordObject(ObjectType::None, recordId_)
{
}
