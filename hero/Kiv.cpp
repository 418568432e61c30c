// The hero object: construction and destruction, the per-frame update around the motion call, rendering, the
// animation-set slots, camera and level reactions, the records he reacts to, and his sound tables.
#include "hero/Kiv.h"
#include "engine/world/records/CheckpointRecord.h"
#include "engine/world/records/SwitchResetRecord.h"
#include "hero/KivLevelTint.h"

#include "effects/EffectAnimation.h"
#include "engine/world/Footsteps.h"
#include "engine/sound/MusicController.h"
#include "engine/sound/MusicTrigger.h"
#include "hero/KivLinks.h"

#include "engine/core/ControlledCharacter.h"
#include "engine/core/Engine.h"
#include "engine/core/EventBoard.h"
#include "engine/core/Math.h"
#include "engine/core/SwitchTable.h"
#include "engine/input/PadInput.h"
#include "engine/render/CreatureShadow.h"
#include "engine/resources/ResourceLoader.h"
#include "engine/services/HeroServices.h"
#include "engine/sound/Sound.h"
#include "engine/sound/SoundTables.h"
#include "engine/state/Game.h"
#include "engine/state/QuikSave.h"
#include "engine/world/CollisionLines.h"
#include "engine/world/Grid.h"
#include "engine/world/MapManager.h"
#include "engine/world/PathData.h"
#include "engine/world/Platform.h"
#include "engine/services/MechanismServices.h"

#include <algorithm>
#include <cstring>

#include <new>

namespace {

// Runs the hero. Each frame Update filters the pad, calls the function of the current motion and
// then settles what it caused: map records, hits, voices, powers and saves. Motions ask for
// changes through currentMotion and flags, and UpdateMotion turns these into an animation near its
// end, so a later step can override an earlier one. Other objects are remembered by id, with -1
// for none, and looked up at each use. Calls through gKivLinks are made only when the link is
// filled. His sounds are rows of two tables, placed by where their source is.
constexpr uint32_t kAnim = ResourceType_Make("Anim");
constexpr int32_t kOriginalId = -0x10000;

// Rows of the movement sounds and voices, by row number; rows the hero never plays stay empty.
constexpr SoundEffectDef kNoRow{0, 0, 0, 0, 0, 0};
// Kiv_PlayMoveSound picks rows by fixed numbers and does not test for empty ones, so a row it
// names must be filled here.
constexpr SoundEffectDef kKivMoveSounds[26] = {
    kNoRow, kNoRow, {0, 3, 59, 67, -1, 1}, kNoRow, {0, 3, 58, 52, -1, 1}, {0, 3, 67, 45, -1, 1},
    {0, 3, 57, 60, -1, 1}, kNoRow, kNoRow, {0, 3, 72, 70, -1, 1}, {0, 3, 36, 50, -127, 0}, {0, 3, 37, 50, -127, 0},
    {0, 3, 38, 50, -127, 0}, {0, 3, 36, 55, 0, 127}, {0, 3, 37, 55, 0, 127}, {0, 3, 38, 55, 0, 127},
    {0, 3, 61, 50, -1, 1}, {0, 3, 73, 127, -1, 1}, kNoRow, {0, 65, 64, 60, -1, 0}, kNoRow, kNoRow, kNoRow, kNoRow,
    kNoRow, {0, 23, 60, 90, 0, 0},
};
// An empty row has volume 0, by which Kiv_PlayVoice knows to play nothing. Rows 14 and 26 are
// empty because those two voices are played as sequences.
constexpr SoundEffectDef kKivVoices[29] = {
    kNoRow, kNoRow, kNoRow, {0, 24, 60, 115, 0, 0}, {0, 24, 61, 110, 0, 0}, {0, 24, 62, 127, 0, 0},
    {0, 24, 63, 90, 0, 0}, {0, 24, 66, 127, 0, 0}, {0, 24, 67, 100, 0, 0}, {0, 24, 56, 127, 0, 0},
    {0, 24, 57, 100, 0, 0}, {0, 23, 48, 127, 0, 0}, {0, 24, 59, 127, 0, 0}, {0, 24, 58, 127, 0, 0}, kNoRow,
    {0, 24, 65, 127, 0, 0}, {0, 24, 64, 80, 0, 0}, {0, 23, 60, 90, 0, 0}, {0, 23, 68, 127, 0, 0},
    {0, 23, 69, 127, 0, 0}, {0, 23, 70, 127, 0, 0}, {0, 23, 72, 127, 0, 0}, {0, 23, 73, 127, 0, 0},
    {0, 23, 58, 127, 0, 0}, {0, 23, 64, 127, 0, 0}, {0, 23, 66, 115, 0, 0}, kNoRow, {0, 23, 63, 115, 0, 0},
    {0, 23, 62, 90, 0, 0},
};

// Makes sure an 'Anim' is resident, loading its file when it is not; with takeRef the caller gets a reference.
ResourceHandle EnsureAnim(const char* file, uint32_t animId, bool takeRef)
{
    ResourceHandle h = ResourceHeap_Find(kAnim, animId, 0, 0);
    if (!h && gResourceLoader) {
        // Loading blocks until the loader is idle. The second search can still fail, so callers
        // may get null, and no reference is taken then.
        gResourceLoader->RequestFile(file, nullptr, 0, nullptr, 0);
        gResourceLoader->WaitUntilIdle(0);
        h = ResourceHeap_Find(kAnim, animId, 0, 0);
    }
    if (h && takeRef) {
        ResourceHeap_AddRef(h);
    }
    return h;
}

int16_t KivSetOfAnim(uint32_t animId)
{
    for (size_t n = 0; n < kKivAnimSets.size(); ++n) {
        if (kKivAnimSets[n].animId == animId) {
            return int16_t(n);
        }
    }
    // An unknown id gives 0, which cannot be told from set 0, so only ids listed in kKivAnimSets
    // should be passed.
    return 0;
}

void AttachLoaded(Kiv* hero, const char* file, uint32_t animId)
{
    EnsureAnim(file, animId, false);
    hero->AttachResource(kAnim, animId);
}

// Marks the object of an id dead and forgets the id.
void KillById(int32_t* id)
{
    // The object is only flagged here, not deleted. An id that no longer leads to an object is
    // simply forgotten.
    if (GameObject* o = gObjectIds ? gObjectIds->Find(*id) : nullptr) {
        o->flags |= ObjectFlag::Dead;
    }
    *id = -1;
}

// Word 1 admits full scale only and word 2 half scale only; any other value admits both.
bool ScaleAllowed(int16_t word, int32_t scale)
{
    if (word == 1) {
        return scale == kFixedOne;
    }
    if (word == 2) {
        return scale == kFixedOne / 2;
    }
    return true;
}

// Plays one row of the hero's tables; a source other than the hero is heard by where it is: in view centred,
// above or below at 2/3, from a side neighbour louder on that side, elsewhere not at all.
// Without a source the sound is heard at full strength from the middle.
uint32_t PlayRow(const SoundEffectDef& row, int16_t volume, int16_t pitchMin, int16_t pitchMax,
                 const AnimatedObject* source)
{
    // This cut comes before the one for distance and they multiply: volume 90 from a half-scale
    // source becomes 60, and from the camera on the left it is heard at 40 on the left and 13 on
    // the right.
    if (source && source->scale != kFixedOne) {
        volume = int16_t(volume * 2 / 3);
    }
    int16_t left = volume, right = volume;
    if (source && static_cast<const void*>(source) != static_cast<const void*>(gHero)) {
        const int16_t near = int16_t(volume * 2 / 3), far = int16_t(volume * 2 / 9);
        switch (
            CameraSide(gMapManager.DirectionOfPoint(source->level, source->path, Fx16(source->x), Fx16(source->y)))) {
        case CameraSide::Current:
            break;
        case CameraSide::Above:
        case CameraSide::Below:
            left = right = near;
            break;
        case CameraSide::Left:
            left = near;
            right = far;
            break;
        case CameraSide::Right:
            left = far;
            right = near;
            break;
        default:
            // The 0 means that no voice was started.
            return 0;
        }
    }
    return Sound_PlayNoteStereo(row.bankIndex, row.program, row.note, left, right, pitchMin, pitchMax);
}

bool PortalIdService(int32_t* out)
{
    Kiv* hero = Kiv_Get();
    if (!hero) {
        return false;
    }
    *out = hero->portalId;
    // With no hero the result is false and the caller's variable is left untouched.
    return true;
}

bool ArrivalIdService(int16_t* out)
{
    Kiv* hero = Kiv_Get();
    if (!hero) {
        return false;
    }
    *out = hero->travelWellId;
    return true;
}

// One argument word: dx in its low half, dy in its high half.
int32_t FootstepEvent(GameObject* owner, ByteReader args)
{
    const int16_t dx = int16_t(args.S16());
    const int16_t dy = int16_t(args.S16());
    if (owner && owner->Has(ObjectFlag::Animated)) {
        Kiv_OnFootstepFrame(static_cast<AnimatedObject*>(owner), dx, dy);
    }
    return 1;
}

} // namespace

