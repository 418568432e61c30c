/*
 * Moves a grenade through its states, one step per Update: in the air FlightStep moves and bounces
 * it, on a floor it slides along floorLine, and when that line runs out it returns to the air.
 * Count and thrownByCreature pick the starting state, and Throw then shows it and sends it off. A
 * burnt-out fuse and a lobbed bomb's contact both end in Explode, after which the hidden grenade
 * waits for the blast named by explosionId. A restored grenade finds its floor line and platform
 * again in its first Update, before its state is acted on.
 */
#include "hero/items/Grenade.h"

#include "effects/Gibs.h"
#include "engine/core/Engine.h"
#include "engine/core/EventBoard.h"
#include "engine/core/Math.h"
#include "engine/core/ObjectIdMap.h"
#include "engine/resources/ResourceHeader.h"
#include "engine/sound/Sound.h"
#include "engine/sound/SoundTables.h"
#include "engine/world/CollisionLines.h"
#include "engine/world/Grid.h"
#include "engine/world/PathData.h"
#include "engine/world/Platform.h"
#include "hero/items/RollingThrowable.h"
#include "hero/items/Throwables.h"
#include "mechanisms/Explosion.h"

#include <algorithm>
#include <cstdlib>
#include <new>

namespace {

constexpr uint32_t kAnim = ResourceType_Make("Anim");
constexpr uint32_t kGrenadeArt = 6005;
constexpr int32_t kOne = 0x10000;
constexpr int32_t kRollFriction = 655;

} // namespace

Grenade::Grenade(int32_t atX, int32_t atY, int16_t count_, int16_t thrownByCreature_, int16_t bare_,
                 const GameObject* thrower_)
    : Throwable(0, 0)
{
    type = uint16_t(ObjectType::Grenade);
    if (!ResourceHeap_Find(kAnim, kGrenadeArt, 0, 0)) {
        Throwables_LoadForPath(level, path);
    }
    ResourceHandle art = AttachResource(kAnim, kGrenadeArt);
    if (!InitAnimation(1252, 17, 11, art, 1, 1)) {
        return;
    }
    flags &= uint16_t(~ObjectFlag::HeroCanTake);
    anim.flags &= uint16_t(~AnimFlag::Visible);
    anim.blendMode = 0;
    x = previousX = atX;
    y = previousY = atY;
    vx = vy = 0;
    count = count_;
    thrownByCreature = thrownByCreature_;
    bare = bare_;
    thrower = thrower_;
    if (thrownByCreature) {
        state = GrenadeState::Inert;
        used = 1; // never counted by the inventory
    } else {
        state = count ? GrenadeState::Flying : GrenadeState::Armed;
    }
}

// Leaves the fuse alone: a grenade held for 30 burning frames flies with 60 of its 90 left. One
// with a count keeps the Flying state from the constructor.
void Grenade::Throw(int32_t throwVx, int32_t throwVy)
{
    vx = throwVx;
    vy = throwVy;
    anim.flags |= AnimFlag::Visible;
    if (thrownByCreature) {
        state = GrenadeState::Lobbed;
    } else if (count == 0) {
        state = GrenadeState::ArmedFlying;
    }
}

// Takes up to 15 frames off, which can carry the fuse past 0: 4 less 9 gives -5, and the next
// BurnFuse blows the grenade up.
void Grenade::ShortenFuse()
{
    fuse = int16_t(fuse - gRandomTable[gRandomIndex++] % 16);
}

void Grenade::OnCameraChange()
{
    Throwable::OnCameraChange();
    // With the id forgotten, a grenade in Exploding finds no blast in its next Update and goes on
    // to Spent.
    explosionId = -1;
}

void Grenade::LeavePlatform()
{
    Platform* platform = Platform_FromId(platformId);
    if (!platform) {
        return;
    }
    platform->RemoveRider(this);
    platformId = -1;
    // Exploding is left alone, since ArmedFlying would burn the finished fuse again and set off a
    // second blast.
    if (state == GrenadeState::Rolling || state == GrenadeState::Resting) {
        state = GrenadeState::Flying;
    } else if (state != GrenadeState::Exploding) {
        state = GrenadeState::ArmedFlying;
    }
}

