/*
 * Steps a caged spirit through a state machine that Update advances and a slap, taken in
 * TakeDamage, sets going. A trap alternates between Idle and Calling while a beacon is pending;
 * the slap leads to Breaking, and from there a plain trap becomes Spent. A power trap first waits
 * in RingsOut for its ring, then passes through Flickering or GrantNow, each of which grants the
 * power and ends in Spent. Rings and flickers are held by id, and a missing one counts as
 * finished. After a restore, the first Update still has to turn the saved ring reference into a
 * live id.
 */
#include "mechanisms/GhostTrap.h"

#include "PSXEmu/ByteReader.h"
#include "effects/ColourFlicker.h"
#include "effects/DebrisBurst.h"
#include "effects/EffectAnimation.h"
#include "effects/ExpandingRing.h"
#include "engine/core/Engine.h"
#include "engine/core/EventBoard.h"
#include "engine/core/Math.h"
#include "engine/core/SwitchTable.h"
#include "engine/sound/Sound.h"
#include "engine/world/PathData.h"
#include "engine/world/records/GhostTrapRecord.h"
#include "hero/Kiv.h"
#include "mechanisms/GhostTrapBeacon.h"
#include "mechanisms/MechanismSaveRecords.h"

#include <cstring>
#include <new>

namespace {

uint8_t RandomByte()
{
    return gRandomTable[gRandomIndex++];
}

GhostTrapRecord Fields(const MapRecord& record)
{
    return RecordLayout_Read<GhostTrapRecord>(record);
}

} // namespace

GhostTrap::GhostTrap(MapRecord record_, MapRecordId recordId_) : Creature(0), record(record_)
{
    type = uint16_t(ObjectType::GhostTrap);
    recordId = int32_t(recordId_);
    originalId = recordId;
    const GhostTrapRecord r = Fields(record);
    const bool half = r.size == 1;
    scale = half ? kFixedOne / 2 : kFixedOne;
    layer = half ? 0 : 1;
    ResourceHandle art = AttachResource(kResourceTypeAnim, 1053);
    if (!art || !InitAnimation(kGhostTrapIdleSet, 58, 44, art, 1, 1)) {
        // Without its art the trap is marked dead and keeps its default fields; GhostTrap_Restore
        // checks for this flag after construction.
        flags |= ObjectFlag::ConstructionFailed | ObjectFlag::Dead;
        return;
    }
    anim.flags |= AnimFlag::Visible;
    anim.layer = half ? 6 : 25;
    anim.scale = scale;
    powerTrap_ = r.powerTrap != 0;
    state = GhostTrapState::Idle;
    // The first call comes no sooner than 25 to 32 frames from now, as the mask leaves 0 to 7 of
    // the random byte.
    timer = gFrameCounter + 25 + (RandomByte() & 7);
    ringId = flickerId = -1;
    const MapRect rect = record.rect();
    // The shift is done on an unsigned value because left-shifting a negative coordinate is
    // undefined before C++20. Left 100 and right 140 give 120 in the upper 16 bits.
    startX = x = int32_t(uint32_t((int32_t(rect.left) + rect.right) / 2) << 16);
    startY = y = int32_t(uint32_t(int32_t(rect.bottom)) << 16);
    // A beacon stays pending only if the record asks for one, no living beacon already serves the
    // same switch, and that switch is still off. This keeps a rebuilt trap from sending a second
    // one.
    beaconPending = r.sendsBeacon != 0 ? 1 : 0;
    for (int16_t i = 0; beaconPending && gObjectList && i < gObjectList->count && gObjectList->items[i]; ++i) {
        auto* o = static_cast<GameObject*>(gObjectList->items[i]);
        if (o->type == uint16_t(ObjectType::GhostTrapBeacon) &&
            static_cast<GhostTrapBeacon*>(o)->switchId == r.beaconSwitch) {
            beaconPending = 0;
        }
    }
    if (SwitchTable_Get(r.beaconSwitch) != 0) {
        beaconPending = 0;
    }
    // A non-zero state byte means that the trap was slapped before, so it starts without its cage.
    // A power trap then waits to offer the power again, while a plain one only glints.
    if (record.state() != 0) {
        anim.flags &= uint16_t(~AnimFlag::Visible);
        timer = gFrameCounter + 60;
        glintTimer = gFrameCounter + 30;
        state = powerTrap_ ? GhostTrapState::PowerWaiting : GhostTrapState::Spent;
    }
}

