// Game sound: effects by id, the level's banks, the sequence bundle bound to the sequence table, and pausing.
#include "engine/sound/Sound.h"

#include "PSXEmu/LIBGPU.h"
#include "PSXEmu/LIBSND.h"
#include "engine/core/GameObject.h"
#include "engine/core/Math.h"
#include "engine/resources/LvlArchive.h"
#include "engine/resources/ResourceLoader.h"
#include "engine/sound/AmbienceStarter.h"
#include "engine/sound/AmbientSounds.h"
#include "engine/sound/MusicController.h"
#include "engine/sound/SoundCalls.h"
#include "engine/world/LevelInfo.h"
#include "engine/world/MapManager.h"

#include <algorithm>
#include <new>

// Turns effect ids and sequence rows into calls on the sound library, and loads and frees the data
// both need. Effect calls settle volume, side and pitch, look up the bank number in the level's
// list and end in Sound_KeyOn, whose voice mask serves for pitching and stopping. Sequence calls
// go through a table row, which OpenRow ties to one of 16 library slots when it is first played.
// Sound_Init comes before the rest; a level's sequences are stopped and closed before their data
// and banks are freed.
SoundBankEntry* gSoundBanks = nullptr;
SoundBankEntry gSharedBank = {"MONK.VH", "MONK.VB", -1, nullptr};
SequenceTableRow* gSequenceTable = nullptr;
// Indexed by the library's sequence number; the value is the table row open there, or -1 for a
// free slot. It mirrors openNumber in the rows, so both change together.
int16_t gOpenSequences[kOpenSequenceSlots] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
int16_t gOpenSequenceCount = 0;
// Set while Sound_KeyOn is inside the library, so that the vertical sync handler skips its tick.
int16_t gKeyOnGuard = 0;
int16_t gBankLoadFreedHero = 0;
int16_t gSequenceIdsPending = 1;
int16_t gCurrentAmbience = -1;
int16_t gSoundMode = 0;

