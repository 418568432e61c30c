// The guard dog object: its two constructors, the per-frame update behind the distance gate, destruction and
// the live count, damage, the deadly drop and its panned sound table.
#include "creatures/brak/Brak.h"

#include "PSXEmu/LIBGPU.h"
#include "creatures/grel/Grel.h"
#include "effects/BloodSpray.h"
#include "effects/Gibs.h"
#include "engine/core/ControlledCharacter.h"
#include "engine/core/Engine.h"
#include "engine/core/EventBoard.h"
#include "engine/core/Math.h"
#include "engine/render/CreatureShadow.h"
#include "engine/sound/MusicController.h"
#include "engine/sound/Sound.h"
#include "engine/world/CollisionLines.h"
#include "engine/world/MapManager.h"
#include "engine/world/PathData.h"
#include "engine/world/Platform.h"
#include "frontend/DevOverlay.h"
#include "hero/items/Bullet.h"

#include <algorithm>
#include <cstdlib>
#include <new>

// Raised at the end of SetUp and lowered once per dog, either when a bullet kills it or in the
// destructor; BrakFlag::CountedOut tells the destructor that it has already happened.
int16_t gLiveBrakCount = 0;
uint8_t gBrakRandomIndex = 0;

namespace {

constexpr uint32_t kAnim = ResourceType_Make("Anim");
constexpr int16_t kBrakFrameEventBase = 9;
// Half-width and half-height, in whole units, of the box around the controlled character in which
// a dog is updated.
constexpr int32_t kNearX = 750;
constexpr int32_t kNearY = 390;

// {level, red, green, blue} for levels 1-14 and the end row.
constexpr uint8_t kBrakTint[] = {1,   127, 127, 127, 2,  127, 127, 127, 3,  127, 127, 127, 4,  127, 127, 127,
                                 5,   127, 127, 127, 6,  127, 127, 127, 7,  127, 127, 127, 8,  127, 127, 127,
                                 9,   127, 127, 127, 10, 127, 127, 127, 11, 127, 127, 127, 12, 127, 127, 127,
                                 13,  127, 127, 127, 14, 127, 127, 127, 255, 127, 127, 127};

// Brak_PlaySound picks an entry by its index and checks it against a literal 19, so the two must
// change together.
constexpr SoundEffectDef kBrakSounds[19] = {
    {0, 12, 38, 30, 0, 0},      {0, 12, 39, 30, 0, 0},     {0, 12, 40, 100, -256, 0}, {0, 12, 41, 60, 0, 0},
    {0, 12, 42, 50, 0, 0},      {0, 12, 40, 100, -256, 0}, {0, 12, 44, 90, 0, 0},     {0, 12, 60, 100, 0, 0},
    {0, 12, 45, 100, -256, 0},  {0, 12, 46, 127, -127, 127}, {0, 12, 47, 70, 0, 0},   {0, 12, 48, 70, 0, 0},
    {0, 12, 49, 30, 0, 0},      {0, 12, 40, 120, 300, 400}, {0, 12, 61, 45, 0, 0},    {0, 12, 62, 45, 0, 0},
    {0, 3, 59, 67, 0, 0},       {0, 12, 33, 45, 0, 127},   {0, 12, 33, 40, -127, 0},
};

// A half-scale dog sounds higher, not quieter.
constexpr int16_t kHalfScalePitch = 1524;

ResourceHandle TakeAnim(uint32_t animId)
{
    return ResourceHeap_Find(kAnim, animId, 1, 0);
}

// Null when nobody is controlled or the controlled object is no AnimatedObject; Update then treats
// the dog as far away.
const AnimatedObject* ControlledBody()
{
    return dynamic_cast<const AnimatedObject*>(gControlledCharacter);
}

} // namespace

