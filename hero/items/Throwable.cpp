#include "hero/items/Throwable.h"

#include "engine/world/MapManager.h"
#include "hero/items/ThrowableInventory.h"

Throwable::Throwable(int16_t count_, int16_t resourceSlotCount) : Creature(resourceSlotCount), count(count_) {}

Throwable::~Throwable()
{
    if (!used && gThrowableInventory) {
        gThrowableInventory->Remove(count ? count : 1);
    }
}

void Throwable::Consume()
{
    flags |= ObjectFlag::Dead;
    used = 1;
}

bool Throwable::IsBelowPath() const
{
    return gMapManager.pathInfo && (y >> 16) > gMapManager.pathInfo->bottom;
}

Throwable* Throwable_Made(Throwable* item)
{
    if (!item || !item->Has(ObjectFlag::ConstructionFailed)) {
        return item;
    }
    item->used = 1;
    if (!item->Has(ObjectFlag::Dead)) {
        delete item;
    }
    return nullptr;
}

Throwable* Throwable_From(GameObject* object)
{
    return dynamic_cast<Throwable*>(object);
}
