/*
 * Runs a ball that waits for its switch, drops to a floor, rolls along the floor's line and, when
 * the line ends, falls and bounces on. It ends by breaking on a wall, by falling too far or by a
 * reset, the last two tests depending on the state. Creatures are hit only while it rolls or
 * falls. A screen rumble starts when the ball leaves Waiting and is held by id; it stops when the
 * rolling ends, or at the latest in the destructor.
 */
#include "mechanisms/RollingBall.h"

#include "effects/DebrisBurst.h"
#include "effects/ScreenFlash.h"
#include "effects/ScreenRumble.h"
#include "effects/ScreenShake.h"
#include "engine/core/Engine.h"
#include "engine/core/EventBoard.h"
#include "engine/core/Math.h"
#include "engine/core/SwitchTable.h"
#include "engine/render/CreatureShadow.h"
#include "engine/sound/Sound.h"
#include "engine/sound/SoundTables.h"
#include "engine/world/CollisionLines.h"
#include "engine/world/records/RollingBallRecord.h"

#include <cstdlib>
#include <new>

namespace {

bool Overlap(const ObjectBox& a, const ObjectBox& b)
{
    return a.left <= b.right && a.right >= b.left && a.top <= b.bottom && a.bottom >= b.top;
}

} // namespace

RollingBall::RollingBall(MapRecord record, MapRecordId recordId_) : Creature(0)
{
    type = uint16_t(ObjectType::RollingBall);
    recordId = int32_t(recordId_);
    const RollingBallRecord r = RecordLayout_Read<RollingBallRecord>(record);
    ResourceHandle art = AttachResource(kResourceTypeAnim, 2002);
    if (!art || !InitAnimation(kRollingBallStillSet, 132, 64, art, 1, 1)) {
        flags |= ObjectFlag::ConstructionFailed | ObjectFlag::Dead;
        return;
    }
    anim.flags |= AnimFlag::Visible;
    const bool half = r.size == 1;
    scale = half ? kFixedOne / 2 : kFixedOne;
    layer = half ? 0 : 1;
    anim.layer = half ? 12 : 31;
    anim.scale = scale;
    if (r.direction == 0) {
        anim.flags |= AnimFlag::FlipX;
    }
    switchId = r.switchId;
    // The record counts in 1/256 of a unit, so 512 becomes 2.0 units an update. From here on the
    // sign of topSpeed carries the direction, negative for left.
    topSpeed = int32_t(r.topSpeed) << 8;
    if (r.direction == 0) {
        topSpeed = -topSpeed;
    }
    acceleration = int32_t(r.acceleration) << 8;
    const MapRect rect = record.rect();
    x = kFixed(rect.left);
    y = kFixed(rect.top);
    CollisionLine* line = nullptr;
    Fixed16 hx, hy;
    // Looks for a floor up to 24 units below the record's top; without one the ball stays at the
    // top.
    if (gCollisionLines &&
        gCollisionLines->Raycast(Fx16(x), Fx16(y), Fx16(x), Fx16(y + 24 * kFixedOne), &line, &hx, &hy, FloorMask())) {
        y = hy.raw();
    }
    CheckCameraEdge(1);
    state = RollingBallState::Waiting;
    rumbleId = -1;
    shadow = new (std::nothrow) CreatureShadow();
    AttachResource(kResourceTypeAnim, 1105);
}

RollingBall::~RollingBall()
{
    StopRumble();
    // The last value tells whether the ball has been set going: 0 while it still waits, 1 in any
    // later state.
    MapRecord_SetState(MapRecordId(recordId), -1, 0, state != RollingBallState::Waiting ? 1 : 0);
}

void RollingBall::StopRumble()
{
    // The type is checked before the cast, and a rumble already gone is passed over. Since the id
    // is cleared afterwards, the destructor can call this again with no effect.
    GameObject* rumble = gObjectIds && rumbleId != -1 ? gObjectIds->Find(rumbleId) : nullptr;
    if (rumble && rumble->type == uint16_t(ObjectType::ScreenRumble)) {
        static_cast<ScreenRumble*>(rumble)->stop = 1;
    }
    rumbleId = -1;
}

void RollingBall::Accelerate()
{
    // The test comes before the step, so the speed may end slightly above the top: with a top of
    // 2.0 and steps of 0.75 it goes 0.75, 1.5, 2.25 and stays there. Until then vy is reset to
    // half the sideways speed each time, replacing the value given at the start of the drop.
    if (topSpeed > 0 && vx < topSpeed) {
        vx += acceleration;
        vy = std::abs(vx) / 2;
    } else if (topSpeed < 0 && vx > topSpeed) {
        vx -= acceleration;
        vy = std::abs(vx) / 2;
    }
}

void RollingBall::SlowDown()
{
    constexpr int32_t kStep = 19660;
    if (vx > 0) {
        vx = vx > kStep ? vx - kStep : 0;
    } else if (vx < 0) {
        vx = vx < -kStep ? vx + kStep : 0;
    }
}

