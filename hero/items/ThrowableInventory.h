// The bookkeeping of the current kind of throwable: how many exist (carried by the hero, lying or flying), the
// art of the kind and the hero's pick-up and throw sets held while any exist, and the swap of the kind's art
// when the coming area throws another kind.
#pragma once

#include "engine/core/GameObject.h"

#include <cstddef>
#include <cstdint>

struct InventoryFlag
{
    enum : uint16_t {
        KindChangePending = 0x0001,
        KindArtHeld = 0x0002,
        HeroArtHeld = 0x0004,
    };
};

inline constexpr int32_t kThrowableInventoryRecordSize = 4;

class ThrowableInventory : public GameObject
{
public:
    ThrowableInventory();
    ~ThrowableInventory() override;

    void Update() override;
    void OnCameraChange() override;
    int32_t WriteSaveRecord(uint8_t* buffer) override;

    void Add(int16_t n);
    void Remove(int16_t n);

    int16_t count = 0;
    uint16_t inventoryFlags = 0;
    PtrArray heroArt{1};

private:
    void ReleaseKindArt();
};

extern ThrowableInventory* gThrowableInventory;

// The inventory, made first when there is none; null when it cannot be made.
ThrowableInventory* ThrowableInventory_Get();
int32_t ThrowableInventory_Restore(const uint8_t* record, size_t size);
