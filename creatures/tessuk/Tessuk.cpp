// The worker object: construction from its record, the per-frame update around the brain and motion calls, the
// counts kept at destruction and camera change, possession's cure, and the quick-save record with its restore.
#include "creatures/tessuk/Tessuk.h"
#include "creatures/CreatureMotionStep.h"
#include "creatures/tessuk/TessukLevelTint.h"

#include "creatures/tessuk/TessukLinks.h"
#include "creatures/tessuk/TessukSave.h"
#include "engine/core/ControlledCharacter.h"
#include "engine/core/Engine.h"
#include "engine/core/EventBoard.h"
#include "engine/core/Math.h"
#include "engine/render/CreatureShadow.h"
#include "engine/resources/ResourceLoader.h"
#include "engine/sound/Sound.h"
#include "engine/state/QuikSave.h"
#include "engine/world/CollisionLines.h"
#include "engine/world/Grid.h"
#include "engine/world/MapManager.h"
#include "engine/world/PathData.h"
#include "engine/world/Platform.h"
#include "hero/Kiv.h"
#include "hero/KivLinks.h"
#include "mechanisms/BirdPortal.h"

#include <algorithm>
#include <cstring>
#include <new>

// Runs one worker from its making to its destruction. The constructor reads the map record, picks
// a starting brain and mood, takes the art and runs the first Update; each later Update normally
// runs the current brain for one step and hands the motion change to CreatureMotion_Step. The
// counters here are shared by all workers, and a flag in each worker guards its listening and
// portal counts so that they are given back once. A restore builds the worker as new, writes the
// saved state over it, and leaves floor, portal and wheel to the next Update.
int16_t gTessuksListening = 0;
int16_t gTessuksAtPortal = 0;
int16_t gTessukDelayIndex = 0;
int16_t gTessukAddressed = 0;
TessukLinks gTessukLinks = {};

namespace {

constexpr uint32_t kAnim = ResourceType_Make("Anim");
constexpr uint32_t kPalt = ResourceType_Make("Palt");
// Indexed by the map record's mood number, which the constructor clamps to 0 to 4, so the array
// must keep five entries.
constexpr int16_t kMoodOfIndex[5] = {TessukMood::Calm, TessukMood::Angry, TessukMood::Sad, TessukMood::Giddy,
                                     TessukMood::Sick};
constexpr int32_t kDefaultPowerDuration = 200000;
constexpr int16_t kSeqTessukOhm = 11;

// The third argument of 1 takes a hold on the resource, which the destructor gives up with
// ResourceHeap_Release. LoadIfMissing passes 0 and only asks whether it is there.
ResourceHandle TakeResource(uint32_t type, uint32_t id)
{
    return ResourceHeap_Find(type, id, 1, 0);
}

bool IsPlatformLine(const CollisionLine* line)
{
    return line && (line->type == 32 || line->type == 36);
}

BirdPortal* PortalFromId(int32_t id)
{
    GameObject* o = (id != -1 && gObjectIds) ? gObjectIds->Find(id) : nullptr;
    return o && o->type == uint16_t(ObjectType::BirdPortal) ? static_cast<BirdPortal*>(o) : nullptr;
}

GameObject* WheelFromId(int32_t id)
{
    GameObject* o = (id != -1 && gObjectIds) ? gObjectIds->Find(id) : nullptr;
    return o && o->type == uint16_t(ObjectType::WorkWheel) ? o : nullptr;
}

// The live id of the object of that type made with that original id; -1 when none.
int32_t Relink(int32_t originalId, ObjectType type)
{
    if (originalId == -1 || !gObjectList) {
        return -1;
    }
    for (int16_t i = 0; i < gObjectList->count; ++i) {
        auto* o = static_cast<GameObject*>(gObjectList->items[i]);
        if (!o) {
            break;
        }
        if (o->originalId == originalId && o->type == uint16_t(type) && !(o->flags & ObjectFlag::Dead)) {
            return o->id;
        }
    }
    return -1;
}

// Null becomes -1, the same value Relink reads as no object.
int32_t OriginalIdOf(GameObject* object)
{
    return object ? object->originalId : -1;
}

} // namespace

