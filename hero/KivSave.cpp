// The hero's quick-save record, his rebuild from it (entry 69 of the quick-load table) and the restart copy he
// writes into the save block at a checkpoint.
#include "hero/KivSave.h"
#include "effects/PaletteFlash.h"
#include "engine/core/ControlledCharacter.h"
#include "engine/core/Engine.h"
#include "engine/core/EventBoard.h"
#include "engine/core/Math.h"
#include "engine/core/SwitchTable.h"
#include "engine/input/PadInput.h"
#include "engine/render/CreatureShadow.h"
#include "engine/resources/ResourceLoader.h"
#include "engine/sound/MusicController.h"
#include "engine/state/Game.h"
#include "engine/state/QuikSave.h"
#include "engine/world/CollisionLines.h"
#include "engine/world/MapManager.h"
#include "hero/Kiv.h"
#include "hero/KivLevelTint.h"
#include "hero/KivLinks.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <new>

namespace {

// Turns the live hero into a fixed-size byte record and back, and moves him to a saved place on
// another map. WriteSaveRecord gathers his fields into a KivSaveRecord, and Kiv_Restore reads that
// layout into the hero there is, or into one it makes first; the two must agree on field order,
// link order and flag bits. A checkpoint uses the same writer to put him into the save block
// beside the world and the switches. The placement path is separate and takes more than one frame:
// BeginRestoreFromRecord copies a smaller record and asks for the map, then M_Restore sets him
// down. Values from a record are mostly clamped or range-checked where they feed arithmetic or an
// index.
constexpr uint32_t kAnim = ResourceType_Make("Anim");

// The original id of the live object an id names, else the id as it stands.
int32_t OriginalOf(int32_t id)
{
    // An id that finds no object goes into the record unchanged. Kiv_Restore does not translate
    // ids back, so after a restore the hero's links hold these original ids.
    const GameObject* o = gObjectIds ? gObjectIds->Find(id) : nullptr;
    return o ? o->originalId : id;
}

// Flag bits of the hero that the bit field at 212 keeps, bit by bit from bit 0 up (bits 12-15 are elsewhere).
constexpr uint16_t kFieldKivBits[12] = {0x0001, 0x0002, 0x0004,      0x0008, KivFlag::ChantLatched,
                                        KivFlag::SoftLanding, 0x0080, KivFlag::RemarkAfterChant,
                                        KivFlag::Frozen, KivFlag::LedgeVoiceSaid, 0x2000, KivFlag::TessukPower};

// Puts a resident 'Anim' (loading its file first when it is not) into an empty slot, with a reference.
void MakeResident(const char* file, uint32_t animId)
{
    // Only brings the file in: no handle is stored and no reference is added here. Kiv_Restore
    // calls this before LoadVantaxisAnims.
    if (!ResourceHeap_Find(kAnim, animId, 0, 0) && gResourceLoader) {
        gResourceLoader->RequestFile(file, nullptr, 0, nullptr, 0);
        gResourceLoader->WaitUntilIdle(0);
    }
}

// Fills one of the hero's resource slots, loading the file only when the heap does not have the
// Anim yet. A slot already filled is left alone, so restoring twice does not add a second
// reference. If the load brings nothing, the slot stays empty.
void FillSlot(Kiv* hero, int16_t slot, const char* file, uint32_t animId)
{
    if (slot >= hero->resources.count || hero->resources.items[slot]) {
        return;
    }
    ResourceHandle h = ResourceHeap_Find(kAnim, animId, 0, 0);
    if (!h && gResourceLoader) {
        gResourceLoader->RequestFile(file, nullptr, 0, nullptr, 0);
        gResourceLoader->WaitUntilIdle(0);
        h = ResourceHeap_Find(kAnim, animId, 0, 0);
    }
    // The lookup is followed by an explicit AddRef, because the slot keeps the handle from here
    // on.
    if (h) {
        ResourceHeap_AddRef(h);
        hero->resources.items[slot] = h;
    }
}

// The counters a hero's construction resets, kept across a restore that has to make him.
struct SavedCounters
{
    int16_t killed, rescued, gasReleased, barDone, barCount, invulnerable;
    int32_t gasStart;
    uint8_t switches[kSwitchCount];