KivLinks gKivLinks{};
// When not zero, UpdateMotion hands a controlled hero to FreeMove and skips motions, map records,
// powers and saves.
int16_t gKivFreeMove = 0;

// Indexed by KivAction, so the order must match that list; entry 0 stands for no button.
const uint32_t kKivActionMask[19] = {0,
                                     PadBit::Right,
                                     PadBit::Left,
                                     PadBit::Up,
                                     PadBit::Down,
                                     PadBit::Jump,
                                     PadBit::Action,
                                     PadBit::Run,
                                     PadBit::Sneak,
                                     PadBit::Fart,
                                     PadBit::Throw,
                                     PadBit::Word2,
                                     PadBit::Word4,
                                     PadBit::Word3,
                                     PadBit::Word1,
                                     PadBit::Word6,
                                     PadBit::Word5,
                                     PadBit::Word8,
                                     PadBit::Word7};

Kiv* Kiv_Get()
{
    // kNoHero is tested first because it is a marker whose type must not be read. An object of
    // another type in gHero also gives null.
    if (gHero == kNoHero || reinterpret_cast<const GameObject*>(gHero)->type != uint16_t(ObjectType::Kiv)) {
        return nullptr;
    }
    return gHero;
}

void Kiv_InstallServices()
{
    gHeroServices = HeroServices{&PortalIdService, &ArrivalIdService};
    // Both event numbers of the animation data lead to the same footstep handler.
    gFrameEventTable[3] = &FootstepEvent;
    gFrameEventTable[8] = &FootstepEvent;
    Kiv_InstallActionEvents();
    gKivLinks.freeVantaxisAnims = [](Kiv* hero) { hero->FreeVantaxisAnims(); };
}

