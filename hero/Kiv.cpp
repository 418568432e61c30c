// The hero object: construction and destruction, the per-frame update around the motion call, rendering, the
// animation-set slots, camera and level reactions, the records he reacts to, and his sound tables.
#include "hero/Kiv.h"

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

#include <new>

namespace {

constexpr uint32_t kAnim = ResourceType_Make("Anim");
constexpr int32_t kOriginalId = -0x10000;

// {level, red, green, blue}, ended by the default row 255.
constexpr uint8_t kKivLevelTint[] = {1,  102, 102, 102, 2,  102, 102, 80,  3,   120, 90,  120, 4,   102, 70,  90,
                                     5,  120, 102, 82,  6,  102, 102, 102, 7,   102, 70,  90,  8,   102, 102, 102,
                                     9,  102, 102, 102, 10, 102, 102, 102, 11,  120, 90,  120, 12,  120, 102, 82,
                                     13, 102, 102, 102, 14, 120, 90,  80,  255, 102, 102, 102};

// Rows of the movement sounds and voices, by row number; rows the hero never plays stay empty.
constexpr SoundEffectDef kNoRow{0, 0, 0, 0, 0, 0};
constexpr SoundEffectDef kKivMoveSounds[26] = {
    kNoRow, kNoRow, {0, 3, 59, 67, -1, 1}, kNoRow, {0, 3, 58, 52, -1, 1}, {0, 3, 67, 45, -1, 1},
    {0, 3, 57, 60, -1, 1}, kNoRow, kNoRow, {0, 3, 72, 70, -1, 1}, {0, 3, 36, 50, -127, 0}, {0, 3, 37, 50, -127, 0},
    {0, 3, 38, 50, -127, 0}, {0, 3, 36, 55, 0, 127}, {0, 3, 37, 55, 0, 127}, {0, 3, 38, 55, 0, 127},
    {0, 3, 61, 50, -1, 1}, {0, 3, 73, 127, -1, 1}, kNoRow, {0, 65, 64, 60, -1, 0}, kNoRow, kNoRow, kNoRow, kNoRow,
    kNoRow, {0, 23, 60, 90, 0, 0},
};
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
        gResourceLoader->RequestFile(file, nullptr, 0, nullptr, 0);
        gResourceLoader->WaitUntilIdle(0);
        h = ResourceHeap_Find(kAnim, animId, 0, 0);
    }
    if (h && takeRef) {
        ResourceHeap_AddRef(h);
    }
    return h;
}

void AttachLoaded(Kiv* hero, const char* file, uint32_t animId)
{
    EnsureAnim(file, animId, false);
    hero->AttachResource(kAnim, animId);
}

// Marks the object of an id dead and forgets the id.
void KillById(int32_t* id)
{
    if (GameObject* o = gObjectIds ? gObjectIds->Find(*id) : nullptr) {
        o->flags |= ObjectFlag::Dead;
    }
    *id = -1;
}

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

// Plays one row of the hero's tables; a source other than the hero is heard by where it is. Neighbour cameras
// play at the nearer side's volume (the note player has no stereo form).
void PlayRow(const SoundEffectDef& row, int16_t volume, int16_t pitchMin, int16_t pitchMax,
             const AnimatedObject* source)
{
    if (source->scale != kFixedOne) {
        volume = int16_t(volume * 2 / 3);
    }
    if (static_cast<const void*>(source) != static_cast<const void*>(gHero)) {
        switch (CameraSide(gMapManager.DirectionOfPoint(source->level, source->path, source->x, source->y))) {
        case CameraSide::Current:
            break;
        case CameraSide::Above:
        case CameraSide::Below:
        case CameraSide::Left:
        case CameraSide::Right:
            volume = int16_t(volume * 2 / 3);
            break;
        default:
            return;
        }
    }
    Sound_PlayNote(row.bankIndex, row.program, row.note, volume, pitchMin, pitchMax);
}

bool PortalIdService(int32_t* out)
{
    Kiv* hero = Kiv_Get();
    if (!hero) {
        return false;
    }
    *out = hero->portalId;
    return true;
}

} // namespace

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
    if (gHero == kNoHero || reinterpret_cast<const GameObject*>(gHero)->type != uint16_t(ObjectType::Kiv)) {
        return nullptr;
    }
    return gHero;
}

