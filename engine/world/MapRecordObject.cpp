// Shared body of the objects made from map records whose classes are still bare.
#include "engine/world/MapRecordObject.h"

#include "engine/core/EventBoard.h"

MapRecordObject::MapRecordObject(ObjectType objectType, MapRecordId recordId_) : GameObject(1, 0), recordId(recordId_)
{
    type = uint16_t(objectType);
    originalId = int32_t(recordId_);
    flags |= ObjectFlag::UpdateEnabled;
}

MapRecordObject::~MapRecordObject()
{
    MapRecord_SetState(recordId, -1, 0, 0);
}

void MapRecordObject::Update()
{
    if (EventBoard_Get(Event::Reset)) {
        flags |= ObjectFlag::Dead;
    }
}
