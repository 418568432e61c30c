// The bone bag's, meat sack's and rock sack's record: where the item flies, at what scale the dispenser hangs,
// and how many throwables one item stands for.
#pragma once

#include "engine/world/RecordLayout.h"

struct ThrowableDispenserRecord
{
    uint16_t direction = 0;   // 0 throws to the left, any other value to the right
    uint16_t speedX = 0;      // 1/256 units per frame
    uint16_t speedUp = 0;     // 1/256 units per frame
    uint16_t scale = 0;       // 0 full (foreground), 1 half (background); other values keep the defaults
    int16_t countPerHit = 0;  // throwables one item stands for

    static constexpr auto Fields()
    {
        using R = ThrowableDispenserRecord;
        return RecordFields(RecordField{&R::direction, 16}, RecordField{&R::speedX, 18}, RecordField{&R::speedUp, 20},
                            RecordField{&R::scale, 22}, RecordField{&R::countPerHit, 24});
    }
};