void Grenade::BounceSound()
{
    // The volume starts at 75, drops to 55 and then stays at 40.
    Sfx_Play(68, int16_t(std::max(40, 75 - 20 * bounceCount)), kOne);
    EventBoard_Post(Event::Noise, this);
    EventBoard_Post(Event::SuspiciousNoise, this);
    EventBoard_Post(Event::LoudNoise, this);
}

int16_t Grenade::FlightStep(int16_t hitMode)
{
    FlightMove(kOne);
    for (MapRecord r = gPathData ? gPathData->FindRecordAt(nullptr, Fx16(x), Fx16(y), Fx16(x), Fx16(y)) : MapRecord();
         r; r = gPathData->FindRecordAt(r, Fx16(x), Fx16(y), Fx16(x), Fx16(y))) {
        if (r.type() == MapRecordType::DeadlyDrop) {
            flags |= ObjectFlag::Dead;
            return 1;
        }
    }
    if (!gCollisionLines) {
        return 1;
    }
    // Other layers use the same line bits moved up by four: 1 becomes 16 and 6 becomes 96.
    const bool front = layer == 1;
    CollisionLine* line = nullptr;
    Fixed16 hx, hy;
    if (gCollisionLines->Raycast(Fx16(previousX), Fx16(previousY), Fx16(x), Fx16(y), &line, &hx, &hy,
                                 front ? 1u : 16u) &&
        line) {
        floorLine = line;
        // A touch slower than 1.0 ends the flight. Harder falls bounce with half their speed, 4.0
        // down becoming 2.0 up, and so come down to this case.
        if (vy > 0 && vy < kOne) {
            if (platformId == -1) {
                BoardPlatformBelow(true);
            }
            return 0;
        }
        x = hx.raw();
        y = hy.raw();
        vy = -vy / 2;
        if (vy < 0) { // it was falling at 1.0 or more
            vx = vx / 2;
            if (hitMode) {
                hitFlag = 1;
                return 1;
            }
            if (bounceCount <= 4) {
                BounceSound();
                ++bounceCount;
            }
        } else {
            BounceSound();
        }
    }
    line = nullptr;
    // After a floor bounce x and y are the contact point, so this cast stops there and finds no
    // wall beyond the floor.
    if (gCollisionLines->Raycast(Fx16(previousX), Fx16(previousY), Fx16(x), Fx16(y), &line, &hx, &hy,
                                 front ? 6u : 96u) &&
        line) {
        floorLine = line;
        // Walls are one-sided: types 1 and 5 turn back leftward motion, 2 and 6 rightward, so a
        // grenade moving the other way passes.
        const bool faceRight = line->type == 1 || line->type == 5;
        const bool faceLeft = line->type == 2 || line->type == 6;
        if ((faceRight && vx < 0) || (faceLeft && vx > 0)) {
            x = hx.raw();
            y = hy.raw();
            vx = -vx / 2;
            BounceSound();
        }
    }
    return 1;
}

// Ticks when the fuse is a multiple of 16: from 90 the first tick comes after ten frames, at 80,
// and the last at 0 together with the blast.
int16_t Grenade::BurnFuse()
{
    --fuse;
    if (fuse % 16 == 0) {
        Sfx_Play(SfxId::BombTick, 0, kOne);
    }
    // At or below 0: a fuse shortened below its last frames still ends.
    if (fuse <= 0) {
        Explode(0);
        return 1;
    }
    return 0;
}

