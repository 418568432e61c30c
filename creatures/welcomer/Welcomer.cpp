// The welcomer: its states, the path checks ahead of it, the zap, damage, lifetime and its quick-save record.
#include "creatures/welcomer/Welcomer.h"
#include "creatures/welcomer/WelcomerSave.h"

#include "creatures/grel/Grel.h"
#include "effects/DebrisBurst.h"
#include "effects/Gibs.h"
#include "effects/PaletteFlash.h"
#include "effects/ScreenShake.h"
#include "engine/core/ControlledCharacter.h"
#include "engine/core/Engine.h"
#include "engine/core/EventBoard.h"
#include "engine/core/Math.h"
#include "engine/render/CreatureShadow.h"
#include "engine/resources/ResourceLoader.h"
#include "engine/sound/Sound.h"
#include "engine/world/CollisionLines.h"
#include "engine/world/MapManager.h"
#include "engine/world/PathData.h"
#include "engine/world/records/WelcomerRecord.h"
#include "hero/Kiv.h"
#include "hero/KivLinks.h"
#include "mechanisms/Explosion.h"
#include "mechanisms/MotionDetector.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

// Drives a rolling robot as a state machine stepped once per frame. Update first lets StateStep
// choose speed, animation and attacks, then tests map records, walls and gaps, which can replace
// the state or zero the speed, and moves the body last. Motion flags trigger the greeting that
// leads into the chase, and the scanning flag remembers that chase across a fall. Damage either
// recoils the robot or ends it through Explode, which clears intact so that the destructor can
// report the loss to the map record. Quick load builds a fresh object and lays the saved fields
// over it.
WelcomerLinks gWelcomerLinks = {};

namespace {

constexpr uint32_t kAnim = ResourceType_Make("Anim");
constexpr int32_t kGravity = 117964;   // 1.8
constexpr int32_t kBounce = 26214;     // 0.4
constexpr int16_t kMostHits = 10;
constexpr int16_t kSpeechPitch = 700;
constexpr int16_t kSpeechVolume = 100;

// Tests for at least one whole unit in either direction: 1.5 and -1.0 pass, 0.8 does not. Update
// uses it to skip the path checks when nearly at rest, TakeDamage to see whether health is left.
bool HasWholePart(int32_t fixed)
{
    return fixed >= kFixedOne || fixed <= -kFixedOne;
}

// Folds the kNoHero marker into null, so callers need a single test before using the hero.
Kiv* LiveHero()
{
    return gHero != kNoHero ? gHero : nullptr;
}

} // namespace

// Places the robot at the middle of its record's rectangle, sets it on the floor and gives it a
// detector and a shadow. Without a record it takes default fields and skips the placing.
Welcomer::Welcomer(MapRecord record, MapRecordId recordId_) : Creature(0)
{
    type = uint16_t(ObjectType::Welcomer);
    const WelcomerRecord f = record ? RecordLayout_Read<WelcomerRecord>(record) : WelcomerRecord{};
    // Zero is full size and any other value half size. Speeds and reaches are multiplied by this,
    // so the patrol speed of 3 becomes 1.5 on a small one.
    scale = f.scale == 0 ? kFixedOne : kFixedOne / 2;
    ResourceHandle art = AttachResource(kAnim, kWelcomerAnimId);
    if (!art || !InitAnimation(kWelcomerPatrolSet, 65, 60, art, 1, 1)) {
        // Leaves while recordId and detectorId are still -1, so the destructor touches neither a
        // map record nor a detector.
        flags |= ObjectFlag::ConstructionFailed | ObjectFlag::Dead;
        return;
    }
    renderFlags |= kRenderFlashBeforeMovie;
    if (f.scale == 0) {
        anim.layer = 33;
        layer = 1;
    } else {
        anim.layer = 14;
        layer = 0;
    }
    flags |= ObjectFlag::HitByThrowables;
    anim.flags |= AnimFlag::Visible;
    // A set FlipX means facing right, as FacesRight reads it, so direction 0 starts to the right.
    if (f.direction == 0) {
        anim.flags |= AnimFlag::FlipX;
    }
    intact = 1;
    recordId = int32_t(recordId_);
    originalId = int32_t(recordId_);
    path = gMapManager.path;
    level = gMapManager.level;
    if (record) {
        const MapRect r = record.rect();
        x = kFixed((r.left + r.right) / 2);
        y = kFixed(r.top);
        CollisionLine* line = nullptr;
        Fixed16 hx, hy;
        // Looks 24 units down from the record's top for a floor. On a miss y stays at the top
        // edge, and the gap test in Update can start a fall.
        if (gCollisionLines && gCollisionLines->Raycast(Fx16(x), Fx16(Units(r.top)), Fx16(x), Fx16(Units(r.top + 24)),
                                                        &line, &hx, &hy, FloorMask())) {
            floorLine = line;
            y = hy.raw();
        }
    }
    lastFloorY = y;
    auto* detector = new (std::nothrow) MotionDetector(MapRecord(), 0xffffffffu, this);
    detectorId = detector ? detector->id : -1;
    motionLeft = motionRight = 0;
    hitCount = 0;
    scanning = 0;
    chatterTimer = gFrameCounter + Math_Random(70, 210);
    // The same ids that Welcomer_Restore loads from METAL.BAN, EXPLO2.BAN and KIVBLOW.BAN before
    // it constructs a welcomer.
    for (uint32_t held : {365u, 301u, 25u}) {
        AttachResource(kAnim, held);
    }
    shadow = new (std::nothrow) CreatureShadow();
    creatureFlags |= CreatureFlag::TriggersMines;
    lastTurnFrame = gFrameCounter;
    state = WelcomerState::Patrol;
}