namespace {

constexpr uint32_t kTypeVabHeader = ResourceType_Make("VABH");
constexpr uint32_t kTypeVabBody = ResourceType_Make("VABB");
constexpr uint32_t kTypeSeq = ResourceType_Make("Seq ");
constexpr uint32_t kSectorSize = 2048;

// Clamps in 32 bits before narrowing, so the result fits as long as the bounds do.
int16_t Clamp(int32_t v, int32_t lo, int32_t hi)
{
    return int16_t(std::clamp(v, lo, hi));
}

const SoundEffectDef* EffectRow(int16_t row)
{
    return row >= 0 && row < kSoundEffectCount ? &kSoundEffectTable[row] : nullptr;
}

// Bank number of an entry of the current level's list; -1 (no bank) when the list or entry is missing.
int32_t LevelBankNumber(int8_t index)
{
    if (!gSoundBanks || index < 0) {
        return -1;
    }
    // The list stores no length, only a null header file at its end, so every entry up to the
    // index is checked before the indexed one is read.
    for (int i = 0; i <= index; ++i) {
        if (!gSoundBanks[i].headerFile) {
            return -1;
        }
    }
    return gSoundBanks[index].bankNumber;
}

SequenceTableRow* Row(int16_t row)
{
    return gSequenceTable && row >= 0 && row < kSequenceCount ? &gSequenceTable[row] : nullptr;
}

bool RowPlaying(const SequenceTableRow& r)
{
    return r.openNumber >= 0 && r.data && SeqIsPlaying(r.openNumber, 0) != 0;
}

// Voice pitch in 1/128 semitone steps around the note: floor and remainder, also for negative pitches.
void ApplyPitch(uint32_t mask, int note, int32_t pitch)
{
    // Division in C++ rounds toward zero, so negative pitches are rounded down by hand to keep the
    // fine part in 0 to 127. Pitch 200 gives 1 semitone and 72; pitch -1 gives -1 semitone and
    // 127.
    const int32_t semis = pitch >= 0 ? pitch / 128 : -((-pitch + 127) / 128);
    const int32_t fine = pitch - semis * 128;
    for (int voice = 0; voice < 24; ++voice) {
        if (mask & (1u << voice)) {
            SndVoiceSetPitch(voice, note, 0, note + semis, fine);
        }
    }
}

int16_t DrawPitch(int16_t lo, int16_t hi)
{
    return int16_t(Math_Random(lo, hi));
}

// Opens a closed row in one of the 16 slots; false when none is free or the data is refused.
bool OpenRow(int16_t row, SequenceTableRow& r)
{
    if (r.openNumber >= 0) {
        return true;
    }
    // Finished sequences keep their slot until room is needed; they are closed here, and the open
    // fails only if all 16 are still playing.
    if (gOpenSequenceCount >= kOpenSequenceSlots) {
        Sound_CloseFinishedSequences();
        if (gOpenSequenceCount >= kOpenSequenceSlots) {
            return false;
        }
    }
    const ResourceHeader* h = ResourceHeap_GetHeader(r.data);
    const uint8_t* bytes = ResourceHeap_Data(r.data);
    // The stored size includes the resource header, so a smaller one would make the length passed
    // to SeqOpen wrong.
    if (!h || !bytes || h->size < kResourceHeaderSize) {
        return false;
    }
    const int32_t number = SeqOpen(bytes, h->size - kResourceHeaderSize, int(LevelBankNumber(r.bankIndex)));
    if (number < 0) {
        return false; // damaged sequence data
    }
    if (number >= kOpenSequenceSlots || gOpenSequences[number] >= 0) {
        SeqClose(number); // a slot the game does not keep: refuse rather than overwrite its books
        return false;
    }
    r.openNumber = int16_t(number);
    gOpenSequences[number] = row;
    ++gOpenSequenceCount;
    return true;
}

// Leaves gOpenSequenceCount to the caller. The slot is cleared even when the row can't be found
// because the table is gone.
void CloseSlot(int slot)
{
    const int16_t row = gOpenSequences[slot];
    SeqClose(slot);
    if (SequenceTableRow* r = Row(row)) {
        r->openNumber = -1;
    }
    gOpenSequences[slot] = -1;
}

// Clears the caller's handle as well, so releasing the same block twice does nothing the second
// time.
void ReleaseBlock(ResourceHandle& handle)
{
    if (handle) {
        ResourceHeap_Release(handle);
        handle = nullptr;
    }
}

} // namespace

// ---- Effects ----

uint32_t Sfx_Play(int16_t id, int16_t volume, int32_t scale)
{
    const SoundEffectDef* def = EffectRow(id);
    if (!def) {
        return 0;
    }
    // Volume 0 stands for the row's default, not for silence.
    if (volume == 0) {
        volume = def->defaultVolume;
    }
    if (scale == kHalfScale) {
        volume = int16_t(volume * 2 / 3);
    }
    return Sound_PlayEffect(id, volume, kRowPitch, kRowPitch);
}

// Unlike the single-volume calls, a 0 here does not pick the row's default; Sound_PlayEffectStereo
// raises each side to at least 10.
uint32_t Sfx_PlayStereo(int16_t id, int16_t left, int16_t right, int32_t scale)
{
    if (scale == kHalfScale) {
        left = int16_t(left * 2 / 3);
        right = int16_t(right * 2 / 3);
    }
    return Sound_PlayEffectStereo(id, left, right, kRowPitch, kRowPitch);
}

uint32_t Sfx_PlayPitched(int16_t id, int16_t volume, int16_t pitch, int32_t scale)
{
    const SoundEffectDef* def = EffectRow(id);
    if (!def) {
        return 0;
    }
    if (volume == 0) {
        volume = def->defaultVolume;
    }
    if (scale == kHalfScale) {
        volume = int16_t(volume * 2 / 3);
    }
    // The same value for both bounds leaves the random draw no range, so the given pitch is used;
    // 0 keeps the plain note.
    return Sound_PlayEffect(id, volume, pitch, pitch);
}

