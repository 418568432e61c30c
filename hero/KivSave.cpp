// The hero's quick-save record, his rebuild from it (entry 69 of the quick-load table) and the restart copy he
// writes into the save block at a checkpoint.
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
#include "engine/state/SaveRecordFields.h"
#include "engine/world/CollisionLines.h"
#include "engine/world/MapManager.h"
#include "hero/Kiv.h"
#include "hero/KivLevelTint.h"
#include "hero/KivLinks.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace {

constexpr uint32_t kAnim = ResourceType_Make("Anim");

// The original id of the live object an id names, else the id as it stands.
int32_t OriginalOf(int32_t id)
{
    const GameObject* o = gObjectIds ? gObjectIds->Find(id) : nullptr;
    return o ? o->originalId : id;
}

using SaveRecordFields::Get16;
using SaveRecordFields::Get32;
using SaveRecordFields::Put16;
using SaveRecordFields::Put32;

// Flag bits of the hero that the bit field at 212 keeps, bit by bit from bit 0 up (bits 12-15 are elsewhere).
constexpr uint16_t kFieldKivBits[12] = {0x0001, 0x0002, 0x0004,      0x0008, KivFlag::ChantLatched,
                                        KivFlag::SoftLanding, 0x0080, KivFlag::RemarkAfterChant,
                                        KivFlag::Frozen, KivFlag::LedgeVoiceSaid, 0x2000, KivFlag::TessukPower};

// Puts a resident 'Anim' (loading its file first when it is not) into an empty slot, with a reference.
void MakeResident(const char* file, uint32_t animId)
{
    if (!ResourceHeap_Find(kAnim, animId, 0, 0) && gResourceLoader) {
        gResourceLoader->RequestFile(file, nullptr, 0, nullptr, 0);
        gResourceLoader->WaitUntilIdle(0);
    }
}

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
    if (!(hero->creatureFlags & CreatureFlag::ColourOverridden)) {
        return nullptr;
    }
    for (int16_t i = 0; gObjectList && i < gObjectList->count && gObjectList->items[i]; ++i) {
        auto* o = static_cast<const GameObject*>(gObjectList->items[i]);
        if (o->type == uint16_t(ObjectType::PaletteFlash) && !o->Has(ObjectFlag::Dead) &&
            static_cast<const PaletteFlash*>(o)->target == hero->id) {
            return static_cast<const PaletteFlash*>(o);
        }
    }
    return nullptr;
}

} // namespace

