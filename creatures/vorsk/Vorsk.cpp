// The Vorsk object: construction from its record, the per-frame update around the brain and motion calls, damage,
// the records it walks over, camera changes, possession and its hand-back, and the stereo sound player.
#include "creatures/vorsk/Vorsk.h"

#include "PSXEmu/LIBGPU.h"
#include "effects/EffectAnimation.h"
#include "engine/core/ControlledCharacter.h"
#include "engine/core/Engine.h"
#include "engine/core/EventBoard.h"
#include "engine/core/Math.h"
#include "engine/core/SwitchTable.h"
#include "engine/input/PadInput.h"
#include "engine/render/CreatureShadow.h"
#include "engine/sound/MusicController.h"
#include "engine/sound/Sound.h"
#include "engine/world/CollisionLines.h"
#include "engine/world/Footsteps.h"
#include "engine/world/Grid.h"
#include "engine/world/MapManager.h"
#include "engine/world/PathData.h"
#include "engine/world/Platform.h"
#include "engine/world/records/CreatureStopRecord.h"
#include "frontend/DevOverlay.h"
#include "hero/Kiv.h"

#include <algorithm>
#include <new>

namespace {

constexpr uint32_t kAnim = ResourceType_Make("Anim");
constexpr int32_t kZubbleBite = 8257;
// Records of other mechanisms the Vorsk reads: a creature stop (kind, switch) and a slam door (kind, switch).

// {level, red, green, blue}: 127 everywhere but level 2.
constexpr uint8_t kVorskLevelTint[] = {2, 137, 137, 137, 255, 127, 127, 127};

// Bank 0, program 4: growls, the footfall, the brawl, the calls.
constexpr SoundEffectDef kVorskSounds[9] = {
    {0, 4, 60, 55, 0, 0},  {0, 4, 61, 70, 0, 0},    {0, 4, 62, 80, 0, 0},  {0, 4, 63, 80, 0, 0},
    {0, 4, 64, 60, -127, 127}, {0, 4, 66, 90, 0, 0}, {0, 4, 67, 50, -511, 0}, {0, 4, 67, 50, 0, 511},
    {0, 4, 68, 110, -1791, -1791},
};

// The arithmetic shift rounds towards minus infinity, so -0.5 (-32768) gives -1 where a division
// by 65536 would give 0. Positions left of or above the origin therefore keep the same spacing as
// the others.
int32_t WholeFloor(int32_t fixed)
{
    return fixed >> 16;
}

} // namespace

