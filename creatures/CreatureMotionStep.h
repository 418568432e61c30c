// The motion part of a walking creature's frame, the same for the guard and the worker.
#pragma once

#include "engine/core/Creature.h"
#include "engine/world/PathData.h"

#include <cstddef>
#include <cstdint>

// Runs the current motion from the creature's table (one it does not know stands it idle); when the creature has
// moved since (oldX, oldY) its map records are looked up and acted on again; a changed motion, or one flagged as
// changed, sets its animation afresh, else a pending resume (resumePending) puts back the saved motion and frame.
template <class C, class Fn, std::size_t N>
void CreatureMotion_Step(C* c, const Fn (&table)[N], int16_t before, int32_t oldX, int32_t oldY,
                         int16_t& resumePending)
{
    const std::size_t motion = std::size_t(c->currentMotion);
    if (c->currentMotion >= 0 && motion < N) {
        const Fn run = table[motion];
        (c->*run)();
    } else {
        c->ToIdle();
    }
    if ((c->x != oldX || c->y != oldY) && gPathData && gPathData->IsBound()) {
        c->currentRecord = gPathData->FindRecordAt(nullptr, Fx16(c->x), Fx16(c->y), Fx16(c->x), Fx16(c->y));
        c->OnMapRecords(c->currentRecord);
    }
    if (c->currentMotion != before || (c->creatureFlags & CreatureFlag::MotionChanged)) {
        c->creatureFlags &= uint16_t(~CreatureFlag::MotionChanged);
        c->UpdateAnimationForMotion();
    } else if (resumePending) {
        c->currentMotion = c->restoreMotion;
        c->UpdateAnimationForMotion();
        c->anim.SetFrame(c->restoreFrame);
        resumePending = 0;
    }
}