// Takes the carried detector along by marking it dead. The map record gets a final 1 when Explode
// cleared intact, and 0 for other ends, such as being left behind by the camera.
Welcomer::~Welcomer()
{
    if (GameObject* d = Detector()) {
        d->flags |= ObjectFlag::Dead;
    }
    if (recordId != -1) {
        MapRecord_SetState(MapRecordId(recordId), -1, 0, intact ? 0 : 1);
    }
}

// Looks the detector up by id each time, so one that has already gone gives null rather than a
// stale pointer.
GameObject* Welcomer::Detector() const
{
    return detectorId != -1 && gObjectIds ? gObjectIds->Find(detectorId) : nullptr;
}

void Welcomer::SetSet(int32_t set)
{
    anim.SetAnimation(set, nullptr);
}

bool Welcomer::AtEnd() const
{
    return (anim.state & AnimState::LastFrame) != 0;
}

// Counts from the last turn: with 14 the sound comes 14, 28 and 42 frames after it. The interval
// must not be zero, as it is a divisor.
void Welcomer::Roll(int16_t every)
{
    if ((gFrameCounter - lastTurnFrame) % every == 0) {
        Sfx_PlayAtSide(31, 10, int16_t(GetOffscreenSide()), scale);
    }
}

// ---- Routines ----

void Welcomer::Speak(int16_t phrase)
{
    // Patrol and TurnToGreet overwrite this with Greet right after the call. The animation is the
    // same, but Greet ends in the chase while Speak ends in patrol.
    state = WelcomerState::Speak;
    vx = 0;
    SetSet(kWelcomerSpeakSet);
    // 1000 asks for a varying phrase: the low two bits of the frame counter give 0 to 3, so frame
    // 70 picks phrase 2.
    if (phrase == 1000) {
        phrase = int16_t(gFrameCounter & 3);
    }
    Grel_PlaySpeech(phrase, kSpeechVolume, kSpeechPitch, this);
}

// Only starts the turn. The facing changes when StateStep sees the last frame, and until then the
// robot stands still.
void Welcomer::TurnBack()
{
    state = WelcomerState::Turn;
    vx = 0;
    SetSet(kWelcomerTurnSet);
    lastTurnFrame = gFrameCounter;
}

// Pushes it backwards at 2 units a frame, against its facing, so TakeDamage sets the facing first.
// Motion seen so far is forgotten.
void Welcomer::Recoil()
{
    state = WelcomerState::Recoil;
    vx = FacesRight() ? -kFixed(2) : kFixed(2);
    SetSet(kWelcomerRecoilSet);
    motionLeft = motionRight = 0;
    Sfx_PlayAtSide(121, 0, int16_t(GetOffscreenSide()), scale);
}

