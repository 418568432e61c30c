/*
 * Carries a piece of meat from the throw to where it lies and can be taken. Throw picks Tossed or
 * Thrown from the count; both run FlightStep, which ends the flight at the first floor met while
 * falling, and only Thrown also tests objects. Landed lasts one Update and makes the piece
 * takeable, Resting then runs the expiry and the glint, and leaving a platform sends it back to
 * Tossed. The platform is not saved, so a restored piece at rest has to board the one below it
 * again.
 */
#include "hero/items/Meat.h"

#include "engine/core/Engine.h"
#include "engine/core/EventBoard.h"
#include "engine/core/Math.h"
#include "engine/render/CreatureShadow.h"
#include "engine/resources/ResourceHeader.h"
#include "engine/sound/Sound.h"
#include "engine/world/CollisionLines.h"
#include "engine/world/Grid.h"
#include "engine/world/Platform.h"
#include "hero/items/RollingThrowable.h"
#include "hero/items/Throwables.h"

#include <new>

namespace {

constexpr uint32_t kAnim = ResourceType_Make("Anim");
constexpr int32_t kOne = 0x10000;
constexpr int32_t kFallCap = 18 * kOne;

int32_t WholeFloor(int32_t v)
{
    // The shift rounds down below zero too: -0.5 gives -1, where a division would give 0.
    return v >> 16;
}

} // namespace

Meat::Meat(int32_t atX, int32_t atY, int16_t count_) : Throwable(count_, 0)
{
    type = uint16_t(ObjectType::Meat);
    if (!ResourceHeap_Find(kAnim, 2023, 0, 0)) {
        Throwables_LoadForPath(level, path);
    }
    ResourceHandle art = AttachResource(kAnim, 2023);
    if (!InitAnimation(488, 17, 9, art, 1, 1)) {
        return;
    }
    anim.flags &= uint16_t(~(AnimFlag::SemiTransparent | AnimFlag::Visible));
    flags &= uint16_t(~ObjectFlag::HeroCanTake);
    x = previousX = atX;
    y = previousY = atY;
    vx = vy = 0;
    glintFrame = 0;
    expiryFrame = gFrameCounter + 600;
    shadow = new (std::nothrow) CreatureShadow();
}

void Meat::Throw(int32_t throwVx, int32_t throwVy)
{
    vx = throwVx;
    vy = throwVy;
    anim.flags |= AnimFlag::Visible;
    state = count ? MeatState::Tossed : MeatState::Thrown;
}

void Meat::LeavePlatform()
{
    if (Platform* platform = Platform_FromId(platformId)) {
        platform->RemoveRider(this);
    }
    // Cleared even when the platform is already gone, so that no stale id is kept.
    platformId = -1;
    if (state == MeatState::Landed || state == MeatState::Resting) {
        state = MeatState::Tossed;
    }
}

void Meat::LandingSound(bool events)
{
    Sfx_PlayPitched(36, 0, -650, kOne);
    // Hitting an object passes false: only floors, walls and ceilings post the noise events.
    if (events) {
        EventBoard_Post(Event::Noise, this);
        EventBoard_Post(Event::SuspiciousNoise, this);
    }
}

void Meat::FlightStep()
{
    // The cap is tested before the move, so a fall of 17.5 still grows to 18.5 and then stays
    // there.
    FlightMove(vy < kFallCap ? kOne : 0);
    CollisionLine* line = nullptr;
    Fixed16 hx, hy;
    if (!gCollisionLines ||
        !gCollisionLines->Raycast(Fx16(previousX), Fx16(previousY), Fx16(x), Fx16(y), &line, &hx, &hy,
                                  layer == 1 ? 15u : 240u) ||
        !line) {
        return;
    }
    ownLine = line;
    const uint8_t t = line->type;
    if ((t == 0 || t == 4 || t == 32 || t == 36) && vy > 0) {
        // Meat does not bounce on a floor: it stops dead on the line, at the snapped grid x.
        x = Grid_SnapX(scale, WholeFloor(hx.raw())) * kOne;
        y = hy.raw();
        vx = vy = 0;
        state = MeatState::Landed;
        LandingSound(true);
        BoardPlatformBelow(false);
        return;
    }
    if (t == 1 || t == 5 || t == 2 || t == 6) {
        // A wall gives back a quarter of the speed, 8.0 becoming -2.0, and cancels a rise. Meat
        // cannot lie on a wall, so ownLine is cleared below even when it was moving away.
        if (((t == 1 || t == 5) && vx < 0) || ((t == 2 || t == 6) && vx > 0)) {
            x = hx.raw();
            y = hy.raw();
            vx = -vx / 4;
            LandingSound(true);
            if (vy < 0) {
                vy = 0;
            }
        }
        ownLine = nullptr;
        return;
    }
    if ((t == 3 || t == 7) && vy < 0) {
        x = hx.raw();
        // One unit below the ceiling, so that the next cast does not start on the line.
        y = hy.raw() + kOne;
        vy = 0;
        LandingSound(true);
    }
}