uint32_t Sfx_PlayAtSide(int16_t id, int16_t volume, int16_t side, int32_t scale)
{
    const SoundEffectDef* def = EffectRow(id);
    if (!def) {
        return 0;
    }
    // The default is filled in before the side factors apply, since the stereo path would not do
    // it. Volume 90 becomes 60 above or below, and 60 on the near side with 20 on the far side for
    // left or right. Half scale reduces these by a further third.
    if (volume == 0) {
        volume = def->defaultVolume;
    }
    switch (side) {
    case 0:
        return Sfx_Play(id, volume, scale);
    case 1:
    case 2:
        return Sfx_Play(id, int16_t(volume * 2 / 3), scale);
    case 3:
        return Sfx_PlayStereo(id, int16_t(volume * 2 / 3), int16_t(volume * 2 / 9), scale);
    case 4:
        return Sfx_PlayStereo(id, int16_t(volume * 2 / 9), int16_t(volume * 2 / 3), scale);
    default:
        return 0;
    }
}

uint32_t Sfx_PlayAtPoint(int16_t id, int16_t volume, int16_t level, int16_t path, Fixed16 x, Fixed16 y, int32_t scale)
{
    return Sfx_PlayAtSide(id, volume, gMapManager.DirectionOfPoint(level, path, x, y), scale);
}

uint32_t Sound_PlayEffect(int16_t row, int16_t volume, int16_t pitchMin, int16_t pitchMax)
{
    const SoundEffectDef* def = EffectRow(row);
    if (!def) {
        return 0;
    }
    if (volume == 0) {
        volume = def->defaultVolume;
    }
    // Each bound is replaced on its own, so a caller may fix one and leave the other to the row.
    if (pitchMin == kRowPitch) {
        pitchMin = def->pitchMin;
    }
    if (pitchMax == kRowPitch) {
        pitchMax = def->pitchMax;
    }
    volume = Clamp(volume, 1, 127);
    const int32_t bank = LevelBankNumber(def->bankIndex);
    // Bank and program share one number, the bank above the low 8 bits: bank 2, program 5 is 517.
    // A missing bank is -1 and makes the number negative, which Sound_KeyOn refuses. The note is
    // likewise scaled by 256, leaving its low byte 0.
    const uint32_t mask = Sound_KeyOn(bank * 256 + def->program, def->note * 256, volume, volume);
    if (pitchMin != 0 || pitchMax != 0) {
        Sound_SetVoicePitch(row, mask, DrawPitch(pitchMin, pitchMax));
    }
    return mask;
}

uint32_t Sound_PlayEffectStereo(int16_t row, int16_t left, int16_t right, int16_t pitchMin, int16_t pitchMax)
{
    const SoundEffectDef* def = EffectRow(row);
    if (!def) {
        return 0;
    }
    if (pitchMin == kRowPitch) {
        pitchMin = def->pitchMin;
    }
    if (pitchMax == kRowPitch) {
        pitchMax = def->pitchMax;
    }
    // The floor is 10 here against 1 in Sound_PlayEffect, so the far side of a sound stays at 10
    // or more.
    left = Clamp(left, 10, 127);
    right = Clamp(right, 10, 127);
    const int32_t bank = LevelBankNumber(def->bankIndex);
    const uint32_t mask = Sound_KeyOn(bank * 256 + def->program, def->note * 256, left, right);
    if (pitchMin != 0 || pitchMax != 0) {
        Sound_SetVoicePitch(row, mask, DrawPitch(pitchMin, pitchMax));
    }
    return mask;
}

uint32_t Sound_PlayNote(int16_t bankNumber, int16_t program, int16_t note, int16_t volume, int16_t pitchMin,
                        int16_t pitchMax)
{
    return Sound_PlayNoteStereo(bankNumber, program, note, volume, volume, pitchMin, pitchMax);
}

// Takes the bank number directly instead of looking it up through an effect row, and the pitch
// bounds as they are: kRowPitch has no special meaning here.
uint32_t Sound_PlayNoteStereo(int16_t bankNumber, int16_t program, int16_t note, int16_t left, int16_t right,
                              int16_t pitchMin, int16_t pitchMax)
{
    left = Clamp(left, 10, 127);
    right = Clamp(right, 10, 127);
    const uint32_t mask = Sound_KeyOn(bankNumber * 256 + program, note * 256, left, right);
    if (pitchMin != 0 || pitchMax != 0) {
        ApplyPitch(mask, note, DrawPitch(pitchMin, pitchMax));
    }
    return mask;
}