    // Take and Give must list the same globals. One that is missing from either would come out of
    // a restore with the value the constructor gave it.
    void Take()
    {
        killed = gTessuksKilled;
        rescued = gTessuksRescued;
        gasReleased = gGasReleased;
        gasStart = gGasStartFrame;
        barDone = gBarMeterDone;
        barCount = gBarMeterCount;
        invulnerable = gHeroInvulnerable;
        std::memcpy(switches, gSwitches, kSwitchCount);
    }
    void Give() const
    {
        gTessuksKilled = killed;
        gTessuksRescued = rescued;
        gGasReleased = gasReleased;
        gGasStartFrame = gasStart;
        gBarMeterDone = barDone;
        gBarMeterCount = barCount;
        gHeroInvulnerable = invulnerable;
        std::memcpy(gSwitches, switches, kSwitchCount);
    }
};

// The colour a palette flash on the hero keeps for him while it shows its own; null when none names him.
const PaletteFlash* FlashOn(const Kiv* hero)
{
    // The flag is tested first, so the object list is walked only when something has overridden
    // his colour.
    if (!(hero->creatureFlags & CreatureFlag::ColourOverridden)) {
        return nullptr;
    }
    // The walk ends at the count or at the first empty entry, whichever comes first, and the first
    // live flash aimed at him is the answer.
    for (int16_t i = 0; gObjectList && i < gObjectList->count && gObjectList->items[i]; ++i) {
        auto* o = static_cast<const GameObject*>(gObjectList->items[i]);
        // The type is compared before the cast, since target exists only in a PaletteFlash. A dead
        // flash is passed over even if it still names him.
        if (o->type == uint16_t(ObjectType::PaletteFlash) && !o->Has(ObjectFlag::Dead) &&
            static_cast<const PaletteFlash*>(o)->target == hero->id) {
            return static_cast<const PaletteFlash*>(o);
        }
    }
    return nullptr;
}

} // namespace