int16_t Meat::HitObject(AnimatedObject* other)
{
    if (other == this || !other->Has(ObjectFlag::HitByThrowables) || other->type == uint16_t(ObjectType::LandMine) ||
        other->type == uint16_t(ObjectType::PatternMine) || other->type == uint16_t(ObjectType::Bomb)) {
        return 1; // meat never sets off mines or bombs
    }
    BounceOff(other);
    other->OnThrowableHit(this);
    LandingSound(false);
    return 0;
}

void Meat::Update()
{
    // Looked up before the restore step below, so in the first Update after loading Glint is still
    // told there is no platform, even if one has just been boarded.
    Platform* platform = Platform_FromId(platformId);
    // A freeze stops everything, the Reset test included.
    if (gFreezeCounter) {
        return;
    }
    if (EventBoard_Get(Event::Reset)) {
        flags |= ObjectFlag::Dead;
    }
    if (creatureFlags & CreatureFlag::JustRestored) {
        creatureFlags &= uint16_t(~CreatureFlag::JustRestored);
        // The lift it lay on is not in the record: one below carries it again.
        if (state == MeatState::Resting && !platform) {
            BoardPlatformBelow(false);
        }
    }
    switch (state) {
    case MeatState::Tossed: FlightStep(); break;
    case MeatState::Thrown: {
        FlightStep();
        TestObjects(static_cast<OverlapCallback>(&Meat::HitObject), 5);
        break;
    }
    case MeatState::Landed:
        anim.flags &= uint16_t(~AnimFlag::Loop);
        vx = 0;
        SetTakeBox();
        flags |= ObjectFlag::HeroCanTake;
        state = MeatState::Resting;
        break;
    case MeatState::Resting:
        ExpireOutOfSight(600);
        Glint(platform != nullptr);
        break;
    case MeatState::DroppingOut:
        // Moves without any cast, so it falls through floors until it leaves the camera.
        vy += kOne;
        x += vx;
        y += vy;
        if (!gMapManager.IsPointInCamera(level, path, Fx16(x), Fx16(y), 0)) {
            flags |= ObjectFlag::Dead;
        }
        break;
    default: break;
    }
    // Meat that misses every floor (the sack's too) leaves the world and gives its count back.
    if ((state == MeatState::Tossed || state == MeatState::Thrown || state == MeatState::DroppingOut) &&
        IsBelowPath()) {
        flags |= ObjectFlag::Dead;
    }
}

int32_t Meat::WriteSaveRecord(uint8_t* b)
{
    MeatSaveRecord r;
    r.head = RecordHead(0, ownLine);
    r.state = state;
    r.previousX = previousX;
    r.previousY = previousY;
    // An absolute gFrameCounter value, not the number of frames left.
    r.expiryFrame = expiryFrame;
    SaveLayout_Write(r, b);
    return kMeatRecordSize;
}

Meat* Meat_Create(int32_t x, int32_t y, int16_t count)
{
    return new (std::nothrow) Meat(x, y, count);
}

int32_t Meat_Restore(const uint8_t* b, size_t size)
{
    const auto saved = ThrowableRecord_Open<MeatSaveRecord>(b, size, ObjectType::Meat, MeatState::DroppingOut);
    if (!saved) {
        return kMeatRecordSize; // refused: nothing made
    }
    const MeatSaveRecord& r = *saved;
    auto* meat = static_cast<Meat*>(Throwable_Made(new (std::nothrow) Meat(r.head.x, r.head.y, r.head.count)));
    if (!meat) {
        return kMeatRecordSize;
    }
    meat->ReadRecordHead(r.head);
    // glintFrame is not in the record and starts again at the current frame, while the saved
    // expiryFrame below replaces the fresh 600 frames given by the constructor.
    meat->glintFrame = gFrameCounter;
    meat->state = r.state;
    meat->previousX = r.previousX;
    meat->previousY = r.previousY;
    meat->expiryFrame = r.expiryFrame;
    return kMeatRecordSize;
}

static_assert(SaveLayout_Size<MeatSaveRecord>() == kMeatRecordSize);
