// DirectSound subset of our Windows stand-in: device, primary format, secondary buffers, duplicates, and the mixer.
#pragma once

#include "platform/winapi_base.h"

#include <cstdint>

class HostAudioSource;

constexpr HRESULT MAKE_DSHRESULT(unsigned code)
{
    return HRESULT(0x88780000u | code);
}
inline constexpr HRESULT DS_OK = S_OK;
inline constexpr HRESULT DSERR_ALLOCATED = MAKE_DSHRESULT(10);
inline constexpr HRESULT DSERR_CONTROLUNAVAIL = MAKE_DSHRESULT(30);
inline constexpr HRESULT DSERR_INVALIDPARAM = E_INVALIDARG;
inline constexpr HRESULT DSERR_INVALIDCALL = MAKE_DSHRESULT(50);
inline constexpr HRESULT DSERR_GENERIC = E_FAIL;
inline constexpr HRESULT DSERR_PRIOLEVELNEEDED = MAKE_DSHRESULT(70);
inline constexpr HRESULT DSERR_OUTOFMEMORY = E_OUTOFMEMORY;
inline constexpr HRESULT DSERR_BADFORMAT = MAKE_DSHRESULT(100);
inline constexpr HRESULT DSERR_UNSUPPORTED = E_NOTIMPL;
inline constexpr HRESULT DSERR_NODRIVER = MAKE_DSHRESULT(120);
inline constexpr HRESULT DSERR_ALREADYINITIALIZED = MAKE_DSHRESULT(130);
inline constexpr HRESULT DSERR_NOAGGREGATION = HRESULT(0x80040110u);
inline constexpr HRESULT DSERR_BUFFERLOST = MAKE_DSHRESULT(150);
inline constexpr HRESULT DSERR_OTHERAPPHASPRIO = MAKE_DSHRESULT(160);
inline constexpr HRESULT DSERR_UNINITIALIZED = MAKE_DSHRESULT(170);

inline constexpr DWORD DSSCL_NORMAL = 1;
inline constexpr DWORD DSSCL_PRIORITY = 2;
inline constexpr DWORD DSSCL_EXCLUSIVE = 3;
inline constexpr DWORD DSSCL_WRITEPRIMARY = 4;

inline constexpr DWORD DSCAPS_PRIMARYMONO = 0x00000001;
inline constexpr DWORD DSCAPS_PRIMARYSTEREO = 0x00000002;
inline constexpr DWORD DSCAPS_PRIMARY8BIT = 0x00000004;
inline constexpr DWORD DSCAPS_PRIMARY16BIT = 0x00000008;
inline constexpr DWORD DSCAPS_CONTINUOUSRATE = 0x00000010;
inline constexpr DWORD DSCAPS_EMULDRIVER = 0x00000020;

inline constexpr DWORD DSBCAPS_PRIMARYBUFFER = 0x00000001;
inline constexpr DWORD DSBCAPS_STATIC = 0x00000002;
inline constexpr DWORD DSBCAPS_LOCHARDWARE = 0x00000004;
inline constexpr DWORD DSBCAPS_LOCSOFTWARE = 0x00000008;
inline constexpr DWORD DSBCAPS_CTRLFREQUENCY = 0x00000020;
inline constexpr DWORD DSBCAPS_CTRLPAN = 0x00000040;
inline constexpr DWORD DSBCAPS_CTRLVOLUME = 0x00000080;
inline constexpr DWORD DSBCAPS_CTRLDEFAULT = 0x000000E0;
inline constexpr DWORD DSBCAPS_STICKYFOCUS = 0x00004000;
inline constexpr DWORD DSBCAPS_GLOBALFOCUS = 0x00008000;
inline constexpr DWORD DSBCAPS_GETCURRENTPOSITION2 = 0x00010000;

inline constexpr DWORD DSBPLAY_LOOPING = 0x00000001;
inline constexpr DWORD DSBSTATUS_PLAYING = 0x00000001;
inline constexpr DWORD DSBSTATUS_BUFFERLOST = 0x00000002;
inline constexpr DWORD DSBSTATUS_LOOPING = 0x00000004;
inline constexpr DWORD DSBLOCK_FROMWRITECURSOR = 0x00000001;
inline constexpr DWORD DSBLOCK_ENTIREBUFFER = 0x00000002;