// Marks the object dead but does not delete it, so callers go on running and must test the Dead
// flag before doing more.
void Welcomer::Explode()
{
    health = 0;
    new (std::nothrow) Explosion(x, y - Math_FixedMul(kFixed(5), scale), scale, 0);
    new (std::nothrow) Gibs(GibsKind::Metal, x, y + kFixed(50), 0, 0, scale, 0);
    flags |= ObjectFlag::Dead;
    intact = 0;
}

// Casts a ray from 25 units above its own box to 25 above the other's. With no collision lines or
// no target it answers blocked, which keeps the zap from firing.
bool Welcomer::IsViewBlocked(const AnimatedObject* other) const
{
    if (!gCollisionLines || !other) {
        return true;
    }
    const ObjectBox mine = GetBoundingBox(1), theirs = other->GetBoundingBox(1);
    CollisionLine* line = nullptr;
    Fixed16 hx, hy;
    // The half-size line mask is the full-size one shifted by four bits: 6 becomes 96.
    return gCollisionLines->Raycast(Fx16(x), Fx16(Units(mine.top - 25)), Fx16(other->x), Fx16(Units(theirs.top - 25)),
                                    &line, &hx, &hy, scale == kFixedOne ? 6u : 96u) != 0;
}

// Returns the first live Tessuk in list order that is in reach and in view, not the nearest. It
// finds none once the hero is missing or dead.
AnimatedObject* Welcomer::FindTessuk() const
{
    Kiv* hero = LiveHero();
    if (!gCreatureList || !hero || (hero->creatureFlags & CreatureFlag::Dead)) {
        return nullptr;
    }
    const int32_t reach = Whole(Math_FixedMul(kFixed(60), scale));
    for (int16_t i = 0; i < gCreatureList->count; ++i) {
        auto* c = static_cast<Creature*>(gCreatureList->items[i]);
        if (!c) {
            break;
        }
        if (c->type != uint16_t(ObjectType::Tessuk) || c->Has(ObjectFlag::Dead)) {
            continue;
        }
        const ObjectBox b = c->GetBoundingBox(1);
        const int32_t cx = (b.left + b.right) / 2, cy = (b.top + b.bottom) / 2;
        // Both distances are strict and taken from box centres: at full size 59 units is in reach
        // and 60 is not, at half size the limit is 30.
        if (std::abs(cx - Whole(x)) < reach && std::abs(cy - Whole(y - kFixed(4))) < reach && !IsViewBlocked(c)) {
            return c;
        }
    }
    return nullptr;
}

// Strikes the given point and ends the chase. The victim may be any animated object, but only a
// creature is hurt.
void Welcomer::Zap(int32_t px, int32_t py, AnimatedObject* victim)
{
    new (std::nothrow) ScreenShake(0, 0);
    if (gWelcomerLinks.lightningBolt) {
        // Three bolts leave the body at different heights, scaled with its size, and meet at the
        // same point.
        for (int32_t up : {20, 0, 50}) {
            gWelcomerLinks.lightningBolt(Fx16(x), Fx16(y - Math_FixedMul(kFixed(up), scale)), Fx16(px), Fx16(py), 0, 8,
                                         28);
        }
    }
    new (std::nothrow) DebrisBurst(px, py, 10, scale, DebrisKind::OrangeSparks, 11);
    new (std::nothrow) DebrisBurst(x, y - Math_FixedMul(kFixed(10), scale), 10, scale, DebrisKind::OrangeSparks, 11);
    if (auto* creature = dynamic_cast<Creature*>(victim)) {
        // The chase passes over a hero carrying this flag, so he is not struck again.
        creature->creatureFlags |= CreatureFlag::Dead;
        new (std::nothrow) PaletteFlash(creature, 1, 1);
        creature->TakeDamage(this);
    }
    const int16_t side = int16_t(GetOffscreenSide());
    Sfx_PlayAtSide(49, 0, side, scale);
    Sfx_PlayAtSide(50, 0, side, scale);
    // The Speak state clears scanning when it ends and returns to patrol, so a new chase needs a
    // new greeting.
    Speak(3);
    chatterTimer = gFrameCounter + Math_Random(160, 200);
    motionLeft = motionRight = 0;
}

