// The Zubble object: construction from its record (standing, asleep or hanging), the per-frame update around the
// brain, tongue and motion calls, damage, the records it crawls over, camera changes, its end, and its sound.
#include "creatures/zubble/Zubble.h"

#include "PSXEmu/Arena.h"
#include "PSXEmu/ByteReader.h"
#include "effects/BloodSpray.h"
#include "effects/Gibs.h"
#include "engine/core/ControlledCharacter.h"
#include "engine/core/Engine.h"
#include "engine/core/EventBoard.h"
#include "engine/core/Math.h"
#include "engine/core/SwitchTable.h"
#include "engine/render/CreatureShadow.h"
#include "engine/sound/MusicController.h"
#include "engine/sound/Sound.h"
#include "engine/world/CollisionLines.h"
#include "engine/world/Grid.h"
#include "engine/world/MapManager.h"
#include "engine/world/PathData.h"
#include "engine/world/Platform.h"
#include "engine/world/records/ZubbleRecord.h"
#include "hero/Kiv.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

// Builds a Zubble from its map record and runs its frame: the brain decides, the tongue follows,
// the motion step moves the body, and the animation is chosen last from the motion that resulted.
// Other objects are remembered by id and looked up again at each use, so one that has gone reads
// as null. Deaths take two routes, removal at once or a Dying brain with a timer, and health at
// zero tells the destructor to record a kill. Sound goes through a table of notes whose left and
// right volumes depend on where the Zubble lies relative to the camera.
int32_t gZubbleTongueHolder = -1;
// Shared by all Zubbles, so each draw moves the sequence on for the others too.
uint8_t gZubbleRandomIndex = 0;

namespace {

constexpr uint32_t kAnim = ResourceType_Make("Anim");

// {level, red, green, blue}, ended by the default row.
constexpr uint8_t kZubbleLevelTint[] = {2, 120, 128, 120, 255, 127, 127, 127};

// Bank 0: the voice (program 6), the snores (1), the landing (3), the lash and the bites (4).
constexpr SoundEffectDef kZubbleSounds[17] = {
    {0, 6, 50, 30, -127, 127}, {0, 6, 49, 127, 0, 0},     {0, 6, 54, 127, 0, 0},   {0, 1, 36, 35, 0, 0},
    {0, 1, 37, 35, 0, 0},      {0, 6, 52, 100, 0, 0},     {0, 6, 50, 30, -127, 0}, {0, 6, 50, 40, 500, 600},
    {0, 6, 50, 30, 300, 400},  {0, 3, 59, 100, 256, 384}, {0, 4, 65, 80, 0, 0},    {0, 4, 65, 55, 0, 0},
    {0, 4, 65, 85, 0, 0},      {0, 4, 65, 100, 127, 127}, {0, 6, 61, 70, -127, 127}, {0, 6, 62, 70, -127, 127},
    {0, 6, 63, 70, -127, 127},
};

// 0x3800 in the whole part, which is 14336 units down.
constexpr int32_t kFallenAway = 0x38000000;

// Rounds towards minus infinity, where a division would round towards zero: -0.5 gives -1.
int32_t WholeFloor(int32_t fixed)
{
    return fixed >> 16;
}

} // namespace

// The eight-bit index wraps from 255 to 0, so it needs no range check for a table of 256 entries.
uint8_t Zubble_Random()
{
    return gRandomTable[gZubbleRandomIndex++];
}

// One camera of one path makes no Zubble; its record is put back with zeros, as the destructor
// does for one that was not killed.
void Zubble_Create(MapRecord record, MapRecordId id)
{
    if (gMapManager.level == 7 && gMapManager.path == 9 && gMapManager.camera == 4) {
        MapRecord_SetState(id, -1, 0, 0);
        return;
    }
    new (std::nothrow) Zubble(record, id);
}