// Only the frame table offset is used; the other three arguments are ignored. He begins in the
// air, in the Fall motion, at a place worked out from the camera origin.
Kiv::Kiv(int32_t frameTableOffset, int16_t, int16_t, int16_t) : Creature(kKivResourceSlots)
{
    type = uint16_t(ObjectType::Kiv);
    flags |= ObjectFlag::Persistent;
    originalId = kOriginalId;
    Game_ResetCounters();

    // Null marks an empty slot, and the code that releases slots relies on it.
    for (int16_t i = 0; i < kKivResourceSlots && i < resources.count; ++i) {
        resources.items[i] = nullptr;
    }
    // Slots 0 and 1 hold the two basic sets with a reference each. SelectAnimSet never releases
    // them, and slot 1 has to be filled before InitAnimation uses it below.
    resources.items[0] = EnsureAnim("KIVBSIC.BAN", 10, true);
    resources.items[1] = EnsureAnim("KIVBSIC1.BAN", 55, true);
    // Kept resident for the sets he takes often; a reference only for what he loads himself.
    for (const uint32_t animId : {43u, 27u, 48u, 26u}) {
        if (!ResourceHeap_Find(kAnim, animId, 0, 0)) {
            // The handle is not put in a slot, so the destructor does not release this reference.
            EnsureAnim(kKivAnimSets[size_t(KivSetOfAnim(animId))].file, animId, true);
        }
    }

    if (!ResourceHeap_Find(kAnim, 20, 0, 0) && gResourceLoader) {
        gResourceLoader->RequestFile("KIVNOOXB.BND", nullptr, 0, nullptr, 0);
        gResourceLoader->WaitUntilIdle(0);
    }
    AttachResource(kAnim, 20);
    AttachResource(kAnim, 19);
    AttachLoaded(this, "OMMFLARE.BAN", 312);
    AttachLoaded(this, "SQBSMK.BAN", 354);
    AttachLoaded(this, "DUST.BAN", 303);
    AttachLoaded(this, "BLOODROP.BAN", 366);
    AttachLoaded(this, "SHADOW.BAN", 2035);
    AttachLoaded(this, "DEADFLR.BAN", 349);
    AttachLoaded(this, "DOVBASIC.BAN", 60);
    AttachLoaded(this, "SPOTLITE.BAN", 316);

    InitAnimation(frameTableOffset, 135, 80, static_cast<ResourceHandle>(resources.items[1]), 1, 1);
    anim.eventCallbacks = gFrameEventTable;

    int16_t cameraX = 0, cameraY = 0;
    gMapManager.GetCameraOrigin(&cameraX, &cameraY);
    x = (Grid_BlockToX(scale, 4) + cameraX) << 16;
    y = (cameraY + 120) << 16;
    lastFloorY = y;
    vx = vy = 0;
    floorLine = nullptr;
    currentMotion = KivMotion::Fall;
    hitMotion = -1;
    anim.layer = 32;

    creatureFlags = uint16_t((creatureFlags & ~CreatureFlag::JustRestored) | CreatureFlag::TriggersMines);
    kivFlags = uint16_t(((kivFlags & 0xab) + KivFlag::SoftLanding) & ~0x3u);
    kivFlags2 &= uint16_t(~0x3u);

    SetTintForLevel(kKivLevelTint, gMapManager.level);
    anim.flags |= AnimFlag::SemiTransparent;
    anim.blendMode = 0;

    motionTimer = gFrameCounter;
    currentRecord = nullptr;
    gControlledCharacter = this;
    shadow = new (std::nothrow) CreatureShadow();
}

Kiv::~Kiv()
{
    // These objects exist for him alone, so they end with him; ids without an object are just
    // cleared.
    KillById(&fadeId);
    KillById(&irisId);
    KillById(&sparkleSwarmId);
    KillById(&heldThrowableId);
    KillById(&faderId);
    // The chant target, the item his hand reaches for and the ring he hangs on belong to the level: they are
    // forgotten, and the ring is let go so that it springs back.
    if (GameObject* ring = gObjectIds ? gObjectIds->Find(pullRingId) : nullptr; ring && gKivLinks.releasePullRing) {
        gKivLinks.releasePullRing(ring);
    }
    chantTargetId = -1;
    pickUpTargetId = -1;
    pullRingId = -1;
    workWheelId = -1;
    Sound_StopSequence(SeqId::Ohm);
    for (int16_t slot = 0; slot < kKivResourceSlots && slot < resources.count; ++slot) {
        if (resources.items[slot]) {
            ResourceHeap_Release(static_cast<ResourceHandle>(resources.items[slot]));
            // Cleared after the release so that the same reference cannot be given back twice.
            resources.items[slot] = nullptr;
        }
    }
    if (gControlledCharacter == this) {
        gControlledCharacter = nullptr;
    }
    // The marker is restored only if it still names this object, so a hero made in the meantime
    // stays registered.
    if (gHero == this) {
        gHero = kNoHero;
    }
}

// The motions from which a screen shake knocks him over; in the others UpdateMotion ignores the
// shake.
bool Kiv::IsStanding() const
{
    switch (currentMotion) {
    case KivMotion::Idle:
    case KivMotion::Turn:
    case KivMotion::Speak1:
    case KivMotion::Speak2:
    case KivMotion::Speak3:
    case KivMotion::Speak4:
    case KivMotion::SpeakStart:
    case KivMotion::Shrug:
    case KivMotion::ShrugEnd:
    case KivMotion::PullLever:
    case KivMotion::ThrowStart:
    case KivMotion::Throw:
    case KivMotion::ThrowEnd:
    case KivMotion::Chant:
    case KivMotion::ChantEnd:
        return true;
    default:
        return false;
    }
}

ResourceHandle Kiv::SelectAnimSet(int16_t motion)
{
    const int16_t set = KivAnimSet_ForMotion(motion);
    // At most one set beyond the two basic ones is held at a time. Going from set 5 to set 0
    // releases slot 5 and leaves slot 0 as it was; going on to set 7 then fills slot 7.
    if (set != animSetIndex) {
        if (animSetIndex > 1 && resources.items[animSetIndex]) {
            ResourceHeap_Release(static_cast<ResourceHandle>(resources.items[animSetIndex]));
            resources.items[animSetIndex] = nullptr;
        }
        if (set > 1) {
            // Nothing is loaded here: a set that is not resident leaves its slot null, and null is
            // returned for the motion.
            resources.items[set] = ResourceHeap_Find(kAnim, kKivAnimSets[size_t(set)].animId, 1, 0);
        }
        animSetIndex = set;
    }
    return static_cast<ResourceHandle>(resources.items[set]);
}

