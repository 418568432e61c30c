// The layouts of the carried items' quick-save records: the head every item writes (Throwable::WriteRecordHead),
// each kind's record after it, and the inventory's count. Written by the items' WriteSaveRecord, read by their
// restores.
#pragma once

#include "engine/state/SaveRecordLayout.h"

// Bytes 0-43; bytes 2-3 and 34-35 not written.
struct ThrowableSaveHead
{
    uint16_t type = 0;
    int32_t originalId = 0;
    int32_t x = 0;
    int32_t y = 0;
    int32_t vx = 0;
    int32_t vy = 0;
    int32_t scale = 0;
    int16_t path = 0;
    int16_t level = 0;
    // Bit 0 visible, 1 drawable, 2 looping, 3 the hero can take it; bits 4-6 are the kind's own.
    uint16_t bits = 0;
    int32_t platformId = 0; // the live id, not read back
    int16_t lineType = -1;  // the floor line's type, -1 for none
    int16_t count = 0;

    static constexpr auto Fields()
    {
        using R = ThrowableSaveHead;
        return RecordFields(RecordField{&R::type, 0}, RecordField{&R::originalId, 4}, RecordField{&R::x, 8},
                            RecordField{&R::y, 12}, RecordField{&R::vx, 16}, RecordField{&R::vy, 20},
                            RecordField{&R::scale, 24}, RecordField{&R::path, 28}, RecordField{&R::level, 30},
                            RecordField{&R::bits, 32}, RecordField{&R::platformId, 36}, RecordField{&R::lineType, 40},
                            RecordField{&R::count, 42});
    }
};

// What every kind's record begins with: the head and the state word; the restores check it before they make
// anything.
struct ThrowableSaveStart
{
    ThrowableSaveHead head;
    int16_t state = 0;

    static constexpr auto Fields()
    {
        using R = ThrowableSaveStart;
        return RecordFields(RecordField{&R::head, 0}, RecordField{&R::state, 44});
    }
};

// The rock's 56 bytes; the bone's record starts with them.
struct RollingThrowableSaveRecord
{
    ThrowableSaveHead head;
    int16_t state = 0;
    int16_t bounceCount = 0;
    int32_t previousX = 0;
    int32_t previousY = 0;

    static constexpr auto Fields()
    {
        using R = RollingThrowableSaveRecord;
        return RecordFields(RecordField{&R::head, 0}, RecordField{&R::state, 44}, RecordField{&R::bounceCount, 46},
                            RecordField{&R::previousX, 48}, RecordField{&R::previousY, 52});
    }
};

// The bone's 60 bytes: the rock's and when it goes unseen; head bit 4 is its hit mark.
struct BoneSaveRecord
{
    RollingThrowableSaveRecord rolling;
    int32_t expiryFrame = 0;

    static constexpr auto Fields()
    {
        using R = BoneSaveRecord;
        return RecordFields(RecordField{&R::rolling, 0}, RecordField{&R::expiryFrame, 56});
    }
};

// 60 bytes; bytes 46-47 not written.
struct MeatSaveRecord
{
    ThrowableSaveHead head;
    int16_t state = 0;
    int32_t previousX = 0;
    int32_t previousY = 0;
    int32_t expiryFrame = 0;

    static constexpr auto Fields()
    {
        using R = MeatSaveRecord;
        return RecordFields(RecordField{&R::head, 0}, RecordField{&R::state, 44}, RecordField{&R::previousX, 48},
                            RecordField{&R::previousY, 52}, RecordField{&R::expiryFrame, 56});
    }
};

// 60 bytes; bytes 50-51 not written. Head bits 4-6: bare, has hit, thrown by a creature.
struct GrenadeSaveRecord
{
    ThrowableSaveHead head;
    int16_t state = 0;
    int16_t bounceCount = 0;
    int16_t fuse = 0;
    int32_t previousX = 0;
    int32_t previousY = 0;

    static constexpr auto Fields()
    {
        using R = GrenadeSaveRecord;
        return RecordFields(RecordField{&R::head, 0}, RecordField{&R::state, 44}, RecordField{&R::bounceCount, 46},
                            RecordField{&R::fuse, 48}, RecordField{&R::previousX, 52}, RecordField{&R::previousY, 56});
    }
};

struct ThrowableInventorySaveRecord
{
    uint16_t type = 0;
    int16_t count = 0;

    static constexpr auto Fields()
    {
        using R = ThrowableInventorySaveRecord;
        return RecordFields(RecordField{&R::type, 0}, RecordField{&R::count, 2});
    }
};