void (*gSoundObserver)(const SoundCallRecord& call) = nullptr;

uint32_t Sound_KeyOn(int32_t bankAndProgram, int32_t note88, int16_t left, int16_t right)
{
    // Called before the bank check, so key-ons that make no sound are recorded too. The double
    // remainder recovers the program from a negative number: bank -1 with program 5 is -251, which
    // gives 5 again.
    if (gSoundObserver) {
        gSoundObserver(
            {SoundCallKind::KeyOn, int16_t(((bankAndProgram % 256) + 256) % 256), int16_t(note88 / 256), left, right});
    }
    if (bankAndProgram < 0) {
        return 0; // no bank open for the row
    }
    // Sound_ServiceSequences runs from the vertical sync handler and ticks the library; the guard
    // keeps that tick out while the key-on is changing voices.
    gKeyOnGuard = 1;
    // The library's first volume is the right-hand one.
    const uint32_t mask = SndPlayNote(bankAndProgram, note88, right, left);
    gKeyOnGuard = 0;
    return mask & 0xFFFFFFu;
}

// The row supplies the note that the pitch is counted from, so it must be the row that was keyed
// on for these voices.
void Sound_SetVoicePitch(int16_t row, uint32_t voiceMask, int32_t pitch)
{
    if (const SoundEffectDef* def = EffectRow(row)) {
        ApplyPitch(voiceMask, def->note, pitch);
    }
}

void Sound_StopVoices(uint32_t voiceMask)
{
    for (int voice = 0; voice < 24; ++voice) {
        if (voiceMask & (1u << voice)) {
            SndVoiceRelease(voice);
        }
    }
}

// ---- Banks ----

void Sound_Init()
{
    SndLibInit();
    // The same limit sizes gOpenSequences, which is indexed by the numbers the library hands out.
    SeqSetTable(nullptr, kOpenSequenceSlots, 0);
    SndSetEffectDepth(0, 0);
    SndSetEffectType(4);
    SndEffectOn();
    SndSetTickMode(0x1000);
    VSyncSetHandler(&Sound_ServiceSequences);
    SndClockStart();
    SndSetMasterVolume(100, 100);
    std::fill(std::begin(gOpenSequences), std::end(gOpenSequences), int16_t(-1));
    gOpenSequenceCount = 0;
}