// Gives up slot 0 until ReloadBasicAnims fills it again. In between, SelectAnimSet returns null
// for motions of set 0.
void Kiv::FreeBasicAnims()
{
    if (resources.count > 0 && resources.items[0]) {
        ResourceHeap_Release(static_cast<ResourceHandle>(resources.items[0]));
        resources.items[0] = nullptr;
    }
}

void Kiv::ReloadBasicAnims()
{
    // Searches before loading, so a set still resident costs no wait. If the load fails the slot
    // becomes null.
    ResourceHandle h = ResourceHeap_Find(kAnim, 10, 1, 0);
    if (!h && gResourceLoader) {
        gResourceLoader->RequestFile("KIVBSIC.BAN", nullptr, 0, nullptr, 0);
        gResourceLoader->WaitUntilIdle(0);
        h = ResourceHeap_Find(kAnim, 10, 1, 0);
    }
    if (resources.count > 0) {
        resources.items[0] = h;
    }
}

// The keys that act (all but walking left or right and the run and sneak modifiers): one held across a change of
// path or level acts in the new place only once it has been let go and pressed again, so that Up held on a wheel
// until its fade does not walk the hero out of the place he arrives at.
constexpr uint32_t kKeysHeldBack = ~(PadBit::Left | PadBit::Right | PadBit::Run | PadBit::Sneak);

void Kiv::Update()
{
    PadState& pad = gPadInput.pads[gActivePadIndex & 1];
    // A key drops out of the mask on the first frame it is up and never returns by itself, so its
    // next press works. With Up held across the change, Up stays hidden until released while Right
    // works at once.
    heldAcrossChange &= pad.held;
    // The keys are hidden only while he has the pad himself; the mask goes on shrinking even when
    // he has not.
    const uint32_t heldBack = gControlledCharacter == this ? heldAcrossChange : 0;
    if (heldBack == 0) {
        UpdateMotion();
        return;
    }
    // The pad is shared, so the keys are hidden only for the time of UpdateMotion and the real
    // state is put back for later readers. The direction code is worked out again because it must
    // agree with the reduced keys.
    const PadState real = pad;
    pad.held &= ~heldBack;
    pad.pressed &= ~heldBack;
    pad.direction = Pad_DirectionCode(pad.held);
    UpdateMotion();
    pad = real;
}

// Runs one frame in a fixed order: restore work, the motion, its consequences, the animation
// change, then powers and saves. Steps that may change currentMotion stand before the animation
// change so that they show in the same frame.
void Kiv::UpdateMotion()
{
    if (gHeroInvulnerable) {
        creatureFlags &= uint16_t(~CreatureFlag::Dead);
        health = kFixedOne;
    }
    // This has to come before the motion: after a load the object ids are still those of the save
    // and the floor line is not yet found.
    if (creatureFlags & CreatureFlag::JustRestored) {
        AfterRestore();
    }
    if (kivFlags & KivFlag::Frozen) {
        return;
    }
    if (gHeroInvulnerable) {
        health = kFixedOne;
    }
    // A frame without the chant reopens it, so one long hold cannot count as a new chant.
    if (!Input_IsChantHeld()) {
        kivFlags &= uint16_t(~KivFlag::ChantLatched);
        chantReleased = 1;
    }
    mood = gTessuksRescued > gTessuksKilled ? 5 : (gTessuksRescued < gTessuksKilled ? 3 : 0);
    if (gKivFreeMove && gControlledCharacter == this) {
        FreeMove();
        return;
    }

    // Kept so that a change made anywhere in this frame, by the motion, a hit or a voice, is
    // noticed further down.
    const int16_t before = currentMotion;
    anim.flags |= AnimFlag::Animate;
    const int32_t oldX = x;
    const int32_t oldY = y;
    // A motion number outside the table calls nothing.
    if (currentMotion >= 0 && currentMotion < kKivMotionCount) {
        const KivMotionFn motion = kKivMotionTable[currentMotion];
        (this->*motion)();
    }
    // The motion may itself have started a restore or a death; the steps below would then
    // overwrite the state it has just set up.
    if ((creatureFlags & CreatureFlag::JustRestored) || (kivFlags & KivFlag::Dying)) {
        return;
    }
    if (floorLine) {
        // On a floor the fraction of y is dropped, so 100.5 becomes 100 and fractions do not add
        // up while he walks.
        y &= ~0xFFFF;
    }
    // Records are looked up only after he has moved, so standing still on one does not trigger it
    // frame after frame.
    if ((x != oldX || y != oldY) && gPathData) {
        currentRecord = gPathData->FindRecordAt(nullptr, Fx16(x), Fx16(y), Fx16(x), Fx16(y));
        OnMapRecords(currentRecord);
    }

    if (creatureFlags & CreatureFlag::ClassBit1) {
        KnockBack(true, true);
        // Written after KnockBack, so a stored hitMotion wins over the motion set there; -1 means
        // none is stored. The waiting nextMotion and SwitchMotion are dropped because they would
        // replace the hit's motion.
        if (hitMotion != -1) {
            currentMotion = hitMotion;
        }
        creatureFlags = uint16_t((creatureFlags & ~CreatureFlag::ClassBit1) | CreatureFlag::MotionChanged);
        nextMotion = 0;
        kivFlags &= uint16_t(~KivFlag::SwitchMotion);
        hitMotion = 0;
    }
    if (EventBoard_Get(Event::ScreenShake) && health > 0 && IsStanding()) {
        KnockBack(true, false);
    }
    // Before the animation change, since a voice can pick a speaking motion that should start in
    // this frame.
    SayPendingVoice();

    // MotionChanged also covers a motion that begins again under the same number, which the
    // comparison alone would miss.
    if (currentMotion != before || (creatureFlags & CreatureFlag::MotionChanged)) {
        creatureFlags &= uint16_t(~CreatureFlag::MotionChanged);
        if (currentMotion != KivMotion::Unused12 && !(kivFlags & KivFlag::Dying)) {
            anim.SetAnimation(KivAnimSet_Offset(currentMotion), SelectAnimSet(currentMotion));
            motionStartFrame = gFrameCounter;
            // Coming out of these two motions the animation resumes at the saved frame instead of
            // its first.
            if (before == KivMotion::Unused12 || before == KivMotion::Restore) {
                anim.SetFrame(restoreFrame);
            }
        }
    }
    // Comes after the ordinary change and overrides it with the saved motion and frame.
    if (kivFlags & KivFlag::SwitchMotion) {
        currentMotion = restoreMotion;
        anim.SetAnimation(KivAnimSet_Offset(currentMotion), SelectAnimSet(currentMotion));
        motionStartFrame = gFrameCounter;
        anim.SetFrame(restoreFrame);
        kivFlags &= uint16_t(~KivFlag::SwitchMotion);
    }
    // Health does not climb step by step: once healFrame is reached it is full again, unless he
    // has none left.
    if (gFrameCounter >= healFrame && health > 0) {
        health = kFixedOne;
    }
    UpdatePowers();
    // There is room for one waiting voice only, so when several of these events fall in one frame
    // the last SayLater wins.
    if (EventBoard_Get(Event::TessukDied)) {
        SayLater(14);
        new (std::nothrow) MusicTrigger(1, 0, 90, 0);
    }
    if (EventBoard_Get(Event::GuardDied)) {
        SayLater(8);
    }
    if (EventBoard_Get(Event::BeastDied)) {
        SayLater(14);
    }
    // A checkpoint taken while a load is on its way is dropped: the world it would keep is being replaced.
    const bool requested = kivFlags2 & KivFlag2::SaveRequested;
    // Cleared even when the save is dropped, so the request does not come up again after the load.
    kivFlags2 &= uint16_t(~KivFlag2::SaveRequested);
    if (requested && !QuikSave_LoadPending()) {
        SaveAtContinuePoint();
    }
    SaveAtLevelStart();
}