Brak::Brak(MapRecord record, MapRecordId recordId_, bool forRestore) : Creature(kBrakResourceSlots)
{
    wordCounter = -1;
    // Without a map record all fields read as zero, which means full scale, a flipped sprite and
    // zero levels.
    const BrakRecord f = record ? RecordLayout_Read<BrakRecord>(record) : BrakRecord{};
    if (record) {
        x = kFixed(record.rect().left);
        y = kFixed(record.rect().top);
    }
    scale = f.scale == 0 ? kFixedOne : kFixedOne / 2;
    originalId = int32_t(recordId_);
    recordId = int32_t(recordId_);
    path = gMapManager.path;
    level = gMapManager.level;
    // Position, scale and level must be set by now, because SetUp searches for the floor from
    // them. The brain fields and flags follow it, since SetUp resets some of them.
    SetUp();
    brainIndex = BrakBrain::Idle;
    targetId = -1;
    brakFlags = uint16_t(brakFlags & ~(BrakFlag::Spare | BrakFlag::OnCommand | BrakFlag::Asleep));
    brakFlags |= BrakFlag::AnswersHeel;
    if (f.sleepBits & 1) {
        brakFlags |= BrakFlag::Asleep;
    }
    if (f.facing == 0) {
        anim.flags |= AnimFlag::FlipX;
    }
    wakeLevel = f.wakeLevel;
    // The record stores steps, not absolute levels: a wake level of 10 with steps of 5 and 20
    // gives 10, 15 and 35.
    alertLevel = int16_t(f.wakeLevel + f.alertStep);
    attackLevel = int16_t(alertLevel + f.attackStep);
    chaseDelay = f.chaseDelay;
    switchId = f.switchId;
    boneWait = f.boneWait;
    flags |= ObjectFlag::HitByThrowables;
    currentMotion = (brakFlags & BrakFlag::Asleep) ? BrakMotion::Sleep : BrakMotion::Idle;
    UpdateAnimationForMotion();
    // A dog rebuilt from a save takes its saved state first; its first update would act on the start values.
    if (!forRestore && !Has(ObjectFlag::Dead)) {
        Update();
    }
}

Brak::Brak(AtPoint, int32_t atX, int32_t atY, int32_t atScale) : Creature(kBrakResourceSlots)
{
    wordCounter = -1;
    x = atX;
    y = atY;
    scale = atScale;
    path = gMapManager.path;
    level = gMapManager.level;
    SetUp();
    // There is no map record to take an id from, so the dog's own object id serves as the original
    // one.
    originalId = id;
}

// Makes a dog that is not placed on the map and starts out attacking; returns null when the
// allocation fails.
Brak* Brak::BrakAtPoint(int32_t atX, int32_t atY, int32_t atScale, int16_t answersHeel, int16_t chaseDelay_)
{
    auto* b = new (std::nothrow) Brak(AtPoint{}, atX, atY, atScale);
    if (!b) {
        return nullptr;
    }
    b->brakFlags = uint16_t(b->brakFlags & ~(BrakFlag::OnCommand | BrakFlag::Asleep | BrakFlag::Spare));
    if (answersHeel) {
        b->brakFlags |= BrakFlag::AnswersHeel;
    } else {
        b->brakFlags = uint16_t(b->brakFlags & ~BrakFlag::AnswersHeel);
    }
    // This id keeps the destructor from writing a state back to a map record.
    b->recordId = kBrakSpawnedRecordId;
    b->brainIndex = BrakBrain::Attack;
    b->brainSubState = 0;
    const Creature* target = b->FindTarget(0, false);
    // The controlled character stands in when no target is found, and -1 means there is none.
    b->targetId = target ? target->id : (gControlledCharacter ? gControlledCharacter->id : -1);
    b->wakeLevel = 0;
    b->alertLevel = 10;
    b->attackLevel = 20;
    b->switchId = 0;
    b->boneWait = 60;
    b->chaseDelay = chaseDelay_;
    b->currentMotion = BrakMotion::Idle;
    return b;
}