GhostTrap::~GhostTrap()
{
    MapRecord_SetState(MapRecordId(recordId), -1, 0, 0);
}

// Fetches the record afresh from its id and leaves it empty when no path is loaded, so code that
// reads it afterwards tests it first.
void GhostTrap::LookUpRecord()
{
    record = gPathData ? gPathData->RecordFromId(MapRecordId(recordId)) : MapRecord{};
}

int32_t GhostTrap::AboveCage() const
{
    // The point lies 40 units above the base at full size and 20 at half size.
    return y - Math_FixedMul(40 * kFixedOne, scale);
}

void GhostTrap::CallingRing()
{
    ExpandingRing_Create(x, AboveCage(), 8, scale);
}

// Makes one ring at the cage and one that follows the hero; only the second is tracked in ringId.
// It carries the trap's originalId, by which it can be found again after a restore. With no hero
// ringId stays as it was, and RingsOut then has nothing to wait for.
void GhostTrap::SendRings()
{
    ExpandingRing_Create(x, AboveCage(), 9, scale);
    Kiv* hero = Kiv_Get();
    if (!hero) {
        return;
    }
    const ObjectBox box = hero->GetBoundingBox(1);
    const int32_t mx = int32_t(uint32_t((int32_t(box.left) + box.right) / 2) << 16);
    const int32_t my = int32_t(uint32_t((int32_t(box.top) + box.bottom) / 2) << 16);
    ExpandingRing* ring = ExpandingRing_Create(mx, my, 10, hero->scale);
    if (ring && !ring->Has(ObjectFlag::Dead)) {
        ring->originalId = originalId;
        ring->Follow(hero);
        ringId = ring->id;
    }
}

void GhostTrap::GrantPower()
{
    Kiv* hero = Kiv_Get();
    if (!hero) {
        return;
    }
    hero->invisibilityDuration = record ? Fields(record).invisibilityDuration : 0;
    // The two powers exclude each other, so granting invisibility takes the destroyer power away.
    hero->destroyerPower = 0;
    hero->invisibilityPower = 1;
    // The non-zero expiry also keeps a trap in PowerWaiting from sending rings while the hero
    // still holds a power.
    hero->powerExpiry = gFrameCounter + 200000;
}

// Spawns a small flare near where the cage hung, then waits about 60 frames, give or take 30,
// before the next. Offsets are multiplied by the scale so that they shrink with a half-size trap.
void GhostTrap::Glint()
{
    if (gFrameCounter <= glintTimer) {
        return;
    }
    const int32_t dx = (Math_Random(-2, 2) + 1) * kFixedOne;
    const int32_t dy = (Math_Random(-3, 3) - 33) * kFixedOne;
    Effect_SpawnDimFlare(x + Math_FixedMul(dx, scale), y + Math_FixedMul(dy, scale), 19660, anim.layer);
    glintTimer = gFrameCounter + 60 + Math_Random(-30, 30);
}

// Accepts only the hero's slap, and only in Idle or Calling, so a trap breaks once however long
// the slap lasts. Returns 1 if the hit counted and 0 otherwise.
int16_t GhostTrap::TakeDamage(GameObject* attacker)
{
    if (!attacker || attacker->type != uint16_t(ObjectType::Kiv) || Has(ObjectFlag::Dead) ||
        (state != GhostTrapState::Idle && state != GhostTrapState::Calling)) {
        return 0;
    }
    auto* hero = static_cast<Kiv*>(attacker);
    if (hero->currentMotion != KivMotion::Slap) {
        return 0;
    }
    LookUpRecord();
    const GhostTrapRecord r = record ? Fields(record) : GhostTrapRecord{};
    hero->KnockBack(true, false);
    if (beaconPending) {
        beaconPending = 0;
        new (std::nothrow) GhostTrapBeacon(r.doorId, r.beaconSwitch, x, AboveCage(), scale);
    }
    if (powerTrap_) {
        // The rings leave while the cage is still breaking; Update begins to wait for them only
        // when the breaking animation has ended.
        SendRings();
    }
    state = GhostTrapState::Breaking;
    SwitchTable_Operate(r.toggleSwitch, int16_t(SwitchOp::Toggle));
    Sfx_Play(106, 0, scale);
    EventBoard_Post(Event::Scare, this);
    new (std::nothrow) DebrisBurst(x, AboveCage(), 15, scale, DebrisKind::GreenSparks, 11);
    anim.SetAnimation(kGhostTrapBreakingSet, nullptr);
    if (record) {
        // This byte makes the constructor build the trap as already broken the next time.
        record.SetState(1);
    }
    return 1;
}