void Kiv::AfterRestore()
{
    creatureFlags &= uint16_t(~CreatureFlag::JustRestored);
    // The floor line is found again from its saved type by a ray from 20 units above him to 20
    // below. At y 300 it runs from 280 to 320, and a hit moves him exactly onto the line; -1 means
    // he stood on none.
    if (savedLineType != -1 && gCollisionLines) {
        CollisionLine* line = nullptr;
        Fixed16 hx = Fx16(x), hy = Fx16(y);
        if (gCollisionLines->Raycast(Fx16(x), Fx16(y - (20 << 16)), Fx16(x), Fx16(y + (20 << 16)), &line, &hx, &hy,
                                     LineType_Mask(uint32_t(savedLineType)))) {
            floorLine = line;
            x = hx.raw();
            y = hy.raw();
        }
        savedLineType = -1;
    }
    // After a load these fields hold original ids, which outlast the session; each is exchanged
    // for the id the object has now. This must precede the platform lookup below.
    for (int32_t* ref : {&platformId, &fadeId, &irisId, &portalId, &sparkleSwarmId, &chantTargetId,
                        &heldThrowableId, &pullRingId, &pickUpTargetId, &workWheelId}) {
        *ref = GameObject::FindIdByOriginalId(*ref);
    }
    // The platform made again by the load starts with no riders: he stands on it, so he is counted back on.
    if (Platform* platform = Platform_FromId(platformId)) {
        platform->AddRider(this);
    }
    if (creatureFlags & CreatureFlag::Invisible) {
        if (invisibilityEnd == 0) {
            // An invisible hero without an end time gets one two frames ahead: restored at frame
            // 1000, he has 1002, and UpdatePowers starts the fade back at 1003. Without it the end
            // would stay 0 and the fade would never begin.
            invisibilityEnd = gFrameCounter + 2;
        }
        if (gKivLinks.makeInvisibilityFader) {
            faderId = gKivLinks.makeInvisibilityFader(this);
        }
    }
}

// Moves him by the pad alone, with no collision tests. He is taken off his platform and floor
// first, so neither holds him, and he is kept in FreeFall.
void Kiv::FreeMove()
{
    // Whole units a frame by the direction code's eighth: right, up-right, up, ... down-right.
    static constexpr int8_t kStep[8][2] = {{4, 0}, {4, -4}, {0, -4}, {-4, -4}, {-4, 0}, {-4, 4}, {0, 4}, {4, 4}};
    LeavePlatform();
    kivFlags &= uint16_t(~KivFlag::Dying);
    currentMotion = KivMotion::FreeFall;
    lastFloorY = y;
    floorLine = nullptr;
    const PadState& pad = gPadInput.pads[gActivePadIndex & 1];
    if (pad.held & (PadBit::Up | PadBit::Down | PadBit::Left | PadBit::Right)) {
        // The direction code runs to 256 for a full turn, so 64 gives index 2, straight up. With
        // the run key that step becomes 8 units up a frame, and a sideways one 12.
        const int8_t* step = kStep[(pad.direction / 32) & 7];
        const bool fast = (pad.held & kKivActionMask[KivAction::Run]) != 0;
        vx = (step[0] * (fast ? 3 : 1)) << 16;
        vy = (step[1] * (fast ? 2 : 1)) << 16;
    } else {
        vx = vy = 0;
    }
    int16_t right = 0, bottom = 0;
    gMapManager.GetPathExtent(&right, &bottom);
    // He stays inside the path, one unit short of its far edge. The inner max keeps the upper
    // bound from going below zero when the extent is 0.
    x = std::clamp(x + vx, 0, std::max(0, (int32_t(right) << 16) - kFixedOne));
    y = std::clamp(y + vy, 0, std::max(0, (int32_t(bottom) << 16) - kFixedOne));
    FollowCamera();
}