// The buffer must hold kKivSaveRecordSize bytes, and its old contents matter: the word at 214 is
// read from it and partly kept. The hero himself is not changed. Returns the number of bytes the
// record takes.
int32_t Kiv::WriteSaveRecord(uint8_t* b)
{
    KivSaveRecord r;
    r.type = uint16_t(ObjectType::Kiv);
    r.place = CreaturePlace_Of(*this);
    r.layer = layer;
    // Under a palette flash his own colour is the one the flash gives back.
    const PaletteFlash* flash = FlashOn(this);
    r.red = flash ? flash->savedRed : red;
    r.green = flash ? flash->savedGreen : green;
    r.blue = flash ? flash->savedBlue : blue;
    r.facesLeft = (anim.flags & AnimFlag::FlipX) ? 1 : 0;
    r.motion = currentMotion;
    r.frame = anim.frameIndex;
    // A delay count of 0 is written as 1, so a record made here never holds a zero delay.
    r.delay = int16_t(anim.delayCount ? anim.delayCount : 1);
    r.animLayer = uint8_t(anim.layer);
    r.visible = (anim.flags & AnimFlag::Visible) ? 1 : 0;
    r.drawable = (flags & ObjectFlag::Drawable) ? 1 : 0;
    r.footing = CreatureFooting_Of(*this);
    r.platform = OriginalOf(platformId);
    r.dead = (creatureFlags & CreatureFlag::Dead) ? 1 : 0;
    r.invisible = (creatureFlags & CreatureFlag::Invisible) ? 1 : 0;
    r.controlled = gControlledCharacter == this ? 1 : 0;
    r.airDrag = airDrag;
    r.deathWord = deathWord;
    // Widened without its sign: a subState of -1 is stored as 65535, and the int16_t cast in
    // Kiv_Restore makes it -1 again.
    r.subState = int32_t(uint16_t(subState));
    r.motionTimer = motionTimer;
    r.stepTimer = stepTimer;
    r.healFrame = healFrame;
    r.mood = mood;
    r.pendingVoice = pendingVoice;
    r.pendingVoiceFrame = pendingVoiceFrame;
    r.powerExpiry = powerExpiry;
    r.throwableCount = uint8_t(throwableCount);
    r.dying = (kivFlags & KivFlag::Dying) ? 1 : 0;
    r.destroyerPower = uint8_t(destroyerPower);
    r.invisibilityPower = uint8_t(invisibilityPower);
    r.latchedInput = Input_ToRecordedBits(latchedInput);
    r.latchedReleased = Input_ToRecordedBits(latchedReleased);
    r.hitMotion = hitMotion;
    // Stored as time elapsed, not as a frame number, so it still holds when the counter differs at
    // load time. A motion begun at frame 1000 and saved at 1045 gives 45; restored at frame 5000
    // it counts as begun at 4955. The unsigned subtraction lets the counter wrap without signed
    // overflow.
    r.motionFrames = int32_t(uint32_t(gFrameCounter) - uint32_t(motionStartFrame));
    // The order of these eight is part of the record format. Kiv_Restore has the same list of
    // addresses, and a change to one must be made in the other.
    const int32_t links[8] = {fadeId,          irisId,     sparkleSwarmId, chantTargetId,
                              heldThrowableId, pullRingId, pickUpTargetId, workWheelId};
    for (size_t i = 0; i < r.links.size(); ++i) {
        r.links[i] = OriginalOf(links[i]);
    }
    r.invisibilityEnd = invisibilityEnd;
    r.chantReleased = chantReleased;
    r.invisibilityDuration = invisibilityDuration;
    r.storyStonePos = storyStonePos;
    r.storyStoneType = storyStoneType;
    std::copy(std::begin(storyStoneWords), std::end(storyStoneWords), r.storyStoneWords.begin());
    std::copy(std::begin(reservedWords), std::end(reservedWords), r.reservedWords.begin());
    r.brewReady = brewReady;
    r.travelLevel = travelLevel;
    r.travelPath = travelPath;
    r.travelCamera = travelCamera;
    r.travelWellId = travelWellId;
    r.throwDirection = uint8_t(throwDirection);
    r.portalJumpStep = portalJumpStep;
    r.portal = OriginalOf(portalId);

    // A flag's place in the record is its index in kFieldKivBits, not its place in kivFlags:
    // 0x2000 is bit 13 in the live word but bit 10 in the record.
    for (int bit = 0; bit < 12; ++bit) {
        if (kivFlags & kFieldKivBits[bit]) {
            r.bits |= uint16_t(1u << bit);
        }
    }
    if (creatureFlags & CreatureFlag::Teleporting) {
        r.bits |= 1u << 12;
    }
    if (kivFlags & KivFlag::VisitedLevel7) {
        r.bits |= 1u << 13;
    }
    if (kivFlags2 & KivFlag2::VisitedLevel11) {
        r.bits |= 1u << 14;
    }
    // A hero with no shadow is written with this bit clear, the same as one whose shadow is
    // switched off.
    if (shadow && (shadow->flags & CreatureShadow::Flag::Enabled)) {
        r.bits |= 1u << 15;
    }
    // Must be read before SaveLayout_Write covers the buffer. If the word there is 0x00F5, 0x00F4
    // is kept, and bit 0 is set again only when the shadow's FromBoxBottom flag is on.
    r.shadowBits = uint16_t(LoadLE16(b + 214) & ~1u); // the rest of the word stays as the buffer holds it
    if (shadow && (shadow->flags & CreatureShadow::Flag::FromBoxBottom)) {
        r.shadowBits |= 1;
    }
    SaveLayout_Write(r, b);
    return kKivSaveRecordSize;
}

namespace {

// Frame-counter stamps: a year of frames either way, so a stamp plus or minus a delay cannot overflow.
constexpr int32_t kRestoreFrames = 0x40000000;

int32_t Stamp(int32_t saved)
{
    // A saved 2000000000 comes back as 1073741824, which leaves room to add a delay of up to
    // 1073741823 within 32 bits.
    return std::clamp(saved, -kRestoreFrames, kRestoreFrames);
}

} // namespace