// Reads the header, opens the bank with it to get a slot, then hands over the samples from a
// second block. The entry is written only at the very end, so a failed load leaves it unchanged,
// and each failure releases the blocks taken so far.
int16_t Sound_LoadBank(SoundBankEntry* entry, uint32_t bankId)
{
    if (!entry || !entry->headerFile) {
        return 0;
    }
    LvlFileEntry file{};
    if (!gLvlArchive.Find(entry->headerFile, &file) || gLvlArchive.CheckEntry(file)) {
        return 0;
    }
    ResourceHandle header = ResourceHeap_AllocHigh(kTypeVabHeader, bankId, file.sectorCount * kSectorSize);
    if (!header) {
        return 0;
    }
    if (!gLvlArchive.ReadFile(&file, ResourceHeap_Data(header))) {
        ReleaseBlock(header);
        return 0;
    }
    // Blocks are allocated in whole sectors, but the library gets the true length: 5000 bytes in 3
    // sectors is 5000, not 6144. The minimum keeps a wrong byte size within the block.
    const uint32_t headerSize = std::min(file.byteSize, file.sectorCount * kSectorSize);
    if (gResourceLoader) {
        gResourceLoader->WaitUntilIdle(0);
    }

    LvlFileEntry bodyFile{};
    if (!entry->bodyFile || !gLvlArchive.Find(entry->bodyFile, &bodyFile) || gLvlArchive.CheckEntry(bodyFile)) {
        ReleaseBlock(header);
        return 0;
    }
    ResourceHandle body = ResourceHeap_Alloc(kTypeVabBody, bankId, bodyFile.sectorCount * kSectorSize);
    // When the body does not fit, the hero's basic animations are given up and the heap is
    // compacted for one more try. The flag stops later banks from freeing them again and tells
    // Sound_LoadLevelBanks to reload them.
    if (!body && !gBankLoadFreedHero) {
        gBankLoadFreedHero = SoundCall_FreeHeroBasicAnims() ? 1 : 0;
        ResourceHeap_Compact(0);
        body = ResourceHeap_Alloc(kTypeVabBody, bankId, bodyFile.sectorCount * kSectorSize);
    }
    if (!body) {
        ReleaseBlock(header);
        return 0;
    }
    if (!gLvlArchive.ReadFile(&bodyFile, ResourceHeap_Data(body))) {
        ReleaseBlock(body);
        ReleaseBlock(header);
        return 0;
    }
    const uint32_t bodySize = std::min(bodyFile.byteSize, bodyFile.sectorCount * kSectorSize);
    // The header block is locked: the library keeps reading its tones while the bank is open.
    ResourceHeap_SetFlags(header, ResourceFlag::Locked);
    const int slot = SndBankOpen(ResourceHeap_Data(header), headerSize);
    if (slot < 0) {
        ReleaseBlock(body);
        ReleaseBlock(header);
        return 0;
    }
    SndBankLoadSamples(ResourceHeap_Data(body), bodySize, slot);
    SndBankLoadDone();
    // The body block is only a staging buffer and goes once the load is done; the header block
    // stays with the entry.
    ReleaseBlock(body);
    entry->bankNumber = slot;
    entry->header = header;
    return 1;
}

void Sound_LoadLevelBanks(SoundBankEntry* banks, int16_t effectDepth)
{
    gBankLoadFreedHero = 0;
    // The same list still loaded means nothing to do. Sound_FreeBanks clears gSoundBanks, so after
    // it the same list loads again.
    if (banks == gSoundBanks) {
        return;
    }
    SndEffectOff();
    SndSetEffectDepth(0, 0);
    SndClearEffectArea(4);
    // The shared bank is loaded once and survives level changes, because Sound_FreeBanks walks
    // only the level's list; Sound_Shutdown closes it.
    if (gSharedBank.bankNumber < 0) {
        Sound_LoadBank(&gSharedBank, kSharedBankId);
    }
    gSoundBanks = banks;
    for (uint32_t i = 0; banks && banks[i].headerFile; ++i) {
        // The first bank that fails ends the loading; the entries after it are not tried.
        if (!Sound_LoadBank(&banks[i], i)) {
            break;
        }
    }
    // Done after the loop, when the sample blocks have been released and their room can go to the
    // animations.
    if (gBankLoadFreedHero) {
        ResourceHeap_Compact(0);
        SoundCall_ReloadHeroBasicAnims();
    }
    SndSetEffectDepth(effectDepth, effectDepth);
    SndEffectOn();
}

void Sound_FreeBanks()
{
    for (SoundBankEntry* e = gSoundBanks; e && e->headerFile; ++e) {
        ReleaseBlock(e->header);
        if (e->bankNumber >= 0) {
            SndBankClose(e->bankNumber);
        }
        e->bankNumber = -1;
    }
    gSoundBanks = nullptr;
}

// Binds the table to a level's bundle. Names are turned into resource ids on the first call only;
// each call then loads the bundle and looks up every row's data by id.
void Sound_LoadSequences(SequenceTableRow* table, const char* bundleFile)
{
    if (!table || !bundleFile) {
        return;
    }
    gSequenceTable = table;
    if (gSequenceIdsPending) {
        gSequenceIdsPending = 0;
        for (int i = 0; i < kSequenceCount; ++i) {
            table[i].data = nullptr;
            table[i].openNumber = -1;
            table[i].resourceId = uint32_t(ResourceId_FromName(table[i].fileName));
        }
    }
    ResourceHeap_Compact(0);
    ResourceHeap_LoadFile(bundleFile, nullptr);
    for (int i = 0; i < kSequenceCount; ++i) {
        table[i].data = ResourceHeap_Find(kTypeSeq, table[i].resourceId, 1, 1);
    }
}

