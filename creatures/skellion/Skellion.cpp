// The beast object: construction from its record, the per-frame update around the brain and motion calls,
// destruction, damage, its map records, taking over and letting go, and its stereo sound player.
#include "creatures/skellion/Skellion.h"

#include "PSXEmu/LIBGPU.h"
#include "creatures/skellion/SkellionLinks.h"
#include "effects/BloodSpray.h"
#include "effects/Gibs.h"
#include "engine/core/ControlledCharacter.h"
#include "engine/core/Engine.h"
#include "engine/core/EventBoard.h"
#include "engine/core/Math.h"
#include "engine/core/ObjectIdMap.h"
#include "engine/core/ObjectType.h"
#include "engine/input/PadInput.h"
#include "engine/render/CreatureShadow.h"
#include "engine/sound/MusicController.h"
#include "engine/sound/Sound.h"
#include "engine/sound/SoundTables.h"
#include "engine/world/CollisionLines.h"
#include "engine/world/Grid.h"
#include "engine/world/MapManager.h"
#include "engine/world/PathData.h"
#include "engine/world/Platform.h"
#include "frontend/DevOverlay.h"
#include "hero/Kiv.h"
#include "hero/items/Meat.h"

#include <algorithm>
#include <cstdlib>
#include <new>

// Drives the beast from one update to the next and handles the events that change its course.
// Update repairs references after a load, drops out early when the beast is far from the
// controlled character, and otherwise runs one brain function and then one motion function from
// their tables. The brain's result becomes the next sub-state, and the picture follows
// currentMotion at the end. Damage, deadly map records and possession act by setting brain,
// sub-state and motion, which the next update picks up. Strand, meat and target are held as ids,
// not pointers, as they may vanish in between.
SkellionLinks gSkellionLinks{};
int16_t gSkellionAnswerIndex = 0;

namespace {

constexpr uint32_t kAnim = ResourceType_Make("Anim");

// {level, red, green, blue} for levels 1-14 and the end row.
constexpr uint8_t kSkellionTint[] = {1,  110, 100, 90, 2,  110, 100, 90, 3,  110, 100, 90, 4,   110, 100, 90,
                                     5,  110, 100, 90, 6,  110, 100, 90, 7,  110, 100, 90, 8,   110, 100, 90,
                                     9,  110, 100, 90, 10, 110, 100, 90, 11, 110, 100, 90, 12,  110, 100, 90,
                                     13, 110, 100, 90, 14, 110, 100, 90, 255, 110, 100, 90};

// Program 5: bite, "warte", "mach schon", landing, step, greeting, climbing, eating, row 8, and the pack call
// (played as its sequence).
constexpr SoundEffectDef kSkellionSounds[SkellionSound::Count] = {
    {0, 5, 60, 90, -520, -520}, {0, 5, 61, 75, -520, -520}, {0, 5, 62, 50, -520, -520},
    {0, 5, 64, 40, -520, -520}, {0, 5, 65, 40, -520, -520}, {0, 5, 66, 30, -520, -520},
    {0, 5, 66, 50, 0, 0},       {0, 5, 67, 40, -520, -520}, {0, 5, 68, 30, -520, -520},
    {0, 0, 0, 0, 0, 0},
};

// The handles taken here are given back one by one in the destructor.
ResourceHandle TakeAnim(uint32_t id)
{
    return ResourceHeap_Find(kAnim, id, 1, 0);
}

} // namespace