void Kiv_InstallServices()
{
    gHeroServices = HeroServices{&PortalIdService};
}

Kiv::Kiv(int32_t frameTableOffset, int16_t, int16_t, int16_t) : Creature(kKivResourceSlots)
{
    type = uint16_t(ObjectType::Kiv);
    flags |= ObjectFlag::Persistent;
    originalId = kOriginalId;
    Game_ResetCounters();

    for (int16_t i = 0; i < kKivResourceSlots && i < resources.count; ++i) {
        resources.items[i] = nullptr;
    }
    resources.items[0] = EnsureAnim("KIVBSIC.BAN", 10, true);
    resources.items[1] = EnsureAnim("KIVBSIC1.BAN", 55, true);
    EnsureAnim("KIVEDGE.BAN", 43, true);
    EnsureAnim("KIVKNFD.BAN", 27, true);
    EnsureAnim("KIVOMM.BAN", 48, true);
    EnsureAnim("KIVKNBK.BAN", 26, true);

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
    KillById(&fadeId);
    KillById(&irisId);
    KillById(&sparkleSwarmId);
    KillById(&heldThrowableId);
    KillById(&faderId);
    // The target of the chant, the item his hand reaches for and the ring he hangs on belong to the level.
    chantTargetId = -1;
    pickUpTargetId = -1;
    pullRingId = -1;
    workWheelId = -1;
    Sound_StopSequence(SeqId::Ohm);
    for (int16_t slot = 0; slot < kKivResourceSlots && slot < resources.count; ++slot) {
        if (resources.items[slot]) {
            ResourceHeap_Release(static_cast<ResourceHandle>(resources.items[slot]));
            resources.items[slot] = nullptr;
        }
    }
    if (gControlledCharacter == this) {
        gControlledCharacter = nullptr;
    }
    if (gHero == this) {
        gHero = kNoHero;
    }
}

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
    if (set != animSetIndex) {
        if (animSetIndex > 1 && resources.items[animSetIndex]) {
            ResourceHeap_Release(static_cast<ResourceHandle>(resources.items[animSetIndex]));
            resources.items[animSetIndex] = nullptr;
        }
        if (set > 1) {
            resources.items[set] = ResourceHeap_Find(kAnim, kKivAnimSets[size_t(set)].animId, 1, 0);
        }
        animSetIndex = set;
    }
    return static_cast<ResourceHandle>(resources.items[set]);
}

void Kiv::FreeBasicAnims()
{
    if (resources.count > 0 && resources.items[0]) {
        ResourceHeap_Release(static_cast<ResourceHandle>(resources.items[0]));
        resources.items[0] = nullptr;
    }
}