// Sequences must be closed beforehand: the library was given pointers into these blocks, and
// CloseSlot needs the table to reset a row's openNumber.
void Sound_FreeSequences()
{
    if (gSequenceTable) {
        for (int i = 0; i < kSequenceCount; ++i) {
            ReleaseBlock(gSequenceTable[i].data);
        }
    }
    gSequenceTable = nullptr;
}

void Sound_FreeLevelSounds()
{
    // This has to come first. Once the table is gone, Row finds nothing and open rows would keep
    // stale slot numbers.
    Sound_StopAllSequences();
    Sound_FreeSequences();
    Sound_FreeBanks();
    SndSetMasterVolume(100, 100);
}

void Sound_LoadLevelSounds(int16_t level)
{
    if (level < 0 || level >= kLevelCount) {
        return;
    }
    const LevelInfo& info = kLevelInfo[level];
    Sound_LoadLevelBanks(info.soundBanks, info.effectDepth);
    Sound_LoadSequences(gSequenceTableRows, info.sequenceBundle);
    new (std::nothrow) AmbienceStarter(info.ambienceRow);
}

// Frees the level's sounds first, then the shared bank that level changes leave open, and quits
// the library last, after its clock is stopped.
void Sound_Shutdown()
{
    Sound_FreeLevelSounds();
    ReleaseBlock(gSharedBank.header);
    if (gSharedBank.bankNumber >= 0) {
        SndBankClose(gSharedBank.bankNumber);
    }
    gSharedBank.bankNumber = -1;
    SndSetMasterVolume(0, 0);
    SndEffectOff();
    SndSetEffectDepth(0, 0);
    SndClockStop();
    SndLibQuit();
}

void Sound_SetModeOn()
{
    SndOptionOn(0);
    gSoundMode = 1;
}

void Sound_SetModeOff()
{
    SndOptionOff(0);
    gSoundMode = 0;
}

// ---- Sequences ----

int16_t Sound_PlaySequence(int16_t row, int32_t repeats, int16_t restart)
{
    // The observer hears of the request even when the row has no data or is already playing.
    if (gSoundObserver) {
        gSoundObserver({SoundCallKind::Sequence, row, 0, 0, 0});
    }
    SequenceTableRow* r = Row(row);
    if (!r || !r->data) {
        return 0;
    }
    if (r->openNumber >= 0 && SeqIsPlaying(r->openNumber, 0)) {
        // Without restart, a playing sequence goes on undisturbed and the result is 0, the same as
        // for a failure.
        if (!restart) {
            return 0;
        }
        // Stopping keeps the slot open, so OpenRow returns at once and the sequence starts again
        // in the same slot.
        SeqStop(r->openNumber);
    }
    if (!OpenRow(row, *r)) {
        return 0;
    }
    const int16_t v = Clamp(r->volume, 10, 127);
    SeqSetVolume(r->openNumber, v, v);
    SeqPlay(r->openNumber, 1, uint32_t(repeats));
    return 1;
}

// Always starts over when the row is playing, and uses the caller's two volumes, held to 10 to
// 127, in place of the row's own.
int16_t Sound_PlaySequenceStereo(int16_t row, int32_t repeats, int16_t left, int16_t right)
{
    if (gSoundObserver) {
        gSoundObserver({SoundCallKind::Sequence, row, 0, left, right});
    }
    SequenceTableRow* r = Row(row);
    if (!r || !r->data) {
        return 0;
    }
    if (r->openNumber >= 0 && SeqIsPlaying(r->openNumber, 0)) {
        SeqStop(r->openNumber);
    }
    if (!OpenRow(row, *r)) {
        return 0;
    }
    SeqSetVolume(r->openNumber, Clamp(left, 10, 127), Clamp(right, 10, 127));
    SeqPlay(r->openNumber, 1, uint32_t(repeats));
    return 1;
}