// Rebuilds the hero from a record. The result is the record's size on every path, also when the
// buffer is missing or too short or no hero could be made, so it gives the length and not whether
// the restore took place.
int32_t Kiv_Restore(const uint8_t* b, size_t size)
{
    if (!b || size < size_t(kKivSaveRecordSize)) {
        return kKivSaveRecordSize;
    }
    // A hero who already exists is overwritten in place, so the code below has to clear old state
    // as well as set new state.
    Kiv* hero = Kiv_Get();
    if (!hero) {
        // The block has already given back the switches and counters that a new hero would reset.
        static SavedCounters saved;
        saved.Take();
        hero = new (std::nothrow) Kiv(kKivStartFrameSet, 85, 57, 55);
        // Given back before the null test, so the counters are the same whether or not the hero
        // could be made.
        saved.Give();
        if (!hero) {
            return kKivSaveRecordSize;
        }
        gHero = hero;
    }
    const KivSaveRecord r = SaveLayout_Read<KivSaveRecord>(b);
    // A 0 does not take control away from him; it leaves gControlledCharacter as it was.
    if (r.controlled) {
        gControlledCharacter = hero;
    }

    // Pointers are not carried in the record. Of the floor line only its type is kept, which goes
    // into savedLineType further down.
    hero->currentRecord = nullptr;
    hero->floorLine = nullptr;
    // A damaged record must not carry the hero to places or speeds his arithmetic cannot hold.
    CreaturePlace_Restore(r.place, *hero);
    hero->airDrag = std::clamp(r.airDrag, 0, kFixedOne);
    hero->deathWord = r.deathWord;
    // Held between a quarter and double size, so a saved scale of 0 becomes a quarter.
    hero->scale = std::clamp(r.place.scale, kFixedOne / 4, kFixedOne * 2);
    hero->layer = r.layer;
    hero->creatureFlags =
        uint16_t(r.dead ? hero->creatureFlags | CreatureFlag::Dead : hero->creatureFlags & ~CreatureFlag::Dead);
    hero->creatureFlags = uint16_t(r.invisible ? hero->creatureFlags | CreatureFlag::Invisible
                                               : hero->creatureFlags & ~CreatureFlag::Invisible);

    // Checked before use, because the motion selects the animation set and the offset within it.
    int16_t motion = r.motion;
    if (motion < 0 || motion >= kKivMotionCount) {
        motion = KivMotion::Idle;
    }
    hero->currentMotion = motion;
    ResourceHandle set = hero->SelectAnimSet(motion);
    // No handle means the set is not loaded. The file is then fetched and waited for, and the
    // handle goes into the hero's slot for that set if he has such a slot.
    if (!set) {
        const KivAnimSetDef& def = kKivAnimSets[size_t(hero->animSetIndex)];
        if (gResourceLoader) {
            gResourceLoader->RequestFile(def.file, nullptr, 0, nullptr, 0);
            gResourceLoader->WaitUntilIdle(0);
        }
        set = ResourceHeap_Find(kAnim, def.animId, 1, 0);
        if (hero->animSetIndex < hero->resources.count) {
            hero->resources.items[hero->animSetIndex] = set;
        }
    }
    SpriteAnim& anim = hero->anim;
    anim.SetAnimation(KivAnimSet_Offset(motion), set);
    // A frame past the set (a damaged record) shows its last frame.
    const int16_t frames = int16_t(anim.GetFrameCount());
    // -1 is accepted as well as real frames. With a set of 10 frames, a saved 14 becomes 9 and a
    // saved -7 becomes -1; with no frames the upper limit is 0.
    anim.frameIndex = std::clamp<int16_t>(r.frame, -1, int16_t(frames > 0 ? frames - 1 : 0));
    anim.delayCount = uint16_t(r.delay);
    anim.flags = uint16_t(r.facesLeft ? anim.flags | AnimFlag::FlipX : anim.flags & ~AnimFlag::FlipX);
    hero->flags = uint16_t(r.drawable ? hero->flags | ObjectFlag::Drawable : hero->flags & ~ObjectFlag::Drawable);
    anim.flags = uint16_t(r.visible ? anim.flags | AnimFlag::Visible : anim.flags & ~AnimFlag::Visible);
    anim.layer = int8_t(r.animLayer);
    // The frame index was written directly, so the LastFrame state has to be brought into line
    // with it here: with 10 frames, at index 9.
    if (anim.frameIndex == int16_t(anim.GetFrameCount()) - 1) {
        anim.state |= AnimState::LastFrame;
    }
    // A death darkens him by his tint and a fader darkens his palette; both come back as the level has them.
    anim.LoadFramePalette();
    hero->SetTintForLevel(kKivLevelTint, hero->level);
    anim.blendMode = 0;
    anim.flags = uint16_t((anim.flags | AnimFlag::SemiTransparent) & ~AnimFlag::RawTexture);

    // His own checks of the footing: a motion out of range is the one shown (the next one idle), the floor
    // height unbounded.
    const CreatureFooting& footing = r.footing;
    hero->health = footing.health;
    hero->currentMotion =
        footing.currentMotion >= 0 && footing.currentMotion < kKivMotionCount ? footing.currentMotion : motion;
    const int16_t next = footing.nextMotion;
    hero->nextMotion = next >= 0 && next < kKivMotionCount ? next : int16_t(KivMotion::Idle);
    hero->lastFloorY = footing.floorY * kFixedOne;
    hero->platformId = r.platform;
    hero->subState = int16_t(r.subState);
    hero->motionTimer = Stamp(r.motionTimer);
    hero->stepTimer = Stamp(r.stepTimer);
    hero->healFrame = Stamp(r.healFrame);
    hero->mood = r.mood;
    hero->pendingVoice = r.pendingVoice;
    hero->pendingVoiceFrame = Stamp(r.pendingVoiceFrame);
    hero->throwableCount = int8_t(r.throwableCount);
    hero->powerExpiry = Stamp(r.powerExpiry);
    hero->destroyerPower = int8_t(r.destroyerPower);
    // The form counts only while both the expiry frame and the power are non-zero. Its resources
    // are then loaded or freed only when what he holds disagrees with the record, so loading the
    // same save again does neither.
    const bool destroyer = hero->powerExpiry && hero->destroyerPower;
    if (destroyer && !hero->HasVantaxisAnims()) {
        // Both files must be resident before LoadVantaxisAnims is called.
        MakeResident("VANTPORT.BND", 117);
        MakeResident("SPLINE.BAN", 355);
        hero->LoadVantaxisAnims();
    } else if (!destroyer && hero->HasVantaxisAnims()) {
        hero->FreeVantaxisAnims();
    }

    hero->kivFlags = uint16_t(r.dying ? hero->kivFlags | KivFlag::Dying : hero->kivFlags & ~KivFlag::Dying);
    hero->invisibilityPower = r.invisibilityPower;
    hero->creatureFlags |= CreatureFlag::JustRestored;
    hero->savedLineType = footing.floorLine;
    hero->latchedInput = Input_FromRecordedBits(r.latchedInput);
    hero->latchedReleased = Input_FromRecordedBits(r.latchedReleased);
    // -1 is a permitted value here, unlike for the other motions, and anything out of range
    // becomes -1 and not Idle.
    const int16_t hit = r.hitMotion;
    hero->hitMotion = hit >= -1 && hit < kKivMotionCount ? hit : int16_t(-1);
    // Frames since the motion began. A damaged record's count is held to what a motion can have lasted (over a
    // year of frames), so that the motions' "frames since it began" cannot overflow.
    constexpr int32_t kLongestMotion = 1 << 30;
    const int32_t lasted = r.motionFrames < 0 ? 0 : r.motionFrames > kLongestMotion ? kLongestMotion : r.motionFrames;
    // With the counter at 100 and 250 frames elapsed the start is -150, and 100 minus -150 gives
    // the 250 back. A start before frame 0 is therefore normal.
    hero->motionStartFrame = int32_t(uint32_t(gFrameCounter) - uint32_t(lasted));
    int32_t* links[8] = {&hero->fadeId,          &hero->irisId,     &hero->sparkleSwarmId, &hero->chantTargetId,
                         &hero->heldThrowableId, &hero->pullRingId, &hero->pickUpTargetId, &hero->workWheelId};
    for (size_t i = 0; i < r.links.size(); ++i) {
        *links[i] = r.links[i];
    }
    // The fader is not in the record, so any earlier id is dropped; his normal palette has already
    // been loaded above. The frame at which the invisibility ends is kept.
    hero->faderId = -1;
    hero->invisibilityEnd = Stamp(r.invisibilityEnd);
    hero->chantReleased = r.chantReleased;
    hero->invisibilityDuration = r.invisibilityDuration;
    hero->storyStonePos = r.storyStonePos;
    hero->storyStoneType = r.storyStoneType;
    std::copy(r.storyStoneWords.begin(), r.storyStoneWords.end(), hero->storyStoneWords);
    std::copy(r.reservedWords.begin(), r.reservedWords.end(), hero->reservedWords);
    hero->brewReady = r.brewReady;
    hero->travelLevel = r.travelLevel;
    hero->travelPath = r.travelPath;
    hero->travelCamera = r.travelCamera;
    hero->travelWellId = r.travelWellId;
    hero->throwDirection = int8_t(r.throwDirection);
    hero->portalJumpStep = r.portalJumpStep;
    hero->portalId = r.portal;

    const uint16_t field = r.bits;
    // Each of the twelve flags is cleared when its bit is 0, so none is left over from the hero as
    // he was before the load. The bits of kivFlags not handled in this function keep their value.
    for (int bit = 0; bit < 12; ++bit) {
        hero->kivFlags = uint16_t((field & (1u << bit)) ? hero->kivFlags | kFieldKivBits[bit]
                                                        : hero->kivFlags & ~kFieldKivBits[bit]);
    }
    hero->creatureFlags = uint16_t((field & (1u << 12)) ? hero->creatureFlags | CreatureFlag::Teleporting
                                                         : hero->creatureFlags & ~CreatureFlag::Teleporting);
    hero->kivFlags = uint16_t((field & (1u << 13)) ? hero->kivFlags | KivFlag::VisitedLevel7
                                                   : hero->kivFlags & ~KivFlag::VisitedLevel7);
    hero->kivFlags2 = uint16_t((field & (1u << 14)) ? hero->kivFlags2 | KivFlag2::VisitedLevel11
                                                    : hero->kivFlags2 & ~KivFlag2::VisitedLevel11);
    // Without a shadow both saved shadow bits are dropped. The reference makes the two assignments
    // act on the shadow's own flags.
    if (hero->shadow) {
        uint16_t& sf = hero->shadow->flags;
        sf = uint16_t((field & (1u << 15)) ? sf | CreatureShadow::Flag::Enabled : sf & ~CreatureShadow::Flag::Enabled);
        sf = uint16_t((r.shadowBits & 1) ? sf | CreatureShadow::Flag::FromBoxBottom
                                         : sf & ~CreatureShadow::Flag::FromBoxBottom);
    }

    // These three animations are needed in their slots only while a brew is ready. FillSlot leaves
    // any that are already there.
    if (hero->brewReady) {
        FillSlot(hero, 22, "EVILFART.BAN", 6017);
        FillSlot(hero, 24, "EXPLO2.BAN", 301);
        FillSlot(hero, 23, "KIVBLOW.BAN", 25);
    }
    return kKivSaveRecordSize;
}

