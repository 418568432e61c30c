// The lift mover's states: idle, setting off, travelling, halted, and the way back.
#include "mechanisms/LiftMover.h"

#include "PSXEmu/ByteReader.h"
#include "engine/core/EventBoard.h"
#include "engine/core/Math.h"
#include "engine/core/SwitchTable.h"
#include "engine/world/PathData.h"
#include "engine/world/records/LiftMoverRecord.h"
#include "mechanisms/Lift.h"
#include "mechanisms/MechanismSaveRecords.h"

#include <algorithm>
#include <new>

// The mover's own record supplies the switch, the lift id and the first direction; the lift itself
// is looked up later by Update, so the two can be made in either order.
LiftMover::LiftMover(MapRecord record, MapRecordId recordId_) : GameObject(1, 0)
{
    type = uint16_t(ObjectType::LiftMover);
    originalId = int32_t(recordId_);
    flags |= ObjectFlag::UpdateEnabled;
    const LiftMoverRecord r = RecordLayout_Read<LiftMoverRecord>(record);
    switchId = r.switchId;
    liftId = r.liftId;
    recordId = recordId_;
    // Four whole units a frame. Negative is up: SetOff pairs a negative velocity with the top
    // stop.
    velocity = r.startUpwards ? -4 * kFixedOne : 4 * kFixedOne;
}

LiftMover::~LiftMover()
{
    MapRecord_SetState(recordId, -1, 0, 0);
}

// With false the remembered object id is tried first and the creature list is the fallback; with
// true the remembered id is skipped. Null when neither finds a lift.
Lift* LiftMover::FindLift(bool byIdFirst)
{
    if (!byIdFirst) {
        if (Lift* lift = Lift_From(liftObjectId != -1 && gObjectIds ? gObjectIds->Find(liftObjectId) : nullptr)) {
            return lift;
        }
    }
    for (int16_t i = 0; gCreatureList && i < gCreatureList->count && gCreatureList->items[i]; ++i) {
        Lift* lift = Lift_From(static_cast<GameObject*>(gCreatureList->items[i]));
        // Just the low byte of the mover's lift id counts, so 0x0103 matches lift 3.
        if (lift && lift->liftId == uint16_t(uint8_t(liftId))) {
            return lift;
        }
    }
    return nullptr;
}

// At a stop the velocity is set again each update, and the state waits until the lift has left it.
// A lift already at the end it is heading for moves on at once, and Travel then halts it on the
// next update.
void LiftMover::SetOff(Lift* lift, LiftMoverState next)
{
    if (lift->IsAtStop()) {
        lift->SetVelocity(0, velocity, 0);
        if ((velocity < 0 && lift->IsAtTopStop()) || (velocity > 0 && lift->IsAtBottomStop())) {
            state = next;
        }
    } else {
        state = next;
        lift->RequestStop();
    }
}

void LiftMover::Travel(Lift* lift, bool back)
{
    if (lift->IsAtHaltingStop()) {
        lift->SetVelocity(0, 0, 0);
        // Halted flips the velocity for the way back and this flips it again, so a round trip runs
        // -4, +4, -4 and the next one starts in the first direction.
        if (back) {
            velocity = -velocity;
            state = LiftMoverState::Idle;
        } else {
            state = LiftMoverState::Halted;
        }
    } else {
        lift->SetVelocity(0, velocity, 0);
    }
}

void LiftMover::Update()
{
    // A restored mover does nothing until a lift with its id is in the creature list.
    if (relink) {
        Lift* lift = FindLift(true);
        if (!lift) {
            return;
        }
        liftObjectId = lift->id;
        relink = 0;
    }
    Lift* lift = FindLift(false);
    if (lift && lift->Has(ObjectFlag::Dead)) {
        flags |= ObjectFlag::Dead;
        liftObjectId = -1;
        lift = nullptr;
    }
    switch (state) {
    case LiftMoverState::Idle:
        if (SwitchTable_Get(switchId) != 0 && lift) {
            liftObjectId = lift->id;
            state = LiftMoverState::Start;
        }
        break;
    case LiftMoverState::Start:
    case LiftMoverState::ReturnStart:
        if (!lift) {
            return;
        }
        SetOff(lift, state == LiftMoverState::Start ? LiftMoverState::Travel : LiftMoverState::Return);
        break;
    case LiftMoverState::Travel:
    case LiftMoverState::Return:
        if (!lift) {
            return;
        }
        Travel(lift, state == LiftMoverState::Return);
        break;
    case LiftMoverState::Halted:
        // The switch is read just here and in Idle, so turning it off during a trip has no effect
        // until the lift has halted.
        if (SwitchTable_Get(switchId) == 0) {
            velocity = -velocity;
            state = LiftMoverState::ReturnStart;
        }
        break;
    }
    if (EventBoard_Get(Event::Reset)) {
        flags |= ObjectFlag::Dead;
    }
}

int32_t LiftMover::WriteSaveRecord(uint8_t* b)
{
    std::fill_n(b, kLiftMoverRecordSize, uint8_t(0));
    LiftMoverSaveRecord r;
    r.type = uint16_t(ObjectType::LiftMover);
    r.recordId = int32_t(recordId);
    r.state = int16_t(state);
    SaveLayout_Write(r, b);
    return kLiftMoverRecordSize;
}

int32_t LiftMover_Restore(const uint8_t* b, size_t size)
{
    if (!b || size < size_t(kLiftMoverRecordSize)) {
        return kLiftMoverRecordSize;
    }
    const LiftMoverSaveRecord s = SaveLayout_Read<LiftMoverSaveRecord>(b);
    if (s.type != uint16_t(ObjectType::LiftMover) || !gPathData) {
        return kLiftMoverRecordSize;
    }
    const auto id = MapRecordId(uint32_t(s.recordId));
    const int16_t saved = s.state;
    MapRecord record = gPathData->RecordFromId(id);
    // The range check comes before the cast to LiftMoverState; 0 to 5 are the states Update
    // handles.
    if (!record || record.type() != MapRecordType::LiftMover || saved < 0 || saved > 5) {
        return kLiftMoverRecordSize;
    }
    auto* mover = new (std::nothrow) LiftMover(record, id);
    if (!mover) {
        return kLiftMoverRecordSize;
    }
    mover->state = LiftMoverState(saved);
    // An idle mover needs no relink, since its object id is still -1 and FindLift scans the list
    // anyway.
    mover->relink = saved != 0 ? 1 : 0;
    return kLiftMoverRecordSize;
}