// Order matters: the slots are emptied, the record read, kind and then mood choose the brain, the
// art is taken, the worker is set on the floor, and only then does Update run. A null source
// leaves fields at their initial values and skips the placing.
Tessuk::Tessuk(MapRecord source, MapRecordId recordId_) : Creature(kTessukResourceSlots)
{
    for (int16_t i = 0; i < resources.count; ++i) {
        resources.items[i] = nullptr;
    }
    if (recordId_ != 0xffffffffu) {
        originalId = int32_t(recordId_);
    }
    type = uint16_t(ObjectType::TessukRecord);
    brain = 0;
    brainSubState = 0;
    nextMotion = -1;
    if (resources.count > 0) {
        resources.items[0] = TakeResource(kAnim, kTessukSlots[0].animId);
    }
    InitAnimation(kTessukMotions[0].frameSet, 135, 80, static_cast<ResourceHandle>(resources.items[0]), 1, 1);
    anim.flags |= AnimFlag::Visible;

    if (source) {
        fields = RecordLayout_Read<TessukRecord>(source);
    }
    kind = fields.kind;
    creatureFlags |= CreatureFlag::TriggersMines;
    // Cleared so that the Update at the end takes the ordinary path and not the relinking one.
    creatureFlags &= uint16_t(~CreatureFlag::JustRestored);
    anim.flags |= AnimFlag::SemiTransparent;
    renderFlags |= kRenderFlashBeforeMovie;
    SetTintForLevel(kTessukLevelTint, gMapManager.level);
    flagsA = TessukFlagA::SpeechNoise;
    if (fields.blind & 1) {
        flagsA |= TessukFlagA::Blind;
    }
    pendingStimulus = TessukStimulus::None;
    // Clamping turns a mood number of 9 into 4, Sick, and -2 into 0, Calm.
    mood = kMoodOfIndex[std::clamp<int16_t>(fields.moodIndex, 0, 4)];
    wordInHand = -1;
    response = nullptr;

    uint32_t workAnim = 0;
    switch (kind) {
    case TessukKind::Chiseller:
        brain = TessukBrain::Chiselling;
        workAnim = kTessukSlots[2].animId;
        break;
    case TessukKind::Scrubber:
        brain = TessukBrain::Scrubbing;
        workAnim = kTessukSlots[3].animId;
        break;
    case TessukKind::LeverWorker:
        brain = TessukBrain::LeverWorker;
        // Overrides the record's mood, so a lever worker cannot reach the Giddy or Sick cases
        // below.
        mood = TessukMood::Angry;
        workAnim = kTessukSlots[3].animId;
        break;
    case TessukKind::PowerGiver:
    case TessukKind::HealPowerGiver:
        // Ring kind 11 is what the destructor tests before it gives the hero TessukPower; with 2
        // the hero gets only the timed power.
        powerRingKind = kind == TessukKind::PowerGiver ? 2 : 11;
        powerDuration = fields.powerDuration;
        if (fields.flagA8000 & 1) {
            flagsA |= TessukFlagA::OffersPower;
        }
        flagsB = 0;
        brain = TessukBrain::PowerGiver;
        resources.items[8] = TakeResource(kAnim, kTessukSlots[8].animId);
        break;
    default: break;
    }
    if (workAnim == kTessukSlots[2].animId) {
        resources.items[2] = TakeResource(kAnim, workAnim);
    } else if (workAnim != 0) {
        resources.items[3] = TakeResource(kAnim, workAnim);
    }
    // Mood has the last say over kind: a giddy chiseller keeps its chisel art but starts out
    // listening.
    if (mood == TessukMood::Giddy) {
        brain = TessukBrain::Listening;
    }
    for (int16_t slot : {4, 5, 6, 7, 9, 10, 11}) {
        resources.items[slot] = TakeResource(kAnim, kTessukSlots[size_t(slot)].animId);
    }
    // Palettes 530 to 534 fill five slots in a row, and SetPalette picks among them by offset.
    // They must be held before the blind case below, which loads one.
    for (int16_t p = 0; p < 5; ++p) {
        resources.items[kTessukPaletteSlot + p] = TakeResource(kPalt, uint32_t(530 + p));
    }
    if (flagsA & TessukFlagA::Blind) {
        SetPalette(0);
    }

    if (fields.facing == 0) {
        anim.flags |= AnimFlag::FlipX;
    }
    type = uint16_t(ObjectType::Tessuk);
    voicePitch = fields.voicePitch;
    rescueSwitch = fields.rescueSwitch;
    switchId = fields.switchId;
    if (fields.flagA0002 & 1) {
        flagsA |= TessukFlagA::KeepsAcrossCameras;
    }
    if (fields.flagA0200 & 1) {
        flagsA |= TessukFlagA::LeavesWheelOnSwitch;
    }
    if (fields.flagA0400 & 1) {
        flagsA |= TessukFlagA::MaySadden;
    }
    if (fields.powerDuration & 1) {
        flagsA |= TessukFlagA::WaitsForWord;
    }
    StaggerAmongSameType(int16_t(ObjectType::Tessuk));
    if (mood == TessukMood::Sick) {
        brain = TessukBrain::Sick;
        creatureFlags |= CreatureFlag::MotionChanged;
        currentMotion = TessukMotion::Crouch;
    } else {
        currentMotion = TessukMotion::Idle;
    }

    if (fields.scale == 1) {
        scale = kFixedOne / 2;
        layer = 0;
        anim.layer = 9;
    } else {
        scale = kFixedOne;
        layer = 1;
        anim.layer = 28;
    }
    path = gMapManager.path;
    level = gMapManager.level;
    if (source) {
        const MapRect r = source.rect();
        // The worker starts at the middle of the record's top edge, x 125 for a rect from 100 to
        // 150. A ray down to the bottom edge finds the floor, with mask 1 at full scale and 16 at
        // half; when it misses, the worker stays at the top edge.
        x = kFixed((r.left + r.right) / 2);
        y = kFixed(r.top);
        CollisionLine* line = nullptr;
        Fixed16 hx, hy;
        if (gCollisionLines && gCollisionLines->Raycast(Fx16(x), Fx16(Units(r.top)), Fx16(x), Fx16(Units(r.bottom)),
                                                        &line, &hx, &hy, scale == kFixedOne ? 1u : 16u)) {
            floorLine = line;
            x = hx.raw();
            y = hy.raw();
            if (IsPlatformLine(line)) {
                BoardPlatformNear(5, 5);
            }
        }
    }
    currentRecord = source;
    anim.eventCallbacks = gFrameEventTable;
    lastFloorY = y;
    if (brain == TessukBrain::Chiselling || brain == TessukBrain::Scrubbing) {
        CheckCameraEdge(1);
    }
    flagsA |= TessukFlagA::ComesBack;
    brainSubState = 0;
    recordId = int32_t(recordId_);
    workTimer = switchTimer = 0;
    homeDrawOffset = drawOffsetX;
    shadow = new (std::nothrow) CreatureShadow();
    // A brain step can thus run inside the constructor, so Tessuk_Restore gets a worker that may
    // already have acted.
    Update();
}