// A null source is allowed: the defaults of VorskRecord then stand in for the fields and the
// position is not set here. The scale has to be settled before the sideways shift and the floor
// search, since both depend on it.
Vorsk::Vorsk(MapRecord source, MapRecordId recordId_, int16_t side) : Creature(kVorskResourceSlots)
{
    brainSubState = 0;
    preyId = rivalId = -1;
    type = uint16_t(ObjectType::Vorsk);
    if (recordId_ != 0xffff) {
        originalId = int32_t(recordId_);
    }
    // A slot without an animation id stays null, and UpdateAnimationForMotion falls back to the
    // idle frames for motions that use it. The handles found here are given back in the
    // destructor.
    for (int16_t i = 0; i < resources.count; ++i) {
        const uint32_t animId = kVorskSlotAnims[size_t(i)];
        resources.items[i] = animId ? ResourceHeap_Find(kAnim, animId, 1, 0) : nullptr;
    }
    InitAnimation(kVorskMotions[VorskMotion::Idle].frameSet, 156, 69, static_cast<ResourceHandle>(resources.items[0]),
                  1, 1);
    chantTimer = brainTimer = 0;
    nextMotion = currentMotion = VorskMotion::Idle;
    resumeRequest = 0;
    vorskFlags &= uint16_t(~(VorskFlag::ReadyToFight | VorskFlag::UpdateAnimation));
    creatureFlags |= CreatureFlag::Possessable | CreatureFlag::TriggersMines;
    creatureFlags &= uint16_t(~CreatureFlag::JustRestored);
    creationFrame = gFrameCounter;
    charged = 0;

    const VorskRecord fields = source ? RecordLayout_Read<VorskRecord>(source) : VorskRecord{};
    if (source) {
        const MapRect r = source.rect();
        x = kFixed(r.left + 12);
        y = kFixed(r.top);
    }
    // Scale 1 in the record means the half-size beast on layer 0; other values give full size on
    // layer 1. The two sizes also use different line masks in the floor search below.
    if (fields.scale == 1) {
        scale = kFixedOne / 2;
        layer = 0;
        anim.layer = 8;
    } else {
        scale = kFixedOne;
        layer = 1;
        anim.layer = 27;
    }
    // The block width is taken at the beast's own scale, so a half-size Vorsk moves by the block
    // of its own layer.
    if (side == 1) {
        x -= Grid_BlockWidth(scale);
    } else if (side == 2) {
        x += Grid_BlockWidth(scale);
    }
    path = gMapManager.path;
    level = gMapManager.level;
    pounceDelay = fields.pounceDelay;
    // Values outside the range are pulled in rather than rejected: -3 becomes 0 and 9 becomes 4.
    walkChance = std::clamp<int16_t>(fields.walkChance, 0, 4);
    pauseBounds[0] = fields.pauseLeftMin;
    pauseBounds[1] = fields.pauseLeftMax;
    pauseBounds[2] = fields.pauseRightMin;
    pauseBounds[3] = fields.pauseRightMax;
    huntMemory = fields.huntMemory;
    if (fields.recordBit & 1) {
        vorskFlags |= VorskFlag::RecordBit;
    }
    if (fields.hidesWhenFar & 1) {
        vorskFlags |= VorskFlag::HidesWhenFar;
    }
    spinDuration = fields.spinDuration;
    recordValue = fields.kept;
    attacksZubbles = fields.attacksZubbles;
    recordId = int32_t(recordId_);
    currentRecord = source;

    CollisionLine* line = nullptr;
    Fixed16 hx, hy;
    // Looks for a floor up to 30 units below the record's top edge. A hit snaps the beast onto the
    // line; a miss starts it falling, and updateDelay keeps Render from drawing it while the delay
    // is not zero.
    if (gCollisionLines && gCollisionLines->Raycast(Fx16(x), Fx16(y), Fx16(x), Fx16(y + kFixed(30)), &line, &hx, &hy,
                                                    scale == kFixedOne ? 1u : 16u)) {
        y = hy.raw();
        floorLine = line;
        Stop();
        // Boarding comes after y is snapped, because BoardPlatform searches a small box around the
        // current position.
        if (line->type == 32 || line->type == 36) {
            BoardPlatform();
        }
    } else {
        currentMotion = VorskMotion::Fall;
        UpdateAnimationForMotion();
        updateDelay = 30;
    }
    lastFloorY = y;
    previousY = y;
    SetTintForLevel(kVorskLevelTint, gMapManager.level);
    renderFlags |= kRenderFlashBeforeMovie;
    giveUpTime = pounceTime = 0;
    ToPatrol();
    shadow = new (std::nothrow) CreatureShadow();
}

// Undoes what the beast has registered elsewhere: its place on a platform, its record's state, its
// music request, the control of the player and its animation handles.
Vorsk::~Vorsk()
{
    // The platform must drop its rider before the object goes, or it would be left with a pointer
    // to freed memory.
    if (Platform* platform = Platform_FromId(platformId)) {
        platform->RemoveRider(this);
    }
    platformId = -1;
    if (!fromSpawner) {
        // The last argument is 1 for a beast that died and 0 for one that was merely removed, for
        // example by distance or a camera change, where health is still above zero.
        MapRecord_SetState(MapRecordId(recordId), -1, 0, health <= 0 ? 1 : 0);
    }
    Music_Request(MusicMood::None, this, 0, 0);
    if (gControlledCharacter == this) {
        // The view goes back to the hero, also in place of a change that removes the beast; only a change to
        // the front end (level 0) is left alone.
        ControlledCharacter_HandBack();
        if (gMapManager.nextLevel != 0) {
            gMapManager.RequestChange(possessLevel, possessPath, possessCamera, 0, 0, 0);
        }
    }
    for (int16_t slot = 0; slot < resources.count; ++slot) {
        if (resources.items[slot]) {
            ResourceHeap_Release(static_cast<ResourceHandle>(resources.items[slot]));
            // Clearing the slot keeps a later pass over the resources from releasing the same
            // handle twice.
            resources.items[slot] = nullptr;
        }
    }
}

bool Vorsk::Controlled() const
{
    return gControlledCharacter == this;
}

int32_t Vorsk::Block() const
{
    return Grid_BlockWidth(scale);
}

// Passing twice the divisor allows half steps: with 7, a block of 70 units gives 20. The product
// is formed in 64 bits so that doubling cannot overflow.
int32_t Vorsk::BlockPart(int32_t divisorTimes2) const
{
    return int32_t(int64_t(Block()) * 2 / divisorTimes2);
}