// The number after each name is the index of the group's first entry: Walk fills 5 to 18,
// WalkStart 19 to 21. The groups follow without gaps up to 66, so adding an entry shifts those
// behind it.
const int32_t kSkellionSpeedTable[67] = {
    0, 0, 0, 0, 0,
    // Walk 5
    0x20994, 0x40774, 0x4773C, 0x358ED, 0x3304F, 0x4F00A, 0x32070, 0x2821C, 0x470A6, 0x3F801, 0x2E7AF, 0x3A3E5,
    0x4B390, 0x2B90C,
    // WalkStart 19, WalkStop 22, WalkToRun 25
    0, 0x166F0, 0x90683, 0x255C9, 0x50918, 0x6B39C, 0x24093, 0x5A171, 0x751DF, 0x751DF, 0x5A171,
    // Run 30
    0x52A71, 0x59FEA, 0x35416, 0x3884E, 0x542FC, 0xA76B7, 0x9E0A4, 0x82622, 0x84B7A, 0x72E8D, 0x6CB89, 0x8EEA1,
    0xB75F5, 0x5ED47,
    // RunStart 44, RunStop 47, RunToWalk 50
    0x1E103, 0x228C4, 0x35496, 0x31C7C, 0x3103E, 0x36EBC, 0x5657F, 0x5657E, 0x56580,
    // Jump 53
    0x67A7E, 0x6F3D2, 0x494B7, 0x4CAA1, 0x693D8, 0xC21A2, 0xB29E5, 0x66FEA, 0x67520, 0x560AA, 0x5EAC3, 0x761D5,
    0x6B4E1, 0x91041,
};

// Without a record the fields take their defaults. The start kind is applied before the floor
// search, so the search begins from the shifted position.
Skellion::Skellion(MapRecord source, MapRecordId recordId_) : Creature(kSkellionResourceSlots)
{
    type = uint16_t(ObjectType::Skellion);
    if (recordId_ != 0xffffffffu) {
        originalId = int32_t(recordId_);
    }
    // Cleared first, so a slot that is not used or whose art is not found stays null, which the
    // destructor and AnimResourceForMotion test for.
    for (int16_t i = 0; i < resources.count; ++i) {
        resources.items[i] = nullptr;
    }
    for (int16_t slot : kSkellionSlotsUsed) {
        if (slot < resources.count) {
            resources.items[slot] = TakeAnim(kSkellionFirstAnim + uint32_t(slot));
        }
    }
    AttachResource(kAnim, kSkellionWebAnim);
    InitAnimation(kSkellionMotions[0].frameSet, kSkellionLargestWidth, kSkellionLargestHeight,
                  static_cast<ResourceHandle>(resources.count > 0 ? resources.items[0] : nullptr), 1, 1);
    SetTintForLevel(kSkellionTint, gMapManager.level);

    creatureFlags |= CreatureFlag::Possessable | CreatureFlag::TriggersMines;
    creatureFlags &= uint16_t(~CreatureFlag::JustRestored);
    platformId = -1;
    brainTimer = 0;
    brainSubState = 0;
    currentMotion = nextMotion = 0;
    path = gMapManager.path;
    level = gMapManager.level;

    const SkellionRecord fields = source ? RecordLayout_Read<SkellionRecord>(source) : SkellionRecord{};
    if (source) {
        x = kFixed(source.rect().left + 12);
        y = kFixed(source.rect().top);
    }
    if (fields.scale == 0) {
        scale = kFixedOne;
        anim.layer = 27;
        layer = 1;
    } else if (fields.scale == 1) {
        scale = kFixedOne / 2;
        anim.layer = 8;
        layer = 0;
    }
    // Turned towards the hero, if there is one; start kinds 3 and 4 override this below.
    if (const Kiv* hero = Kiv_Get(); hero && !IsFacing(hero)) {
        anim.flags ^= AnimFlag::FlipX;
    }
    switch (fields.startKind) {
    case 1:
        brain = SkellionBrain::DescendOnSwitch;
        creatureFlags &= uint16_t(~CreatureFlag::Possessable);
        break;
    // These three wait unseen and cannot be possessed. Kind 2 starts 20 units higher, kind 3 a
    // block to the left and kind 4 a block to the right, the last two facing back towards the
    // record.
    case 2:
    case 3:
    case 4:
        brain = SkellionBrain::DescendOnWeb;
        creatureFlags &= uint16_t(~CreatureFlag::Possessable);
        anim.flags &= uint16_t(~AnimFlag::Visible);
        if (fields.startKind == 2) {
            y -= kFixed(20);
        } else if (fields.startKind == 3) {
            x -= Block();
            anim.flags &= uint16_t(~AnimFlag::FlipX);
        } else {
            x += Block();
            anim.flags |= AnimFlag::FlipX;
        }
        break;
    default: brain = SkellionBrain::Patrol; break;
    }
    attackPause = fields.attackPause;
    descendDelay = fields.descendDelay;
    eatTime = fields.eatTime;
    chaseTime = int32_t(fields.chaseTime);
    switchId = fields.switchId;
    skellionFlags = 0;
    if (fields.tauntsPrey & 1) {
        skellionFlags |= SkellionFlag::TauntsPrey;
    }
    if (fields.removeWhenFar & 1) {
        skellionFlags |= SkellionFlag::RemoveWhenFar;
    }
    if (fields.bitesZubbles & 1) {
        skellionFlags |= SkellionFlag::BitesZubbles;
    }

    CollisionLine* line = nullptr;
    Fixed16 hx, hy;
    const uint32_t mask = scale == kFixedOne ? kLineMaskFloor : kLineMaskBgFloor;
    // Searches 24 units down, among the background floors when it is not full size. If nothing is
    // hit, floorLine is not set here and the position stays.
    if (gCollisionLines &&
        gCollisionLines->Raycast(Fx16(x), Fx16(y), Fx16(x), Fx16(y + kFixed(24)), &line, &hx, &hy, mask)) {
        floorLine = line;
        y = lastFloorY = hy.raw();
        currentMotion = SkellionMotion::Stand;
        BoardPlatformUnder();
    }
    lastFloorY = y;
    recordId = int32_t(recordId_);
    CheckCameraEdge(1);
    standDrawOffsetX = StaggerAmongSameType(int16_t(ObjectType::Skellion));
    renderFlags |= kRenderFlashBeforeMovie;
    shadow = new (std::nothrow) CreatureShadow();
    // Comes last, when the starting motion is settled.
    UpdateAnimationForMotion();
}