// Returns a copy read out of the global save block. A change to it has no effect until it is
// written back, as SaveAtContinuePoint does.
QuikSaveWorldPlace Kiv_SavedPlace()
{
    return SaveLayout_Read<QuikSaveWorldPlace>(gQuikSaveBlock + kQuikSaveWorldOffset);
}

void Kiv::SaveAtContinuePoint()
{
    // The whole place is read, one field is changed and the whole is written back, so the other
    // fields of the saved place survive. The checkpoint copy goes into the block next, and
    // QuikSave_Save is called last, when both are in it.
    QuikSaveWorldPlace place = Kiv_SavedPlace();
    place.continuePoint = continuePointId;
    SaveLayout_Write(place, gQuikSaveBlock + kQuikSaveWorldOffset);
    Kiv_WriteCheckpoint(gQuikSaveBlock);
    QuikSave_Save();
}

// Writes three parts at their own offsets: the world, the hero's record and the switches. With no
// block or no hero nothing is written, so the earlier checkpoint stays whole.
void Kiv_WriteCheckpoint(uint8_t* block)
{
    Kiv* hero = Kiv_Get();
    if (!block || !hero) {
        return;
    }
    QuikSave_WriteWorld(block + kCheckpointWorldOffset);
    // WriteSaveRecord keeps part of the word at 214 of its buffer, so those bits carry over from
    // what this block held before.
    hero->WriteSaveRecord(block + kCheckpointHeroOffset);
    std::memcpy(block + kCheckpointSwitchesOffset, gSwitches, kSwitchCount);
}