// Position and scale must be set before Init, which uses them to find the floor and choose the
// layer. Without a record the fields are all defaults.
Zubble::Zubble(MapRecord source, MapRecordId recordId_) : Creature(2)
{
    const ZubbleRecord fields = source ? RecordLayout_Read<ZubbleRecord>(source) : ZubbleRecord{};
    MapRect r{};
    if (source) {
        r = source.rect();
        x = kFixed(r.left);
        y = kFixed(r.top);
    }
    originalId = int32_t(recordId_);
    scale = fields.scale == 0 ? kFixedOne : kFixedOne / 2;
    path = gMapManager.path;
    level = gMapManager.level;
    Init();
    recordId = int32_t(recordId_);
    currentRecord = source;
    searchCount = 0;
    if (fields.facing == 0) {
        anim.flags |= AnimFlag::FlipX;
    } else {
        anim.flags &= uint16_t(~AnimFlag::FlipX);
    }
    if (fields.asleep & 1) {
        zubbleFlags |= ZubbleFlag::StartsAsleep;
    }
    if (fields.sleeper & 1) {
        zubbleFlags |= ZubbleFlag::Sleeper;
    }
    if (fields.staysWhenFar & 1) {
        zubbleFlags |= ZubbleFlag::StaysWhenFar;
    }
    // The levels stay small: the alertness sums them every frame.
    attackLevel = int16_t(std::clamp<int32_t>(fields.attackLevel + 2, 2, 1000));
    alertSwitchId = fields.alertSwitch;
    lastSwitchValue = SwitchTable_Get(alertSwitchId);
    searchTime = fields.searchTime;
    // Turns a count of grid blocks into whole units, so a small Zubble roams a shorter way. The
    // product is capped at 4000 before it is narrowed to 16 bits.
    wanderRange = int16_t(std::min<int32_t>(int32_t(fields.wanderRange) * WholeFloor(Block()), 4000));
    switchAlert = int16_t(std::clamp<int16_t>(fields.switchAlert, -1000, 1000));
    wakeSwitchId = fields.wakeSwitch;
    wakeLevel = 2;
    attackDelay = 10;
    InitTongue();
    // Hanging wins over sleeping. It hangs from the middle of the rectangle's top edge with the
    // body at the bottom, which replaces the floor position and floor line that Init may have
    // found.
    if (fields.hanging != 0) {
        const int16_t centre = int16_t((int32_t(r.left) + r.right) / 2);
        anchorX = centre;
        // A random starting phase keeps several hanging ones from swinging in step.
        swingPhase = Zubble_Random();
        y = kFixed(r.bottom);
        HangTongue(centre, r.top);
        currentMotion = ZubbleMotion::Hang;
        floorLine = nullptr;
    } else if (zubbleFlags & ZubbleFlag::StartsAsleep) {
        currentMotion = ZubbleMotion::Sleep;
    } else {
        currentMotion = ZubbleMotion::Stand;
        // Starts halfway between waking and attacking: an attack level of 10 gives 2 + 8 / 2 = 6.
        alertness = int16_t(2 + (attackLevel - 2) / 2);
    }
    SetAnimationForMotion();
}

// Sets what does not come from the record fields, starting with the Stand animation; the
// constructor picks the real motion afterwards.
void Zubble::Init()
{
    // Both lookups are matched by ResourceHeap_Release in the destructor, which walks the same
    // slots.
    resources.items[0] = ResourceHeap_Find(kAnim, kZubbleAnimId, 1, 0);
    resources.items[1] = ResourceHeap_Find(kAnim, kZubbleBlowAnimId, 1, 0);
    InitAnimation(kZubbleMotions[ZubbleMotion::Stand].frameSet, kZubbleLargestWidth, kZubbleLargestHeight,
                  static_cast<ResourceHandle>(resources.items[0]), 1, 1);
    anim.eventCallbacks = gFrameEventTable + kZubbleFrameEventBase;
    flags |= ObjectFlag::HitByThrowables;
    creatureFlags |= CreatureFlag::TriggersMines;
    zubbleFlags &= uint16_t(~(ZubbleFlag::DeathHandled | ZubbleFlag::DeathSoundPlayed));
    renderFlags |= kRenderFlashBeforeMovie;
    brainTimer = 0;
    brainSubState = 0;
    brainIndex = ZubbleBrain::Patrol;
    // -1 means that no motion is waiting.
    nextMotion = -1;
    type = uint16_t(ObjectType::Zubble);
    platformId = targetId = beastId = -1;
    searchCount = 0;
    SetTintForLevel(kZubbleLevelTint, gMapManager.level);
    if (scale == kFixedOne) {
        anim.layer = 34;
        layer = 1;
    } else {
        anim.layer = 15;
        layer = 0;
    }
    CollisionLine* line = nullptr;
    Fixed16 hx, hy;
    // Searches 24 units down for a floor line of its own scale and stands on it; on a miss the
    // position stays as it was and there is no floor line from here.
    if (gCollisionLines && gCollisionLines->Raycast(Fx16(x), Fx16(y), Fx16(x), Fx16(y + kFixed(24)), &line, &hx, &hy,
                                                    scale == kFixedOne ? 1u : 16u)) {
        y = hy.raw();
        floorLine = line;
    }
    CheckCameraEdge(1);
    StaggerAmongSameType(int16_t(ObjectType::Zubble));
    shadow = new (std::nothrow) CreatureShadow();
    // One block holds two sets of tongue primitives; the destructor frees it by its arena address.
    prims_ = Arena_As<TonguePrims>(Arena_Alloc(uint32_t(2 * sizeof(TonguePrims)), 16));
}