inline constexpr LONG DSBVOLUME_MIN = -10000;
inline constexpr LONG DSBVOLUME_MAX = 0;
inline constexpr LONG DSBPAN_LEFT = -10000;
inline constexpr LONG DSBPAN_CENTER = 0;
inline constexpr LONG DSBPAN_RIGHT = 10000;
inline constexpr DWORD DSBFREQUENCY_ORIGINAL = 0;
inline constexpr DWORD DSBFREQUENCY_MIN = 100;
inline constexpr DWORD DSBFREQUENCY_MAX = 100000;

inline constexpr WORD WAVE_FORMAT_PCM = 1;

struct WAVEFORMATEX
{
    WORD wFormatTag;
    WORD nChannels;
    DWORD nSamplesPerSec;
    DWORD nAvgBytesPerSec;
    WORD nBlockAlign;
    WORD wBitsPerSample;
    WORD cbSize;
};
using LPWAVEFORMATEX = WAVEFORMATEX*;

struct DSCAPS
{
    DWORD dwSize;
    DWORD dwFlags;
    DWORD dwMinSecondarySampleRate;
    DWORD dwMaxSecondarySampleRate;
    DWORD dwPrimaryBuffers;
    DWORD dwMaxHwMixingAllBuffers;
    DWORD dwMaxHwMixingStaticBuffers;
    DWORD dwMaxHwMixingStreamingBuffers;
    DWORD dwFreeHwMixingAllBuffers;
    DWORD dwFreeHwMixingStaticBuffers;
    DWORD dwFreeHwMixingStreamingBuffers;
    DWORD dwMaxHw3DAllBuffers;
    DWORD dwMaxHw3DStaticBuffers;
    DWORD dwMaxHw3DStreamingBuffers;
    DWORD dwFreeHw3DAllBuffers;
    DWORD dwFreeHw3DStaticBuffers;
    DWORD dwFreeHw3DStreamingBuffers;
    DWORD dwTotalHwMemBytes;
    DWORD dwFreeHwMemBytes;
    DWORD dwMaxContigFreeHwMemBytes;
    DWORD dwUnlockTransferRateHwBuffers;
    DWORD dwPlayCpuOverheadSwBuffers;
    DWORD dwReserved1;
    DWORD dwReserved2;
};
using LPDSCAPS = DSCAPS*;

struct DSBCAPS
{
    DWORD dwSize;
    DWORD dwFlags;
    DWORD dwBufferBytes;
    DWORD dwUnlockTransferRate;
    DWORD dwPlayCpuOverhead;
};
using LPDSBCAPS = DSBCAPS*;

struct DSBUFFERDESC
{
    DWORD dwSize;
    DWORD dwFlags;
    DWORD dwBufferBytes;
    DWORD dwReserved;
    LPWAVEFORMATEX lpwfxFormat;
};
using LPDSBUFFERDESC = DSBUFFERDESC*;

class IDirectSound;
class IDirectSoundBuffer;
using LPDIRECTSOUND = IDirectSound*;
using LPDIRECTSOUNDBUFFER = IDirectSoundBuffer*;
struct IUnknown;
struct DSoundData;

// Creates the sound device (guid must be null) and opens the host's audio stream at the primary format.
HRESULT WINAPI DirectSoundCreate(GUID* guid, LPDIRECTSOUND* out, IUnknown* outer);

class IDirectSound
{
public:
    ULONG AddRef();
    // The last release closes the audio stream; buffers the program still holds stay valid but silent.
    ULONG Release();
    HRESULT SetCooperativeLevel(HWND hwnd, DWORD level);
    HRESULT GetCaps(LPDSCAPS caps);
    HRESULT CreateSoundBuffer(LPDSBUFFERDESC desc, LPDIRECTSOUNDBUFFER* out, IUnknown* outer);
    // The duplicate shares the original's sample memory and starts with its frequency, volume and pan, stopped at 0.
    HRESULT DuplicateSoundBuffer(LPDIRECTSOUNDBUFFER original, LPDIRECTSOUNDBUFFER* out);
    HRESULT Compact();

private:
    friend HRESULT WINAPI DirectSoundCreate(GUID*, LPDIRECTSOUND*, IUnknown*);
    friend class IDirectSoundBuffer;
    IDirectSound() = default;
    ULONG refs_ = 1;
    DWORD level_ = 0;
    IDirectSoundBuffer* primary_ = nullptr;
};

