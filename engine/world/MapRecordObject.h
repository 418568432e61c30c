// Base of the objects made from a map record while their own classes are still bare: it keeps the record id,
// lives as long as its path and area, dies on a reset and lets its record be made again when it ends.
#pragma once

#include "engine/core/GameObject.h"
#include "engine/world/MapRecord.h"

class MapRecordObject : public GameObject
{
public:
    MapRecordObject(ObjectType objectType, MapRecordId recordId);
    // Clears the record's Created and Done marks, so that its camera makes it again.
    ~MapRecordObject() override;

    // Ends itself on Event::Reset.
    void Update() override;

    MapRecordId recordId = 0;
};