void Kiv::SayPendingVoice()
{
    if (pendingVoice < 0 || gFrameCounter < pendingVoiceFrame) {
        return;
    }
    const int16_t voice = pendingVoice;
    // Forgotten before the tests, so a voice that falls due while he speaks or is out of view is
    // dropped, not put off.
    pendingVoice = -1;
    const bool speaking = currentMotion == KivMotion::Chant ||
                          (currentMotion >= KivMotion::Speak1 && currentMotion <= KivMotion::Speak4);
    if (speaking || !gMapManager.IsPointInCamera(level, path, Fx16(x), Fx16(y), 0)) {
        return;
    }
    // Only from these two motions does he make a gesture with the voice; in others the sound plays
    // and the motion goes on.
    if (currentMotion == KivMotion::Idle || currentMotion == KivMotion::Unused12) {
        currentMotion = (voice == 5 || voice == 28) ? KivMotion::Speak4
                        : voice == 14                ? KivMotion::Shrug
                                                     : KivMotion::Speak3;
        creatureFlags |= CreatureFlag::MotionChanged;
    }
    if (voice == 5) {
        EventBoard_Post(Event::HeroExclaims, this);
    }
    Kiv_PlayVoice(voice, voice == 28 ? 80 : 0, 0, this);
}

// Replaces a voice already waiting. The delay is picked between 22 and 30 frames.
void Kiv::SayLater(int16_t voice)
{
    pendingVoice = voice;
    pendingVoiceFrame = gFrameCounter + Math_Random(22, 30);
}

void Kiv::UpdatePowers()
{
    // While he is hidden or out of the camera's view, neither the expiry nor the rings are
    // handled; an overdue power ends when he is seen again. Zero means that no power is running.
    if (powerExpiry && (anim.flags & AnimFlag::Visible) &&
        gMapManager.IsPointInCamera(level, path, Fx16(x), Fx16(y), 0)) {
        if (gFrameCounter > powerExpiry) {
            if (destroyerPower && gKivLinks.freeVantaxisAnims) {
                gKivLinks.freeVantaxisAnims(this);
            }
            powerExpiry = 0;
        } else if (gFrameCounter % 32 == 0) {
            // Every 32nd frame a ring opens from the middle of his box. With several powers set,
            // the first in this order decides its kind.
            const ObjectBox box = GetBoundingBox(1);
            const int16_t kind = destroyerPower                         ? 4
                                 : invisibilityPower                    ? 7
                                 : (kivFlags & KivFlag::TessukPower) ? 14
                                                                        : 0;
            if (gKivLinks.expandingRing) {
                gKivLinks.expandingRing(Fx16(Units((box.left + box.right) / 2)), Fx16(Units((box.top + box.bottom) / 2)),
                                        kind, scale);
            }
            Sfx_PlayPitched(SfxId::PossessZap, 25, 2650, kFixedOne);
        }
    }
    // The end time is cleared as the fade back is asked for, so the request goes out once. If the
    // fader is gone, nothing is done.
    GameObject* fader = gObjectIds ? gObjectIds->Find(faderId) : nullptr;
    if (fader && invisibilityEnd && gFrameCounter > invisibilityEnd) {
        invisibilityEnd = 0;
        if (gKivLinks.fadeBack) {
            gKivLinks.fadeBack(fader);
        }
    }
    // OnCameraChange sets the two visit flags when he comes to level 2 from levels 7 and 11. Once
    // both are set and level 2 is current, the power is granted and both are cleared, so it takes
    // two new visits to earn it again.
    if ((kivFlags & KivFlag::VisitedLevel7) && (kivFlags2 & KivFlag2::VisitedLevel11) && gMapManager.level == 2) {
        powerExpiry = gFrameCounter + 200000;
        destroyerPower = invisibilityPower = 0;
        kivFlags2 &= uint16_t(~KivFlag2::VisitedLevel11);
        kivFlags = uint16_t((kivFlags & ~KivFlag::VisitedLevel7) | KivFlag::TessukPower);
    }
}

void Kiv::Render(uint32_t* orderingTable)
{
    // While he is dying the animation keeps a scale of its own, which this line would overwrite.
    if (!(kivFlags & KivFlag::Dying)) {
        anim.scale = scale;
    }
    // Inside a well he is not drawn at all.
    if (currentMotion == KivMotion::InWell2 || currentMotion == KivMotion::InWell ||
        currentMotion == KivMotion::ExpressWellTravel) {
        return;
    }
    AnimatedObject::Render(orderingTable);
}

void Kiv::OnCameraChange()
{
    // He follows the map only while he has control; when something else is steered, he stays
    // recorded where he was left.
    if (gControlledCharacter == this) {
        level = gMapManager.nextLevel;
        path = gMapManager.nextPath;
    }
    // The map manager still holds the old place in level and path here, so these comparisons work
    // only before the change is carried out.
    const bool levelChanged = gMapManager.nextLevel != gMapManager.level;
    const bool pathChanged = gMapManager.nextPath != gMapManager.path;
    if (levelChanged) {
        if (gMapManager.nextLevel == 1 && !gPadInput.IsDemoPlaying()) {
            pendingVoice = 3;
            pendingVoiceFrame = gFrameCounter + 35;
        }
        SetTintForLevel(kKivLevelTint, gMapManager.nextLevel);
        // Coming from level 0 nothing he carries is taken away; from any other level his
        // throwables and power are lost.
        if (gMapManager.level != 0) {
            if (throwableCount && gKivLinks.removeCarried) {
                gKivLinks.removeCarried(throwableCount);
            }
            throwableCount = 0;
            // Must stand before powerExpiry is cleared, since that field tells whether the power
            // was still running.
            if (powerExpiry && destroyerPower && gKivLinks.freeVantaxisAnims) {
                gKivLinks.freeVantaxisAnims(this);
            }
            powerExpiry = 0;
        }
        if (gMapManager.nextLevel == 2 && gMapManager.level == 7) {
            kivFlags |= KivFlag::VisitedLevel7;
        }
        if (gMapManager.nextLevel == 2 && gMapManager.level == 11) {
            kivFlags2 |= KivFlag2::VisitedLevel11;
        }
        // He is persistent and would survive the change, so for these two levels he is ended by
        // hand.
        if (gMapManager.nextLevel == 0 || gMapManager.nextLevel == 16) {
            flags |= ObjectFlag::Dead;
        }
    }
    if (levelChanged || pathChanged) {
        if (gControlledCharacter == this && !gPadInput.IsDemoPlaying()) {
            // Remembers the keys that are down at this moment; Update hides them until each is
            // released. Demo playback is left out.
            heldAcrossChange = gPadInput.pads[gActivePadIndex & 1].held & kKeysHeldBack;
        }
        powerExpiry = 0;
        if (gMapManager.level != 0) {
            brewReady = 0;
        }
    }
    // A level change that belongs to a restore keeps these bytes of the quick-save block.
    if (levelChanged && !(creatureFlags & CreatureFlag::JustRestored)) {
        std::memset(gQuikSaveBlock + kQuikSaveWorldOffset + 23, 0, 21);
    }
}