int32_t Vorsk::Scaled(int32_t fixed) const
{
    return Math_FixedMul(fixed, scale);
}

bool Vorsk::LastFrame() const
{
    return (anim.state & AnimState::LastFrame) != 0;
}

bool Vorsk::InCamera(int16_t margin) const
{
    return gMapManager.IsPointInCamera(level, path, Fx16(x), Fx16(y), margin);
}

bool Vorsk::NearCamera() const
{
    return gMapManager.DirectionOfPoint(level, path, Fx16(x), Fx16(y)) >= 0;
}

// The probe height follows the scale, 45 units at full size and 22.5 at half, but the distance is
// passed on as given, so the caller has to scale it.
int16_t Vorsk::WallAt(int32_t distance) const
{
    return IsWallAhead(Scaled(kFixed(45)), distance);
}

void Vorsk::Noise()
{
    EventBoard_Post(Event::Noise, this);
}

// Null covers a motion outside the table, a slot past the loaded ones and a slot that holds
// nothing; the caller need not tell them apart.
ResourceHandle Vorsk::AnimResourceForMotion(int16_t motion) const
{
    if (motion < 0 || motion >= kVorskMotionCount) {
        return nullptr;
    }
    const int16_t slot = kVorskMotions[size_t(motion)].slot;
    return slot < resources.count ? static_cast<ResourceHandle>(resources.items[slot]) : nullptr;
}

// An out-of-range motion is replaced by Idle for good, whereas a motion without art keeps its
// number and just borrows the idle frames. If the idle art is missing as well, the animation stays
// as it was. animResource records the slot really shown.
void Vorsk::UpdateAnimationForMotion()
{
    if (currentMotion < 0 || currentMotion >= kVorskMotionCount) {
        currentMotion = VorskMotion::Idle;
    }
    ResourceHandle set = AnimResourceForMotion(currentMotion);
    int16_t motion = currentMotion;
    if (!set) {
        // A motion without its art shows the idle frames.
        motion = VorskMotion::Idle;
        set = AnimResourceForMotion(motion);
        if (!set) {
            return;
        }
    }
    animResource = kVorskMotions[size_t(motion)].slot;
    anim.SetAnimation(kVorskMotions[size_t(motion)].frameSet, set);
}