Skellion::~Skellion()
{
    // The strand is removed at once rather than wound in, since its owner is going.
    DropStrand(false);
    if (Platform* platform = Platform_FromId(platformId)) {
        platform->RemoveRider(this);
    }
    platformId = -1;
    // Reported as done only if it died, and not for an Awakened one, so that beast's record stays
    // open.
    const int32_t done = health <= 0 && !(skellionFlags & SkellionFlag::Awakened) ? 1 : 0;
    MapRecord_SetState(MapRecordId(recordId), -1, 0, done);
    Sound_StopSequence(int16_t(SeqId::SkellionPant));
    Music_Request(MusicMood::None, this, 0, 0);
    // Destroyed while steered, it must not leave the global pointer to itself behind. The screen
    // goes back to where OnPossessed noted the takeover, unless nextLevel is 0.
    if (gControlledCharacter == this) {
        ControlledCharacter_HandBack();
        if (gMapManager.nextLevel != 0) {
            gMapManager.RequestChange(possessedLevel, possessedPath, possessedCamera, 0, 0, 0);
        }
    }
    for (int16_t slot = 0; slot < resources.count; ++slot) {
        if (resources.items[slot]) {
            ResourceHeap_Release(static_cast<ResourceHandle>(resources.items[slot]));
            resources.items[slot] = nullptr;
        }
    }
}

// A motion outside the table uses slot 0. The result is null when the slot lies beyond the
// resources or its art was not found.
ResourceHandle Skellion::AnimResourceForMotion(int16_t motion) const
{
    int16_t slot = 0;
    if (motion >= 0 && motion < kSkellionMotionCount) {
        slot = kSkellionMotions[size_t(motion)].slot;
    }
    return slot < resources.count ? static_cast<ResourceHandle>(resources.items[slot]) : nullptr;
}