void Kiv::OnMapRecords(MapRecord record)
{
    // Several records can cover one point: each search goes on from the record just handled until
    // none is left.
    for (; record && gPathData; record = gPathData->FindRecordAt(record, Fx16(x), Fx16(y), Fx16(x), Fx16(y))) {
        switch (record.type()) {
        case MapRecordType::Checkpoint:
        {
            const CheckpointRecord f = RecordLayout_Read<CheckpointRecord>(record);
            if (record.state() == 0 && ScaleAllowed(f.scales, scale) && health > 0 &&
                !(creatureFlags & CreatureFlag::Dead)) {
                // The state makes a checkpoint work once. The save is only requested here and made
                // at the end of UpdateMotion, when the frame's motion and animation are settled.
                record.SetState(1);
                kivFlags2 |= KivFlag2::SaveRequested;
                continuePointId = f.continuePoint;
            }
            break;
        }
        case MapRecordType::DeadlyDrop:
            // On level 1 the drop is ignored while the mine car is the one being controlled.
            if (gMapManager.level == 1 && gControlledCharacter &&
                static_cast<const GameObject*>(gControlledCharacter)->type == uint16_t(ObjectType::MineCar)) {
                break;
            }
            Kiv_PlayVoice(15, 0, 0, this);
            EventBoard_Post(Event::Noise, this);
            EventBoard_Post(Event::SuspiciousNoise, this);
            EventBoard_Post(Event::Scare, this);
            EventBoard_Post(Event::LoudNoise, this);
            DieFromDrop();
            // He is dying now, so records after this one are not looked at.
            return;
        case MapRecordType::SwitchReset:
        {
            const SwitchResetRecord f = RecordLayout_Read<SwitchResetRecord>(record);
            // A record with everyTime set acts on each pass, others only while their state is 0.
            if (record.state() == 0 || f.everyTime != 0) {
                record.SetState(1);
                if (f.clears != 0) {
                    for (int16_t s = f.firstSwitch; s <= f.lastSwitch; ++s) {
                        // Values 0 and 1 and the kept value are spared. If switches 10 to 12 hold
                        // 1, 5 and 7 and the kept value is 5, only switch 12 is cleared.
                        if (SwitchTable_Get(s) > 1 && SwitchTable_Get(s) != f.keptValue) {
                            SwitchTable_Set(s, 0);
                        }
                    }
                }
                if (f.resetsPath != 0) {
                    MapRecord_ResetPath(f.path);
                }
            }
            break;
        }
        default:
            break;
        }
    }
}

void Kiv::LeavePlatform()
{
    Platform* platform = Platform_FromId(platformId);
    if (!platform) {
        return;
    }
    // A dying hero keeps his motion; otherwise he goes over to walking off the edge.
    if (!(kivFlags & KivFlag::Dying)) {
        SetMotion(KivMotion::WalkOffEdge);
    }
    platform->RemoveRider(this);
    // Cleared after the platform has dropped him as a rider, so a second call finds no platform
    // and does nothing.
    platformId = -1;
    lastFloorY = y;
    if (GameObject* wheel = gObjectIds ? gObjectIds->Find(workWheelId) : nullptr; wheel && gKivLinks.workWheel) {
        gKivLinks.workWheel(wheel, 0);
    }
}

GameObject* Kiv::FindPortalAhead(int16_t blocks)
{
    GameObject* portal = Creature::FindPortalAhead(blocks);
    PortalFields fields{};
    // A portal that refuses is reported as none at all. When the service is not installed or gives
    // no fields, the portal is returned as found.
    if (portal && gMechanismServices.portalFields && gMechanismServices.portalFields(portal, &fields) &&
        fields.refusing) {
        return nullptr;
    }
    return portal;
}

void Kiv::RideLift()
{
    Platform* lift = Platform_FromId(platformId);
    if (!lift) {
        return;
    }
    vy = lift->vy;
    if (lift->Has(ObjectFlag::Dead)) {
        // LeavePlatform clears platformId, so LiftLost is what still tells the motion code that
        // the lift went away under him.
        LeavePlatform();
        kivFlags |= KivFlag::LiftLost;
    }
    FollowCamera();
}