void Grenade::Explode(int16_t small)
{
    auto* blast = new (std::nothrow) Explosion(x, y - Math_FixedMul(5 * kOne, scale), scale, uint16_t(small));
    // With no blast the id is -1 and the next Update goes straight to Spent, so a failed
    // allocation cannot leave the grenade waiting.
    explosionId = blast && !blast->Has(ObjectFlag::ConstructionFailed) ? blast->id : -1;
    anim.flags &= uint16_t(~AnimFlag::Visible);
    state = GrenadeState::Exploding;
    auto* parts = new (std::nothrow) Gibs(GibsKind::Metal, x, y, 0, 5 * kOne, scale, small);
    (void)parts; // it joins the object list and ends itself
}

int16_t Grenade::HitObject(AnimatedObject* other)
{
    if (other == this || !other->Has(ObjectFlag::HitByThrowables) || other->scale != scale) {
        return 1;
    }
    const ObjectBox box = other->GetBoundingBox(1);
    const int32_t px = previousX >> 16;
    // For a box from 100 to 160, a previous x of 112 to 148 counts as above or below and anything
    // else as a side hit. Only the axis that bounced goes back to its previous position.
    if (px >= box.left + 12 && px <= box.right - 12) {
        // From above or below.
        y = previousY;
        vy = -vy / 2;
    } else {
        x = previousX;
        vx = -vx / 2;
    }
    other->OnThrowableHit(this);
    Sfx_Play(24, 0, kOne);
    return 0;
}

// Only notes the contact; Update calls Explode after the object test has returned. The thrower is
// left out so that the bomb does not blow up as it leaves the hand.
int16_t Grenade::TouchObject(AnimatedObject* other)
{
    if (other == this || other == thrower || !other->Has(ObjectFlag::HitByThrowables) || other->scale != scale) {
        return 1;
    }
    hitFlag = 1;
    return 0;
}

void Grenade::Roll()
{
    const CollisionLine* startLine = floorLine;
    // Friction of about 0.01 a frame works only until the speed is below 1.0. From then on the
    // speed is kept until x is within one unit of the snapped grid position, so the grenade comes
    // to rest only there.
    if (std::abs(vx) >= kOne) {
        vx = vx > 0 ? std::max(0, vx - kRollFriction) : std::min(0, vx + kRollFriction);
    } else if (std::abs(x - Grid_SnapX(scale, x >> 16) * kOne) <= kOne) {
        vx = 0;
        SetTakeBox();
        flags |= ObjectFlag::HeroCanTake;
        state = GrenadeState::Resting;
        return;
    }
    CollisionLine* next = floorLine ? MoveAlongLine(floorLine, Fx16(vx)) : nullptr;
    floorLine = next;
    // The hand finds it where it rolls to.
    SetTakeBox();
    // A changed line means it has rolled off the platform, which must then drop it as a rider.
    if (platformId != -1 && floorLine != startLine) {
        LeavePlatform();
    }
    if (!next) {
        anim.flags |= AnimFlag::Loop;
        state = GrenadeState::Flying;
    }
}