void Skellion::UpdateAnimationForMotion()
{
    if (currentMotion < 0 || currentMotion >= kSkellionMotionCount) {
        currentMotion = SkellionMotion::Stand;
    }
    // A local copy takes the fallback, so currentMotion still names the real motion while the
    // standing frames show. Frame set and resource must come from the same motion.
    int16_t motion = currentMotion;
    ResourceHandle set = AnimResourceForMotion(motion);
    if (!set) {
        // A motion whose art is missing shows the standing frames.
        motion = SkellionMotion::Stand;
        set = AnimResourceForMotion(motion);
    }
    if (set) {
        anim.SetAnimation(kSkellionMotions[size_t(motion)].frameSet, set);
    }
}

bool Skellion::Controlled() const
{
    return gControlledCharacter == this;
}

int32_t Skellion::Block() const
{
    return Grid_BlockWidth(scale);
}

bool Skellion::LastFrame() const
{
    return (anim.state & AnimState::LastFrame) != 0;
}

bool Skellion::InCamera(int16_t margin) const
{
    return gMapManager.IsPointInCamera(level, path, Fx16(x), Fx16(y), margin);
}

// Nothing is drawn while updateDelay is not zero.
void Skellion::Render(uint32_t* orderingTable)
{
    if (updateDelay == 0) {
        AnimatedObject::Render(orderingTable);
    }
}

// The list is read up to its first empty entry.
bool Skellion_AnyOtherInCamera(const Skellion* self)
{
    for (int16_t i = 0; gCreatureList && i < gCreatureList->count && gCreatureList->items[i]; ++i) {
        auto* c = static_cast<Creature*>(gCreatureList->items[i]);
        if (c != self && c->type == uint16_t(ObjectType::Skellion) &&
            gMapManager.IsPointInCamera(c->level, c->path, Fx16(c->x), Fx16(c->y), 0)) {
            return true;
        }
    }
    return false;
}