// Walks the chain of map records starting at aheadRecord, then tests walls and gaps. A turn begun
// by a record changes the state, which keeps later records and the tests below from starting it a
// second time.
void Welcomer::CheckPath()
{
    int guard = 0;
    // The guard stops the walk after 64 records should the chain not end; an explosion ends it at
    // once.
    for (MapRecord r = aheadRecord; r && gPathData && guard < 64 && !Has(ObjectFlag::Dead); ++guard) {
        switch (r.type()) {
        case MapRecordType::DeadlyDrop: Explode(); break;
        case MapRecordType::BoundLeft:
            if (state == WelcomerState::Patrol && !FacesRight()) {
                TurnBack();
            }
            break;
        case MapRecordType::BoundRight:
            if (state == WelcomerState::Patrol && FacesRight()) {
                TurnBack();
            }
            break;
        case MapRecordType::CreatureStop:
            if (state != WelcomerState::Fall && state != WelcomerState::Turn) {
                TurnBack();
            }
            break;
        default: break;
        }
        // Looks four frames ahead across: at speed 3 that is 12 units. Once a turn has zeroed vx
        // the search goes on at its own x, and a falling robot is tested where it is.
        const int32_t px = state == WelcomerState::Fall ? x : x + 4 * vx;
        const int32_t py = state == WelcomerState::Fall ? y : y + 2 * vy;
        r = gPathData->FindRecordAt(r, Fx16(px), Fx16(py), Fx16(-kFixedOne), Fx16(-kFixedOne));
    }
    if (Has(ObjectFlag::Dead)) {
        return;
    }
    const int32_t height = Math_FixedMul(kFixed(40), scale);
    // Walls are sought three frames ahead, 9 units at patrol speed 3. On patrol a wall or a gap
    // turns it round; in a chase a wall makes it recoil and a gap is not avoided.
    if (state == WelcomerState::Patrol) {
        if ((FacesRight() && IsGapAhead(0, 1)) || IsWallAhead(height, 3 * vx) || (!FacesRight() && IsGapAhead(1, 1))) {
            TurnBack();
        }
    } else if (state == WelcomerState::Scan && IsWallAhead(height, 3 * vx)) {
        Recoil();
    }
}

// ---- Update ----

void Welcomer::StateStep()
{
    const int32_t now = gFrameCounter;
    switch (state) {
    case WelcomerState::Patrol: {
        Roll(14);
        vy = 0;
        vx = Math_FixedMul(kFixed(3), scale) * (FacesRight() ? 1 : -1);
        // The motion flags are by side of the screen, so the facing decides which one counts as
        // ahead.
        const bool ahead = FacesRight() ? motionRight != 0 : motionLeft != 0;
        const bool behind = FacesRight() ? motionLeft != 0 : motionRight != 0;
        if (ahead) {
            Speak(0);
            state = WelcomerState::Greet;
        } else if (behind) {
            TurnBack();
            // Replaces the Turn state set by TurnBack, so the end of the turn leads to a greeting
            // and not back to patrol.
            state = WelcomerState::TurnToGreet;
        } else if (now > chatterTimer) {
            Speak(1000);
        }
        break;
    }
    case WelcomerState::Turn:
        if (AtEnd()) {
            state = WelcomerState::Patrol;
            SetSet(kWelcomerPatrolSet);
            vy = 0;
            // Motion noticed before or during the turn is dropped, because ahead and behind swap
            // with the flip below.
            motionLeft = motionRight = 0;
            Flip();
        }
        break;
    case WelcomerState::Speak:
        if (AtEnd()) {
            scanning = 0;
            state = WelcomerState::Patrol;
            SetSet(kWelcomerPatrolSet);
            vy = 0;
            chatterTimer = now + Math_Random(160, 200);
        }
        break;
    case WelcomerState::Greet:
        if (AtEnd()) {
            // Set here and kept until a Speak ends, so a fall in mid-chase can return to the
            // chase.
            scanning = 1;
            state = WelcomerState::Scan;
            SetSet(kWelcomerScanSet);
            vy = 0;
        }
        break;
    case WelcomerState::Scan: {
        Roll(8);
        vx = Math_FixedMul(kFixed(5), scale) * (FacesRight() ? 1 : -1);
        const int32_t reach = Whole(Math_FixedMul(kFixed(60), scale));
        Kiv* hero = LiveHero();
        bool zapped = false;
        if (hero) {
            const ObjectBox b = hero->GetBoundingBox(1);
            const int32_t cx = (b.left + b.right) / 2, cy = (b.top + b.bottom) / 2;
            // The hero is tried first, and a worker is sought only when he was not struck, so
            // there is one zap a frame at most.
            if (std::abs(cx - Whole(x)) < reach && std::abs(cy - Whole(y - kFixed(4))) < reach &&
                !(hero->creatureFlags & CreatureFlag::Dead) && !hero->IsImmune() && !IsViewBlocked(hero)) {
                Zap(kFixed(cx), kFixed(cy), hero);
                zapped = true;
            }
        }
        if (!zapped) {
            if (AnimatedObject* t = FindTessuk()) {
                const ObjectBox b = t->GetBoundingBox(1);
                Zap(kFixed((b.left + b.right) / 2), kFixed((b.top + b.bottom) / 2), t);
            }
        }
        break;
    }
    case WelcomerState::Recoil:
        // A wall behind stops the slide, but the recoil animation still plays to its end.
        if (IsWallAhead(Math_FixedMul(kFixed(40), scale), 3 * vx)) {
            vx = 0;
        }
        if (AtEnd()) {
            Speak(9);
            chatterTimer = now + Math_Random(160, 200);
        }
        break;
    case WelcomerState::TurnToGreet:
        if (AtEnd()) {
            Speak(0);
            state = WelcomerState::Greet;
            Flip();
        }
        break;
    case WelcomerState::Fall: FallStepState(); break;
    default: state = WelcomerState::Patrol; break;
    }
}