// Undoes every tie to the outside: tongue claim, music request, held hero, platform, arena block
// and art. The record gets a final 1 only when health reached zero, so one removed for distance is
// not counted as killed.
Zubble::~Zubble()
{
    ReleaseTongueClaim();
    if (recordId != -1) {
        MapRecord_SetState(MapRecordId(recordId), -1, 0, health <= 0 ? 1 : 0);
    }
    Music_Request(MusicMood::None, this, 0, 0);
    ReleaseHero();
    targetId = -1;
    if (Platform* platform = Platform_FromId(platformId)) {
        // The platform must drop its rider before this object goes away.
        platform->RemoveRider(this);
    }
    if (prims_) {
        Arena_Free(Arena_AddrOf(prims_));
    }
    for (int16_t slot = 0; slot < resources.count; ++slot) {
        if (resources.items[slot]) {
            ResourceHeap_Release(static_cast<ResourceHandle>(resources.items[slot]));
            resources.items[slot] = nullptr;
        }
    }
}

int32_t Zubble::Block() const
{
    return Grid_BlockWidth(scale);
}

// 20 units at full size and 10 at half size, in 16.16.
int32_t Zubble::H() const
{
    return scale == kFixedOne ? kFixed(20) : kFixed(10);
}

int32_t Zubble::Scaled(int32_t fixed) const
{
    return Math_FixedMul(fixed, scale);
}

bool Zubble::LastFrame() const
{
    return (anim.state & AnimState::LastFrame) != 0;
}

bool Zubble::InView() const
{
    return gMapManager.IsPointInCamera(level, path, Fx16(x), Fx16(y), 0);
}

int16_t Zubble::WallAhead(int32_t distance) const
{
    return IsWallAhead(H() / 2, distance);
}

// Tests along a level line at its own height over the signed distance to the other, so a
// difference in height is not considered. No target counts as walled off.
bool Zubble::WallTo(const AnimatedObject* other) const
{
    if (!other) {
        return true;
    }
    return IsWallAhead(scale == kFixedOne ? kFixed(10) : kFixed(5), other->x - x) != 0;
}

// The flag is checked before the cast, because the id is only known to name some game object.
AnimatedObject* Zubble::Prey() const
{
    if (targetId == -1 || !gObjectIds) {
        return nullptr;
    }
    GameObject* o = gObjectIds->Find(targetId);
    return o && o->Has(ObjectFlag::Animated) ? static_cast<AnimatedObject*>(o) : nullptr;
}

Creature* Zubble::Beast() const
{
    if (beastId == -1 || !gObjectIds) {
        return nullptr;
    }
    GameObject* o = gObjectIds->Find(beastId);
    return o && o->Has(ObjectFlag::IsCreature) ? static_cast<Creature*>(o) : nullptr;
}

// Objects that are not creatures have no health to test, so for them not being marked dead is
// enough.
bool Zubble::IsAlive(const AnimatedObject* o) const
{
    if (!o || o->Has(ObjectFlag::Dead)) {
        return false;
    }
    return !o->Has(ObjectFlag::IsCreature) || static_cast<const Creature*>(o)->health > 0;
}

// The type test comes first, as only then is the cast to Creature valid.
bool Zubble::IsInvisibleHero(const GameObject* o)
{
    return o && o->type == uint16_t(ObjectType::Kiv) &&
           (static_cast<const Creature*>(o)->creatureFlags & CreatureFlag::Invisible);
}