void Skellion::Update()
{
    // The saved ids are original ids and are looked up here, in the first update after loading,
    // not while objects are still being rebuilt.
    if (creatureFlags & CreatureFlag::JustRestored) {
        creatureFlags &= uint16_t(~CreatureFlag::JustRestored);
        floorLine = nullptr;
        if (savedLineType != -1 && gCollisionLines) {
            CollisionLine* line = nullptr;
            Fixed16 hx, hy;
            // Searches 20 units up and down for a line of the saved type. Only the line is taken;
            // the hit point is dropped, so the saved position stays as it was.
            if (gCollisionLines->Raycast(Fx16(x), Fx16(y - kFixed(20)), Fx16(x), Fx16(y + kFixed(20)), &line, &hx, &hy,
                                         LineType_Mask(uint32_t(savedLineType) & 31))) {
                floorLine = line;
            }
        }
        savedLineType = 0;
        meatId = meatId == -1 ? -1 : GameObject::FindIdByOriginalId(meatId);
        targetId = targetId == -1 ? -1 : GameObject::FindIdByOriginalId(targetId);
        pullRingId = pullRingId == -1 ? -1 : GameObject::FindIdByOriginalId(pullRingId);
        // The saved id tells only that there was a strand. It is cleared and a new one spun.
        if (webStrandId != -1) {
            webStrandId = -1;
            SpinStrand();
        }
    }
    // One panting sequence serves all the beasts, so one that is dead or off screen stops it only
    // if no other is in the camera.
    if (health > 0 && InCamera()) {
        Sound_PlaySequence(int16_t(SeqId::SkellionPant), 1, 0);
    } else if (!Skellion_AnyOtherInCamera(this)) {
        Sound_StopSequence(int16_t(SeqId::SkellionPant));
    }
    if (EventBoard_Get(Event::Reset)) {
        flags |= ObjectFlag::Dead;
    }
    // The cast needs the Animated flag, as x and y are read from it as an AnimatedObject.
    const auto* controlled = static_cast<const AnimatedObject*>(
        gControlledCharacter && (gControlledCharacter->flags & ObjectFlag::Animated) ? gControlledCharacter
                                                                                     : nullptr);
    // Near means within 750 units across and 390 in height, limits included; with no controlled
    // character it counts as near.
    const bool near = !controlled || (std::abs(Whole(x - controlled->x)) <= 750 &&
                                      std::abs(Whole(y - controlled->y)) <= 390);
    if (!near) {
        // Far away, a beast marked for it is removed. Others forget meat that is falling away or
        // dead and go back to patrol.
        if (skellionFlags & (SkellionFlag::RemoveWhenFar | SkellionFlag::Awakened)) {
            flags |= ObjectFlag::Dead;
        } else if (Meat* m = MeatObject(); m && (m->IsDroppingOut() || m->Has(ObjectFlag::Dead))) {
            meatId = -1;
            nextMotion = 0;
            brain = SkellionBrain::Patrol;
            brainSubState = 0;
        }
        // Hidden and frozen, it skips brain and motion until it is near again.
        anim.flags &= uint16_t(~(AnimFlag::Visible | AnimFlag::Animate));
        return;
    }
    if (health > 0) {
        // Undoes the hiding above, but a beast still waiting to come down on its web stays unseen.
        if (brain != SkellionBrain::DescendOnWeb || (skellionFlags & SkellionFlag::Awakened)) {
            anim.flags |= AnimFlag::Visible;
        }
        anim.flags |= AnimFlag::Animate;
    }
    // OnPossessed sets this flag, so it marks a chant still held since the takeover and goes once
    // the chant is released.
    if (!Input_IsChantHeld()) {
        skellionFlags &= uint16_t(~SkellionFlag::ChantHeld);
    }
    if (gKivFreeMove && Controlled()) {
        FreeMove();
        return;
    }
    const int16_t before = currentMotion;
    const int32_t oldX = x, oldY = y;
    // The returned value replaces brainSubState, so a value that a brain function writes there
    // itself is lost.
    brainSubState = RunBrain();
    if (gCreatureDebugLines) {
        DbgPrintf("Skellion %d %d %d %d\n", int(brainSubState), int(brainTimer), int(currentMotion), int(nextMotion));
    }
    if (currentMotion >= 0 && currentMotion < kSkellionMotionCount) {
        const SkellionMotionFn motion = kSkellionMotionTable[currentMotion];
        (this->*motion)();
    } else {
        StandStill();
    }
    // Runs after the motion, so a deadly record is noticed in the same update that the beast
    // enters it.
    if ((x != oldX || y != oldY) && gPathData && gPathData->IsBound()) {
        currentRecord = gPathData->FindRecordAt(MapRecord(), Fx16(x), Fx16(y), Fx16(x), Fx16(y));
        OnMapRecords(currentRecord);
    }
    // Compared over the whole update, so a change by brain, motion or map record swaps the picture
    // once. A pending restore waits for an update without such a change, as the swap would discard
    // its frame.
    if (currentMotion != before) {
        UpdateAnimationForMotion();
    } else if (skellionFlags & SkellionFlag::RestorePending) {
        currentMotion = restoreMotion;
        // The set is chosen before the frame, which is an index into it.
        UpdateAnimationForMotion();
        anim.SetFrame(restoreFrame);
        skellionFlags &= uint16_t(~SkellionFlag::RestorePending);
    }
}

// A brain index outside the table falls back to Patrol before it is used.
int16_t Skellion::RunBrain()
{
    if (brain < 0 || brain >= SkellionBrain::Count) {
        brain = SkellionBrain::Patrol;
    }
    const SkellionBrainFn run = kSkellionBrainTable[brain];
    return (this->*run)();
}

