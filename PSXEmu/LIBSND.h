// Emulated sound library: banks of programs and tones over DirectSound samples, 24 voices with envelopes, the
// library clock, and the sequencer that plays 'pQES' sequences on the banks.
#pragma once

#include "POS/SND.h"

#include <cstdint>
#include <cstdio>

inline constexpr int kSndBankSlots = 4;
inline constexpr int kSndPrograms = 128;
inline constexpr int kSndTonesPerProgram = 16;
inline constexpr int kSndBankSamples = 256;
inline constexpr int kSndLibVoices = 24;
inline constexpr uint32_t kSndTickMs = 30;
inline constexpr uint32_t kSndSampleRate = 44100;

// Bank header layout: tone records start here, 16 records of 32 bytes a program.
inline constexpr uint32_t kSndHeaderToneStart = 2080;
inline constexpr uint32_t kSndToneRecordSize = 32;
inline constexpr uint32_t kSndBodyEntrySize = 12;

inline constexpr uint8_t kSndToneLoops = 4; // tone flag: the sample loops

struct SndTone
{
    int32_t attack; // ms
    int32_t decay;
    int32_t sustain; // 0..16 sixteenths of the peak
    int32_t release;
    uint8_t lowKey;
    uint8_t highKey;
    uint16_t centrePitch; // note * 256 + fine
    uint8_t flags;
    uint8_t volume; // 0 = unused
    uint8_t priority;
    uint8_t program;
    uint8_t sampleIndex;
};

struct SndBank
{
    const uint8_t* header;
    uint32_t headerSize;
    uint16_t programCount;
    uint16_t sampleCount;
    SndTone tones[kSndPrograms][kSndTonesPerProgram];
    SND_t samples[kSndBankSamples];
};

enum : uint8_t {
    kSndVoiceFree = 0,
    kSndVoiceAttack = 1,
    kSndVoiceDecay = 2,
    kSndVoiceSustain = 3,
    kSndVoiceRelease = 4,
    kSndVoiceOneShot = 254,
    kSndVoiceLooped = 255,
};

struct SndVoice
{
    uint32_t handle; // of the DirectSound voice
    int32_t priority;
    int32_t volume;
    int32_t peak;
    float pitch;
    uint32_t start; // envelope start, ms
    int32_t looped;
    uint8_t bank;
    uint8_t program;
    uint8_t note;
    uint8_t state;
    int32_t attack; // 32-bit: the velocity-scaled attack can pass 32,767
    int32_t decay;
    int32_t sustain;
    int32_t release;
    int16_t tag; // sequence slot * 16 + channel, 0 none, -1 a note played directly
    uint8_t noteCount;
};

struct SndLibState
{
    int16_t masterLeft = 127;
    int16_t masterRight = 127;
    FILE* soundsFile;
    bool soundsMissing;
    uint32_t now;
    uint32_t lastPass = 0xFFFFFFFFu; // before the first pass
    bool clockRunning;
    uint32_t keyOnGuard; // 0 = none
    uint8_t suspended;
};

extern SndLibState gSndLib;
extern SndBank gSndBanks[kSndBankSlots];
extern SndVoice gSndVoices[kSndLibVoices];

// ---- Start and stop ----
void SndLibInit();
void SndLibQuit();
void SndClockStart();
void SndClockStart2();
void SndClockStop();
void SndSetMasterVolume(int32_t left, int32_t right);
uint32_t SndGetMasterVolume();
void SndMute(int32_t on);
void SndSuspendSequencer(int32_t flag);

// ---- Banks (the header and body are whole resources; their sizes bound every read) ----
int SndBankOpen(const uint8_t* header, uint32_t size);
int SndBankLoadSamples(const uint8_t* body, uint32_t size, int slot);
int SndBankOpenCopy(const uint8_t* header, uint32_t size, uint8_t* copy);
void SndBankClose(int slot);
int32_t SndBankSampleLength(const uint8_t* body, uint32_t size, int i);
int32_t SndBankSampleLoop(const uint8_t* body, uint32_t size, int i);
bool SndBankSampleLooped(const uint8_t* body, uint32_t size, int i);
uint32_t SndBankSampleRate();
// Reads the sample's frames from the open "sounds.dat" into dst (frames * 2 bytes); 0 without data.
int SndBankReadSample(const uint8_t* body, uint32_t size, int i, int16_t* dst, uint32_t frames);