bool Sound_IsSequencePlaying(int16_t row)
{
    const SequenceTableRow* r = Row(row);
    return r && RowPlaying(*r);
}

// Has an effect only while the row is playing, and passes the volumes on without the clamping done
// at the start.
void Sound_SetSequenceVolume(int16_t row, int16_t left, int16_t right)
{
    if (const SequenceTableRow* r = Row(row); r && RowPlaying(*r)) {
        SeqSetVolume(r->openNumber, left, right);
    }
}

void Sound_PauseSequence(int16_t row)
{
    if (const SequenceTableRow* r = Row(row); r && RowPlaying(*r)) {
        SeqPause(r->openNumber);
    }
}

void Sound_PlayOrResumeSequence(int16_t row, int32_t repeats)
{
    const SequenceTableRow* r = Row(row);
    if (!r || !r->data) {
        return;
    }
    // A row with no slot is started from the beginning; an open one is resumed, and repeats is
    // then ignored.
    if (r->openNumber < 0) {
        Sound_PlaySequence(row, repeats, 1);
    } else {
        SeqResume(r->openNumber);
    }
}

// Stops the sound but leaves the row open, so it can be replayed without another open.
// Sound_CloseFinishedSequences frees the slot later.
void Sound_StopSequence(int16_t row)
{
    if (gSoundObserver) {
        gSoundObserver({SoundCallKind::StopSequence, row, 0, 0, 0});
    }
    if (const SequenceTableRow* r = Row(row); r && RowPlaying(*r)) {
        SeqStop(r->openNumber);
    }
}

void Sound_StopAllSequences()
{
    // CloseSlot does not count down, and the loop empties every slot, so the total is simply set
    // to 0.
    gOpenSequenceCount = 0;
    for (int slot = 0; slot < kOpenSequenceSlots; ++slot) {
        if (gOpenSequences[slot] < 0) {
            continue;
        }
        if (SeqIsPlaying(slot, 0)) {
            SeqStop(slot);
        }
        CloseSlot(slot);
    }
}

void Sound_CloseFinishedSequences()
{
    for (int slot = 0; slot < kOpenSequenceSlots; ++slot) {
        if (gOpenSequences[slot] >= 0 && !SeqIsPlaying(slot, 0)) {
            CloseSlot(slot);
            --gOpenSequenceCount;
        }
    }
}

bool Sound_HasSequences()
{
    return gSequenceTable != nullptr;
}

// Installed by Sound_Init as the vertical sync handler. A tick that falls within a key-on is
// skipped, not made up later.
void Sound_ServiceSequences()
{
    if (!gKeyOnGuard) {
        SndTick();
    }
}

// Leaves gCurrentAmbience set, which is how Sound_ResumeAmbience knows what to start again.
void Sound_StopAmbience()
{
    if (gCurrentAmbience >= 0) {
        Sound_StopSequence(gCurrentAmbience);
    }
}

void Sound_ResumeAmbience()
{
    if (gCurrentAmbience >= 0) {
        // Restart is 0, so an ambience that is still playing is not cut off and begun again.
        Sound_PlaySequence(gCurrentAmbience, 0, 0);
    }
}

// ---- Pausing ----

void Sound_StopAll()
{
    Music_Enable(0);
    Sound_StopAmbience();
    AmbientSounds_StopAll();
    Sound_StopAllSequences();
    // The walk copes with a missing list and ends at the first null item. Dead objects are passed
    // over.
    for (int16_t i = 0; gObjectList && i < gObjectList->count; ++i) {
        auto* object = static_cast<GameObject*>(gObjectList->items[i]);
        if (!object) {
            break;
        }
        if (!object->Has(ObjectFlag::Dead)) {
            object->SilenceSounds();
        }
    }
    // Comes last, to release voices that the sequences and objects above have left sounding.
    SndAllVoicesRelease();
}

// Turns the music back on and restarts the ambience and ambient sounds; other sequences closed by
// Sound_StopAll are not reopened here.
void Sound_ResumeAll()
{
    Music_Enable(1);
    Sound_ResumeAmbience();
    AmbientSounds_Refresh();
}