// Settles what the worker shares with others: tallies, wheel, listening and portal counts, the map
// record, the hero's power and the art. Whether it counts as killed is judged by health alone.
Tessuk::~Tessuk()
{
    if (health <= 0) {
        ++gTessuksKilled;
        if (gTallyArea >= 0 && gTallyArea < kRescueCounterCount) {
            ++gTallyAreaGone[gTallyArea];
        }
    }
    LetGoOfWheel();
    StopListening();
    ReleaseAddressed();
    LeavePortalCount();
    // 0 is written for a living worker that still has ComesBack, 1 for one that is dead or has
    // lost the flag. The object flag set on a camera change is not asked, so a healthy worker
    // dropped that way still gives 0.
    const int32_t done =
        ((flagsA & TessukFlagA::ComesBack) && health > 0 && !(creatureFlags & CreatureFlag::Dead)) ? 0 : 1;
    MapRecord_SetState(MapRecordId(recordId), -1, 0, done);
    // The power comes with the finished offer only, and only to a hero there is.
    if (brain == TessukBrain::PowerGiver && brainSubState >= 6 && brainSubState <= 9) {
        if (Kiv* hero = Kiv_Get()) {
            // A duration of 0 means the default: with the counter at 1000 the power then ends at
            // 201000.
            hero->powerExpiry = gFrameCounter + (powerDuration ? powerDuration : kDefaultPowerDuration);
            hero->destroyerPower = 0;
            if (powerRingKind == 11) {
                hero->kivFlags |= KivFlag::TessukPower;
            }
        }
    }
    if (currentMotion == TessukMotion::Chant) {
        Sound_StopSequence(kSeqTessukOhm);
    }
    for (int16_t slot = 0; slot < resources.count; ++slot) {
        if (resources.items[slot]) {
            ResourceHeap_Release(static_cast<ResourceHandle>(resources.items[slot]));
            resources.items[slot] = nullptr;
        }
    }
}

// The id is looked up afresh, so a wheel already gone is skipped. wheelId ends as -1 either way,
// which makes a second call do nothing.
void Tessuk::LetGoOfWheel()
{
    if (GameObject* wheel = WheelFromId(wheelId)) {
        if (gKivLinks.workWheel) {
            gKivLinks.workWheel(wheel, 1);
        }
    }
    wheelId = -1;
}

