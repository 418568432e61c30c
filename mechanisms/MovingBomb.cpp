/*
 * Drives a bomb along a track with a state machine stepped by Update: it waits, runs, slows at a
 * marker, halts, leaves the marker and runs again. Contact with a creature or a thrown item goes
 * through SetOff to a short fuse and then Blast, while damage from an explosion calls Blast
 * directly. After Blast the object stays hidden for four frames before it is flagged dead. One
 * timer serves the halt, the fuse and that last wait. The bombs share gTickingBomb, which lets one
 * of them hum at a time.
 */
#include "mechanisms/MovingBomb.h"

#include "engine/core/ControlledCharacter.h"
#include "engine/core/Engine.h"
#include "engine/core/EventBoard.h"
#include "engine/core/Math.h"
#include "engine/core/SwitchTable.h"
#include "engine/render/CreatureShadow.h"
#include "engine/sound/Sound.h"
#include "engine/sound/SoundTables.h"
#include "engine/world/CollisionLines.h"
#include "engine/world/PathData.h"
#include "engine/world/Platform.h"
#include "engine/world/records/MovingBombRecord.h"
#include "hero/Kiv.h"
#include "mechanisms/Explosion.h"
#include "mechanisms/MechanismLinks.h"
#include "mechanisms/PlacedExplosive.h"

#include <cstdlib>
#include <new>

MovingBomb* gTickingBomb = nullptr;

namespace {

constexpr uint8_t kTint[] = {6, 97, 97, 97, 10, 127, 127, 127, 255, 127, 127, 127};
constexpr int16_t kMetalGibs = 5;

// Edges count as inside, so boxes that merely touch overlap: a right edge at 10 meets a left edge
// at 10.
bool Overlap(const ObjectBox& a, const ObjectBox& b)
{
    return a.left <= b.right && a.right >= b.left && a.top <= b.bottom && a.bottom >= b.top;
}

} // namespace

MovingBomb::MovingBomb(MapRecord record, MapRecordId recordId_) : Creature(0)
{
    type = uint16_t(ObjectType::Bomb);
    recordId = int32_t(recordId_);
    const MovingBombRecord r = RecordLayout_Read<MovingBombRecord>(record);
    ResourceHandle art = AttachResource(kResourceTypeAnim, 3006);
    if (!art || !InitAnimation(kMovingBombSet, 76, 30, art, 1, 1)) {
        flags |= ObjectFlag::ConstructionFailed | ObjectFlag::Dead;
        return;
    }
    flags |= ObjectFlag::HitByThrowables;
    anim.flags |= AnimFlag::SemiTransparent | AnimFlag::Visible;
    anim.blendMode = 0;
    state = MovingBombState::WaitForSwitch;
    PlacedExplosive_SetScale(this, r.size == 1, 35, 16);
    const MapRect rect = record.rect();
    x = int32_t(uint32_t(int32_t(rect.left)) << 16);
    y = int32_t(uint32_t(int32_t(rect.top)) << 16);
    // The record counts speed in 1/256 pixel, and the factor turns it into 16.16: 512 becomes
    // 131072, which is 2 pixels per frame.
    topSpeed = int32_t(r.topSpeed) * 256;
    vx = int32_t(r.startSpeed) * 256;
    switchId = r.switchId;
    stayNear = r.stayNear;
    recordFlags = r.flags;
    timer = gFrameCounter;
    // A hidden bomb waits for the alarm in place of its switch; from there it goes straight to Run
    // and the switch is not read.
    if (r.hidden) {
        state = MovingBombState::WaitForAlarm;
        anim.flags &= uint16_t(~AnimFlag::Visible);
    }
    SetTintForLevel(kTint, gMapManager.level);
    for (uint32_t held : {301u, 365u}) {
        AttachResource(kResourceTypeAnim, held);
    }
    for (uint32_t palette : {25u, 576u}) {
        AttachResource(kResourceTypePalt, palette);
    }
    if (!(recordFlags & 1)) {
        AttachResource(kResourceTypeAnim, 25);
    }
    // Looks for a track line from the record's corner to a point 24 pixels right and down. A hit
    // snaps the bomb onto the line. On a miss it stays at the corner, and Move does nothing while
    // floorLine is null.
    CollisionLine* line = nullptr;
    Fixed16 hx, hy;
    if (gCollisionLines &&
        gCollisionLines->Raycast(Fx16(x), Fx16(y), Fx16(x + 24 * kFixedOne), Fx16(y + 24 * kFixedOne), &line, &hx, &hy,
                                 LineType_Mask(uint8_t(LineType::Track)))) {
        x = hx.raw();
        y = hy.raw();
        floorLine = line;
    }
    shadow = new (std::nothrow) CreatureShadow();
}