// Starts the move to a saved place. A missing or short record returns 0 and changes nothing;
// otherwise 1 means the map change has been requested, not that he has arrived. M_Restore does the
// placing.
int16_t Kiv::BeginRestoreFromRecord(const uint8_t* record, size_t size)
{
    if (!record || size < kKivPlacementRecordSize) {
        return 0;
    }
    // Copied now: the motion reads it a frame later, when the caller's buffer may be gone.
    const KivPlacementRecord r = SaveLayout_Read<KivPlacementRecord>(record);
    Placement& p = placementRecord;
    p.set = true;
    // The limit is in whole units, so that multiplying by kFixedOne in M_Restore stays within
    // kCreatureRestoreReach.
    p.x = std::clamp(r.x, -kCreatureRestoreReach / kFixedOne, kCreatureRestoreReach / kFixedOne);
    p.y = std::clamp(r.y, -kCreatureRestoreReach / kFixedOne, kCreatureRestoreReach / kFixedOne);
    p.level = r.level;
    p.path = r.path;
    p.lineType = r.lineType;
    p.faceLeft = r.facing & 1;
    p.frame = r.frame;
    p.subState = r.subState;
    p.motionTimer = Stamp(r.motionTimer);
    currentMotion = KivMotion::Restore;
    creatureFlags |= CreatureFlag::MotionChanged;
    // M_Restore takes 0 as the sign of its first call, so the timer must start there. The saved
    // timer waits in placementRecord until he is placed.
    motionTimer = 0;
    Music_Request(MusicMood::None, this, 0, 0);
    gMapManager.RequestChange(p.level, p.path, r.camera, 0, 0, 0);
    return 1;
}