// After the early exits the order is brain, motion step, records at the new position, then
// animation. The animation comes late so that it shows the motion left by both the brain and the
// step.
void Vorsk::Update()
{
    if (creatureFlags & CreatureFlag::JustRestored) {
        AfterRestore();
    }
    if (EventBoard_Get(Event::Reset)) {
        flags |= ObjectFlag::Dead;
        return;
    }
    if (const auto* controlled = static_cast<const AnimatedObject*>(gControlledCharacter)) {
        // Beyond 750 units across or 520 down from the controlled character the beast stops
        // updating. With HidesWhenFar it is kept but hidden, otherwise it is removed. A possessed
        // Vorsk measures the distance to itself, which is 0, so it does not trip this test.
        if (std::abs(WholeFloor(x) - WholeFloor(controlled->x)) > 750 ||
            std::abs(WholeFloor(y) - WholeFloor(controlled->y)) > 520) {
            if (vorskFlags & VorskFlag::HidesWhenFar) {
                anim.flags &= uint16_t(~(AnimFlag::Animate | AnimFlag::Visible));
            } else {
                flags |= ObjectFlag::Dead;
            }
            return;
        }
    }
    // Brings back a beast hidden by the distance test once it is in range again. At zero health
    // the flags are left as they are.
    if (health > 0) {
        anim.flags |= AnimFlag::Animate | AnimFlag::Visible;
    }
    // OnPossessed sets this lock, and it holds until the first update in which the chant is no
    // longer held, so it marks a chant carried over from the possession.
    if (!Input_IsChantHeld()) {
        chantLock = 0;
    }
    // Free movement writes the position straight from the pad, 4 units a frame or 8 with Run, and
    // leaves before the brain, motion and records. Right wins over Left and Down over Up, and the
    // position is held inside the path.
    if (gKivFreeMove && Controlled()) {
        const PadState& pad = gPadInput.pads[gActivePadIndex & 1];
        const int32_t step = (pad.held & PadBit::Run) ? kFixed(8) : kFixed(4);
        int16_t right = 0, bottom = 0;
        gMapManager.GetPathExtent(&right, &bottom);
        vx = (pad.held & PadBit::Right) ? step : ((pad.held & PadBit::Left) ? -step : 0);
        vy = (pad.held & PadBit::Down) ? step : ((pad.held & PadBit::Up) ? -step : 0);
        x = std::clamp(x + vx, 0, kFixed(right));
        y = std::clamp(y + vy, 0, kFixed(bottom));
        FollowCamera();
        return;
    }
    if (!InCamera(6)) {
        wordsAnswered = 0;
    }
    // Taken before the brain runs, since the brain can change the motion as well as the step can.
    const int16_t before = currentMotion;
    brainSubState = RunBrain();
    if (gCreatureDebugLines) {
        DbgPrintf("Vorsk %d %d %d %d", int(brainSubState), int(brainTimer), int(currentMotion), int(nextMotion));
    }
    if (flags & ObjectFlag::Dead) {
        return;
    }
    // The position before the step serves two purposes: it shows whether the beast moved, and
    // OnMapRecords puts x back to it at a creature stop.
    xBeforeStep = x;
    yBeforeStep = y;
    MotionStep();
    // Records are looked up only when the step moved the beast, so standing still does not trigger
    // them again.
    if ((x != xBeforeStep || y != yBeforeStep) && gPathData && gPathData->IsBound()) {
        currentRecord = gPathData->FindRecordAt(nullptr, Fx16(x), Fx16(y), Fx16(x), Fx16(y));
        OnMapRecords(currentRecord);
    }
    // The flag forces a reload when the comparison cannot see a change. A pending resume waits for
    // an update without a new animation, because resumeRequest is cleared only in the second
    // branch.
    if (currentMotion != before || (vorskFlags & VorskFlag::UpdateAnimation)) {
        vorskFlags &= uint16_t(~VorskFlag::UpdateAnimation);
        UpdateAnimationForMotion();
    } else if (resumeRequest) {
        currentMotion = restoreMotion;
        UpdateAnimationForMotion();
        anim.SetFrame(restoreFrame);
        resumeRequest = 0;
    }
    // Footstep points for the small creatures underfoot.
    const bool stepping = currentMotion == VorskMotion::Walk || currentMotion == VorskMotion::Run ||
                          currentMotion == VorskMotion::Stomp || currentMotion == VorskMotion::SpinAttack;
    // Points are added on odd animation frames only, and not without a floor line, whose y1 gives
    // the height.
    if (stepping && (anim.frameIndex & 1) && floorLine) {
        Footsteps_Add(Fx16(x), Units(floorLine->y1)); // the point goes 5 above the line
    }
    // Every fourth frame a red flare starts 40 to 50 units to one side and flies inwards: with
    // side 1 it begins on the right and moves at -7, towards the body. All distances shrink with
    // the scale.
    if (charged && Controlled() && health > 0 && (gFrameCounter & 3) == 0) {
        const int32_t side = Math_Random(0, 1) ? 1 : -1;
        const int32_t fx = x + side * Scaled(kFixed(Math_Random(40, 50)));
        const int32_t fy = y - Scaled(kFixed(Math_Random(45, 55)));
        const int32_t fvy = Math_Random(0, 1) ? Scaled(kFixedOne * 3 / 10) : -Scaled(kFixedOne * 3 / 10);
        Effect_SpawnColouredFlare(fx, fy, -side * Scaled(kFixed(7)), fvy, scale, layer, 255, 0, 0);
    }
    if (Controlled() && platformId != -1) {
        // The speed is taken from the change in y since the end of the last update, so it includes
        // movement given to the beast from outside its own motion.
        vy = y - previousY;
        FollowCamera();
    }
    previousY = y;
}

void Vorsk::Render(uint32_t* orderingTable)
{
    if (updateDelay == 0) {
        AnimatedObject::Render(orderingTable);
    }
}

void Vorsk::OnCameraChange()
{
    // Level, path and area must all stay the same for the beast to survive the change.
    const bool stays = gMapManager.nextLevel == gMapManager.level && gMapManager.nextPath == gMapManager.path &&
                       gMapManager.GetNextAreaId() == gMapManager.areaId;
    if (!stays) {
        flags |= ObjectFlag::Dead;
        return;
    }
    // The prey is held by id, so it may be gone after the change. The hunt is then dropped and
    // patrol starts from its first sub-state.
    if (preyId != -1 && !Prey()) {
        preyId = -1;
        nextMotion = VorskMotion::Idle;
        ToPatrol();
        brainSubState = 0;
    }
}