// The midpoint is rounded down by integer division: waking at 2 and attacking at 5 gives 3.
int16_t Zubble::HalfAlert() const
{
    return int16_t(wakeLevel + (attackLevel - wakeLevel) / 2);
}

// Raises only; a higher alertness is kept.
void Zubble::RaiseToHalfAlert()
{
    alertness = std::max(alertness, HalfAlert());
}

// The anchor lies a little inside the ledge's left edge, 12 units at full size and 6 at half.
void Zubble::AnchorAt(MapRecord ledge)
{
    const MapRect r = ledge.rect();
    anchorX = int16_t(r.left + (scale == kFixedOne ? 12 : 6));
    anchorY = r.top;
}

void Zubble::PlaySound(int16_t row)
{
    Zubble_PlaySound(this, row);
}

// Can be called repeatedly, as the damage paths and the destructor both do. The id is cleared
// before the hero is told, so a second call ends at the first test.
void Zubble::ReleaseHero()
{
    if (heldHeroId == -1) {
        return;
    }
    GameObject* o = gObjectIds ? gObjectIds->Find(heldHeroId) : nullptr;
    heldHeroId = -1;
    if (o && o->type == uint16_t(ObjectType::Kiv) && !o->Has(ObjectFlag::Dead)) {
        static_cast<Kiv*>(o)->ReleasedByZubble();
    }
}

void Zubble::SetAnimationForMotion()
{
    // The motion indexes kZubbleMotions, so a value outside the table falls back to Stand.
    if (currentMotion < 0 || currentMotion >= kZubbleMotionCount) {
        currentMotion = ZubbleMotion::Stand;
    }
    auto* set = static_cast<ResourceHandle>(resources.items[0]);
    if (set) {
        anim.SetAnimation(kZubbleMotions[size_t(currentMotion)].frameSet, set);
    }
}

void Zubble::OwnerHook(ByteReader args)
{
    // Read in separate statements so that dx is taken from the stream before dy; as arguments of
    // one call their order would not be fixed.
    const int16_t dx = args.S16();
    const int16_t dy = args.S16();
    SetTongueOrigin(dx, dy);
}

void Zubble::SetTongueOrigin(int16_t dx, int16_t dy)
{
    // The offsets come from the art: kept within a sprite's reach.
    const int64_t ox = int64_t(std::clamp<int16_t>(dx, -256, 256)) * scale;
    const int64_t oy = int64_t(std::clamp<int16_t>(dy, -256, 256)) * scale;
    // The sideways offset is mirrored with the facing: at x 100 and half size, a dx of 20 gives
    // 110 facing right and 90 facing left, before drawOffsetX is added. The sums are made in 64
    // bits so they cannot overflow.
    tongue.mouthX = int16_t(((FacesLeft() ? x - ox : x + ox) >> 16) + drawOffsetX);
    tongue.mouthY = int16_t((y + oy) >> 16);
}

// Runs the frame in a fixed order and compares the motion before and after it, so the animation is
// restarted once at most, for the motion that came out last.
void Zubble::Update()
{
    if (creatureFlags & CreatureFlag::JustRestored) {
        AfterRestore();
    }
    if (EventBoard_Get(Event::Reset)) {
        flags |= ObjectFlag::Dead;
    }
    if (!(zubbleFlags & ZubbleFlag::StaysWhenFar)) {
        if (const auto* c = static_cast<const AnimatedObject*>(gControlledCharacter)) {
            // Exactly 750 across or 520 up or down is still kept. One with StaysWhenFar skips this
            // test, and so does the case of no controlled character.
            if (std::abs(WholeFloor(x) - WholeFloor(c->x)) > 750 || std::abs(WholeFloor(y) - WholeFloor(c->y)) > 520) {
                flags |= ObjectFlag::Dead;
                return;
            }
        }
    }
    const int16_t before = currentMotion;
    // The brain returns the sub-state it wants to be called with next.
    brainSubState = RunBrain();
    UpdateTongue();
    // Above the path's top it is gone; so is one that fell far out of any path (a restored one that stays when
    // far could otherwise fall for ever).
    if (y < 0 || y > kFallenAway) {
        flags |= ObjectFlag::Dead;
    }
    const int32_t oldX = x, oldY = y;
    MotionStep();
    // Records are looked up again only after a real move, so a standing Zubble does not repeat the
    // search.
    if ((x != oldX || y != oldY) && gPathData && gPathData->IsBound()) {
        currentRecord = gPathData->FindRecordAt(nullptr, Fx16(x), Fx16(y), Fx16(x), Fx16(y));
        OnMapRecords(currentRecord);
    }
    if (currentMotion != before) {
        SetAnimationForMotion();
    } else if (restorePending) {
        currentMotion = restoreMotion;
        SetAnimationForMotion();
        anim.SetFrame(restoreFrame);
        restorePending = 0;
    }
}