void Brak::SetUp()
{
    type = uint16_t(ObjectType::Brak);
    for (int16_t slot = 0; slot < resources.count && slot < kBrakResourceSlots; ++slot) {
        resources.items[slot] = TakeAnim(kBrakAnimIds[size_t(slot)]);
    }
    // On failure the rest is skipped, the live count included, which is why the destructor checks
    // ObjectFlag::ConstructionFailed before lowering it.
    if (!InitAnimation(kBrakMotions[BrakMotion::Idle].frameSet, 121, 57,
                       resources.count > 0 ? static_cast<ResourceHandle>(resources.items[0]) : nullptr, 1, 1)) {
        return;
    }
    creatureFlags |= CreatureFlag::TriggersMines;
    brakFlags = uint16_t(brakFlags & ~(BrakFlag::CountedOut | BrakFlag::Shaken));
    brakFlags |= BrakFlag::WatchesThrow;
    renderFlags |= kRenderFlashBeforeMovie;
    gFrameEventTable[kBrakFrameEventBase] = &Brak_OnBiteFrame;
    // The dog's callbacks begin at its own entry of the shared table, so the bite handler is the
    // first one its animations see.
    anim.eventCallbacks = gFrameEventTable + kBrakFrameEventBase;
    brainTimer = 0;
    brainSubState = 0;
    nextMotion = -1;
    animSet = 0;
    // Has to precede the floor search, which may board a platform.
    platformId = masterId = targetId = boneId = -1;
    SetTintForLevel(kBrakTint, gMapManager.level);
    anim.layer = 34;
    drawOffsetY = scale == kFixedOne ? 1 : 2;
    layer = 1;
    CollisionLine* line = nullptr;
    Fixed16 hx, hy;
    // Looks up to 24 units down and sets the dog on the floor it finds; with no floor there it
    // keeps its height and has no floor line.
    if (gCollisionLines &&
        gCollisionLines->Raycast(Fx16(x), Fx16(y), Fx16(x), Fx16(y + kFixed(24)), &line, &hx, &hy, kLineMaskFloor)) {
        floorLine = line;
        y = hy.raw();
        if (line->type == uint8_t(LineType::Platform)) {
            BoardPlatformBelow();
        }
    }
    lastFloorY = y;
    CheckCameraEdge(0);
    shadow = new (std::nothrow) CreatureShadow();
    ++gLiveBrakCount;
    StaggerAmongSameType(int16_t(ObjectType::Brak));
}

Brak::~Brak()
{
    if (recordId != kBrakSpawnedRecordId) {
        // The last value records the outcome: 1 for a dog that died, 0 for one removed alive.
        MapRecord_SetState(MapRecordId(recordId), -1, 0, health <= 0 ? 1 : 0);
    }
    Music_Request(MusicMood::None, this, 0, 0);
    // A dog whose construction failed was never counted.
    if (!(brakFlags & BrakFlag::CountedOut) && !Has(ObjectFlag::ConstructionFailed)) {
        --gLiveBrakCount;
    }
}

void Brak::UpdateAnimationForMotion()
{
    // An unknown motion is replaced by Idle in currentMotion itself, not just for the choice of
    // animation.
    if (currentMotion < 0 || currentMotion >= kBrakMotionCount) {
        currentMotion = BrakMotion::Idle;
    }
    const int16_t slot = kBrakMotions[size_t(currentMotion)].slot;
    // With no resource for the motion, the previous animation goes on.
    if (slot >= resources.count || !resources.items[slot]) {
        return;
    }
    animSet = slot;
    growlHeld = false;
    anim.SetAnimation(kBrakMotions[size_t(currentMotion)].frameSet, static_cast<ResourceHandle>(resources.items[slot]));
}

void Brak::Update()
{
    if (creatureFlags & CreatureFlag::JustRestored) {
        AfterRestore();
    }
    if (EventBoard_Get(Event::Reset)) {
        flags |= ObjectFlag::Dead;
    }
    const AnimatedObject* body = ControlledBody();
    // The distance is cut to whole units before the comparison, so 750.5 units still counts as
    // near.
    const bool near = body && std::abs(x - body->x) / kFixedOne <= kNearX && std::abs(y - body->y) / kFixedOne <= kNearY;
    if (!near) {
        // A far dog is hidden and frozen: neither its brain nor its motion runs.
        anim.flags = uint16_t(anim.flags & ~(AnimFlag::Animate | AnimFlag::Visible));
        return;
    }
    // Only a living dog has its animation switched back on; a dead one keeps the flags it has.
    if (health > 0) {
        anim.flags |= AnimFlag::Animate | AnimFlag::Visible;
    }
    // Taken before the brain runs, so that a motion chosen by the brain as well as one chosen by
    // the motion itself gets its animation below.
    const int16_t before = currentMotion;
    brainSubState = RunBrain();
    if (gCreatureDebugLines) {
        DbgPrintf("Brak:  Motion=%d  BrainState=%d\n", currentMotion, brainSubState);
    }
    const int32_t oldX = x, oldY = y;
    RunMotion(currentMotion);
    if ((x != oldX || y != oldY) && gPathData && gPathData->IsBound()) {
        currentRecord = gPathData->FindRecordAt(MapRecord(), Fx16(x), Fx16(y), Fx16(x), Fx16(y));
        OnMapRecords(currentRecord);
    }
    if (currentMotion != before) {
        UpdateAnimationForMotion();
    }
}