class IDirectSoundBuffer
{
public:
    ULONG AddRef();
    ULONG Release();
    HRESULT GetCaps(LPDSBCAPS caps);
    HRESULT GetFormat(LPWAVEFORMATEX format, DWORD size, DWORD* written);
    // Byte offsets: the play cursor follows what the mixer consumed, the write cursor runs 10 ms ahead of it.
    HRESULT GetCurrentPosition(DWORD* play, DWORD* write);
    HRESULT SetCurrentPosition(DWORD position);
    HRESULT GetStatus(DWORD* status);
    // Wraps into two parts at the buffer's end. The parts take effect at Unlock.
    HRESULT Lock(DWORD offset, DWORD bytes, LPVOID* part1, DWORD* bytes1, LPVOID* part2, DWORD* bytes2, DWORD flags);
    HRESULT Unlock(LPVOID part1, DWORD bytes1, LPVOID part2, DWORD bytes2);
    HRESULT Play(DWORD reserved, DWORD priority, DWORD flags);
    HRESULT Stop();
    // Clears the lost state of the memory for every buffer that shares it.
    HRESULT Restore();
    HRESULT SetFormat(const WAVEFORMATEX* format);
    // 100..100000 Hz, or 0 for the buffer's own rate; anything else is DSERR_INVALIDPARAM.
    HRESULT SetFrequency(DWORD frequency);
    HRESULT GetFrequency(DWORD* frequency);
    // Hundredths of a decibel, -10000..0.
    HRESULT SetVolume(LONG volume);
    HRESULT GetVolume(LONG* volume);
    // -10000 (left only) .. 10000 (right only): the opposite side is attenuated by that many hundredths of a dB.
    HRESULT SetPan(LONG pan);
    HRESULT GetPan(LONG* pan);

    // Stand-in internals (dsound.cpp).
    IDirectSound* device_ = nullptr;
    DSoundData* data_ = nullptr; // shared with duplicates; null for the primary
    ULONG refs_ = 1;
    DWORD flags_ = 0;
    bool primary_ = false;
    bool playing_ = false;
    bool looping_ = false;
    uint32_t frame_ = 0; // play position in frames
    uint32_t frac_ = 0;  // 16-bit fraction of a frame
    DWORD frequency_ = 0;
    LONG volume_ = 0;
    LONG pan_ = 0;
    int32_t gainLeft_ = 32768; // Q15
    int32_t gainRight_ = 32768;
    uint8_t* lockStage_ = nullptr;
    DWORD lockOffset_ = 0, lockBytes_ = 0;

private:
    friend class IDirectSound;
    IDirectSoundBuffer() = default;
};

// Fault points: "DirectSoundCreate", "IDirectSound::<method>", "IDirectSoundBuffer::<method>" for SetCooperativeLevel,
// GetCaps, CreateSoundBuffer (also ".Primary"/".Secondary"), DuplicateSoundBuffer, Lock, Unlock, Play, Stop, Restore,
// SetFormat, SetFrequency, GetFrequency, SetVolume, SetPan, GetStatus, GetCurrentPosition.

// Test knobs of the emulated sound card.
// Caps flags and the CPU share of software mixing that GetCaps reports (default: mono, stereo, 8 and 16 bits, 0 %).
void DSound_SetDeviceCaps(DWORD flags, DWORD cpuPercent);
// Another program took the device: every buffer's memory is lost until restored (and stops).
void DSound_LoseBuffers();
void DSound_SetBufferLost(LPDIRECTSOUNDBUFFER buffer, bool lost);
// The device stops advancing: the mixer gives silence and no cursor moves.
void DSound_SetStalled(bool stalled);
// The vectors 16-bit mono voices are mixed with into stereo: 0 none (the plain loop), 1 pitched ones four frames at
// a time (SSE4.1), 2 also eight at a time (AVX2), pitched or not; at most what the processor has (the default).
// Returns the form now in force.
int DSound_SetMixVectors(int form);
// The mixer the host pulls (always the same object).
HostAudioSource* DSound_Mixer();
// The primary (output) format in force.
WAVEFORMATEX DSound_OutputFormat();
