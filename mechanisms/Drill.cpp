/*
 * Moves a drill head back and forth along a straight track and hurts what it meets. The
 * constructor turns a map record into a base point, track length, speeds, rest times and switch
 * flags; Update then steps through resting, extending and retracting. The distance still left to
 * the extended end is kept in travel, as a 16.16 number: 0 is fully out, the whole length is fully
 * back. Update changes travel alone, and Render turns it into x and y through PlaceOnTrack. A
 * quick save keeps travel, state and rest end, which Drill_Restore puts back on a newly built
 * drill.
 */
#include "mechanisms/Drill.h"

#include "PSXEmu/ByteReader.h"
#include "effects/BloodSpray.h"
#include "effects/SparkBurst.h"
#include "engine/core/Creature.h"
#include "engine/core/Engine.h"
#include "engine/core/EventBoard.h"
#include "engine/core/Math.h"
#include "engine/core/SwitchTable.h"
#include "engine/render/CreatureShadow.h"
#include "engine/sound/Sound.h"
#include "engine/sound/SoundTables.h"
#include "engine/world/PathData.h"
#include "engine/world/records/DrillRecord.h"
#include "hero/Kiv.h"
#include "mechanisms/MechanismSaveRecords.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace {

constexpr int16_t kRunSfx = 97, kEndSfx = 99;
constexpr uint8_t kTint[] = {2, 137, 137, 137, 255, 127, 127, 127};
// Record places and tracks are kept well inside the reach of 16.16 positions.
constexpr int32_t kReach = 16000;
constexpr int32_t kLongestTrack = 4000;
constexpr int32_t kFastest = 255;

// Clamps before shifting: a base of at most 16000 units plus a track of at most 4000 gives 20000,
// within the 32767 whole units a signed 16.16 number holds. The shift is done unsigned because the
// coordinate can be negative.
int32_t Fixed(int32_t units)
{
    return int32_t(uint32_t(std::clamp(units, -kReach, kReach)) << 16);
}

// 250 stands for 0.2 units a frame, any other value for whole units.
int32_t DecodeSpeed(int16_t value)
{
    // 0x3333 is 13107 of 65536, so five frames move the drill about one unit. Other values are
    // held to 0 to 255: 6 gives 0x60000, and a negative value gives 0.
    if (value == 250) {
        return 0x3333;
    }
    return std::clamp<int32_t>(value, 0, kFastest) * kFixedOne;
}

bool Overlaps(const ObjectBox& a, const ObjectBox& b)
{
    return a.left <= b.right && a.right >= b.left && a.top <= b.bottom && a.bottom >= b.top;
}

void EnsureLoaded(uint32_t animId, const char* file)
{
    if (!ResourceHeap_Find(kResourceTypeAnim, animId, 0, 0)) {
        ResourceHeap_LoadFile(file, nullptr);
    }
}

} // namespace