// Called both on a camera change and in the destructor; the AtPortal flag makes the second call
// return at once, so one worker lowers the count only once.
void Tessuk::LeavePortalCount()
{
    if (!(flagsB & TessukFlagB::AtPortal)) {
        return;
    }
    flagsB &= uint16_t(~TessukFlagB::AtPortal);
    if (gTessuksAtPortal > 0) {
        --gTessuksAtPortal;
    }
    // With two workers at the portal the count goes 2, 1, 0, and the portal is touched only at 0.
    // portalId must stay set until after this lookup.
    if (gTessuksAtPortal == 0) {
        if (BirdPortal* portal = PortalFromId(portalId)) {
            portal->RemoveEdges();
            portal->Begin(1);
        }
    }
    portalId = -1;
}

// The flag records that this worker is in the shared count, so repeated calls add it once.
void Tessuk::StartListening()
{
    if (!(flagsA & TessukFlagA::Listening)) {
        flagsA |= TessukFlagA::Listening;
        ++gTessuksListening;
    }
}

void Tessuk::StopListening()
{
    if (flagsA & TessukFlagA::Listening) {
        flagsA &= uint16_t(~TessukFlagA::Listening);
        if (gTessuksListening > 0) {
            --gTessuksListening;
        }
    }
}

int32_t Tessuk::Block() const
{
    return Grid_BlockWidth(scale);
}

bool Tessuk::LastFrame() const
{
    return (anim.state & AnimState::LastFrame) != 0;
}

bool Tessuk::InCamera() const
{
    return gMapManager.IsPointInCamera(level, path, Fx16(x), Fx16(y), 0);
}

// Gives the art for a motion, or null, and fills a slot marked onFirstUse when it is first needed.
// The handle stays in the slot, so the destructor releases it with the rest.
ResourceHandle Tessuk::AnimResourceForMotion(int16_t motion)
{
    if (motion < 0 || motion >= kTessukMotionCount) {
        return nullptr;
    }
    const int16_t slot = kTessukMotions[size_t(motion)].slot;
    if (slot >= resources.count) {
        return nullptr;
    }
    if (!resources.items[slot] && kTessukSlots[size_t(slot)].onFirstUse) {
        resources.items[slot] = TakeResource(kAnim, kTessukSlots[size_t(slot)].animId);
    }
    return static_cast<ResourceHandle>(resources.items[slot]);
}

void Tessuk::UpdateAnimationForMotion()
{
    // An out-of-range motion is replaced by Idle, while a motion that only lacks art keeps its
    // number and borrows the idle frames. If those are missing too, the present animation stays.
    if (currentMotion < 0 || currentMotion >= kTessukMotionCount) {
        currentMotion = TessukMotion::Idle;
    }
    ResourceHandle set = AnimResourceForMotion(currentMotion);
    if (!set) {
        // A motion without its art stands in the idle frames.
        set = AnimResourceForMotion(TessukMotion::Idle);
        if (!set) {
            return;
        }
        anim.SetAnimation(kTessukMotions[TessukMotion::Idle].frameSet, set);
        return;
    }
    anim.SetAnimation(kTessukMotions[size_t(currentMotion)].frameSet, set);
}

// Kinds 1 to 7 choose a palette and a tint: kind 5 gives offset 2 and tint 74. Any other kind goes
// back to the level's tint, except that a blind worker gets the palette at offset 3.
void Tessuk::SetPalette(int16_t kindOf)
{
    paletteKind = kindOf;
    int16_t tint = 63;
    int16_t slot = -1;
    switch (kindOf) {
    case 1:
    case 2: slot = 0; break;
    case 3:
    case 4: slot = 1; break;
    case 5:
    case 6:
        slot = 2;
        tint = 74;
        break;
    case 7: slot = 4; break;
    default:
        if (flagsA & TessukFlagA::Blind) {
            slot = 3;
        } else {
            SetTintForLevel(kTessukLevelTint, gMapManager.level);
            anim.state &= uint16_t(~AnimState::PaletteReady);
            return;
        }
        break;
    }
    red = green = blue = tint;
    if (ResourceHandle palette = static_cast<ResourceHandle>(resources.items[kTessukPaletteSlot + slot])) {
        anim.LoadPalette(palette, 0);
        anim.state |= AnimState::PaletteReady;
    }
}

void Tessuk::BoardPlatformNear(int32_t halfWidth, int32_t lowered)
{
    if (!gPlatformList) {
        return;
    }
    // The box is a square around a point lowered from the worker's own: at (200, 300) with 5 and 5
    // it spans 195 to 205 across and 300 to 310 down.
    const int16_t wx = int16_t(Whole(x)), wy = int16_t(Whole(y) + lowered);
    const ObjectBox area{int16_t(wx - halfWidth), int16_t(wy - halfWidth), int16_t(wx + halfWidth),
                         int16_t(wy + halfWidth)};
    ForEachOverlapping(area, gPlatformList, 1, static_cast<OverlapCallback>(&Creature::TryBoardPlatform));
}