// Draws neither body nor tongue while updateDelay is still running.
void Zubble::Render(uint32_t* orderingTable)
{
    if (updateDelay != 0) {
        return;
    }
    AnimatedObject::Render(orderingTable);
    DrawTongue(orderingTable);
}

// Survives only a change within the same level, path and area. Health is left alone, so its record
// is not marked as a kill.
void Zubble::OnCameraChange()
{
    const bool stays = gMapManager.nextLevel == gMapManager.level && gMapManager.nextPath == gMapManager.path &&
                       gMapManager.GetNextAreaId() == gMapManager.areaId;
    if (stays) {
        return;
    }
    flags |= ObjectFlag::Dead;
    targetId = -1;
    beastId = -1;
}

void Zubble::OnThrowableHit(AnimatedObject*)
{
    // Adds a full attack level, so from zero or above one hit is enough to reach it. The sum is
    // capped at 30000 before narrowing, so repeated hits cannot wrap it negative.
    alertness = int16_t(std::min<int32_t>(alertness + attackLevel, 30000));
}

// Starts the slow death: the object stays, and the Dying brain gets a timer 127 frames ahead. The
// animation is set here directly, because Update notices only motion changes made during its own
// frame.
void Zubble::StartDying()
{
    health = 0;
    brainIndex = ZubbleBrain::Dying;
    brainTimer = gFrameCounter + 127;
    nextMotion = -1;
    currentMotion = ZubbleMotion::Stand;
    SetAnimationForMotion();
    anim.flags |= AnimFlag::Animate;
}

// Returns 0 once health is gone, so a dying Zubble cannot be hit again. Any other hit first takes
// back the tongue and its claim, then the attacker's type chooses the kind of end.
int16_t Zubble::TakeDamage(GameObject* attacker)
{
    if (health <= 0) {
        return 0;
    }
    RetractTongue();
    ReleaseTongueClaim();
    const ObjectType by = attacker ? ObjectType(attacker->type) : ObjectType(0);
    switch (by) {
    case ObjectType::Bullet:
    case ObjectType::Drill:
    case ObjectType::BombExplosion:
    case ObjectType::Explosion:
    case ObjectType::Grel: {
        PlaySound(7);
        // Blown apart: gibs and blood replace the body, so the Dying brain is not used.
        health = 0;
        new (std::nothrow) Gibs(GibsKind::Zubble, x, y, vx, vy, scale, 0);
        const ObjectBox box = GetBoundingBox(1);
        new (std::nothrow) BloodSpray(kFixed((box.left + box.right) / 2), kFixed((box.top + box.bottom) / 2), 0, 0,
                                      scale, 50);
        ReleaseHero();
        flags |= ObjectFlag::Dead;
        break;
    }
    case ObjectType::FallingRock:
        PlaySound(7);
        // A rock leaves the body in place to play out its death.
        StartDying();
        ReleaseHero();
        break;
    case ObjectType::Skellion:
    case ObjectType::Vorsk: {
        if (by == ObjectType::Skellion) {
            PlaySound(13);
        }
        new (std::nothrow) Gibs(GibsKind::Zubble, x, y, vx, vy, scale, 0);
        const auto* beast = static_cast<const AnimatedObject*>(attacker);
        // The blood flies the way the beast faces, 5 units sideways and 5 up.
        new (std::nothrow) BloodSpray(x, y - kFixed(8), beast->FacesLeft() ? -kFixed(5) : kFixed(5), -kFixed(5),
                                      scale, 50);
        // The flag keeps the death cry from being played twice.
        if (!(zubbleFlags & ZubbleFlag::DeathSoundPlayed)) {
            zubbleFlags |= ZubbleFlag::DeathSoundPlayed;
            PlaySound(7);
        }
        StartDying();
        zubbleFlags |= ZubbleFlag::DeathHandled;
        ReleaseHero();
        flags |= ObjectFlag::Dead;
        break;
    }
    case ObjectType::PaletteFlash:
        flags |= ObjectFlag::Dead;
        health = 0;
        brainIndex = ZubbleBrain::Dying;
        ReleaseHero();
        break;
    default:
        PlaySound(7);
        // Also taken when there is no attacker. Health is left as it was, so a later hit, such as
        // one from a PaletteFlash, still passes the test at the top and removes it.
        creatureFlags |= CreatureFlag::Dead;
        RetractTongue();
        break;
    }
    return 1;
}