Drill::Drill(MapRecord record, MapRecordId recordId_) : AnimatedObject(0)
{
    type = uint16_t(ObjectType::Drill);
    recordId = int32_t(recordId_);
    const DrillRecord r = RecordLayout_Read<DrillRecord>(record);
    orientation = r.orientation >= 0 && r.orientation <= 2 ? r.orientation : 0;
    const bool half = r.halfScale != 0;
    switchId = r.switchId;
    // The flag says which switch reading counts as active, so it stays clear when the record wants
    // activity at zero. It and switchId must be set before SwitchReadsActive is called below.
    drillFlags = uint16_t(r.activeAtZero ? 0 : DrillFlag::ActiveValue);
    // Mode 2 sets both mode flags, which is why Mode tests the triggered one first. A value other
    // than 1 or 2 leaves a free-running drill.
    if (r.mode == 1 || r.mode == 2) {
        drillFlags |= DrillFlag::ModeSwitched;
    }
    if (r.mode == 2) {
        drillFlags |= DrillFlag::ModeTriggered;
    }
    if (r.options & 1) {
        drillFlags |= DrillFlag::StartsFullyOut;
    }
    const bool active = SwitchReadsActive();
    if (active) {
        drillFlags |= DrillFlag::ActiveAtStart;
    }
    ResourceHandle art = AttachResource(kResourceTypeAnim, kDrillAnimId);
    AttachResource(kResourceTypeAnim, 25);
    const int32_t still = orientation == 0 ? kDrillDownStillSet : kDrillSideStillSet;
    const int32_t running = orientation == 0 ? kDrillDownRunSet : kDrillSideRunSet;
    // Without art the drill is marked dead and its track fields keep their defaults. The record id
    // is already stored by then, because the destructor needs it.
    if (!art || !InitAnimation(active ? running : still, 65, 33, art, 1, 1)) {
        flags |= ObjectFlag::ConstructionFailed | ObjectFlag::Dead;
        return;
    }
    anim.flags |= AnimFlag::SemiTransparent | AnimFlag::Visible;
    if (orientation == 2) {
        anim.flags |= AnimFlag::FlipX;
    }
    anim.blendMode = 0;
    SetTintForLevel(kTint, gMapManager.level);
    scale = half ? kFixedOne / 2 : kFixedOne;
    layer = half ? 0 : 1;
    anim.scale = scale;
    anim.layer = half ? 5 : 24;

    const MapRect rect = record.rect();
    const int32_t left = rect.left, top = rect.top, right = rect.right, bottom = rect.bottom;
    // The track is as long as the record is high for a downward drill, and as long as it is wide
    // for the sideways ones. An inverted rectangle gives length 0 instead of wrapping to a large
    // unsigned number.
    switch (orientation) {
    case 0:
        baseX = Fixed(left + 12);
        baseY = Fixed(bottom);
        length = uint16_t(std::clamp(bottom - top, 0, kLongestTrack));
        break;
    case 1:
        baseX = Fixed(left + 12);
        baseY = Fixed(bottom);
        length = uint16_t(std::clamp(right - left, 0, kLongestTrack));
        break;
    default:
        baseX = Fixed(right - 12);
        baseY = Fixed(bottom);
        length = uint16_t(std::clamp(right - left, 0, kLongestTrack));
        break;
    }
    // For a length of 96, travel begins at 96.0, or at 0 when the drill starts fully out.
    // PlaceOnTrack needs the base and the travel, so it comes after both.
    travel = (drillFlags & DrillFlag::StartsFullyOut) ? 0 : int32_t(length) * kFixedOne;
    PlaceOnTrack();
    restMin = r.restMin;
    restMax = r.restMax;
    altRestMin = r.altRestMin;
    altRestMax = r.altRestMax;
    normalSpeed = DecodeSpeed(r.speed);
    altSpeed = DecodeSpeed(r.altSpeed);
    speed = normalSpeed;
    state = DrillState::Resting;
    // A rest end of 0 counts as over, so the first Update can start a run if the mode and switch
    // allow it.
    restEnd = 0;
    runVoices = 0;
    shadow = new (std::nothrow) CreatureShadow();
    if (active) {
        // The whirr loops: its voices are kept, so the run that follows stops it.
        runVoices = Sfx_PlayAtSide(kRunSfx, 25, gMapManager.DirectionOfPoint(level, path, Fx16(x), Fx16(y)), kFixedOne);
    }
}

Drill::~Drill()
{
    StopRun();
    MapRecord_SetState(MapRecordId(recordId), -1, 0, 0);
}

DrillMode Drill::Mode() const
{
    if (drillFlags & DrillFlag::ModeTriggered) {
        return DrillMode::Triggered;
    }
    return (drillFlags & DrillFlag::ModeSwitched) ? DrillMode::Switched : DrillMode::Free;
}