void Tessuk::Update()
{
    // Finishes what Tessuk_Restore leaves open. It waits until now because Relink can only find
    // objects that already exist.
    if (creatureFlags & CreatureFlag::JustRestored) {
        creatureFlags &= uint16_t(~CreatureFlag::JustRestored);
        if (savedLineType != -1 && gCollisionLines) {
            CollisionLine* line = nullptr;
            Fixed16 hx, hy;
            // Masking by 31 folds the platform types onto the scale masks used in the constructor:
            // 32 becomes bit 0, mask 1, and 36 becomes bit 4, mask 16. The ray covers 20 units
            // above and below the saved spot.
            if (gCollisionLines->Raycast(Fx16(x), Fx16(y - kFixed(20)), Fx16(x), Fx16(y + kFixed(20)), &line, &hx, &hy,
                                         1u << (savedLineType & 31))) {
                floorLine = line;
                y = hy.raw();
                if (IsPlatformLine(line)) {
                    BoardPlatformNear(5, 5);
                }
            }
        }
        savedLineType = -1;
        // Until here portalId holds the original id from the save; from here on it is a live id or
        // -1. wheelId changes in the same way below.
        portalId = Relink(portalId, ObjectType::BirdPortal);
        if (BirdPortal* portal = PortalFromId(portalId)) {
            // The count is not in the worker's record, so each restored worker adds itself again,
            // and the flag lets LeavePortalCount take it out.
            ++gTessuksAtPortal;
            flagsB |= TessukFlagB::AtPortal;
            if (brain == TessukBrain::ToPortal && brainSubState == 3) {
                portal->OpenEdges(1);
                anim.layer = scale == kFixedOne ? 30 : 11;
            }
        }
        wheelId = Relink(wheelId, ObjectType::WorkWheel);
        if (GameObject* wheel = WheelFromId(wheelId)) {
            if (gTessukLinks.startWheel) {
                gTessukLinks.startWheel(wheel);
            }
        }
    }
    if (EventBoard_Get(Event::Reset)) {
        flags |= ObjectFlag::Dead;
        return;
    }
    if (const auto* controlled = static_cast<const AnimatedObject*>(
            gControlledCharacter && (gControlledCharacter->flags & ObjectFlag::Animated) ? gControlledCharacter
                                                                                         : nullptr)) {
        // Further than 750 units across or 520 up or down from the controlled character, the
        // worker is frozen and hidden and its brain does not run. The lines below switch it on
        // again once it is near, if it has health left.
        if (std::abs(Whole(x - controlled->x)) > 750 || std::abs(Whole(y - controlled->y)) > 520) {
            anim.flags &= uint16_t(~(AnimFlag::Animate | AnimFlag::Visible));
            return;
        }
    }
    if (health > 0) {
        anim.flags |= AnimFlag::Animate | AnimFlag::Visible;
    }
    // Taken before the brain runs, because CreatureMotion_Step is given the motion and position
    // from before the step.
    const int16_t before = currentMotion;
    const int32_t oldX = x, oldY = y;
    brainSubState = RunBrain();
    CreatureMotion_Step(this, kTessukMotionTable, before, oldX, oldY, resumeRequest);
}

void Tessuk::OnCameraChange()
{
    GameObject::OnCameraChange();
    // A power giver goes on every camera change, even with KeepsAcrossCameras. The place at the
    // portal is given up at once and does not wait for the destructor.
    if (brain == TessukBrain::PowerGiver || !(flagsA & TessukFlagA::KeepsAcrossCameras)) {
        flags |= ObjectFlag::Dead;
    }
    if (flags & ObjectFlag::Dead) {
        LeavePortalCount();
    }
}

// Control goes straight back to the hero. A sick worker becomes calm unless the torturedAt hook
// says yes for a point 50 units above it, 25 at half scale; without a hook it becomes calm as
// well.
void Tessuk::OnPossessed()
{
    gControlledCharacter = Hero_Object();
    if (mood == TessukMood::Sick &&
        !(gTessukLinks.torturedAt && gTessukLinks.torturedAt(Fx16(x), Fx16(y - Math_FixedMul(kFixed(50), scale))))) {
        mood = TessukMood::Calm;
        if (response) {
            response = Tessuk_ResponseEntry(0, 0);
        }
    }
}