int32_t Kiv::WriteSaveRecord(uint8_t* b)
{
    Put16(b, 0, uint16_t(ObjectType::Kiv));
    Put32(b, 4, x);
    Put32(b, 8, y);
    Put32(b, 12, vx);
    Put32(b, 16, vy);
    Put16(b, 20, path);
    Put16(b, 22, level);
    Put32(b, 24, scale);
    Put16(b, 28, layer);
    // Under a palette flash his own colour is the one the flash gives back.
    const PaletteFlash* flash = FlashOn(this);
    Put16(b, 30, flash ? flash->savedRed : red);
    Put16(b, 32, flash ? flash->savedGreen : green);
    Put16(b, 34, flash ? flash->savedBlue : blue);
    Put16(b, 36, (anim.flags & AnimFlag::FlipX) ? 1 : 0);
    Put16(b, 38, currentMotion);
    Put16(b, 40, anim.frameIndex);
    Put16(b, 42, anim.delayCount ? anim.delayCount : 1);
    b[44] = uint8_t(anim.layer);
    b[45] = (anim.flags & AnimFlag::Visible) ? 1 : 0;
    b[46] = (flags & ObjectFlag::Drawable) ? 1 : 0;
    Put32(b, 48, health);
    Put16(b, 52, currentMotion);
    Put16(b, 54, nextMotion);
    Put16(b, 56, lastFloorY / kFixedOne);
    Put16(b, 58, floorLine ? floorLine->type : -1);
    Put32(b, 60, OriginalOf(platformId));
    Put16(b, 64, (creatureFlags & CreatureFlag::Dead) ? 1 : 0);
    Put16(b, 66, (creatureFlags & CreatureFlag::Invisible) ? 1 : 0);
    b[68] = gControlledCharacter == this ? 1 : 0;
    Put32(b, 72, airDrag);
    Put32(b, 76, deathWord);
    Put32(b, 80, int32_t(uint16_t(subState)));
    Put32(b, 84, motionTimer);
    Put32(b, 88, stepTimer);
    Put32(b, 92, healFrame);
    Put16(b, 96, mood);
    Put16(b, 98, pendingVoice);
    Put32(b, 100, pendingVoiceFrame);
    Put32(b, 104, powerExpiry);
    b[108] = uint8_t(throwableCount);
    b[109] = (kivFlags & KivFlag::Dying) ? 1 : 0;
    b[110] = uint8_t(destroyerPower);
    b[111] = uint8_t(invisibilityPower);
    Put16(b, 112, Input_ToRecordedBits(latchedInput));
    Put16(b, 114, Input_ToRecordedBits(latchedReleased));
    Put16(b, 116, hitMotion);
    Put32(b, 120, int32_t(uint32_t(gFrameCounter) - uint32_t(motionStartFrame)));
    const int32_t ids[8] = {fadeId,          irisId,     sparkleSwarmId, chantTargetId,
                            heldThrowableId, pullRingId, pickUpTargetId, workWheelId};
    for (size_t i = 0; i < 8; ++i) {
        Put32(b, 124 + i * 4, OriginalOf(ids[i]));
    }
    Put32(b, 156, invisibilityEnd);
    Put16(b, 160, chantReleased);
    Put16(b, 162, invisibilityDuration);
    b[164] = storyStonePos;
    Put32(b, 168, storyStoneType);
    for (size_t i = 0; i < 5; ++i) {
        Put16(b, 172 + i * 2, storyStoneWords[i]);
        Put16(b, 182 + i * 2, reservedWords[i]);
    }
    Put16(b, 192, brewReady);
    Put16(b, 194, travelLevel);
    Put16(b, 196, travelPath);
    Put16(b, 198, travelCamera);
    Put16(b, 200, travelWellId);
    b[202] = uint8_t(throwDirection);
    Put16(b, 204, portalJumpStep);
    Put32(b, 208, OriginalOf(portalId));

    uint16_t field = 0;
    for (int bit = 0; bit < 12; ++bit) {
        if (kivFlags & kFieldKivBits[bit]) {
            field |= uint16_t(1u << bit);
        }
    }
    if (creatureFlags & CreatureFlag::Teleporting) {
        field |= 1u << 12;
    }
    if (kivFlags & KivFlag::VisitedLevel7) {
        field |= 1u << 13;
    }
    if (kivFlags2 & KivFlag2::VisitedLevel11) {
        field |= 1u << 14;
    }
    if (shadow && (shadow->flags & CreatureShadow::Flag::Enabled)) {
        field |= 1u << 15;
    }
    Put16(b, 212, field);
    uint16_t word = uint16_t(LoadLE16(b + 214) & ~1u);
    if (shadow && (shadow->flags & CreatureShadow::Flag::FromBoxBottom)) {
        word |= 1;
    }
    Put16(b, 214, word);
    return kKivSaveRecordSize;
}

namespace {

// 12288 units either way and 64 units a frame: far beyond any level, well inside 16.16 arithmetic.
constexpr int32_t kRestoreReach = 0x30000000;
constexpr int32_t kRestoreSpeed = 0x400000;
// Frame-counter stamps: a year of frames either way, so a stamp plus or minus a delay cannot overflow.
constexpr int32_t kRestoreFrames = 0x40000000;

int32_t Stamp(const uint8_t* b, size_t offset)
{
    return std::clamp(SaveRecordFields::Get32(b, offset), -kRestoreFrames, kRestoreFrames);
}

} // namespace