bool Drill::SwitchReadsActive() const
{
    // Any nonzero switch value counts as on. With ActiveValue clear and the switch at 0, both
    // sides are false, compare equal, and the drill is active.
    const bool on = SwitchTable_Get(switchId) != 0;
    return on == ((drillFlags & DrillFlag::ActiveValue) != 0);
}

void Drill::PlaceOnTrack()
{
    // For a downward drill with base y 400, travel 96 puts the head at 304 and travel 0 puts it at
    // 400. The sideways cases do the same along x, starting right or left of the base.
    switch (orientation) {
    case 0:
        x = baseX;
        y = baseY - travel;
        break;
    case 1:
        x = baseX + travel;
        y = baseY;
        break;
    default:
        x = baseX - travel;
        y = baseY;
        break;
    }
}

void Drill::ShowRunning()
{
    anim.SetAnimation(orientation == 0 ? kDrillDownRunSet : kDrillSideRunSet, nullptr);
    // Mirrors again after the change of set, so a right-pointing drill keeps its direction
    // whatever SetAnimation does to the flags.
    if (orientation == 2) {
        anim.flags |= AnimFlag::FlipX;
    }
}

void Drill::ShowStill()
{
    anim.SetAnimation(orientation == 0 ? kDrillDownStillSet : kDrillSideStillSet, nullptr);
    if (orientation == 2) {
        anim.flags |= AnimFlag::FlipX;
    }
}

void Drill::StopRun()
{
    // Zero means that no whirr is held. Clearing the mask keeps a second call from stopping voices
    // that may by then play another sound, and lets Update start the whirr again in mid-run.
    if (runVoices) {
        Sound_StopVoices(runVoices);
        runVoices = 0;
    }
}

void Drill::SilenceSounds()
{
    StopRun();
}

void Drill::OnCameraChange()
{
    StopRun();
    flags |= ObjectFlag::Dead;
}

void Drill::StartRun(bool alternative, int16_t side)
{
    // The speed is chosen here for the way out and the way back, so a switch that changes midway
    // affects the next run. AlternativeRun remembers the choice for the rest that follows.
    state = DrillState::Extending;
    ShowRunning();
    if (alternative) {
        drillFlags |= DrillFlag::AlternativeRun;
        speed = altSpeed;
    } else {
        drillFlags &= uint16_t(~DrillFlag::AlternativeRun);
        speed = normalSpeed;
    }
    // Stops voices still held, such as those the constructor started, before their mask is
    // overwritten and they can no longer be stopped.
    StopRun();
    runVoices = Sfx_PlayAtSide(kRunSfx, 25, side, kFixedOne);
}