void Brak::OnThrowableHit(AnimatedObject*)
{
    // One throw adds the whole attack level: a spawned dog with an anger of 0 goes straight to 20.
    anger = int16_t(anger + attackLevel);
}

void Brak::OnMapRecords(MapRecord first)
{
    // Each lookup continues from the previous record, so all records at the dog's point are seen
    // until a deadly drop ends the walk.
    for (MapRecord r = first; r && gPathData; r = gPathData->FindRecordAt(r, Fx16(x), Fx16(y), Fx16(x), Fx16(y))) {
        if (r.type() == MapRecordType::DeadlyDrop) {
            health = 0;
            // Marks the object dead without going through Die, so there is no cry and no death
            // motion.
            flags |= ObjectFlag::Dead;
            return;
        }
    }
}

void Brak::LeavePlatform()
{
    // Looked up by id, since the platform may be gone; the id is cleared either way.
    if (Platform* platform = Platform_FromId(platformId)) {
        platform->RemoveRider(this);
    }
    platformId = -1;
    currentMotion = BrakMotion::Fall;
}

void Brak::BoardPlatformBelow()
{
    ObjectBox box = GetBoundingBox(1);
    // Moved 5 units down so that the box of a dog standing on a platform reaches into it.
    box.top = int16_t(box.top + 5);
    box.bottom = int16_t(box.bottom + 5);
    ForEachOverlapping(box, gPlatformList, 1, static_cast<OverlapCallback>(&Creature::TryBoardPlatform));
}

void Brak::Die()
{
    Brak_PlaySound(this, 9);
    health = 0;
    brainIndex = BrakBrain::Dying;
    currentMotion = BrakMotion::Die;
    // The dying brain state gets a deadline 90 frames ahead.
    brainTimer = gFrameCounter + 90;
    // Set here because a hit can arrive outside Update, whose comparison of motions would then
    // miss the change.
    UpdateAnimationForMotion();
}

// Returns 0 only for a dog already dead, which also keeps a second hit from counting it out twice.
// A null attacker or an unlisted type returns 1 and changes nothing.
int16_t Brak::TakeDamage(GameObject* attacker)
{
    if (health <= 0) {
        return 0;
    }
    if (!attacker) {
        return 1;
    }
    switch (ObjectType(attacker->type)) {
    case ObjectType::Bullet: {
        // The hooks may be unset; the kind and the range then count as 0.
        const int16_t kind = gGrelLinks.bulletKind ? gGrelLinks.bulletKind(attacker) : 0;
        if (kind == 0 || kind == 2) {
            const auto* shot = dynamic_cast<const Bullet*>(attacker);
            const int32_t range = gGrelLinks.bulletRange ? gGrelLinks.bulletRange(attacker) : 0;
            // Blood starts at the bullet's height, or else 20 scaled units above the dog's origin,
            // which is 10 for a half-scale dog. The sign of the range decides which way it flies.
            const int32_t atY = shot ? shot->y : y - 20 * scale;
            new (std::nothrow) BloodSpray(x, atY, range <= 0 ? -kFixed(24) : kFixed(24), 0, scale, 50);
        } else {
            new (std::nothrow) BloodSpray(x, y - 20 * scale, 0, 0, scale, 50);
        }
        Die();
        anim.flags |= AnimFlag::Animate;
        // Must go with the decrement below, or the destructor would count the dog a second time.
        brakFlags |= BrakFlag::CountedOut;
        --gLiveBrakCount;
        break;
    }
    case ObjectType::Drill:
    case ObjectType::BombExplosion:
    case ObjectType::Explosion: {
        Brak_PlaySound(this, 9);
        health = 0;
        // The dog's body parts share the third set of pieces.
        new (std::nothrow) Gibs(GibsKind(2), x, y, vx, vy, scale, 0);
        const ObjectBox box = GetBoundingBox(1);
        new (std::nothrow) BloodSpray(kFixed((box.left + box.right) / 2), kFixed((box.top + box.bottom) / 2), 0, 0,
                                      scale, 50);
        // Blown apart, the dog skips the death motion, and the destructor lowers the live count.
        flags |= ObjectFlag::Dead;
        break;
    }
    case ObjectType::ElectricWall:
        Brak_PlaySound(this, 9);
        // Only marks the dog; its health is left alone here.
        electrified |= 1;
        break;
    case ObjectType::FallingRock:
    case ObjectType::MineCar:
        Die();
        anim.flags |= AnimFlag::Animate;
        break;
    case ObjectType::ExpandingRing:
        // The flag limits the cry to the first ring while it stays set.
        if (!(brakFlags & BrakFlag::Shaken)) {
            brakFlags |= BrakFlag::Shaken;
            Brak_PlaySound(this, 9);
        }
        break;
    case ObjectType::PaletteFlash:
        health = 0;
        brainIndex = BrakBrain::Dying;
        flags |= ObjectFlag::Dead;
        break;
    default: break;
    }
    return 1;
}