// The rider is removed before platformId is dropped, since the platform is found through it. An id
// that no longer finds a platform is just cleared.
void Tessuk::LeavePlatform()
{
    Platform* platform = Platform_FromId(platformId);
    if (!platform) {
        platformId = -1;
        return;
    }
    if (!(creatureFlags & CreatureFlag::ClassBit1)) {
        SetMotion(TessukMotion::WalkOffEdge);
    }
    platform->RemoveRider(this);
    platformId = -1;
}

// ---- Brains ----

int16_t Tessuk::RunBrain()
{
    int16_t sub = brainSubState;
    // Update stores the returned sub-state over brainSubState, so a brain that switches to another
    // must return the sub-state meant for the new one. An unknown brain keeps its present value.
    switch (brain) {
    case TessukBrain::PowerGiver: sub = B_PowerGiver(); break;
    case TessukBrain::Chiselling: sub = B_Chiselling(); break;
    case TessukBrain::Scrubbing: sub = B_Scrubbing(); break;
    case TessukBrain::WheelWorker: sub = B_WheelWorker(); break;
    case TessukBrain::Listening: sub = B_Listening(); break;
    case TessukBrain::Dying: sub = B_Dying(); break;
    case TessukBrain::ToPortal: sub = B_ToPortal(); break;
    case TessukBrain::FallToDeath: sub = B_FallToDeath(); break;
    case TessukBrain::LeverWorker: sub = B_LeverWorker(); break;
    case TessukBrain::Sick: sub = B_Sick(); break;
    default: break;
    }
    // Only the working brains hold the hero's greeting; any other gives it back so the next hello is heard.
    if (brain != TessukBrain::Chiselling && brain != TessukBrain::Scrubbing && brain != TessukBrain::WheelWorker) {
        ReleaseAddressed();
    }
    return sub;
}

// ---- Quick save ----

namespace {

// Keeps restored positions within 16-bit whole units, with room for the small boxes and offsets
// added to them.
constexpr int32_t kRestoreReach = kFixed(30000);
constexpr int32_t kRestoreSpeed = kFixed(64);

} // namespace

// Returns 0 and writes nothing for a dead worker. Portal and wheel are saved as original ids and
// the response pointer as an offset, because live ids and addresses mean nothing to a worker built
// later.
int32_t Tessuk::WriteSaveRecord(uint8_t* b)
{
    if (creatureFlags & CreatureFlag::Dead) {
        return 0;
    }
    TessukSaveRecord r;
    r.header = CreatureSaveHeaderNoId_Of(*this, ObjectType::TessukRecord);
    r.possessable = (creatureFlags & CreatureFlag::Possessable) ? 1 : 0;
    r.controlled = gControlledCharacter == this ? 1 : 0;
    r.recordId = recordId;
    r.slideDeceleration = slideDeceleration;
    r.reserved2 = reserved2;
    r.portal = OriginalIdOf(PortalFromId(portalId));
    r.switchId = switchId;
    r.workTimer = workTimer;
    r.switchTimer = switchTimer;
    r.reserved1 = reserved1;
    r.voicePitch = voicePitch;
    r.wheel = OriginalIdOf(WheelFromId(wheelId));
    r.reserved5 = reserved5;
    r.answerVoice = answerVoice;
    r.homeDrawOffset = homeDrawOffset;
    uint16_t w108 = 0;
    // Only whether reserved0 is -1 is kept; any other value comes back as 0.
    if (reserved0 != -1) {
        w108 |= 0x0002;
    }
    // flagsA is split over two words: bits 0 to 9 sit at 3 to 12 here, bit 10 at 15, and bits 11
    // to 14 at the bottom of bits110. So 0x0C05 gives 0x8028 here and 0x0001 there. Bit 15 goes in
    // neither.
    w108 |= uint16_t((flagsA & 0x03FF) << 3);
    if (reserved6) {
        w108 |= 0x2000;
    }
    if (resumeRequest) {
        w108 |= 0x4000;
    }
    if (flagsA & 0x0400) {
        w108 |= 0x8000;
    }
    r.bits108 = w108;
    r.bits110 = uint16_t(((flagsA >> 11) & 0x000F) | ((flagsB & 0x0003) << 4));
    r.resumeSubState = resumeSubState;
    r.idleCounter = idleCounter;
    r.pendingStimulus = pendingStimulus;
    r.mood = mood;
    r.wordInHand = wordInHand;
    r.motionAfterSpeaking = motionAfterSpeaking;
    r.brain = brain;
    r.brainSubState = brainSubState;
    r.brainTimer = brainTimer;
    r.response = ResponseOffset();
    SaveLayout_Write(r, b);
    return int32_t(kTessukSaveRecordSize);
}