// Follows the whole chain of records at its position. A deadly drop sets health to zero as well as
// the Dead flag, so the destructor records it as a kill.
void Zubble::OnMapRecords(MapRecord first)
{
    for (MapRecord r = first; r && gPathData; r = gPathData->FindRecordAt(r, Fx16(x), Fx16(y), Fx16(x), Fx16(y))) {
        if (r.type() == MapRecordType::DeadlyDrop) {
            health = 0;
            ReleaseHero();
            flags |= ObjectFlag::Dead;
        }
    }
}

// The id is cleared only when the platform was found and told.
void Zubble::LeavePlatform()
{
    if (Platform* platform = Platform_FromId(platformId)) {
        platform->RemoveRider(this);
        platformId = -1;
    }
}

// Gives full volume in the current camera, two thirds of the table's volume on sides 1 and 2, and
// a fade with distance on sides 3 and 4. For any other answer it returns false and leaves the
// outputs unset.
bool Zubble_StereoVolumes(const Zubble* z, int16_t volume, int16_t rowVolume, int16_t* left, int16_t* right)
{
    const int16_t side = gMapManager.DirectionOfPoint(z->level, z->path, Fx16(z->x), Fx16(z->y));
    switch (side) {
    case 0: *left = *right = volume; return true;
    case 1:
    case 2: *left = *right = int16_t(rowVolume * 2 / 3); return true;
    case 3:
    case 4: {
        MapRect rect{};
        gMapManager.GetNeighbourRect(side, &rect);
        const int32_t wx = WholeFloor(z->x);
        // f in 368ths: how far into the neighbour camera it lies.
        const int32_t f = std::clamp(side == 3 ? rect.right - wx : wx - rect.left, 0, 368);
        // The near ear fades to a third and the far ear to silence. With volume 90 and f at 184,
        // halfway across, the near ear gets 60 and the far ear 45.
        const int32_t nearEar = volume - f * (volume - volume / 3) / 368;
        const int32_t farEar = volume - f * volume / 368;
        *left = int16_t(side == 3 ? nearEar : farEar);
        *right = int16_t(side == 3 ? farEar : nearEar);
        return true;
    }
    default: return false;
    }
}

// Returns 0 when nothing is played, either for a bad row or a Zubble out of earshot.
uint32_t Zubble_PlaySound(const Zubble* z, int16_t row)
{
    if (!z || row < 0 || row >= 17) {
        return 0;
    }
    int16_t volumeChange = 0;
    // Row 14 stands for a group: a random step picks one of the last rows, and the volume of 70
    // varies by up to 10 either way.
    if (row == 14) {
        row = int16_t(14 + Math_Random(0, 2));
        volumeChange = int16_t(Math_Random(-10, 10));
    }
    const SoundEffectDef& def = kZubbleSounds[row];
    int16_t volume = int16_t(def.defaultVolume + volumeChange);
    // Taken before the half-size reduction, so sides 1 and 2 sound equally loud for both sizes.
    const int16_t rowVolume = def.defaultVolume;
    if (z->scale != kFixedOne) {
        volume = int16_t(volume * 2 / 3);
    }
    int16_t left = 0, right = 0;
    if (!Zubble_StereoVolumes(z, volume, rowVolume, &left, &right)) {
        return 0;
    }
    return Sound_PlayNoteStereo(def.bankIndex, def.program, def.note, left, right, def.pitchMin, def.pitchMax);
}