// Does nothing until FallStep reports a landing, then bounces or settles. The floor line and
// height come from the point that was hit.
void Welcomer::FallStepState()
{
    CollisionLine* line = nullptr;
    Fixed16 hx, hy;
    if (!FallStep(&line, &hx, &hy, kGravity)) {
        return;
    }
    // Reverses the speed and keeps about 0.4 of it: landing at 10 rebounds at 4, while landing at
    // 2 gives 0.8, which is under one unit and ends the fall below.
    vy = -Math_FixedMul(vy, kBounce);
    floorLine = line;
    y = hy.raw();
    lastFloorY = hy.raw();
    Sfx_PlayAtSide(120, 0, int16_t(GetOffscreenSide()), scale);
    if (vy > -kFixedOne) {
        vy = 0;
        if (scanning) {
            state = WelcomerState::Scan;
            SetSet(kWelcomerScanSet);
        } else {
            state = WelcomerState::Patrol;
            SetSet(kWelcomerPatrolSet);
        }
    }
}

// The order matters: the state sets the speed, the checks may cancel it, and only then is it added
// to the position. Without path data the robot does not move.
void Welcomer::Update()
{
    if (EventBoard_Get(Event::Reset)) {
        // StateStep still runs once on this frame; the Dead test after it stops the rest.
        flags |= ObjectFlag::Dead;
    }
    StateStep();
    if (Has(ObjectFlag::Dead) || !gPathData) {
        return;
    }
    if (state != WelcomerState::Fall) {
        if (HasWholePart(vx) || HasWholePart(vy)) {
            aheadRecord = gPathData->FindRecordAt(MapRecord(), Fx16(x + 4 * vx), Fx16(y + 2 * vy), Fx16(-kFixedOne),
                                                  Fx16(-kFixedOne));
            CheckPath();
        }
    } else {
        // While falling, the records are looked up at its own position, so a deadly drop is met
        // where the body is.
        aheadRecord = gPathData->FindRecordAt(MapRecord(), Fx16(x), Fx16(y), Fx16(-kFixedOne), Fx16(-kFixedOne));
        CheckPath();
    }
    if (Has(ObjectFlag::Dead) || state == WelcomerState::Fall) {
        return;
    }
    // Tested after the path checks, so a robot that has just turned or recoiled can still start to
    // fall.
    if (IsGapAhead(0, 0)) {
        state = WelcomerState::Fall;
        SetSet(kWelcomerFallSet);
        floorLine = nullptr;
        return;
    }
    x += vx;
    y += vy;
}

// ---- Damage and lifetime ----

void Welcomer::OnThrowableHit(AnimatedObject*)
{
    // A throwable knocks it back without adding to hitCount.
    Recoil();
}

