// DirectSound samples and voices: samples on secondary buffers with a data copy, voices on duplicated buffers,
// the volume table, and the CD-audio commands.
#pragma once

#include "platform/dsound.h"

#include <cstddef>
#include <cstdint>

inline constexpr int kSndMaxSamples = 256;
inline constexpr int kSndMaxVoices = 32;
inline constexpr uint32_t kSndVoiceSlotMask = 511; // low 9 bits of a handle: the slot
inline constexpr uint32_t kSndHandleStep = 512;    // one generation

inline constexpr uint32_t kSndStereo = 1;         // sample flag: two channels
inline constexpr uint32_t kSndRestartInPlace = 2; // sample flag: replay the own buffer instead of duplicating it
inline constexpr uint32_t kSndStreaming = 4;      // sample flag: a stream buffer
inline constexpr uint32_t kSndPlayLoop = 1;       // play flag: loop

// One sample. The record belongs to the caller; the module keeps a pointer to it in the sample table.
struct SND_t
{
    int32_t index; // slot in the sample table
    LPDIRECTSOUNDBUFFER buffer;
    uint8_t* data; // copy of the buffer's contents, owned
    uint32_t dataSize;
    uint32_t size;
    uint32_t status;
    uint32_t bufferBytes;
    uint32_t rate;
    uint8_t bits;
    uint8_t frameBytes;
    uint32_t flags;
};

struct SND_Voice_t
{
    LPDIRECTSOUNDBUFFER buffer; // duplicate of the sample's buffer, null when free
    uint32_t handle;            // generation * 512 + slot
    int32_t sampleIndex;
    uint32_t startTime;
    int32_t priority;
};

struct SND_State_t
{
    LPDIRECTSOUND device;
    LPDIRECTSOUNDBUFFER primary;
    uint32_t primaryRate;
    uint32_t primaryBits;
    uint32_t primaryStereo;
    uint32_t lastPlayTime;
    int32_t masterFactor = 127;
    SND_t* samples[kSndMaxSamples];
    int32_t sampleCount;
    SND_Voice_t voices[kSndMaxVoices];
    uint32_t cdDevice; // the open CD-audio device, 0 when none
    int32_t cdEnabled;
    int32_t cdTrack;
};
extern SND_State_t gSnd;
extern int32_t SND_VolumeTable[128];

// ---- Start and stop ----
int SND_Init(uint32_t rate, uint32_t bits, uint32_t stereo);
void SND_Shutdown();
bool SND_IsRunning();
int SND_SetPrimaryFormat(uint32_t rate, uint32_t bits, uint32_t stereo);
int SND_ApplyPrimaryFormat(uint32_t rate, uint32_t bits, uint32_t stereo);
void SND_GetPrimaryFormat(uint32_t* rate, uint32_t* bits, uint32_t* stereo);
void SND_FillWaveFormat(WAVEFORMATEX* format, uint32_t rate, uint32_t bits, uint32_t stereo);
// The text of a DirectSound result (a static buffer for unknown ones).
const char* SND_ErrorText(HRESULT result);
void SND_BuildVolumeTable();

// ---- Samples ----
int SND_New(SND_t* sample, uint32_t frames, uint32_t rate, uint32_t bits, uint32_t flags);
int SND_Renew(SND_t* sample);
int SND_Reload(SND_t* sample, uint32_t firstFrame, const void* data, uint32_t frames);
int SND_Silence(SND_t* sample, uint32_t firstFrame, uint32_t frames);
int SND_ReloadFromWriteCursor(SND_t* sample, const void* data, uint32_t frames);
int SND_Load(SND_t* sample, const void* data, uint32_t frames);
int SND_Free(SND_t* sample);

// What a RIFF WAVE file holds: its PCM format and its sample bytes (pointing into the file's bytes).
struct SND_WavInfo
{
    uint16_t channels;
    uint32_t rate;
    uint16_t bits;
    const uint8_t* data;
    uint32_t dataBytes;
};
// False for anything but a whole PCM file of 8 or 16 bits with one or two channels and at least one frame.
bool SND_ParseWav(const uint8_t* bytes, size_t size, SND_WavInfo* out);
// A new sample from a WAV file, stereo as the flags say; 0, or -1 with the error pushed.
int SND_LoadNewWAV(SND_t* sample, const char* path, uint32_t flags);
// Copies n bytes with the sign bit of each flipped (signed 8-bit data to the device's unsigned form).
void SND_CopySigned8(uint8_t* dst, const uint8_t* src, uint32_t n);
int32_t SND_GetPosition(SND_t* sample);
int SND_SetPosition(SND_t* sample, uint32_t frame);

// ---- Playing and voices ----
int SND_PlayEx(SND_t* sample, int32_t volumeA, int32_t volumeB, float pitch, uint32_t* outHandle, uint32_t playFlags,
               int32_t priority);
// Tag/value pairs ended by -1: 0 volume A, 1 volume B, 2 pitch (float bits), 3 play flags, 4 handle out (pointer).
int SND_PlayTags(SND_t* sample, const intptr_t* tags);
int SND_Play(SND_t* sample, int32_t volumeA, int32_t volumeB, uint32_t playFlags);
int SND_PlayPitch(SND_t* sample, int32_t volumeA, int32_t volumeB, float pitch, uint32_t playFlags);
void SND_SetMasterVolume(int32_t left, int32_t right);
int SND_AllocVoice(int32_t sampleIndex, int32_t priority);
int64_t SND_VoiceScore(int slot, int32_t priority);
uint32_t SND_ClaimVoice(int slot, int32_t sampleIndex, int32_t priority);
// The slot of a current handle, or -1 when it is stale.
int SND_VoiceSlot(uint32_t handle);
int SND_VoiceStatus(uint32_t handle);
int SND_VoiceStop(uint32_t handle);
int SND_VoiceSetVolume(uint32_t handle, int32_t volume);
int SND_VoiceSetPan(uint32_t handle, int32_t pan);
int SND_VoiceSetFrequency(uint32_t handle, int32_t hertz);
int SND_VoiceSetPitch(uint32_t handle, float factor);
int SND_VoiceScalePitch(uint32_t handle, float factor);
// rate * factor + 0.5, truncated and clamped to 100..100000; a non-number gives 100.
DWORD SND_ClampFrequency(double hertz);

// ---- CD audio (never enabled by the game) ----
void CDA_Enable();
void CDA_Disable();
int CDA_Play(int32_t track);
int CDA_Replay();
int CDA_SetOutput(int32_t level);
int CDA_Pause();
int CDA_Resume();
int CDA_Stop();
