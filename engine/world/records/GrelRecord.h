// The guard's map record, as far as the factories read it: its group and the animations it never needs. The
// guard spawner's and the locker's records carry the same guard fields.
#pragma once

#include "engine/world/RecordLayout.h"

struct GrelRecord
{
    int16_t group = 0; // the patrol points and bounds of the guard are the records of its group
    // Animations the guard never needs: 0x1 lever, 0x2 lift, 0x4 shoot-towards-screen set, 0x8 'Anim' 344,
    // 0x10 'Anim' 28, 0x40 sleep, 0x80 knocked-forward, 0x100 edge, 0x200 smash, 0x400 beat.
    uint16_t unneededAnims = 0;

    static constexpr auto Fields()
    {
        using R = GrelRecord;
        return RecordFields(RecordField{&R::group, 56}, RecordField{&R::unneededAnims, 72});
    }
};