void Kiv::ReloadBasicAnims()
{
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

void Kiv::Update()
{
    if (gHeroInvulnerable) {
        creatureFlags &= uint16_t(~CreatureFlag::Dead);
        health = kFixedOne;
    }
    creatureFlags &= uint16_t(~CreatureFlag::JustRestored);
    if (kivFlags & KivFlag::Frozen) {
        return;
    }
    if (gHeroInvulnerable) {
        health = kFixedOne;
    }
    if (!Input_IsChantHeld()) {
        kivFlags &= uint16_t(~KivFlag::ChantLatched);
        chantReleased = 1;
    }
    mood = gTessuksRescued > gTessuksKilled ? 5 : (gTessuksRescued < gTessuksKilled ? 3 : 0);

    const int16_t before = currentMotion;
    anim.flags |= AnimFlag::Animate;
    const int32_t oldX = x;
    const int32_t oldY = y;
    if (currentMotion >= 0 && currentMotion < kKivMotionCount) {
        KivMotionFn motion = Kiv_DoorMotion(currentMotion);
        motion = motion ? motion : Kiv_AirMotion(currentMotion);
        if (!motion) {
            motion = kKivMotionTable[currentMotion];
        }
        (this->*motion)();
    }
    if ((creatureFlags & CreatureFlag::JustRestored) || (kivFlags & KivFlag::Dying)) {
        return;
    }
    if (floorLine) {
        y &= ~0xFFFF;
    }
    if ((x != oldX || y != oldY) && gPathData) {
        const int32_t wx = x >> 16, wy = y >> 16;
        currentRecord = gPathData->FindRecordAt(nullptr, wx, wy, wx, wy);
        OnMapRecords(currentRecord);
    }

    if (currentMotion != before || (creatureFlags & CreatureFlag::MotionChanged)) {
        creatureFlags &= uint16_t(~CreatureFlag::MotionChanged);
        if (currentMotion != KivMotion::Unused12 && !(kivFlags & KivFlag::Dying)) {
            anim.SetAnimation(KivAnimSet_Offset(currentMotion), SelectAnimSet(currentMotion));
            motionStartFrame = gFrameCounter;
            if (before == KivMotion::Unused12 || before == KivMotion::Restore) {
                anim.SetFrame(restoreFrame);
            }
        }
    }
    if (kivFlags & KivFlag::SwitchMotion) {
        currentMotion = restoreMotion;
        anim.SetAnimation(KivAnimSet_Offset(currentMotion), SelectAnimSet(currentMotion));
        motionStartFrame = gFrameCounter;
        anim.SetFrame(restoreFrame);
        kivFlags &= uint16_t(~KivFlag::SwitchMotion);
    }
    if (gFrameCounter >= healFrame && health > 0) {
        health = kFixedOne;
    }
    if (kivFlags2 & KivFlag2::SaveRequested) {
        kivFlags2 &= uint16_t(~KivFlag2::SaveRequested);
        StoreLE16(gQuikSaveBlock + kQuikSaveWorldOffset + 10, uint16_t(continuePointId));
        Kiv_WriteCheckpoint(gQuikSaveBlock);
        QuikSave_Save();
    }
}

void Kiv::Render(uint32_t* orderingTable)
{
    if (!(kivFlags & KivFlag::Dying)) {
        anim.scale = scale;
    }
    if (currentMotion == KivMotion::InWell2 || currentMotion == KivMotion::InWell ||
        currentMotion == KivMotion::ExpressWellTravel) {
        return;
    }
    AnimatedObject::Render(orderingTable);
}

void Kiv::OnCameraChange()
{
    const int16_t oldLevel = level;
    if (gControlledCharacter == this) {
        level = gMapManager.nextLevel;
        path = gMapManager.nextPath;
    }
    const bool levelChanged = gMapManager.nextLevel != gMapManager.level;
    const bool pathChanged = gMapManager.nextPath != gMapManager.path;
    if (levelChanged) {
        if (gMapManager.nextLevel == 1 && !gPadInput.IsDemoPlaying()) {
            pendingVoice = 3;
            pendingVoiceFrame = gFrameCounter + 35;
        }
        SetTintForLevel(kKivLevelTint, gMapManager.nextLevel);
        if (gMapManager.level != 0) {
            throwableCount = 0;
            powerExpiry = 0;
        }
        if (gMapManager.nextLevel == 2 && gMapManager.level == 7) {
            kivFlags |= KivFlag::VisitedLevel7;
        }
        if (gMapManager.nextLevel == 2 && gMapManager.level == 11) {
            kivFlags2 |= KivFlag2::VisitedLevel11;
        }
        if (gMapManager.nextLevel == 0 || gMapManager.nextLevel == 16) {
            flags |= ObjectFlag::Dead;
        }
    }
    if (levelChanged || pathChanged) {
        powerExpiry = 0;
        if (gMapManager.level != 0) {
            brewReady = 0;
        }
    }
    (void)oldLevel;
}

void Kiv::OnMapRecords(MapRecord record)
{
    const int32_t wx = x >> 16, wy = y >> 16;
    for (; record && gPathData; record = gPathData->FindRecordAt(record, wx, wy, wx, wy)) {
        switch (record.type()) {
        case MapRecordType::Checkpoint:
            if (record.state() == 0 && ScaleAllowed(record.S16(16), scale) && health > 0 &&
                !(creatureFlags & CreatureFlag::Dead)) {
                record.SetState(1);
                kivFlags2 |= KivFlag2::SaveRequested;
                continuePointId = record.S16(18);
            }
            break;
        case MapRecordType::DeadlyDrop:
            Kiv_PlayVoice(15, 0, 0, this);
            EventBoard_Post(Event::Noise, this);
            EventBoard_Post(Event::SuspiciousNoise, this);
            EventBoard_Post(Event::Scare, this);
            EventBoard_Post(Event::LoudNoise, this);
            break;
        case MapRecordType::SwitchReset:
            if (record.state() == 0 || record.S16(28) != 0) {
                record.SetState(1);
                if (record.S16(16) != 0) {
                    for (int16_t s = record.S16(18); s <= record.S16(20); ++s) {
                        if (SwitchTable_Get(s) > 1 && SwitchTable_Get(s) != record.S16(22)) {
                            SwitchTable_Set(s, 0);
                        }
                    }
                }
                if (record.S16(24) != 0) {
                    MapRecord_ResetPath(record.S16(26));
                }
            }
            break;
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
    if (!(kivFlags & KivFlag::Dying)) {
        SetMotion(KivMotion::WalkOffEdge);
    }
    platform->RemoveRider(this);
    platformId = -1;
    lastFloorY = y;
    workWheelId = -1;
}

void Kiv_PlayMoveSound(int16_t kind, int16_t volume, int16_t pitch, const AnimatedObject* source)
{
    (void)pitch;
    const bool invisible =
        source->Has(ObjectFlag::IsCreature) &&
        (static_cast<const Creature*>(source)->creatureFlags & CreatureFlag::Invisible) != 0;
    int16_t row = -1;
    switch (kind) {
    case 0:
        row = 11;
        volume = volume ? volume : 40;
        break;
    case 1:
    case 2: {
        row = int16_t(Math_Random(kind == 1 ? 10 : 13, kind == 1 ? 12 : 15));
        if (!volume) {
            volume = int16_t(Math_Random(kind == 1 ? 54 : 66, kind == 1 ? 58 : 70) * (invisible ? 3 : 1));
        }
        break;
    }
    case 3: row = 5; break;
    case 4: row = 4; break;
    case 5: {
        const bool half = source->scale != kFixedOne;
        const SoundEffectDef& land = kKivMoveSounds[2];
        const SoundEffectDef& voice = kKivVoices[16];
        PlayRow(land, int16_t(half ? land.defaultVolume / 2 : land.defaultVolume), land.pitchMin, land.pitchMax,
                source);
        PlayRow(voice, int16_t(half ? voice.defaultVolume / 2 : voice.defaultVolume), 0, 0, source);
        return;
    }
    case 6: row = 2; break;
    case 7: row = 16; break;
    case 8: row = 6; break;
    case 9:
    case 11:
        Sfx_Play(32, int16_t(source->scale != kFixedOne ? 20 : 35), kFixedOne);
        return;
    case 10: row = 19; break;
    case 12: row = 25; break;
    case 13: {
        const int16_t l = gMapManager.level;
        row = (l == 1 || l == 5 || l == 6 || l == 8 || l == 9) ? 2 : 9;
        break;
    }
    case 14: row = 17; break;
    default: return;
    }
    const SoundEffectDef& def = kKivMoveSounds[row];
    PlayRow(def, volume ? volume : def.defaultVolume, def.pitchMin, def.pitchMax, source);
}

void Kiv_PlayVoice(int16_t index, int16_t volume, int16_t pitch, const AnimatedObject* source)
{
    if (index == 8 && static_cast<const void*>(source) == static_cast<const void*>(gHero) &&
        gMapManager.level == 10) {
        index = 10;
    }
    if (index == 14 || index == 26) {
        const int16_t v = source->scale != kFixedOne ? 90 : 127;
        Sound_PlaySequenceStereo(index == 14 ? SeqId::Oops : SeqId::StopIt, 1, v, v);
        return;
    }
    if (index < 0 || index >= 29 || kKivVoices[index].defaultVolume == 0) {
        return;
    }
    const SoundEffectDef& def = kKivVoices[index];
    PlayRow(def, volume ? volume : def.defaultVolume, pitch, pitch, source);
}