int16_t Skellion::IsAtSameHeight(const AnimatedObject* other) const
{
    if (!other) {
        return 0;
    }
    const ObjectBox box = other->GetBoundingBox(1);
    // Compares the other's feet with its own: less than 40 units apart at full size, less than 20
    // at half size. The 64-bit difference cannot overflow.
    if (std::abs(int64_t(kFixed(box.bottom)) - y) < int64_t(40) * scale) {
        return 1;
    }
    // A beast in the middle of a jump up counts as level whatever its height.
    return other->type == uint16_t(ObjectType::Skellion) &&
                   static_cast<const Skellion*>(other)->currentMotion == SkellionMotion::JumpUp
               ? 1
               : 0;
}

void Skellion::BoardPlatformUnder()
{
    const int16_t wx = int16_t(Whole(x)), wy = int16_t(Whole(y));
    // A box 10 units wide and high around its feet; each platform that overlaps it is offered to
    // TryBoardPlatform.
    const ObjectBox area{int16_t(wx - 5), int16_t(wy - 5), int16_t(wx + 5), int16_t(wy + 5)};
    ForEachOverlapping(area, gPlatformList, 1, static_cast<OverlapCallback>(&Creature::TryBoardPlatform));
}

// The switch to Fall happens only if the platform was found, so the call changes nothing for a
// beast that rides none.
void Skellion::LeavePlatform()
{
    if (Platform* platform = Platform_FromId(platformId)) {
        platform->RemoveRider(this);
        platformId = -1;
        currentMotion = SkellionMotion::Fall;
    }
}

// The developer's free move: off any floor, the held direction moves it 4 a frame on each axis (Run: x three
// times, y twice), kept inside the path.
void Skellion::FreeMove()
{
    LeavePlatform();
    // Set here too, because LeavePlatform leaves the motion alone when there was no platform.
    currentMotion = SkellionMotion::Fall;
    floorLine = nullptr;
    const uint32_t held = gPadInput.pads[gActivePadIndex & 1].held;
    const int32_t run = held & PadBit::Run;
    vx = (held & PadBit::Right) ? kFixedOne * 4 : ((held & PadBit::Left) ? -kFixedOne * 4 : 0);
    vy = (held & PadBit::Down) ? kFixedOne * 4 : ((held & PadBit::Up) ? -kFixedOne * 4 : 0);
    if (run) {
        vx *= 3;
        vy *= 2;
    }
    int16_t right = 0, bottom = 0;
    gMapManager.GetPathExtent(&right, &bottom);
    // The last allowed unit is one less than the extent. The max keeps the upper limit from
    // falling below 0, as std::clamp needs its limits in order.
    x = std::clamp(x + vx, 0, std::max(0, right - 1) * kFixedOne);
    y = std::clamp(y + vy, 0, std::max(0, bottom - 1) * kFixedOne);
    FollowCamera();
}

void Skellion::SpinStrand()
{
    // Hangs the strand from heights 20 and 10 units above its feet. Without the link or a strand
    // the id becomes -1.
    GameObject* strand = gSkellionLinks.spinStrand
                             ? gSkellionLinks.spinStrand(Fx16(x), Units(Whole(y) - 20), Units(Whole(y) - 10), scale)
                             : nullptr;
    webStrandId = strand ? strand->id : -1;
}

void Skellion::DropStrand(bool retract)
{
    // Looked up by id, since the strand may have gone already. It is wound in only if asked and
    // the link is set; otherwise it is marked dead.
    GameObject* strand = webStrandId != -1 && gObjectIds ? gObjectIds->Find(webStrandId) : nullptr;
    if (strand) {
        if (retract && gSkellionLinks.retractStrand) {
            gSkellionLinks.retractStrand(strand);
        } else {
            strand->flags |= ObjectFlag::Dead;
        }
    }
    webStrandId = -1;
}

