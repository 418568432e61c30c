/*
 * Builds guard art and guard map records, and traces a guard's state, on top of the general
 * CreatureKit helpers. The art functions look up a slot's animation id in the guard's own table
 * and pass it on with the guard's motions. A trace gains one row per Record call, and its queries
 * work on those rows alone, never on the guard.
 */
#include "tests/harness/GuardKit.h"

#include "engine/core/ControlledCharacter.h"
#include "tests/harness/CreatureKit.h"

ResourceHandle GuardArt_MakeSlot(int16_t slot, const std::vector<GuardArtEvent>& events)
{
    // The range test comes first because the slot then indexes the table.
    if (slot < 0 || slot >= kGrelResourceSlots || kGrelSlots[size_t(slot)].animId == 0) {
        return nullptr;
    }
    std::vector<KitFrameEvent> kitEvents;
    for (const GuardArtEvent& e : events) {
        kitEvents.push_back({e.motion, e.frame, e.words});
    }
    return CreatureKit_MakeSlotArt(kGrelSlots[size_t(slot)].animId, slot, CreatureKit_Sets(kGrelMotions), 0x11,
                                   kitEvents);
}

bool GuardArt_MakeAll()
{
    for (int16_t slot = 0; slot <= 9; ++slot) {
        // An empty slot counts as a failure here, just like a full heap.
        if (!GuardArt_MakeSlot(slot)) {
            return false;
        }
    }
    return true;
}

std::vector<uint8_t> GuardKit_Record(const GrelRecord& fields, int16_t startX, int16_t startY, MapRecordType type)
{
    // The rectangle is 20 by 20 units: a start at (100, 50) gives the corners (100, 50) and (120,
    // 70).
    return CreatureKit_Record(fields, type, kGrelRecordSize, startX, startY, int16_t(startX + 20),
                              int16_t(startY + 20));
}

void GuardTrace::Record(const Grel* g, int32_t frame)
{
    // The values are listed in the order of GuardTraceRow's fields, so a change to one must be
    // made in the other.
    rows.push_back(GuardTraceRow{frame, g->x, g->y, g->vx, g->vy, g->brain, g->brainSubState, g->currentMotion,
                                 g->anim.frameIndex, g->nextMotion, g->brainTimer, g->motionTimer,
                                 gControlledCharacter == g, g->FacesLeft(), g->floorLine != nullptr, g->health});
}

std::vector<int16_t> GuardTrace::Motions() const
{
    return CreatureKit_Runs(rows, &GuardTraceRow::motion);
}

std::vector<int16_t> GuardTrace::Brains() const
{
    return CreatureKit_Runs(rows, &GuardTraceRow::brain);
}

int GuardTrace::First(int16_t motion, size_t from) const
{
    return CreatureKit_First(rows, motion, from);
}

std::vector<size_t> GuardTrace::Turns() const
{
    std::vector<size_t> out;
    // Starts at 1 because each row is compared with the one before. Facings left, left, right,
    // right, left give 2 and 4.
    for (size_t i = 1; i < rows.size(); ++i) {
        if (rows[i].facesLeft != rows[i - 1].facesLeft) {
            out.push_back(i);
        }
    }
    return out;
}