MovingBomb::~MovingBomb()
{
    if (Platform* p = Platform_FromId(platformId)) {
        p->RemoveRider(this);
    }
    // Fuse counts like Gone, so a bomb removed between contact and blast leaves the same mark as
    // one that blew up.
    MapRecord_SetState(MapRecordId(recordId), -1, 0,
                       state == MovingBombState::Fuse || state == MovingBombState::Gone ? 1 : 0);
    // The owner must give up the hum here: Tick turns away every bomb but the owner, so a stale
    // pointer would keep the others silent.
    if (gTickingBomb == this) {
        if (tickVoices) {
            Sound_StopVoices(tickVoices);
        }
        gTickingBomb = nullptr;
    }
}

// When the contact scan in Update calls this, the switch later in the same Update already sees
// Fuse but not yet the time: at frame 100 the timer is 101, so Blast comes one frame later.
void MovingBomb::SetOff()
{
    flags &= uint16_t(~ObjectFlag::HitByThrowables);
    state = MovingBombState::Fuse;
    vy = 0;
    timer = gFrameCounter + 1;
    Sfx_Play(SfxId::BombTick, 100, scale);
}

void MovingBomb::OnThrowableHit(AnimatedObject*)
{
    if (!(creatureFlags & CreatureFlag::Dead)) {
        SetOff();
    }
}

void MovingBomb::Blast()
{
    // Zero health makes TakeDamage ignore later hits, so the bomb's own explosion cannot start a
    // second Blast.
    health = 0;
    new (std::nothrow) Explosion(x, y, scale, 0);
    if (gMechanismLinks.gibs) {
        gMechanismLinks.gibs(kMetalGibs, Fx16(x), Fx16(y), 0, 5 * kFixedOne, scale, 0);
    }
    state = MovingBombState::Gone;
    anim.flags &= uint16_t(~AnimFlag::Visible);
    timer = gFrameCounter + 4;
}

int16_t MovingBomb::TakeDamage(GameObject* attacker)
{
    if (Has(ObjectFlag::Dead) || health <= 0 || !attacker) {
        return 1;
    }
    switch (ObjectType(attacker->type)) {
    case ObjectType::ExpandingRing:
    case ObjectType::Explosion:
    case ObjectType::Vantaxis:
        health = 0;
        Blast();
        return 0;
    // Ends the bomb without explosion or gibs. The timer keeps its old value, and the destructor
    // still marks the record because the state is Gone.
    case ObjectType::PaletteFlash:
        state = MovingBombState::Gone;
        return 0;
    default:
        return 1;
    }
}

void MovingBomb::Render(uint32_t* orderingTable)
{
    if (anim.flags & AnimFlag::Visible) {
        AnimatedObject::Render(orderingTable);
    }
}

void MovingBomb::OnCameraChange()
{
    GameObject::OnCameraChange();
    const GameObject* c = gControlledCharacter;
    // The cast below needs the Animated flag. Differences are taken in 64 bits, since two far
    // apart 16.16 positions could overflow 32.
    if (stayNear && c && c->Has(ObjectFlag::Animated)) {
        const auto* a = static_cast<const AnimatedObject*>(c);
        if (std::abs(int64_t(a->x) - x) <= 750 * int64_t(kFixedOne) &&
            std::abs(int64_t(a->y) - y) <= 520 * int64_t(kFixedOne)) {
            return;
        }
    }
    flags |= ObjectFlag::Dead;
}

void MovingBomb::Accelerate()
{
    // The step is half the scale, 0.5 pixel at scale 1.0. The test comes before the step, so the
    // speed can pass the top by less than one step: with a top of 2.25, 2.0 becomes 2.5.
    if (vx < topSpeed) {
        vx += Math_FixedMul(scale, 0x8000);
    }
}

void MovingBomb::Move()
{
    if (floorLine) {
        if (CollisionLine* next = MoveAlongLine(floorLine, Fx16(vx))) {
            floorLine = next;
        }
    }
}