void RollingBall::HitCreatures()
{
    const ObjectBox mine = GetBoundingBox(1);
    for (int16_t i = 0; gObjectList && i < gObjectList->count; ++i) {
        auto* o = static_cast<GameObject*>(gObjectList->items[i]);
        if (!o) {
            break;
        }
        // The ball is a creature too, so it has to skip itself. There is no memory of earlier
        // hits: a creature still touching the ball is hit again on the next update.
        if (o == this || !o->Has(ObjectFlag::IsCreature)) {
            continue;
        }
        auto* c = static_cast<Creature*>(o);
        if (Overlap(mine, c->GetBoundingBox(1))) {
            c->TakeDamage(this);
        }
    }
}

void RollingBall::RollingSound() const
{
    // Sounds on animation frames 0, 3, 6 and so on.
    if (anim.frameIndex >= 0 && anim.frameIndex % 3 == 0) {
        Sfx_Play(int16_t(Math_Random(60, 61)), 0, kFixedOne);
    }
}

void RollingBall::ImpactSounds() const
{
    const int16_t side = gMapManager.DirectionOfPoint(level, path, Fx16(x), Fx16(y));
    Sfx_PlayAtSide(SfxId::Swell, 50, side, kFixedOne);
    static constexpr int16_t kLeft[] = {60, 40, 40, 40, 13};
    static constexpr int16_t kRight[] = {60, 40, 40, 13, 40};
    // The side is the index into both volume tables, so it must be 0 to 4; side 3 plays 40 left
    // and 13 right, side 4 the reverse. For other values the sequence is left out.
    if (side >= 0 && side <= 4) {
        Sound_PlaySequenceStereo(SeqId::GrelBomb, 1, kLeft[side], kRight[side]);
    }
}

// Returns true once the ball is broken, so that the falling state can skip the rest of its step.
// The rumble is not stopped here; the destructor does that.
bool RollingBall::BreakOnWall()
{
    if (!IsWallAhead(30 * kFixedOne, vx)) {
        return false;
    }
    new (std::nothrow) DebrisBurst(x, y - 30 * kFixedOne, 150, scale, DebrisKind::Debris, 13);
    new (std::nothrow) ScreenFlash(39, 255, 255, 255, 0, 1, 1);
    new (std::nothrow) ScreenShake(0, 0);
    flags |= ObjectFlag::Dead;
    ImpactSounds();
    return true;
}

void RollingBall::Update()
{
    switch (state) {
    case RollingBallState::Waiting:
        if (SwitchTable_Get(switchId) != 0) {
            vy = 0x28000; // 2.5
            state = RollingBallState::Dropping;
            anim.SetAnimation(kRollingBallRollingSet, nullptr);
            auto* rumble = new (std::nothrow) ScreenRumble();
            // A rumble that could not be made, or is dead from the start, leaves -1, which
            // StopRumble takes as none.
            rumbleId = rumble && !rumble->Has(ObjectFlag::Dead) ? rumble->id : -1;
        }
        break;
    case RollingBallState::Dropping: {
        RollingSound();
        Accelerate();
        CollisionLine* line = nullptr;
        Fixed16 hx, hy;
        // Only the two floor types end the drop; after meeting any other line the ball stays in
        // this state.
        if (FallStep(&line, &hx, &hy, 0) && line &&
            (line->type == uint8_t(LineType::Floor) || line->type == uint8_t(LineType::BgFloor))) {
            vy = 0;
            x = hx.raw();
            y = hy.raw();
            floorLine = line;
            state = RollingBallState::Rolling;
        }
        break;
    }
    case RollingBallState::Rolling:
        RollingSound();
        Accelerate();
        floorLine = floorLine ? MoveAlongLine(floorLine, Fx16(vx)) : nullptr;
        HitCreatures();
        // A reset ends the ball whether or not its rumble could be made.
        if (EventBoard_Get(Event::Reset)) {
            StopRumble();
            flags |= ObjectFlag::Dead;
        } else if (!floorLine) {
            // The line has run out: the ball takes this step sideways by itself, and its height is
            // kept as the start of the fall.
            StopRumble();
            x += vx;
            lastFloorY = y;
            state = RollingBallState::Falling;
        }
        BreakOnWall();
        break;
    case RollingBallState::Falling: {
        if (BreakOnWall()) {
            break;
        }
        if (EventBoard_Get(Event::Reset)) {
            flags |= ObjectFlag::Dead;
            break;
        }
        CollisionLine* line = nullptr;
        Fixed16 hx, hy;
        if (FallStep(&line, &hx, &hy, 0x1CCCC)) {
            // Only the height is taken from the hit, so the sideways movement runs on through the
            // bounce.
            y = hy.raw();
            lastFloorY = hy.raw();
            vy = -Math_FixedMul(vy, 0xCCCC); // keeps 80 % of it, upwards
            new (std::nothrow) ScreenShake(0, 0);
            ImpactSounds();
        } else if (int64_t(y) - lastFloorY > int64_t(240) * kFixedOne) {
            flags |= ObjectFlag::Dead;
        }
        HitCreatures();
        break;
    }
    default:
        break;
    }
}