// Runs as his motion until he is placed. The first call with a record only moves the timer from 0
// to 1, and the next call puts him down, as a standing or a falling hero.
void Kiv::M_Restore()
{
    // Posted on every call, also on the one that only waits.
    EventBoard_Post(Event::HeroPlacing, this);
    if (!placementRecord.set) {
        // Saved while being placed: the place is not in the quick-save record, so he stands where he is.
        StandStill();
        return;
    }
    if (motionTimer == 0) {
        motionTimer = 1;
        return;
    }
    const Placement p = placementRecord;
    // Cleared once copied, so a record places him a single time.
    placementRecord.set = false;
    x = p.x * kFixedOne;
    y = p.y * kFixedOne;
    CollisionLine* line = nullptr;
    Fixed16 hx, hy;
    // Looks for a floor of the saved line type from 60 units above the saved point to 60 below.
    // With y at 400 the ray runs from 340 to 460, and a hit at 412 stands him at 412 in Idle. With
    // no hit he keeps the saved height and falls.
    if (gCollisionLines &&
        gCollisionLines->Raycast(Fx16(x), Fx16(y - 60 * kFixedOne), Fx16(x), Fx16(y + 60 * kFixedOne), &line, &hx, &hy,
                                 LineType_Mask(p.lineType)) &&
        line) {
        floorLine = line;
        y = hy.raw();
        currentMotion = KivMotion::Idle;
    } else {
        floorLine = nullptr;
        currentMotion = KivMotion::Fall;
    }
    creatureFlags |= CreatureFlag::MotionChanged;
    kivFlags &= uint16_t(~KivFlag::SoftLanding);
    // Has to come after y is settled, so that the last floor height belongs to the new place and
    // not to the map he left.
    lastFloorY = y;
    subState = p.subState;
    // Replaces the 1 that marked the waiting call with the timer from the record.
    motionTimer = p.motionTimer;
    restoreFrame = p.frame;
    anim.flags = uint16_t(p.faceLeft ? anim.flags | AnimFlag::FlipX : anim.flags & ~AnimFlag::FlipX);
    // Done after x and y are set, since the check is about where he now stands.
    CheckCameraEdge(1);
    anim.flags |= AnimFlag::Visible;
    // The carried items are handed over for the level and path he arrives in. Nothing happens when
    // he carries none or the link is empty.
    if (throwableCount > 0 && gKivLinks.addCarried) {
        gKivLinks.addCarried(p.level, p.path, throwableCount);
    }
}

// The buffer checks and returned sizes use the constants, while reading and writing follow the
// layouts. A field added to a record without changing its constant stops the build here.
static_assert(SaveLayout_Size<KivSaveRecord>() == kKivSaveRecordSize);
static_assert(SaveLayout_Size<KivPlacementRecord>() == kKivPlacementRecordSize);