bool MovingBomb::AtStop()
{
    const int16_t wx = int16_t(x / 65536), wy = int16_t(y / 65536);
    MapRecord stop =
        gPathData ? gPathData->FindRecordOfTypeAt(Units(wx), Units(wy), Units(wx), Units(wy), MapRecordType::BombStop)
                  : MapRecord();
    // The halt times are copied only in Run, on arrival. LeaveStop also calls this, but just to
    // learn whether the marker is still under the bomb.
    if (stop && state == MovingBombState::Run) {
        const BombStopRecord r = RecordLayout_Read<BombStopRecord>(stop);
        currentRecord = stop;
        shortestHalt = r.shortestHalt;
        longestHalt = r.longestHalt;
    }
    return bool(stop);
}

void MovingBomb::Tick()
{
    if (gTickingBomb && gTickingBomb != this) {
        return;
    }
    // The hum is restarted only on frames 0 and 7 of the animation, and the old voices are stopped
    // first so that they do not pile up.
    if (anim.frameIndex != 0 && anim.frameIndex != 7) {
        return;
    }
    if (tickVoices) {
        Sound_StopVoices(tickVoices);
        tickVoices = 0;
    }
    const bool halted = state == MovingBombState::Halt;
    const Kiv* hero = gHero;
    const bool near = hero != kNoHero && IsWithinX(700 * kFixedOne, hero) &&
                      std::abs(int64_t(hero->y) - y) <= 700 * int64_t(kFixedOne);
    // A halted bomb hums more faintly near the hero and is silent far away, yet it keeps its
    // ownership of the hum.
    if (near) {
        tickVoices = Sfx_Play(SfxId::ElectricHum, halted ? 55 : 80, scale);
    } else if (!halted) {
        tickVoices = Sfx_Play(SfxId::ElectricHum, 12, scale);
    }
    gTickingBomb = this;
}

void MovingBomb::Update()
{
    if (EventBoard_Get(Event::Reset)) {
        flags |= ObjectFlag::Dead;
    }
    // Relies on the order of the states: Fuse and Gone come last, so a bomb already set off is not
    // set off again.
    if (state < MovingBombState::Fuse && !(creatureFlags & CreatureFlag::Dead)) {
        const ObjectBox mine = GetBoundingBox(1);
        for (int16_t i = 0; gCreatureList && i < gCreatureList->count; ++i) {
            auto* c = static_cast<Creature*>(gCreatureList->items[i]);
            if (!c) {
                break;
            }
            if (c == this || !(c->creatureFlags & CreatureFlag::TriggersMines) || c->health <= 0) {
                continue;
            }
            // Boxes alone are not enough: the creature must also share the bomb's scale and path.
            if (Overlap(mine, c->GetBoundingBox(1)) && c->scale == scale && c->path == path) {
                SetOff();
                break;
            }
        }
    }
    Tick();
    switch (state) {
    case MovingBombState::WaitForAlarm:
        if (EventBoard_Get(Event::Alarm)) {
            anim.flags |= AnimFlag::Visible;
            state = MovingBombState::Run;
        }
        break;
    case MovingBombState::WaitForSwitch:
        if (SwitchTable_Get(switchId) != 0) {
            state = MovingBombState::Run;
        }
        break;
    case MovingBombState::Run:
        Accelerate();
        Move();
        if (AtStop()) {
            state = MovingBombState::SlowDown;
        }
        break;
    case MovingBombState::SlowDown:
        // Takes off the same step that Accelerate adds. At scale 1.0 a speed of 2.0 drops below
        // zero on the fifth update, and the halt then lasts a random time from the marker's two
        // limits.
        vx -= Math_FixedMul(scale, 0x8000);
        if (vx < 0) {
            state = MovingBombState::Halt;
            timer = gFrameCounter + Math_Random(shortestHalt, longestHalt);
        }
        Move();
        break;
    case MovingBombState::Halt:
        if (gFrameCounter >= timer) {
            state = MovingBombState::LeaveStop;
        }
        break;
    case MovingBombState::LeaveStop:
        Accelerate();
        Move();
        // Run must not resume on the marker, or it would find the same stop again and slow down at
        // once.
        if (!AtStop()) {
            state = MovingBombState::Run;
        }
        break;
    case MovingBombState::Fuse:
        if (gFrameCounter >= timer) {
            Sfx_Play(SfxId::BombTick, 100, scale);
            Blast();
        }
        break;
    default:
        if (gFrameCounter >= timer) {
            flags |= ObjectFlag::Dead;
        }
        break;
    }
}