namespace {

// Null when the record can be used, else what is wrong with it.
const char* CheckRecord(const uint8_t* b, size_t size, TessukSaveRecord* out, MapRecord* outSource)
{
    // All tests come before either output is written, so on failure out and outSource are
    // unchanged and no object has been made.
    if (!b || size < kTessukSaveRecordSize) {
        return "short record";
    }
    const TessukSaveRecord r = SaveLayout_Read<TessukSaveRecord>(b);
    if (r.header.type != uint16_t(ObjectType::TessukRecord)) {
        return "not a worker record";
    }
    const int16_t motion = r.header.picture.motion;
    const int16_t current = r.header.footing.currentMotion;
    const int16_t next = r.header.footing.nextMotion;
    // Motions index tables, so they must be in range; only the next motion may be -1, for none.
    if (motion < 0 || motion >= kTessukMotionCount || current < 0 || current >= kTessukMotionCount ||
        next < -1 || next >= kTessukMotionCount) {
        return "bad motion";
    }
    if (r.brain < 0 || r.brain >= TessukBrain::Count) {
        return "bad brain";
    }
    if (r.mood < 0 || r.mood >= TessukMood::Count) {
        return "bad mood";
    }
    if (r.pendingStimulus < 0 || r.pendingStimulus > TessukStimulus::None) {
        return "bad stimulus";
    }
    if (r.response != -1 && !Tessuk_ResponseFromOffset(r.response)) {
        return "bad response";
    }
    const int32_t s = r.header.place.scale;
    if (s <= 0 || s > 2 * kFixedOne) {
        return "bad scale";
    }
    if (!gPathData || !gPathData->IsBound()) {
        return "no path";
    }
    const MapRecord source = gPathData->RecordFromId(MapRecordId(r.recordId));
    if (!source || source.type() != MapRecordType::Tessuk) {
        return "no worker map record";
    }
    *out = r;
    *outSource = source;
    return nullptr;
}

// Blocks until the loader is idle, so the constructor that follows can find the art. Does nothing
// without a loader.
void LoadIfMissing(const char* file, uint32_t type, uint32_t id)
{
    if (ResourceHeap_Find(type, id, 0, 0) || !gResourceLoader) {
        return;
    }
    gResourceLoader->RequestFile(file, nullptr, 0, nullptr, 0);
    gResourceLoader->WaitUntilIdle(0);
}

} // namespace