void Drill::Update()
{
    const int16_t side = gMapManager.DirectionOfPoint(level, path, Fx16(x), Fx16(y));
    if (EventBoard_Get(Event::Reset)) {
        flags |= ObjectFlag::Dead;
    }
    switch (state) {
    case DrillState::Resting: {
        const bool restOver = gFrameCounter >= restEnd;
        // A free drill waits for its rest to end, a switched one also needs an active switch, and
        // a triggered one needs the switch but ignores the rest.
        if ((restOver || Mode() == DrillMode::Triggered) && (Mode() == DrillMode::Free || SwitchReadsActive())) {
            StartRun(false, side);
        } else if (Mode() == DrillMode::Switched && altSpeed / kFixedOne != 0 && restOver) {
            // Reached when a switched drill has rested but its switch does not read active. The
            // alternative speed must be at least one whole unit a frame, so a record value of 0
            // keeps the drill resting.
            StartRun(true, side);
        }
        break;
    }
    case DrillState::Extending:
        // There may be no voices after SilenceSounds or after a restore into a run; the whirr then
        // begins again here.
        if (!runVoices) {
            runVoices = Sfx_PlayAtSide(kRunSfx, 25, side, kFixedOne);
        }
        HitTest();
        travel -= speed;
        // Stops the head exactly at the end: travel 2.0 less speed 6.0 is -4.0, which is stored as
        // 0.
        if (travel <= 0) {
            travel = 0;
            state = DrillState::Retracting;
            Sfx_PlayAtSide(kEndSfx, 50, side, kFixedOne);
        }
        Sparks();
        break;
    case DrillState::Retracting: {
        if (!runVoices) {
            runVoices = Sfx_PlayAtSide(kRunSfx, 25, side, kFixedOne);
        }
        HitTest();
        travel += speed;
        const int32_t full = int32_t(length) * kFixedOne;
        if (travel >= full) {
            travel = full;
            StopRun();
            state = DrillState::Resting;
            Sfx_PlayAtSide(kEndSfx, 50, side, kFixedOne);
            // The flag still describes the run just finished, so that run's own limits set the
            // rest, counted in frames from now.
            const bool alternative = (drillFlags & DrillFlag::AlternativeRun) != 0;
            restEnd = gFrameCounter + (alternative ? Math_Random(altRestMin, altRestMax) : Math_Random(restMin, restMax));
            ShowStill();
            if (Mode() == DrillMode::Triggered) {
                // Writes the inactive value back. Otherwise the switch would still read active at
                // the next Update, and the drill would run again without a pause.
                SwitchTable_Set(switchId, (drillFlags & DrillFlag::ActiveValue) ? 0 : 1);
            }
        }
        Sparks();
        break;
    }
    }
}

void Drill::HitTest()
{
    ObjectBox box = GetBoundingBox(1);
    if (orientation == 0) {
        // Lowering the top by 16 units leaves the upper part of a downward drill harmless.
        box.top = int16_t(box.top + 16);
    }
    for (int16_t i = 0; gCreatureList && i < gCreatureList->count; ++i) {
        auto* object = static_cast<GameObject*>(gCreatureList->items[i]);
        if (!object) {
            break;
        }
        if (!(object->Has(ObjectFlag::IsCreature) || object->type == uint16_t(ObjectType::FallingRock)) ||
            !object->Has(ObjectFlag::Drawable) || object->type == uint16_t(ObjectType::Meat) ||
            object->type == uint16_t(ObjectType::FartCloud)) {
            continue;
        }
        auto* creature = static_cast<Creature*>(object);
        // The hero is passed over while he hangs from a ledge.
        if (object == Hero_Object() && creature->currentMotion == KivMotion::GrabLedge) {
            continue;
        }
        const ObjectBox other = creature->GetBoundingBox(1);
        const int32_t cx = creature->x / kFixedOne;
        // Touching boxes are not enough: the creature's x must also lie within 3 units of the
        // drill's sides. With sides at 100 and 124, an x from 97 to 127 counts, while a wide
        // creature centred at 90 is spared.
        if (!Overlaps(other, box) || creature->layer != layer || creature->health <= 0 || cx < box.left - 3 ||
            cx > box.right + 3) {
            continue;
        }
        if (creature->TakeDamage(this)) {
            const int32_t sprayY = (box.bottom - 10) * kFixedOne;
            for (int32_t vx5 : {-5, 0, 5}) {
                new (std::nothrow) BloodSpray(creature->x, sprayY, vx5 * kFixedOne, 5 * kFixedOne, scale, 50);
            }
            Sfx_PlayPitched(kEndSfx, 127, -500, kFixedOne);
            Sfx_Play(SfxId::BodyHit, 127, kFixedOne);
            Sfx_PlayPitched(SfxId::BodyHit, 127, -700, kFixedOne);
        }
        // The search ends at the first creature that passes the tests, whether or not TakeDamage
        // took effect, so one update strikes at most one.
        return;
    }
}