// Sets the left and right volumes from where the point lies relative to the current screen.
// Returns 0, with the outputs untouched, when the point is neither on it nor in one of its four
// neighbours.
int16_t Brak_StereoVolume(int16_t atLevel, int16_t atPath, Fixed16 atX, Fixed16 atY, int16_t d, int16_t* outLeft,
                          int16_t* outRight)
{
    const int16_t side = gMapManager.DirectionOfPoint(atLevel, atPath, atX, atY);
    MapRect rect{};
    if (side >= 1 && side <= 4) {
        gMapManager.GetNeighbourRect(side, &rect);
    }
    // f is the share of the 368-unit fade the point has gone into the neighbour.
    auto less = [](int32_t distance, int32_t amount) { return int16_t(int64_t(distance) * amount / kFixed(368)); };
    switch (side) {
    case 0: *outLeft = *outRight = d; return 1;
    case 1:
    case 2: *outLeft = *outRight = int16_t(2 * d / 3); return 1;
    case 3: {
        // Distance from the shared edge into the neighbour. With d = 90, halfway through the fade
        // (184 units) gives left 60 and right 45, and at 368 units 30 and 0; further out the
        // values go negative. Side 4 mirrors this.
        const int32_t in = kFixed(rect.right) - atX.raw();
        *outLeft = int16_t(d - less(in, d - d / 3));
        *outRight = int16_t(d - less(in, d));
        return 1;
    }
    case 4: {
        const int32_t in = atX.raw() - kFixed(rect.left);
        *outLeft = int16_t(d - less(in, d));
        *outRight = int16_t(d - less(in, d - d / 3));
        return 1;
    }
    default: return 0;
    }
}

// A null dog, a bad index or a point out of earshot plays nothing.
void Brak_PlaySound(const Brak* brak, int16_t index)
{
    if (!brak || index < 0 || index >= 19) {
        return;
    }
    const SoundEffectDef& def = kBrakSounds[index];
    int16_t left = 0, right = 0;
    if (!Brak_StereoVolume(brak->level, brak->path, Fx16(brak->x), Fx16(brak->y), def.defaultVolume, &left, &right)) {
        return;
    }
    const int16_t raise = brak->scale != kFixedOne ? kHalfScalePitch : 0;
    // The clamp catches the negative volumes from beyond the fade. The raise moves both ends of
    // the pitch range, so its width stays: -256 to 0 becomes 1268 to 1524 at half scale.
    Sound_PlayNoteStereo(def.bankIndex, def.program, def.note, std::max<int16_t>(left, 0), std::max<int16_t>(right, 0),
                         int16_t(def.pitchMin + raise), int16_t(def.pitchMax + raise));
}