int32_t Kiv_Restore(const uint8_t* b, size_t size)
{
    if (!b || size < size_t(kKivSaveRecordSize)) {
        return kKivSaveRecordSize;
    }
    Kiv* hero = Kiv_Get();
    if (!hero) {
        // The block has already given back the switches and counters that a new hero would reset.
        static SavedCounters saved;
        saved.Take();
        hero = new (std::nothrow) Kiv(kKivStartFrameSet, 85, 57, 55);
        saved.Give();
        if (!hero) {
            return kKivSaveRecordSize;
        }
        gHero = hero;
    }
    if (b[68]) {
        gControlledCharacter = hero;
    }

    hero->currentRecord = nullptr;
    hero->floorLine = nullptr;
    // A damaged record must not carry the hero to places or speeds his arithmetic cannot hold.
    hero->x = std::clamp(Get32(b, 4), -kRestoreReach, kRestoreReach);
    hero->y = std::clamp(Get32(b, 8), -kRestoreReach, kRestoreReach);
    hero->vx = std::clamp(Get32(b, 12), -kRestoreSpeed, kRestoreSpeed);
    hero->vy = std::clamp(Get32(b, 16), -kRestoreSpeed, kRestoreSpeed);
    hero->airDrag = std::clamp(Get32(b, 72), 0, kFixedOne);
    hero->deathWord = Get32(b, 76);
    hero->path = Get16(b, 20);
    hero->level = Get16(b, 22);
    hero->scale = std::clamp(Get32(b, 24), kFixedOne / 4, kFixedOne * 2);
    hero->layer = Get16(b, 28);
    hero->creatureFlags = uint16_t(Get16(b, 64) ? hero->creatureFlags | CreatureFlag::Dead
                                                : hero->creatureFlags & ~CreatureFlag::Dead);
    hero->creatureFlags = uint16_t(Get16(b, 66) ? hero->creatureFlags | CreatureFlag::Invisible
                                                : hero->creatureFlags & ~CreatureFlag::Invisible);

    int16_t motion = Get16(b, 38);
    if (motion < 0 || motion >= kKivMotionCount) {
        motion = KivMotion::Idle;
    }
    hero->currentMotion = motion;
    ResourceHandle set = hero->SelectAnimSet(motion);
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
    anim.frameIndex = std::clamp<int16_t>(Get16(b, 40), -1, int16_t(frames > 0 ? frames - 1 : 0));
    anim.delayCount = uint16_t(Get16(b, 42));
    anim.flags = uint16_t(Get16(b, 36) ? anim.flags | AnimFlag::FlipX : anim.flags & ~AnimFlag::FlipX);
    hero->flags = uint16_t(b[46] ? hero->flags | ObjectFlag::Drawable : hero->flags & ~ObjectFlag::Drawable);
    anim.flags = uint16_t(b[45] ? anim.flags | AnimFlag::Visible : anim.flags & ~AnimFlag::Visible);
    anim.layer = int8_t(b[44]);
    if (anim.frameIndex == int16_t(anim.GetFrameCount()) - 1) {
        anim.state |= AnimState::LastFrame;
    }
    // A death darkens him by his tint and a fader darkens his palette; both come back as the level has them.
    anim.LoadFramePalette();
    hero->SetTintForLevel(kKivLevelTint, hero->level);
    anim.blendMode = 0;
    anim.flags = uint16_t((anim.flags | AnimFlag::SemiTransparent) & ~AnimFlag::RawTexture);

    hero->health = Get32(b, 48);
    hero->currentMotion = Get16(b, 52) >= 0 && Get16(b, 52) < kKivMotionCount ? Get16(b, 52) : motion;
    const int16_t next = Get16(b, 54);
    hero->nextMotion = next >= 0 && next < kKivMotionCount ? next : int16_t(KivMotion::Idle);
    hero->lastFloorY = Get16(b, 56) * kFixedOne;
    hero->platformId = Get32(b, 60);
    hero->subState = Get16(b, 80);
    hero->motionTimer = Stamp(b, 84);
    hero->stepTimer = Stamp(b, 88);
    hero->healFrame = Stamp(b, 92);
    hero->mood = Get16(b, 96);
    hero->pendingVoice = Get16(b, 98);
    hero->pendingVoiceFrame = Stamp(b, 100);
    hero->throwableCount = int8_t(b[108]);
    hero->powerExpiry = Stamp(b, 104);
    hero->destroyerPower = int8_t(b[110]);
    const bool destroyer = hero->powerExpiry && hero->destroyerPower;
    if (destroyer && !hero->HasVantaxisAnims()) {
        MakeResident("VANTPORT.BND", 117);
        MakeResident("SPLINE.BAN", 355);
        hero->LoadVantaxisAnims();
    } else if (!destroyer && hero->HasVantaxisAnims()) {
        hero->FreeVantaxisAnims();
    }

    hero->kivFlags = uint16_t(b[109] ? hero->kivFlags | KivFlag::Dying : hero->kivFlags & ~KivFlag::Dying);
    hero->invisibilityPower = b[111];
    hero->creatureFlags |= CreatureFlag::JustRestored;
    hero->savedLineType = Get16(b, 58);
    hero->latchedInput = Input_FromRecordedBits(LoadLE16(b + 112));
    hero->latchedReleased = Input_FromRecordedBits(LoadLE16(b + 114));
    const int16_t hit = Get16(b, 116);
    hero->hitMotion = hit >= -1 && hit < kKivMotionCount ? hit : int16_t(-1);
    // Frames since the motion began, counted with wrap-around: a damaged record cannot overflow it.
    hero->motionStartFrame = int32_t(uint32_t(gFrameCounter) - uint32_t(Get32(b, 120)));
    int32_t* ids[8] = {&hero->fadeId,          &hero->irisId,     &hero->sparkleSwarmId, &hero->chantTargetId,
                       &hero->heldThrowableId, &hero->pullRingId, &hero->pickUpTargetId, &hero->workWheelId};
    for (size_t i = 0; i < 8; ++i) {
        *ids[i] = Get32(b, 124 + i * 4);
    }
    hero->faderId = -1;
    hero->invisibilityEnd = Stamp(b, 156);
    hero->chantReleased = Get16(b, 160);
    hero->invisibilityDuration = Get16(b, 162);
    hero->storyStonePos = b[164];
    hero->storyStoneType = Get32(b, 168);
    for (size_t i = 0; i < 5; ++i) {
        hero->storyStoneWords[i] = Get16(b, 172 + i * 2);
        hero->reservedWords[i] = Get16(b, 182 + i * 2);
    }
    hero->brewReady = Get16(b, 192);
    hero->travelLevel = Get16(b, 194);
    hero->travelPath = Get16(b, 196);
    hero->travelCamera = Get16(b, 198);
    hero->travelWellId = Get16(b, 200);
    hero->throwDirection = int8_t(b[202]);
    hero->portalJumpStep = Get16(b, 204);
    hero->portalId = Get32(b, 208);

    const uint16_t field = LoadLE16(b + 212);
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
    if (hero->shadow) {
        uint16_t& sf = hero->shadow->flags;
        sf = uint16_t((field & (1u << 15)) ? sf | CreatureShadow::Flag::Enabled : sf & ~CreatureShadow::Flag::Enabled);
        sf = uint16_t((LoadLE16(b + 214) & 1) ? sf | CreatureShadow::Flag::FromBoxBottom
                                               : sf & ~CreatureShadow::Flag::FromBoxBottom);
    }

    if (hero->brewReady) {
        FillSlot(hero, 22, "EVILFART.BAN", 6017);
        FillSlot(hero, 24, "EXPLO2.BAN", 301);
        FillSlot(hero, 23, "KIVBLOW.BAN", 25);
    }
    return kKivSaveRecordSize;
}