void Drill::Sparks()
{
    if (!gMapManager.IsPointInCamera(level, path, Fx16(x), Fx16(y), 0) || Math_Random(0, 6) != 0) {
        return;
    }
    // The offset along the track, in whole units, depends on the direction of the run. At speed 4
    // it is -6 extending and 4 retracting; a full-size downward drill then sparks at y - 16 and y
    // + 10, or at y - 26 and y.
    const int32_t o = (state == DrillState::Extending ? -(speed + 2 * kFixedOne) : speed) / kFixedOne;
    auto at = [this](int32_t units) { return Math_FixedMul(units * kFixedOne, scale); };
    int32_t x1 = x, y1 = y, x2 = x, y2 = y;
    switch (orientation) {
    case 0:
        y1 = y + at(-22 - o);
        y2 = y + at(4 - o);
        break;
    case 1:
        x1 = x + at(o - 17);
        x2 = x + at(o + 17);
        y1 = y2 = y + at(-12);
        break;
    default:
        x1 = x + at(17 - o);
        x2 = x + at(-o - 17);
        y1 = y2 = y + at(-12);
        break;
    }
    new (std::nothrow) SparkBurst(x1, y1, scale, 6, 50, 205, 0);
    new (std::nothrow) SparkBurst(x2, y2, scale, 6, 50, 205, 0);
}

void Drill::Render(uint32_t* orderingTable)
{
    if (!gMapManager.IsPointInCamera(level, path, Fx16(x), Fx16(y), 0)) {
        return;
    }
    PlaceOnTrack();
    AnimatedObject::Render(orderingTable);
}

int32_t Drill::WriteSaveRecord(uint8_t* b)
{
    std::memset(b, 0, size_t(kDrillRecordSize));
    DrillSaveRecord r;
    r.type = uint16_t(ObjectType::Drill);
    r.recordId = int32_t(recordId);
    r.restEnd = int32_t(restEnd);
    r.state = int16_t(state);
    // The fraction is dropped, so 12.8 is saved as 12. The track limit of 4000 keeps the value
    // within 16 bits.
    r.travel = int16_t(travel / kFixedOne);
    SaveLayout_Write(r, b);
    return kDrillRecordSize;
}

int32_t Drill_Restore(const uint8_t* b, size_t size)
{
    if (!b || size < size_t(kDrillRecordSize)) {
        return kDrillRecordSize;
    }
    const DrillSaveRecord s = SaveLayout_Read<DrillSaveRecord>(b);
    if (s.type != uint16_t(ObjectType::Drill) || !gPathData) {
        return kDrillRecordSize;
    }
    const auto id = MapRecordId(uint32_t(s.recordId));
    MapRecord record = gPathData->RecordFromId(id);
    const int16_t savedState = s.state;
    // The id must still lead to a drill record, and the state must be 0 to 2 before it is cast to
    // DrillState.
    if (!record || record.type() != MapRecordType::Drill || savedState < 0 || savedState > 2) {
        return kDrillRecordSize;
    }
    // Loading comes before construction, because the constructor attaches the drill's art and
    // marks the drill dead without it.
    EnsureLoaded(25, "KIVBLOW.BAN");
    EnsureLoaded(576, "DOGBLOW.BAN");
    EnsureLoaded(kDrillAnimId, "DRILL.BAN");
    auto* drill = new (std::nothrow) Drill(record, id);
    if (!drill || drill->Has(ObjectFlag::Dead)) {
        return kDrillRecordSize;
    }
    // The constructor chose its set by the switch, which need not agree with the saved state; a
    // drill in mid-run needs the running set.
    if (DrillState(savedState) != DrillState::Resting) {
        drill->ShowRunning();
    }
    drill->restEnd = s.restEnd;
    drill->state = DrillState(savedState);
    // Bounded by the length read from the map, so a saved 120 on a track of 96 becomes 96. The
    // position must be worked out again afterwards.
    drill->travel = std::clamp<int32_t>(s.travel, 0, drill->length) * kFixedOne;
    drill->PlaceOnTrack();
    return kDrillRecordSize;
}