// Returns the record size even when nothing is made, so the result says nothing about success. The
// art is loaded before the worker is built, because the constructor takes its handles from the
// heap.
int32_t Tessuk_Restore(const uint8_t* b, size_t size)
{
    TessukSaveRecord r;
    MapRecord source;
    if (CheckRecord(b, size, &r, &source)) {
        return int32_t(kTessukSaveRecordSize);
    }
    const CreatureSaveHeaderNoId& h = r.header;
    const TessukRecord f = RecordLayout_Read<TessukRecord>(source);
    const int16_t motion = h.picture.motion;
    LoadIfMissing("KIVBSIC1.BAN", kAnim, 55);
    LoadIfMissing("KIVKNFD.BAN", kAnim, 27);
    LoadIfMissing("KIVKNBK.BAN", kAnim, 26);
    LoadIfMissing("KIVEDGE.BAN", kAnim, 43);
    LoadIfMissing("SHADOW.BAN", kAnim, 2035);
    LoadIfMissing("TSKIDLE.BAN", kAnim, 512);
    LoadIfMissing("TSKPAL.BND", kPalt, 530);
    if (f.kind == 0) {
        LoadIfMissing("TSKCHSL.BAN", kAnim, 511);
    } else {
        LoadIfMissing("TSKSCRUB.BAN", kAnim, 510);
    }
    LoadIfMissing("TSKWORK.BND", kAnim, 514);
    if (motion == TessukMotion::PullLever) {
        LoadIfMissing("KIVPULL.BAN", kAnim, 11);
    }
    if (motion >= TessukMotion::WheelStart && motion <= TessukMotion::WheelEnd) {
        LoadIfMissing("KIVWORK.BAN", kAnim, 515);
    }

    auto* t = new (std::nothrow) Tessuk(source, MapRecordId(r.recordId));
    if (!t) {
        return int32_t(kTessukSaveRecordSize);
    }
    // A worker is never the controlled character; the saved byte is not followed.
    t->currentRecord = nullptr;
    // Undoes the landing made in the constructor. The platform must lose its rider while
    // platformId still names it.
    t->floorLine = nullptr;
    if (Platform* platform = Platform_FromId(t->platformId)) {
        platform->RemoveRider(t);
    }
    t->platformId = -1;
    t->x = std::clamp(h.place.x, -kRestoreReach, kRestoreReach);
    t->y = std::clamp(h.place.y, -kRestoreReach, kRestoreReach);
    t->vx = std::clamp(h.place.vx, -kRestoreSpeed, kRestoreSpeed);
    t->vy = std::clamp(h.place.vy, -kRestoreSpeed, kRestoreSpeed);
    t->slideDeceleration = std::clamp(r.slideDeceleration, 0, kFixedOne);
    t->reserved2 = r.reserved2;
    t->path = h.place.path;
    t->level = h.place.level;
    t->scale = h.place.scale;
    t->red = h.picture.red;
    t->green = h.picture.green;
    t->blue = h.picture.blue;
    // The picture's motion chooses the frame set the saved frame belongs to; the footing's motion,
    // which may differ, replaces it once the frame is in place.
    t->currentMotion = motion;
    t->UpdateAnimationForMotion();
    const int16_t frames = int16_t(t->anim.GetFrameCount());
    // A frame past the set (a damaged record) shows its last frame.
    t->anim.frameIndex = std::clamp<int16_t>(h.picture.frame, -1, int16_t(frames > 0 ? frames - 1 : 0));
    t->anim.delayCount = uint16_t(h.picture.delay);
    // LastFrame is set by hand because the frame was put in place without being played: of 12
    // frames, index 11 counts as the last.
    if (frames > 0 && t->anim.frameIndex == frames - 1) {
        t->anim.state |= AnimState::LastFrame;
    }
    CreaturePicture_RestoreFlags(h.picture, *t);
    t->health = std::min(h.footing.health, kFixedOne);
    t->currentMotion = h.footing.currentMotion;
    t->nextMotion = h.footing.nextMotion;
    t->lastFloorY = kFixed(std::clamp<int32_t>(h.footing.floorY, -30000, 30000));
    if (r.possessable) {
        t->creatureFlags |= CreatureFlag::Possessable;
    }
    // Asks the next Update to find the floor line, portal and wheel.
    t->creatureFlags |= CreatureFlag::JustRestored;
    t->savedLineType = h.footing.floorLine;
    t->portalId = r.portal;
    t->switchId = r.switchId;
    t->workTimer = r.workTimer;
    t->switchTimer = r.switchTimer;
    t->reserved1 = r.reserved1;
    t->voicePitch = r.voicePitch;
    t->wheelId = r.wheel;
    t->reserved5 = r.reserved5;
    t->answerVoice = r.answerVoice;
    t->homeDrawOffset = r.homeDrawOffset;
    const uint16_t w108 = r.bits108;
    const uint16_t w110 = r.bits110;
    t->reserved0 = (w108 & 0x0002) ? 0 : -1;
    // Listening is counted again below; what the constructor counted is given back first.
    t->StopListening();
    // OffersPower stays as the constructor set it from the map record; the other bits come from
    // the save. With 0x8028 in bits108 and 0x0001 in bits110 the result is 0x0C05 again.
    uint16_t a = uint16_t((t->flagsA & TessukFlagA::OffersPower) | ((w108 >> 3) & 0x03FF));
    if (w108 & 0x8000) {
        a |= 0x0400;
    }
    a |= uint16_t((w110 & 0x000F) << 11);
    // The bit is taken out first, as StartListening adds to the count only when it is clear.
    t->flagsA = uint16_t(a & ~TessukFlagA::Listening);
    if (a & TessukFlagA::Listening) {
        t->StartListening();
    }
    t->reserved6 = (w108 & 0x2000) ? 1 : 0;
    t->resumeRequest = (w108 & 0x4000) ? 1 : 0;
    t->flagsB = uint16_t((w110 >> 4) & 0x0003);
    // The worker's own flag tells that it held the greeting, so the shared mark is set again from
    // it.
    if (t->flagsB & TessukFlagB::OwnsAddressed) {
        gTessukAddressed = 1;
    }
    t->resumeSubState = r.resumeSubState;
    t->idleCounter = r.idleCounter;
    t->pendingStimulus = r.pendingStimulus;
    t->mood = r.mood;
    t->wordInHand = r.wordInHand;
    t->motionAfterSpeaking = r.motionAfterSpeaking;
    t->brain = r.brain;
    t->brainSubState = r.brainSubState;
    t->brainTimer = r.brainTimer;
    t->response = Tessuk_ResponseFromOffset(r.response);
    return int32_t(kTessukSaveRecordSize);
}
static_assert(SaveLayout_Size<TessukSaveRecord>() == kTessukSaveRecordSize);