void Kiv_WriteCheckpoint(uint8_t* block)
{
    Kiv* hero = Kiv_Get();
    if (!block || !hero) {
        return;
    }
    QuikSave_WriteWorld(block + kCheckpointWorldOffset);
    hero->WriteSaveRecord(block + kCheckpointHeroOffset);
    std::memcpy(block + kCheckpointSwitchesOffset, gSwitches, kSwitchCount);
}

int16_t Kiv::BeginRestoreFromRecord(const uint8_t* record, size_t size)
{
    if (!record || size < kKivPlacementRecordSize) {
        return 0;
    }
    // Copied now: the motion reads it a frame later, when the caller's buffer may be gone.
    Placement& p = placementRecord;
    p.set = true;
    p.x = std::clamp(SaveRecordFields::Get32(record, 548), -kRestoreReach / kFixedOne, kRestoreReach / kFixedOne);
    p.y = std::clamp(SaveRecordFields::Get32(record, 552), -kRestoreReach / kFixedOne, kRestoreReach / kFixedOne);
    p.level = Get16(record, 564);
    p.path = Get16(record, 566);
    p.lineType = record[570];
    p.faceLeft = record[572] & 1;
    p.frame = Get16(record, 576);
    p.subState = Get16(record, 580);
    p.motionTimer = Stamp(record, 584);
    currentMotion = KivMotion::Restore;
    creatureFlags |= CreatureFlag::MotionChanged;
    motionTimer = 0;
    Music_Request(MusicMood::None, this, 0, 0);
    gMapManager.RequestChange(p.level, p.path, Get16(record, 568), 0, 0, 0);
    return 1;
}

void Kiv::M_Restore()
{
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
    placementRecord.set = false;
    x = p.x * kFixedOne;
    y = p.y * kFixedOne;
    CollisionLine* line = nullptr;
    Fixed16 hx, hy;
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
    lastFloorY = y;
    subState = p.subState;
    motionTimer = p.motionTimer;
    restoreFrame = p.frame;
    anim.flags = uint16_t(p.faceLeft ? anim.flags | AnimFlag::FlipX : anim.flags & ~AnimFlag::FlipX);
    CheckCameraEdge(1);
    anim.flags |= AnimFlag::Visible;
    if (throwableCount > 0 && gKivLinks.addCarried) {
        gKivLinks.addCarried(p.level, p.path, throwableCount);
    }
}