// ---- Notes and voices ----
uint32_t SndNoteOn(int bank, int program, int key, int32_t a, int32_t b, int32_t velocity, int32_t priority);
uint32_t SndNoteOnPan(int bank, int program, int key, int32_t volume, int32_t pan, int32_t velocity);
uint32_t SndPlayNote(int bankProgram, int key, int32_t a, int32_t b);
uint32_t SndPlayNotePan(int bankProgram, int key, int32_t volume, int32_t pan);
void SndNoteOffMatching(int bankProgram, int key);
void SndVoiceRelease(int voice);
void SndAllVoicesRelease();
void SndVoiceSetPitch(int voice, int centreNote, int centreFine, int note, int fine);
void SndProgramPitchBend(int program, int32_t bend);
int32_t SndVoicePriority(int32_t volume);
int SndVoiceAlloc(int32_t priority);
void SndKeyOnGuardWait();
int SndVoiceApplyVolume(int voice, int32_t volume);
void SndVoiceTick();
// The library clock: at most one pass every 30 ms, run from the game's frequent calls.
void SndTick();
// Milliseconds from now until SndTick runs its next pass: 0 when one is due, UINT32_MAX while suspended.
uint32_t SndTickDueIn(uint32_t now);

// ---- Console calls that do nothing here ----
int32_t SndClearEffectArea(int32_t mode);
int32_t SndVoiceIsOn(int32_t voice);
int32_t SndBankLoadDone();
void SndSetTickMode(int32_t mode);
void SndOptionOn(int32_t option);
void SndOptionOff(int32_t option);
void SndEffectOn();
void SndEffectOff();
int32_t SndSetEffectType(int32_t type);
void SndSetEffectDepth(int32_t left, int32_t right);

// ---- Sequencer ----
inline constexpr int kSeqSlots = 32;
inline constexpr int kSeqChannels = 16;
inline constexpr uint32_t kSeqHeaderSize = 15;

using SeqCallback = void (*)(int slot, int kind, int value);

struct SeqChannel
{
    uint8_t program;
    uint8_t volume;
    uint8_t pan;
};

enum : uint8_t { kSeqStopped = 0, kSeqPlaying = 1, kSeqPaused = 255 };

// Positions are byte offsets into the sequence data; data == null marks a free slot.
struct SeqState
{
    const uint8_t* data;
    uint32_t size;
    uint32_t pos;
    uint32_t nextTime;
    uint32_t startTime;
    int32_t volume;
    int32_t resolution;
    uint32_t tickLength; // microseconds
    uint32_t repeat;     // 0 = for ever
    uint32_t loopPoint;
    SeqCallback callback;
    uint32_t nrpnLoopStart; // 0 = none
    uint16_t bank;
    uint8_t runningStatus;
    uint8_t state;
    uint8_t nrpnLoopCount;
    int16_t next; // chained sequence, -1 none
    uint8_t rhythmNumerator;
    uint8_t rhythmDenominator;
    SeqChannel channels[kSeqChannels];
};

extern SeqState gSeq[kSeqSlots];
extern uint8_t gSeqNrpn;

void Seq_Reset();
// The tick length in microseconds for a header's resolution and tempo; false when they would divide by zero.
bool Seq_TickLength(int32_t resolution, uint32_t tempo, int32_t* outResolution, uint32_t* outTick);
// The slot, or -1 for a bad header (magic, version, or timing that divides by zero).
int32_t SeqOpen(const uint8_t* data, uint32_t size, int bank);
int SeqPlay(int slot, int mode, uint32_t repeat);
void SeqStop(int slot);
void SeqClose(int slot);
void SeqPause(int slot);
void SeqResume(int slot);
int SeqIsPlaying(int slot, int flag);
void SeqSetVolume(int slot, int32_t left, int32_t right);
void SeqSetTempo(int slot, int flag, uint32_t value);
uint32_t SeqGetPosition(int slot);
void SeqSetRepeat(int slot, uint32_t repeat);
void SeqSetCallback(int slot, SeqCallback callback);
void SeqSetNext(int slot, int16_t next);
void SeqSetTable(void* area, int count, int mode);
void SeqTick(int slot);