void Skellion::HandBackControl()
{
    // Does nothing unless this beast is the one being steered, so a repeated call does not request
    // the camera change twice.
    if (gControlledCharacter != this) {
        return;
    }
    ControlledCharacter_HandBack();
    creatureFlags &= uint16_t(~CreatureFlag::Possessed);
    gMapManager.RequestChange(possessedLevel, possessedPath, possessedCamera, 0, 0, 0);
}

// With blood the body stays, and the Dying brain gets a timer 90 frames ahead. Without it the
// caller decides what becomes of the beast, as TakeDamage does after making the gibs.
void Skellion::Die(bool withBlood)
{
    EventBoard_Post(Event::BeastDied, this);
    health = 0;
    if (withBlood) {
        brain = SkellionBrain::Dying;
        brainTimer = gFrameCounter + 90;
        currentMotion = SkellionMotion::Dead;
        UpdateAnimationForMotion();
        new (std::nothrow) BloodSpray(x, y, 0, kFixed(5), scale, 50);
    }
    if (Controlled()) {
        Sound_PlaySequenceStereo(int16_t(SeqId::Negative1), 1, 127, 127);
    }
}

int16_t Skellion::TakeDamage(GameObject* attacker)
{
    if (health <= 0) {
        return 1;
    }
    // It gives up its meat whatever the attacker, even when the hit does no harm.
    meatId = -1;
    const auto kind = attacker ? ObjectType(attacker->type) : ObjectType(0);
    switch (kind) {
    case ObjectType::Drill:
    case ObjectType::BombExplosion:
    case ObjectType::Explosion:
        new (std::nothrow) Gibs(GibsKind::Skellion, x, y, vx, vy, scale, 0);
        Die(false);
        flags |= ObjectFlag::Dead;
        anim.flags &= uint16_t(~AnimFlag::Visible);
        return 1;
    case ObjectType::Zubble:
        // Each Zubble hit takes 9830 and stops at 0: from 10000, the first leaves 170 and the
        // second kills.
        health = std::max(0, health - 9830);
        // It turns on the Zubble only when nobody steers it, it is patrolling or following, and it
        // has no target but perhaps the hero. Another quarry is not dropped.
        if (!Controlled() && (targetId == -1 || (Kiv_Get() && targetId == Kiv_Get()->id)) &&
            (brain == SkellionBrain::Patrol || brain == SkellionBrain::FollowLeader)) {
            brain = SkellionBrain::Hunt;
            brainSubState = 0;
            chaseUntil = gFrameCounter + chaseTime;
            targetId = attacker->id;
        }
        if (health > 0) {
            return 1;
        }
        // Die sets the Dying brain, which replaces the hunt that may just have begun.
        Die(true);
        return 0;
    case ObjectType::ExpandingRing: return 0;
    default:
        vx = vy = 0;
        Die(true);
        return 1;
    }
}

void Skellion::OnMapRecords(MapRecord first)
{
    for (MapRecord r = first; r && gPathData; r = gPathData->FindRecordAt(r, Fx16(x), Fx16(y), Fx16(x), Fx16(y))) {
        // The health test lets the fall start once, although the beast may stay in the record for
        // many updates.
        if (r.type() == MapRecordType::DeadlyDrop && health != 0) {
            health = 0;
            brainSubState = 0;
            brain = SkellionBrain::FallToDeath;
            vx = vy = 0;
            currentMotion = SkellionMotion::Dead;
            EventBoard_Post(Event::BeastDied, this);
        }
    }
}

void Skellion::OnPossessed()
{
    creatureFlags |= CreatureFlag::Possessed;
    skellionFlags |= SkellionFlag::ChantHeld;
    brain = SkellionBrain::Possessed;
    nextMotion = 0;
    brainSubState = 0;
    brainTimer = gFrameCounter + 30;
    // The place of the takeover is kept for HandBackControl and the destructor, which send the
    // screen back there.
    possessedLevel = gMapManager.level;
    possessedPath = gMapManager.path;
    possessedCamera = gMapManager.camera;
}

