// Game sound over the emulated sound library: effects by id, the level's banks, the sequence bundle and its rows,
// and silencing everything while the game pauses.
#pragma once

#include <cstdint>

#include "engine/core/Units.h"
#include "engine/sound/SoundBankEntry.h"
#include "engine/sound/SoundTables.h"

inline constexpr int kOpenSequenceSlots = 16;
inline constexpr int32_t kHalfScale = 0x8000;
inline constexpr int16_t kRowPitch = 0x7FFF; // a pitch bound that means the row's own
inline constexpr uint32_t kSharedBankId = 32;

extern SoundBankEntry* gSoundBanks;
extern SoundBankEntry gSharedBank;
extern SequenceTableRow* gSequenceTable;
extern int16_t gOpenSequences[kOpenSequenceSlots];
extern int16_t gOpenSequenceCount;
extern int16_t gKeyOnGuard;
extern int16_t gBankLoadFreedHero;
extern int16_t gSequenceIdsPending;
extern int16_t gCurrentAmbience;
extern int16_t gSoundMode;

// ---- Effects: each returns the mask of the voices that sound (bits 0-23), 0 when none ----
uint32_t Sfx_Play(int16_t id, int16_t volume, int32_t scale);
uint32_t Sfx_PlayStereo(int16_t id, int16_t left, int16_t right, int32_t scale);
uint32_t Sfx_PlayPitched(int16_t id, int16_t volume, int16_t pitch, int32_t scale);
// side is a CameraSide (0 in view, 1 above, 2 below, 3 left, 4 right); any other side plays nothing.
uint32_t Sfx_PlayAtSide(int16_t id, int16_t volume, int16_t side, int32_t scale);
// The side of a 16.16 point from the map manager (in view, a neighbour camera, or too far to be heard).
uint32_t Sfx_PlayAtPoint(int16_t id, int16_t volume, int16_t level, int16_t path, Fixed16 x, Fixed16 y, int32_t scale);
uint32_t Sound_PlayEffect(int16_t row, int16_t volume, int16_t pitchMin, int16_t pitchMax);
uint32_t Sound_PlayEffectStereo(int16_t row, int16_t left, int16_t right, int16_t pitchMin, int16_t pitchMax);
uint32_t Sound_PlayNote(int16_t bankNumber, int16_t program, int16_t note, int16_t volume, int16_t pitchMin,
                        int16_t pitchMax);
// The same with a volume for each side.
uint32_t Sound_PlayNoteStereo(int16_t bankNumber, int16_t program, int16_t note, int16_t left, int16_t right,
                              int16_t pitchMin, int16_t pitchMax);
uint32_t Sound_KeyOn(int32_t bankAndProgram, int32_t note88, int16_t left, int16_t right);
void Sound_SetVoicePitch(int16_t row, uint32_t voiceMask, int32_t pitch);
void Sound_StopVoices(uint32_t voiceMask);

// ---- Banks and the sequence bundle ----
void Sound_Init();
// 1 when the bank was read and opened, 0 otherwise (nothing of it stays loaded).
int16_t Sound_LoadBank(SoundBankEntry* entry, uint32_t bankId);
void Sound_LoadLevelBanks(SoundBankEntry* banks, int16_t effectDepth);
void Sound_FreeBanks();
void Sound_LoadSequences(SequenceTableRow* table, const char* bundleFile);
void Sound_FreeSequences();
void Sound_FreeLevelSounds();
// What a level change loads: the level's banks, its sequence bundle, and the starter of its ambience.
void Sound_LoadLevelSounds(int16_t level);
void Sound_Shutdown();
void Sound_SetModeOn();
void Sound_SetModeOff();

// ---- Sequences by table row ----
int16_t Sound_PlaySequence(int16_t row, int32_t repeats, int16_t restart);
int16_t Sound_PlaySequenceStereo(int16_t row, int32_t repeats, int16_t left, int16_t right);
bool Sound_IsSequencePlaying(int16_t row);
void Sound_SetSequenceVolume(int16_t row, int16_t left, int16_t right);
void Sound_PauseSequence(int16_t row);
void Sound_PlayOrResumeSequence(int16_t row, int32_t repeats);
void Sound_StopSequence(int16_t row);
void Sound_StopAllSequences();
void Sound_CloseFinishedSequences();
bool Sound_HasSequences();
void Sound_ServiceSequences();
void Sound_StopAmbience();
void Sound_ResumeAmbience();

// ---- Pausing ----
void Sound_StopAll();
void Sound_ResumeAll();

// ---- Watching what is played (test recorders) ----
enum class SoundCallKind : int16_t { KeyOn, Sequence, StopSequence };
// A key-on names its program (the bank's number may be -1 when the bank is not open), note and the two volumes;
// a sequence call names its row, with the two volumes when stereo.
struct SoundCallRecord
{
    SoundCallKind kind;
    int16_t program;
    int16_t note;
    int16_t left;
    int16_t right;
};
extern void (*gSoundObserver)(const SoundCallRecord& call);