int16_t Kiv_OnFootstepFrame(AnimatedObject* owner, int16_t dx, int16_t dy)
{
    if (!owner->Has(ObjectFlag::IsCreature)) {
        return 1;
    }
    auto* walker = static_cast<Creature*>(owner);
    // Without a floor line there is nothing to print on. Other creatures leave prints too, but the
    // dust further down is the hero's alone.
    if (!walker->floorLine) {
        return 1;
    }
    // Whole units times a 16.16 scale give fixed point directly: 10 at scale 0x8000 is 5 units.
    // The offset is mirrored when the walker faces left.
    int32_t offsetX = dx * walker->scale;
    const int32_t offsetY = dy * walker->scale;
    if (walker->FacesLeft()) {
        offsetX = -offsetX;
    }
    Footsteps_Add(Fx16(walker->x + offsetX), Units(walker->floorLine->y1));
    if (static_cast<const void*>(owner) != static_cast<const void*>(gHero) || owner->type != uint16_t(ObjectType::Kiv)) {
        return 1;
    }
    auto* hero = static_cast<Kiv*>(walker);
    const bool half = hero->scale != kFixedOne;
    const bool knocked = hero->currentMotion == KivMotion::KnockBack;
    const bool walking = hero->currentMotion == KivMotion::Walk;
    const bool sneaking = hero->currentMotion == KivMotion::Sneak;
    // Units from the foot down to the puff: 25 at full scale and 20 when walking; at half scale
    // 11, 6 when walking and 16 when knocked back.
    int32_t below = half ? 11 : 25;
    if (knocked && half) {
        below += 5;
    }
    if (walking) {
        below -= 5;
    }
    ResourceHandle dust = ResourceHeap_Find(kAnim, 303, 0, 0);
    auto* puff = dust ? new (std::nothrow) EffectAnimation(hero->x + offsetX, hero->y + offsetY + (below << 16),
                                                           4488, 61, 44, dust)
                      : nullptr;
    if (!puff) {
        return 1;
    }
    // The puff is not to repeat, so its loop flag is taken off.
    puff->anim.flags &= uint16_t(~AnimFlag::Loop);
    puff->anim.layer = hero->layer == 1 ? 36 : 17;
    puff->red = 45;
    puff->green = 35;
    puff->blue = 5;
    // Fractions of full size: none when sneaking, about 0.3 when walking, 1 when knocked back,
    // about 0.6 otherwise. The hero's scale is applied on top, so a half-size walk gives about
    // 0.15.
    const int32_t puffScale = sneaking ? 0 : walking ? 0x4CCC : knocked ? kFixedOne : 0x9999;
    puff->scale = Math_FixedMul(puffScale, hero->scale);
    return 1;
}

// Maps a kind of movement to a row of kKivMoveSounds. A volume of 0 asks for the default; an
// unknown kind plays nothing.
void Kiv_PlayMoveSound(int16_t kind, int16_t volume, int16_t pitch, const AnimatedObject* source)
{
    (void)pitch;
    const bool invisible =
        source && source->Has(ObjectFlag::IsCreature) &&
        (static_cast<const Creature*>(source)->creatureFlags & CreatureFlag::Invisible) != 0;
    int16_t row = -1;
    switch (kind) {
    case 0:
        row = 11;
        volume = volume ? volume : 40;
        break;
    case 1:
    case 2: {
        // One of three rows is picked at random, 10 to 12 for kind 1 and 13 to 15 for kind 2, so
        // steps do not sound alike. Only the default volume is tripled for an invisible source; a
        // given one is used as it is.
        row = int16_t(Math_Random(kind == 1 ? 10 : 13, kind == 1 ? 12 : 15));
        if (!volume) {
            volume = int16_t(Math_Random(kind == 1 ? 54 : 66, kind == 1 ? 58 : 70) * (invisible ? 3 : 1));
        }
        break;
    }
    case 3: row = 5; break;
    case 4: row = 4; break;
    case 5: {
        const bool half = source && source->scale != kFixedOne;
        const SoundEffectDef& land = kKivMoveSounds[2];
        const SoundEffectDef& voice = kKivVoices[16];
        const auto chosen = [&](const SoundEffectDef& r) {
            // A half-size source is halved here and cut again in PlayRow: the voice's 80 becomes
            // 40 and then 26. A given volume skips the first cut.
            return volume ? volume : int16_t(half ? r.defaultVolume / 2 : r.defaultVolume);
        };
        PlayRow(land, chosen(land), land.pitchMin, land.pitchMax, source);
        PlayRow(voice, chosen(voice), 0, 0, source);
        return;
    }
    case 6: row = 2; break;
    case 7: row = 16; break;
    case 8: row = 6; break;
    case 9:
    case 11:
        Sfx_Play(32, int16_t(source && source->scale != kFixedOne ? 20 : 35), kFixedOne);
        return;
    case 10: row = 19; break;
    case 12: row = 25; break;
    case 13: {
        const int16_t l = gMapManager.level;
        // The landing row depends on the level: the ones listed use row 2, the rest row 9.
        row = (l == 1 || l == 5 || l == 6 || l == 8 || l == 9) ? 2 : 9;
        break;
    }
    case 14: row = 17; break;
    default: return;
    }
    const SoundEffectDef& def = kKivMoveSounds[row];
    PlayRow(def, volume ? volume : def.defaultVolume, def.pitchMin, def.pitchMax, source);
}

uint32_t Kiv_PlayVoice(int16_t index, int16_t volume, int16_t pitch, const AnimatedObject* source)
{
    // On level 10 the hero's own voice 8 is exchanged for voice 10; other sources keep theirs.
    if (index == 8 && static_cast<const void*>(source) == static_cast<const void*>(gHero) &&
        gMapManager.level == 10) {
        index = 10;
    }
    if (index == 14 || index == 26) {
        const int16_t v = source && source->scale != kFixedOne ? 90 : 127;
        Sound_PlaySequenceStereo(index == 14 ? SeqId::Oops : SeqId::StopIt, 1, v, v);
        // A sequence gives no voice to stop later, hence 0. The index, volume and pitch passed in
        // play no part beyond choosing the sequence.
        return 0;
    }
    if (index < 0 || index >= 29 || kKivVoices[index].defaultVolume == 0) {
        return 0;
    }
    const SoundEffectDef& def = kKivVoices[index];
    // The pitch is passed as both ends of the range, so a voice is never varied at random as the
    // movement sounds are.
    return PlayRow(def, volume ? volume : def.defaultVolume, pitch, pitch, source);
}