void Grenade::Update()
{
    GameObject* blast = explosionId != -1 && gObjectIds ? gObjectIds->Find(explosionId) : nullptr;
    if (EventBoard_Get(Event::Reset)) {
        flags |= ObjectFlag::Dead;
    }
    if (creatureFlags & CreatureFlag::JustRestored) {
        creatureFlags &= uint16_t(~CreatureFlag::JustRestored);
        // Must come before the switch: Roll without a floor line would send the grenade back into
        // flight.
        RefindSavedLine();
        // The platform it lay on is not in the record: a lift or trap door below carries it again.
        if (state == GrenadeState::Resting || state == GrenadeState::Rolling) {
            BoardPlatformBelow(true);
        }
    }
    switch (state) {
    case GrenadeState::Flying:
        if (!FlightStep(0)) {
            SetTakeBox();
            flags |= ObjectFlag::HeroCanTake;
            state = GrenadeState::Rolling;
        }
        break;
    case GrenadeState::Rolling: Roll(); break;
    case GrenadeState::Armed: BurnFuse(); break;
    case GrenadeState::ArmedFlying:
        if (!FlightStep(0)) {
            state = GrenadeState::ArmedRolling;
        } else if (!BurnFuse()) {
            TestObjects(static_cast<OverlapCallback>(&Grenade::HitObject), 5);
        }
        break;
    case GrenadeState::ArmedRolling: {
        vx >>= 1;
        CollisionLine* next = floorLine ? MoveAlongLine(floorLine, Fx16(vx)) : nullptr;
        floorLine = next;
        if (!next) {
            anim.flags |= AnimFlag::Loop;
            state = GrenadeState::ArmedFlying;
        }
        // Comes after the state change above, so that Exploding is not overwritten by ArmedFlying.
        BurnFuse();
        break;
    }
    case GrenadeState::Exploding:
        if (!blast || blast->Has(ObjectFlag::Dead)) {
            state = GrenadeState::Spent;
            explosionId = -1;
        }
        break;
    case GrenadeState::Spent: flags |= ObjectFlag::Dead; break;
    case GrenadeState::Lobbed:
        FlightStep(1);
        TestObjects(static_cast<OverlapCallback>(&Grenade::TouchObject), 5);
        // Floor and object contacts both set hitFlag and are tested once here, so a frame with
        // both gives one blast.
        if (hitFlag) {
            Explode(1);
        }
        break;
    default: break; // Resting, Inert
    }
    // One that misses every floor leaves the world (and gives its count back) instead of falling for ever.
    if ((state == GrenadeState::Flying || state == GrenadeState::Lobbed) && IsBelowPath()) {
        // The armed states need no such check, because their fuse ends them wherever they fall.
        flags |= ObjectFlag::Dead;
    }
}

int32_t Grenade::WriteSaveRecord(uint8_t* b)
{
    GrenadeSaveRecord r;
    // Grenade_Restore reads these three bits back by the same values. explosionId is not saved, so
    // a grenade saved while Exploding goes to Spent in its first Update after loading.
    r.head = RecordHead(uint16_t((bare ? 16 : 0) | (hitFlag ? 32 : 0) | (thrownByCreature ? 64 : 0)), floorLine);
    r.state = state;
    r.bounceCount = bounceCount;
    r.fuse = fuse;
    r.previousX = previousX;
    r.previousY = previousY;
    SaveLayout_Write(r, b);
    return kGrenadeRecordSize;
}

Grenade* Grenade_Create(int32_t x, int32_t y, int16_t count)
{
    return new (std::nothrow) Grenade(x, y, count, 0, 0, nullptr);
}

int32_t Grenade_Restore(const uint8_t* b, size_t size)
{
    const auto saved = ThrowableRecord_Open<GrenadeSaveRecord>(b, size, ObjectType::Grenade, GrenadeState::Lobbed);
    if (!saved) {
        return kGrenadeRecordSize; // refused: nothing made
    }
    const GrenadeSaveRecord& r = *saved;
    auto* grenade = static_cast<Grenade*>(
        Throwable_Made(new (std::nothrow) Grenade(r.head.x, r.head.y, r.head.count, 0, 0, nullptr)));
    if (!grenade) {
        return kGrenadeRecordSize;
    }
    const uint16_t bits = grenade->ReadRecordHead(r.head);
    // The constructor was told 0 for thrownByCreature, so the state here and the used mark below
    // have to be set afterwards.
    grenade->state = r.state;
    grenade->bounceCount = r.bounceCount;
    grenade->fuse = r.fuse;
    grenade->previousX = r.previousX;
    grenade->previousY = r.previousY;
    grenade->bare = (bits & 16) ? 1 : 0;
    grenade->hitFlag = (bits & 32) ? 1 : 0;
    grenade->thrownByCreature = (bits & 64) ? 1 : 0;
    if (grenade->thrownByCreature) {
        grenade->used = 1;
    }
    return kGrenadeRecordSize;
}

static_assert(SaveLayout_Size<GrenadeSaveRecord>() == kGrenadeRecordSize);