// Returns it to patrol from the first sub-state, with the timer 180 frames ahead. The camera is
// not touched here.
void Skellion::OnReleased()
{
    nextMotion = 0;
    creatureFlags &= uint16_t(~CreatureFlag::Possessed);
    brainTimer = gFrameCounter + 180;
    brain = SkellionBrain::Patrol;
    brainSubState = 0;
}

// A row outside the table gives row 0, whereas Skellion_PlaySound stays silent for one.
const SoundEffectDef& Skellion_SoundRow(int16_t row)
{
    return kSkellionSounds[row >= 0 && row < SkellionSound::Count ? row : 0];
}

void Skellion_PlaySound(const Skellion* s, int16_t row, int16_t pitch)
{
    if (!s || row < 0 || row >= SkellionSound::Count) {
        return;
    }
    const SoundEffectDef& def = kSkellionSounds[row];
    int32_t v = def.defaultVolume;
    // The pack call's row is all zeros, so its volume comes from the sequence table. The greeting
    // of a steered beast is tripled, from 30 to 90.
    if (row == SkellionSound::PackCall) {
        v = gSequenceTableRows[size_t(SeqId::SkellionRally)].volume;
    } else if (row == SkellionSound::Greeting && s->Controlled()) {
        v *= 3;
    }
    // A beast that is not full size sounds at two thirds: a bite of 90 becomes 60.
    if (s->scale != kFixedOne) {
        v = 2 * v / 3;
    }
    const int32_t base = row == SkellionSound::PackCall ? v : def.defaultVolume;
    int32_t left = v, right = v;
    MapRect rect{};
    switch (gMapManager.DirectionOfPoint(s->level, s->path, Fx16(s->x), Fx16(s->y))) {
    case 0: break;
    case 3: {
        gMapManager.GetNeighbourRect(3, &rect);
        // The fraction of 368 units by which it lies beyond the edge. The left side fades to a
        // third and the right to silence: a volume of 90 at 184 units gives 60 and 45, at 368
        // units 30 and 0.
        const int64_t f = (int64_t(kFixed(rect.right)) - s->x) / 368;
        left = v - int32_t(f * (v - v / 3) / kFixedOne);
        right = v - int32_t(f * v / kFixedOne);
        break;
    }
    case 4: {
        gMapManager.GetNeighbourRect(4, &rect);
        // The same fade mirrored, with the right side staying louder.
        const int64_t f = (int64_t(s->x) - kFixed(rect.left)) / 368;
        left = v - int32_t(f * v / kFixedOne);
        right = v - int32_t(f * (v - v / 3) / kFixedOne);
        break;
    }
    case 1:
    case 2: left = right = 2 * base / 3; break;
    // Any other direction makes no sound.
    default: return;
    }
    if (row == SkellionSound::PackCall) {
        Sound_PlaySequenceStereo(int16_t(SeqId::SkellionRally), 1, int16_t(left), int16_t(right));
        return;
    }
    // A pitch of 0 takes the row's own range; another value fixes both ends to it.
    const int16_t lo = pitch ? pitch : def.pitchMin;
    const int16_t hi = pitch ? pitch : def.pitchMax;
    Sound_PlayNoteStereo(def.bankIndex, def.program, def.note, int16_t(left), int16_t(right), lo, hi);
}

// Successive calls give 0, 5, 10 and then 0 again. The index is shared by all beasts, so those
// asking one after another get different delays. An index out of range starts over at 0.
int32_t Skellion_NextAnswerDelay()
{
    static constexpr int32_t kDelays[3] = {0, 5, 10};
    if (gSkellionAnswerIndex < 0 || gSkellionAnswerIndex >= 3) {
        gSkellionAnswerIndex = 0;
    }
    const int32_t d = kDelays[gSkellionAnswerIndex];
    if (++gSkellionAnswerIndex >= 3) {
        gSkellionAnswerIndex = 0;
    }
    return d;
}