// Returns 1 when the hit counts and 0 when it is ignored: no attacker, a beast already dead, or an
// expanding ring. A Zubble only takes away some health; the remaining types kill at once.
int16_t Vorsk::TakeDamage(GameObject* attacker)
{
    if (health <= 0 || !attacker) {
        return 0;
    }
    switch (ObjectType(attacker->type)) {
    case ObjectType::Zubble: {
        // From a health of 65536, seven bites leave 7737 and the eighth brings it below zero.
        health -= kZubbleBite;
        if (health > 0) {
            return 1;
        }
        const auto* zubble = static_cast<const AnimatedObject*>(attacker);
        // Turns the dying beast towards its biter: a Zubble on the left of a beast facing right
        // differs in this test and causes the flip.
        if ((zubble->x < x) != FacesLeft()) {
            anim.flags ^= AnimFlag::FlipX;
        }
        EventBoard_Post(Event::BeastDied, this);
        brain = VorskBrain::DieShrink;
        currentMotion = VorskMotion::Shrink;
        brainTimer = gFrameCounter + 90;
        UpdateAnimationForMotion();
        return 1;
    }
    case ObjectType::ExpandingRing: return 0;
    case ObjectType::Bullet:
    case ObjectType::RollingBall:
    case ObjectType::Vorsk: break;
    default:
        // Bullets, rolling balls and other Vorsks skip these two sounds.
        Sfx_Play(64, 127, scale);
        Sfx_Play(47, 90, scale);
        break;
    }
    EventBoard_Post(Event::BeastDied, this);
    health = 0;
    brain = VorskBrain::DieFade;
    brainTimer = gFrameCounter + 90;
    currentMotion = VorskMotion::Die;
    UpdateAnimationForMotion();
    return 1;
}

void Vorsk::OnMapRecords(MapRecord first)
{
    // Several records can overlap at one point, and each lookup continues after the previous
    // record. It reads x afresh, so after a creature stop the search goes on from the restored
    // position.
    for (MapRecord r = first; r && gPathData; r = gPathData->FindRecordAt(r, Fx16(x), Fx16(y), Fx16(x), Fx16(y))) {
        if (r.type() == MapRecordType::DeadlyDrop) {
            // Played without stereo placement, so it is not silenced when the beast falls outside
            // the neighbouring cameras.
            Vorsk_PlaySound(this, 8, 127, -1000, false);
            flags |= ObjectFlag::Dead;
            // Zero health makes the destructor record a death rather than a plain removal.
            health = 0;
        } else if (r.type() == MapRecordType::CreatureStop && !Controlled()) {
            const CreatureStopRecord stop = RecordLayout_Read<CreatureStopRecord>(r);
            // The stop works while its switch is set and the beast moved sideways in the direction
            // the record blocks. Only x is put back; y keeps the step. A possessed beast passes
            // through.
            if (SwitchTable_Get(stop.switchId) && x != xBeforeStep && stop.Stops(x < xBeforeStep)) {
                x = xBeforeStep;
            }
        }
    }
}

// Drops prey and rival and keeps the present camera, because Release and the destructor return the
// view there after the beast has been walked elsewhere.
void Vorsk::OnPossessed()
{
    creatureFlags |= CreatureFlag::Possessed;
    chantLock = 1;
    charged = 0;
    currentMotion = VorskMotion::Shake;
    nextMotion = -1;
    UpdateAnimationForMotion();
    brain = VorskBrain::Possessed;
    brainSubState = 0;
    preyId = rivalId = -1;
    brainTimer = gFrameCounter + 35;
    possessLevel = gMapManager.level;
    possessPath = gMapManager.path;
    possessCamera = gMapManager.camera;
}

void Vorsk::Release()
{
    // Read before the flag is cleared below, since it decides whether the camera must go back. A
    // beast that was not possessed returns to patrol without a camera change.
    const bool wasPossessed = (creatureFlags & CreatureFlag::Possessed) != 0;
    if (Controlled()) {
        ControlledCharacter_HandBack();
    }
    creatureFlags &= uint16_t(~CreatureFlag::Possessed);
    wordsAnswered = 0;
    Music_Request(MusicMood::None, this, 0, 0);
    ToPatrol();
    brainSubState = 0;
    if (wasPossessed) {
        gMapManager.RequestChange(possessLevel, possessPath, possessCamera, 0, 0, 0);
    }
}

void Vorsk::LeavePlatform()
{
    if (Platform* platform = Platform_FromId(platformId)) {
        platform->RemoveRider(this);
    }
    // A motion set outside Update is already in place when Update takes its copy for comparison,
    // so without this flag the new frames would not be loaded.
    vorskFlags |= VorskFlag::UpdateAnimation;
    platformId = -1;
    currentMotion = VorskMotion::RunOffEdge;
}