// Returns 0 when the hit is ignored: already dead, no whole unit of health left, or no attacker.
// Otherwise 1, whether it recoiled or blew up.
int16_t Welcomer::TakeDamage(GameObject* attacker)
{
    if (Has(ObjectFlag::Dead) || !HasWholePart(health) || !attacker) {
        return 0;
    }
    switch (ObjectType(attacker->type)) {
    case ObjectType::PaletteFlash:
        // Hides the body before the blast.
        anim.flags &= uint16_t(~AnimFlag::Visible);
        Explode();
        break;
    case ObjectType::Drill:
    case ObjectType::BombExplosion:
    case ObjectType::FallingRock:
    case ObjectType::Unused86:
    case ObjectType::MineCar:
    case ObjectType::RollingBall:
    case ObjectType::Explosion: Explode(); break;
    case ObjectType::SlamDoor: Recoil(); break;
    default: {
        int16_t kind = 0;
        int32_t hitY = 0, direction = 0;
        const bool bullet = gKivLinks.bulletFields && gKivLinks.bulletFields(attacker, &kind, &hitY, &direction);
        // A bullet flying right turns it to face left, so Recoil pushes it right, along with the
        // shot. Anything else that gets here turns it right and pushes it left.
        if (bullet && direction > 0) {
            anim.flags &= uint16_t(~AnimFlag::FlipX);
        } else {
            anim.flags |= AnimFlag::FlipX;
        }
        // Counts before comparing: the tenth hit still recoils, the eleventh explodes.
        if (++hitCount > kMostHits) {
            Explode();
        } else {
            Recoil();
        }
        break;
    }
    }
    return 1;
}

// Drops a robot left far behind: 356 units across is still kept, 240 up or down is not. Since
// intact is untouched, its record is not marked as destroyed.
void Welcomer::OnCameraChange()
{
    GameObject::OnCameraChange();
    auto* controlled = dynamic_cast<AnimatedObject*>(gControlledCharacter);
    if (!controlled || std::abs(Whole(controlled->x) - Whole(x)) > 356 ||
        std::abs(Whole(controlled->y) - Whole(y)) >= 240) {
        flags |= ObjectFlag::Dead;
    }
}

// ---- Quick save ----

namespace {

// Keeps the look-ahead sums inside 16.16: 30000 plus four frames at 64 is 30256, below the limit
// of 32768.
constexpr int32_t kRestoreReach = kFixed(30000);
constexpr int32_t kRestoreSpeed = kFixed(64);

// Waits until the loader is idle, because the constructor that follows needs the art at once.
void LoadIfMissing(const char* file, uint32_t id)
{
    if (ResourceHeap_Find(kAnim, id, 0, 0) || !gResourceLoader) {
        return;
    }
    gResourceLoader->RequestFile(file, nullptr, 0, nullptr, 0);
    gResourceLoader->WaitUntilIdle(0);
}

} // namespace

int32_t Welcomer::WriteSaveRecord(uint8_t* b)
{
    // Writes nothing and returns 0, so the buffer is left as it was.
    if (creatureFlags & CreatureFlag::Dead) {
        return 0;
    }
    // The field layout has gaps, such as bytes 44 to 47; clearing first gives them a fixed value.
    std::memset(b, 0, kWelcomerSaveRecordSize);
    WelcomerSaveRecord r;
    r.type = uint16_t(ObjectType::Welcomer);
    r.red = red;
    r.green = green;
    r.blue = blue;
    r.path = path;
    r.level = level;
    r.x = x;
    r.y = y;
    r.vx = vx;
    r.vy = vy;
    r.scale = scale;
    r.frame = anim.frameIndex;
    r.delay = int16_t(anim.delayCount);
    r.visible = (anim.flags & AnimFlag::Visible) ? 1 : 0;
    r.drawable = (flags & ObjectFlag::Drawable) ? 1 : 0;
    r.recordId = recordId;
    r.lastTurnFrame = lastTurnFrame;
    r.chatterTimer = chatterTimer;
    r.hitCount = hitCount;
    r.intact = intact;
    r.scanning = scanning;
    r.state = state;
    r.motionLeft = motionLeft;
    r.motionRight = motionRight;
    GameObject* detector = Detector();
    r.beamX = detector && gWelcomerLinks.beamX ? gWelcomerLinks.beamX(detector).raw() : 0;
    SaveLayout_Write(r, b);
    return int32_t(kWelcomerSaveRecordSize);
}