void GhostTrap::Update()
{
    LookUpRecord();
    if (EventBoard_Get(Event::Reset)) {
        flags |= ObjectFlag::Dead;
        return;
    }
    if (creatureFlags & CreatureFlag::JustRestored) {
        creatureFlags &= uint16_t(~CreatureFlag::JustRestored);
        // A trap restored as slapped does not send its beacon again; the beacon's switch is turned
        // on directly, so the door signal is not lost.
        if (record && record.state() != 0) {
            SwitchTable_Operate(Fields(record).beaconSwitch, int16_t(SwitchOp::On));
        }
        if (ringId != -1) {
            // Until now ringId holds the originalId from the save, not a live object id. The
            // matching ring supplies the live id; if none exists it stays -1 and RingsOut moves
            // on.
            const int32_t saved = ringId;
            ringId = -1;
            for (int16_t i = 0; gObjectList && i < gObjectList->count && gObjectList->items[i]; ++i) {
                auto* o = static_cast<GameObject*>(gObjectList->items[i]);
                if (o->type == uint16_t(ObjectType::ExpandingRing) && o->originalId == saved) {
                    ringId = o->id;
                }
            }
        }
    }
    Kiv* hero = Kiv_Get();
    switch (state) {
    case GhostTrapState::Idle:
        // The mask makes the ring appear on every 64th frame, at 64, 128, 192 and so on.
        if (powerTrap_ && (gFrameCounter & 63) == 0) {
            CallingRing();
        }
        // The spirit calls only while it still has a beacon to send; without one the trap stays in
        // Idle until slapped.
        if (gFrameCounter > timer && beaconPending) {
            anim.SetAnimation(kGhostTrapCallingSet, nullptr);
            state = GhostTrapState::Calling;
            Sfx_Play(105, 0, kFixedOne);
        }
        break;
    case GhostTrapState::Calling:
        if (powerTrap_ && (gFrameCounter & 63) == 0) {
            CallingRing();
        }
        if (anim.state & AnimState::LastFrame) {
            anim.SetAnimation(kGhostTrapIdleSet, nullptr);
            state = GhostTrapState::Idle;
            // The next call is 25 to 280 frames away, since the whole random byte is added here.
            timer = gFrameCounter + 25 + RandomByte();
        }
        break;
    case GhostTrapState::Breaking:
        if (anim.state & AnimState::LastFrame) {
            anim.flags &= uint16_t(~AnimFlag::Visible);
            if (powerTrap_) {
                state = GhostTrapState::RingsOut;
            } else {
                state = GhostTrapState::Spent;
                glintTimer = gFrameCounter + 60;
            }
        }
        break;
    case GhostTrapState::PowerWaiting:
        if (gFrameCounter > timer) {
            // Rings go out only to a hero who is in camera, holds no power and is not invisible.
            // Failing that, the trap shows a calling ring and tries again after some 60 frames.
            if (hero && gMapManager.IsPointInCamera(hero->level, hero->path, Fx16(hero->x), Fx16(hero->y), 1) &&
                hero->powerExpiry == 0 && !(hero->creatureFlags & CreatureFlag::Invisible)) {
                SendRings();
                state = GhostTrapState::RingsOut;
            } else {
                CallingRing();
                timer = gFrameCounter + 55 + Math_Random(1, 10);
            }
        }
        Glint();
        break;
    case GhostTrapState::Spent:
        Glint();
        break;
    case GhostTrapState::RingsOut:
        if (gObjectIds && ringId != -1 && gObjectIds->Find(ringId)) {
            break;
        }
        ringId = -1;
        // A hero who is already invisible gets the power without the flicker. With no hero, or if
        // the flicker could not be made, flickerId is -1 and Flickering ends on the next update.
        if (hero && (hero->creatureFlags & CreatureFlag::Invisible)) {
            state = GhostTrapState::GrantNow;
        } else {
            auto* flicker = hero ? new (std::nothrow) ColourFlicker(hero, 8, 128, 255, 128) : nullptr;
            flickerId = flicker ? flicker->id : -1;
            state = GhostTrapState::Flickering;
        }
        break;
    case GhostTrapState::Flickering:
        if (gObjectIds && flickerId != -1 && gObjectIds->Find(flickerId)) {
            break;
        }
        flickerId = -1;
        GrantPower();
        state = GhostTrapState::Spent;
        glintTimer = gFrameCounter + 60;
        break;
    case GhostTrapState::GrantNow:
        GrantPower();
        state = GhostTrapState::Spent;
        glintTimer = gFrameCounter + 60;
        break;
    default:
        break;
    }
}