// Offers the platforms touching a box of 5 units each way around the beast's position to
// TryBoardPlatform.
void Vorsk::BoardPlatform()
{
    const ObjectBox area{int16_t(WholeFloor(x) - 5), int16_t(WholeFloor(y) - 5), int16_t(WholeFloor(x) + 5),
                         int16_t(WholeFloor(y) + 5)};
    ForEachOverlapping(area, gPlatformList, 1, static_cast<OverlapCallback>(&Creature::TryBoardPlatform));
}

// With y growing downwards, the other box must overlap the top or bottom edge by 10 units (5 at
// half size), or one box must lie within the other. For a beast from 100 to 160, a box from 80 to
// 110 counts and one from 80 to 109 does not.
int16_t Vorsk::IsAtSameHeight(const AnimatedObject* other) const
{
    if (!other) {
        return 0;
    }
    const ObjectBox a = GetBoundingBox(1);
    const ObjectBox b = other->GetBoundingBox(1);
    const int32_t margin = WholeFloor(Scaled(kFixed(10)));
    const bool reachesDown = b.top <= a.top && b.bottom >= a.top + margin;
    const bool reachesUp = b.top <= a.bottom - margin && b.bottom >= a.bottom;
    const bool contains = (b.top >= a.top && b.bottom <= a.bottom) || (a.top >= b.top && a.bottom <= b.bottom);
    return reachesDown || reachesUp || contains ? 1 : 0;
}

bool Vorsk_StereoVolumes(const Vorsk* v, int16_t volume, int16_t rowVolume, int16_t* left, int16_t* right)
{
    const int16_t side = gMapManager.DirectionOfPoint(v->level, v->path, Fx16(v->x), Fx16(v->y));
    switch (side) {
    case 0: *left = *right = volume; return true;
    case 1:
    // These two neighbours use the row's own volume, not the requested one: a row volume of 90
    // gives 60 on both sides.
    case 2: *left = *right = int16_t(rowVolume * 2 / 3); return true;
    case 3:
    case 4: {
        MapRect rect{};
        gMapManager.GetNeighbourRect(side, &rect);
        const int32_t wx = WholeFloor(v->x);
        // In a side neighbour the sound fades with the distance from the shared edge and is gone
        // at 368 units. With volume 90 at 92 units the near side gets 67 and the far side a
        // further third less, 37.
        const int32_t distance = std::clamp(side == 3 ? rect.right - wx : wx - rect.left, 0, 368);
        const int32_t nearSide = volume * (368 - distance) / 368;
        const int32_t farSide = std::max(0, nearSide - volume / 3);
        *left = int16_t(side == 3 ? nearSide : farSide);
        *right = int16_t(side == 3 ? farSide : nearSide);
        return true;
    }
    default: return false;
    }
}

// The row's volume is filled in first and halved afterwards, so a half-size beast is quieter with
// default volumes too: 55 becomes 27. A result of 0 means that nothing was played.
uint32_t Vorsk_PlaySound(const Vorsk* v, int16_t row, int16_t volume, int16_t pitch, bool stereo)
{
    if (row < 0 || row >= 9 || !v) {
        return 0;
    }
    const SoundEffectDef& def = kVorskSounds[row];
    if (volume <= 0) {
        volume = def.defaultVolume;
    }
    if (v->scale != kFixedOne) {
        volume = int16_t(volume / 2);
    }
    int16_t left = volume, right = volume;
    if (stereo && !Vorsk_StereoVolumes(v, volume, def.defaultVolume, &left, &right)) {
        return 0;
    }
    return Sound_PlayNoteStereo(def.bankIndex, def.program, def.note, left, right, pitch, pitch);
}

const SoundEffectDef& Vorsk_SoundRow(int16_t row)
{
    return kVorskSounds[row >= 0 && row < 9 ? row : 0];
}

// The clamp only protects the pitch lookup. A row outside the table still reaches Vorsk_PlaySound
// unchanged and is refused there, so it stays silent. Row 6, for example, draws its pitch between
// -511 and 0.
void Vorsk::StereoSound(int16_t row, int16_t volume)
{
    const SoundEffectDef& def = kVorskSounds[std::clamp<int16_t>(row, 0, 8)];
    Vorsk_PlaySound(this, row, volume, int16_t(Math_Random(def.pitchMin, def.pitchMax)), true);
}