// Checks the record, loads the art, constructs from the map record and then overwrites with the
// saved fields. Every exit returns 80, so the result does not tell whether a welcomer was made.
int32_t Welcomer_Restore(const uint8_t* b, size_t size)
{
    constexpr int32_t kSize = int32_t(kWelcomerSaveRecordSize);
    if (!b || size < kWelcomerSaveRecordSize) {
        return kSize;
    }
    const WelcomerSaveRecord r = SaveLayout_Read<WelcomerSaveRecord>(b);
    // The state must be one StateStep knows, and the scale one of the two the constructor can
    // produce.
    if (r.type != uint16_t(ObjectType::Welcomer) || r.state < 0 || r.state >= WelcomerState::Count ||
        (r.scale != kFixedOne && r.scale != kFixedOne / 2) || !gPathData || !gPathData->IsBound()) {
        return kSize;
    }
    // The saved id must still lead to a Welcomer record in the bound path, since the constructor
    // reads its fields from there.
    const MapRecord source = gPathData->RecordFromId(MapRecordId(r.recordId));
    if (!source || source.type() != MapRecordType::Welcomer) {
        return kSize;
    }
    LoadIfMissing("MFLARE.BAN", 6002);
    LoadIfMissing("MOTION.BAN", 6001);
    LoadIfMissing("WELCOMER.BAN", kWelcomerAnimId);
    LoadIfMissing("SPLINE.BAN", 355);
    LoadIfMissing("METAL.BAN", 365);
    LoadIfMissing("EXPLO2.BAN", 301);
    LoadIfMissing("KIVBLOW.BAN", 25);
    auto* w = new (std::nothrow) Welcomer(source, MapRecordId(r.recordId));
    if (!w || w->Has(ObjectFlag::Dead)) {
        return kSize;
    }
    w->red = r.red;
    w->green = r.green;
    w->blue = r.blue;
    w->path = r.path;
    w->level = r.level;
    w->x = std::clamp(r.x, -kRestoreReach, kRestoreReach);
    w->y = std::clamp(r.y, -kRestoreReach, kRestoreReach);
    w->vx = std::clamp(r.vx, -kRestoreSpeed, kRestoreSpeed);
    w->vy = std::clamp(r.vy, -kRestoreSpeed, kRestoreSpeed);
    w->scale = r.scale;
    w->anim.SetAnimation(kWelcomerPatrolSet, nullptr);
    const int16_t frames = int16_t(w->anim.GetFrameCount());
    // Clamped to the set's frames, with -1 allowed; an empty set gives an upper limit of 0.
    w->anim.frameIndex = std::clamp<int16_t>(r.frame, -1, int16_t(frames > 0 ? frames - 1 : 0));
    w->anim.delayCount = uint16_t(r.delay);
    // AtEnd reads this flag, so a save made on the last frame can still finish its state.
    if (frames > 0 && w->anim.frameIndex == frames - 1) {
        w->anim.state |= AnimState::LastFrame;
    }
    if (r.visible) {
        w->anim.flags |= AnimFlag::Visible;
    } else {
        w->anim.flags &= uint16_t(~AnimFlag::Visible);
    }
    if (r.drawable) {
        w->flags |= ObjectFlag::Drawable;
    } else {
        w->flags &= uint16_t(~ObjectFlag::Drawable);
    }
    w->lastTurnFrame = r.lastTurnFrame;
    w->chatterTimer = r.chatterTimer;
    // Ten is the most a living robot can have taken, so the next shot destroys it.
    w->hitCount = std::clamp<int16_t>(r.hitCount, 0, 10);
    w->intact = r.intact ? 1 : 0;
    w->scanning = r.scanning ? 1 : 0;
    w->state = r.state;
    w->motionLeft = r.motionLeft ? 1 : 0;
    w->motionRight = r.motionRight ? 1 : 0;
    // The constructor made a new detector, so only the beam position has to be carried over.
    if (GameObject* detector = w->detectorId != -1 && gObjectIds ? gObjectIds->Find(w->detectorId) : nullptr) {
        if (gWelcomerLinks.setBeamX) {
            gWelcomerLinks.setBeamX(detector, Fx16(r.beamX));
        }
    }
    return kSize;
}
// The last field starts at byte 76 and takes 4, which gives the 80 bytes.
static_assert(SaveLayout_Size<WelcomerSaveRecord>() == kWelcomerSaveRecordSize);