void GhostTrap::OnCameraChange()
{
    // The trap dies with its camera, so a grant still waiting on a ring or flicker is made now
    // rather than lost.
    if (state == GhostTrapState::RingsOut || state == GhostTrapState::Flickering) {
        LookUpRecord();
        GrantPower();
    }
    flags |= ObjectFlag::Dead;
}

int32_t GhostTrap::WriteSaveRecord(uint8_t* b)
{
    // A null buffer just asks for the record's size.
    if (!b) {
        return kGhostTrapRecordSize;
    }
    LookUpRecord();
    std::memset(b, 0, size_t(kGhostTrapRecordSize));
    GhostTrapSaveRecord r;
    r.type = uint16_t(ObjectType::GhostTrap);
    r.visible = (anim.flags & AnimFlag::Visible) ? 1 : 0;
    r.recordId = int32_t(recordId);
    r.recordState = record ? record.state() : 0;
    r.state = int16_t(state);
    r.timer = timer;
    GameObject* ring = gObjectIds && ringId != -1 ? gObjectIds->Find(ringId) : nullptr;
    // The ring's originalId is saved in place of its object id, to be matched after loading. The
    // flicker is not saved, so a trap restored in Flickering grants the power on its first update.
    r.ring = ring ? ring->originalId : -1;
    r.glintTimer = glintTimer;
    SaveLayout_Write(r, b);
    return kGhostTrapRecordSize;
}

int32_t GhostTrap_Restore(const uint8_t* b, size_t size)
{
    if (!b || size < size_t(kGhostTrapRecordSize)) {
        return kGhostTrapRecordSize;
    }
    const GhostTrapSaveRecord s = SaveLayout_Read<GhostTrapSaveRecord>(b);
    if (s.type != uint16_t(ObjectType::GhostTrap) || !gPathData) {
        return kGhostTrapRecordSize;
    }
    const auto id = MapRecordId(uint32_t(s.recordId));
    MapRecord record = gPathData->RecordFromId(id);
    const int16_t savedState = s.state;
    // The state is checked against the enum's range of 0 to 7 before use, and the id must name a
    // ghost trap record in the loaded path.
    if (!record || record.type() != MapRecordType::GhostTrap || savedState < GhostTrapState::Idle ||
        savedState > GhostTrapState::GrantNow) {
        return kGhostTrapRecordSize;
    }
    // The art has to be in the heap before construction, as the constructor fails without it.
    if (!ResourceHeap_Find(kResourceTypeAnim, 1053, 0, 0)) {
        ResourceHeap_LoadFile("GHOSTTRP.BAN", nullptr);
    }
    auto* trap = new (std::nothrow) GhostTrap(record, id);
    if (!trap || trap->Has(ObjectFlag::Dead)) {
        return kGhostTrapRecordSize;
    }
    // The constructor chose visibility from the map record's current state byte; the saved value
    // replaces that choice.
    if (s.visible & 1) {
        trap->anim.flags |= AnimFlag::Visible;
    } else {
        trap->anim.flags &= uint16_t(~AnimFlag::Visible);
    }
    // Written after construction, so the constructor has not seen the saved byte. The state and
    // timers that it picked are overwritten below.
    record.SetState(uint8_t(s.recordState));
    trap->state = savedState;
    if (savedState == GhostTrapState::Calling) {
        trap->anim.SetAnimation(kGhostTrapCallingSet, nullptr);
    } else if (savedState == GhostTrapState::Breaking) {
        trap->anim.SetAnimation(kGhostTrapBreakingSet, nullptr);
    }
    trap->timer = s.timer;
    // Holds an originalId for the moment; the JustRestored flag makes the first Update exchange it
    // for a live id.
    trap->ringId = s.ring;
    trap->glintTimer = s.glintTimer;
    trap->creatureFlags |= CreatureFlag::JustRestored;
    return kGhostTrapRecordSize;
}
