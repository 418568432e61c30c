// DirectSound samples and voices: buffers with data copies, duplicated voices with generation handles, volume
// table, pan and pitch; CD audio is offered but never switched on.
#include "POS/SND.h"

#include "POS/SYS.h"
#include "platform/winapi_kernel.h"
#include "platform/winapi_mm.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

// Plays sound effects through DirectSound and drives CD tracks through MCI, with all state in the
// global gSnd. A sample owns a device buffer and a memory copy of its data; playing it normally
// duplicates the buffer into a voice slot, and the caller steers that voice by a handle that goes
// stale once the slot is reused. SND_Init must succeed before samples can be created or played.
// SND_Shutdown drops the device objects but keeps the memory copies, from which the next SND_Init
// rebuilds the buffers.
SND_State_t gSnd;
int32_t SND_VolumeTable[128];

namespace {

constexpr const char* kSrc = "POS\\SND";
// New and renewed sample buffers both get these flags, because both are made by
// CreateSampleBuffer.
constexpr DWORD kSampleBufferFlags = 0x140E8;

void Push(int32_t line, int32_t code, const char* text)
{
    SYS_ErrorPush(kSrc, line, code, text);
}

uint32_t Now()
{
    return timeGetTime();
}

// Takes the pointer by reference and clears it, so a second call does nothing and later null tests
// see that the buffer is gone.
void ReleaseBuffer(LPDIRECTSOUNDBUFFER& b)
{
    if (b) {
        b->Stop();
        b->Release();
        b = nullptr;
    }
}

// Reads rate, bits and the stereo flag from the sample, so SND_New must store these fields before
// calling. The result is the HRESULT itself, with DS_OK for success.
int CreateSampleBuffer(SND_t* s, uint32_t bytes, LPDIRECTSOUNDBUFFER* out)
{
    WAVEFORMATEX f;
    SND_FillWaveFormat(&f, s->rate, s->bits, s->flags & kSndStereo);
    DSBUFFERDESC d = {};
    d.dwSize = sizeof d;
    d.dwFlags = kSampleBufferFlags;
    d.dwBufferBytes = bytes;
    d.lpwfxFormat = &f;
    return gSnd.device->CreateSoundBuffer(&d, out, nullptr);
}

// Locks [offset, offset + bytes) of the sample's buffer, restoring it first when it was lost.
bool LockRange(SND_t* s, DWORD offset, DWORD bytes, DWORD flags, void** p1, DWORD* n1, void** p2, DWORD* n2,
               const char* restoreText, const char* lockText)
{
    HRESULT hr = s->buffer->Lock(offset, bytes, p1, n1, p2, n2, flags);
    if (hr == DSERR_BUFFERLOST) {
        if (s->buffer->Restore() != DS_OK) {
            Push(__LINE__, -1, restoreText);
            return false;
        }
        // Restore brings back the memory but not the sound in it, and the lock that failed gave no
        // pointers, so the lock has to be taken again.
        hr = s->buffer->Lock(offset, bytes, p1, n1, p2, n2, flags);
    }
    if (hr != DS_OK) {
        Push(__LINE__, -1, lockText);
        return false;
    }
    return true;
}

// The count n is in bytes, despite the name. 8-bit data is kept signed in memory while the device
// wants it unsigned, so it is converted on the way; 16-bit data has the same form on both sides.
void CopyFrames(const SND_t* s, uint8_t* dst, const uint8_t* src, uint32_t n)
{
    if (s->bits == 8) {
        SND_CopySigned8(dst, src, n);
    } else {
        std::memcpy(dst, src, n);
    }
}

// Copies bytes into the buffer at offset (or at the write cursor), both parts of a wrapping lock.
int WriteBuffer(SND_t* s, DWORD offset, const uint8_t* data, uint32_t bytes, DWORD flags, const char* restoreText,
                const char* lockText)
{
    if (!s || !s->buffer || bytes == 0) {
        return -1;
    }
    void* p1 = nullptr;
    void* p2 = nullptr;
    DWORD n1 = 0, n2 = 0;
    if (!LockRange(s, offset, bytes, flags, &p1, &n1, &p2, &n2, restoreText, lockText)) {
        return -1;
    }
    if (data) {
        CopyFrames(s, static_cast<uint8_t*>(p1), data, n1);
        if (p2) {
            CopyFrames(s, static_cast<uint8_t*>(p2), data + n1, n2);
        }
    } else {
        // Silence goes straight to the device without the sign conversion, so 8-bit sound needs
        // its unsigned midpoint 0x80 here, not 0.
        const uint8_t silence = s->bits == 8 ? 0x80 : 0;
        std::memset(p1, silence, n1);
        if (p2) {
            std::memset(p2, silence, n2);
        }
    }
    s->buffer->Unlock(p1, n1, p2, n2);
    return 0;
}

// The louder side sets the volume, and the balance is left to PanOf. With a = 128, b = 64 and a
// master factor of 128 the index is 128 * 128 * 120 / 16384 = 120. The 64-bit product cannot
// overflow, and the clamp keeps the result inside the 128-entry table, negative input giving 0.
int VolumeIndex(int32_t a, int32_t b)
{
    const int64_t v = int64_t(std::max(a, b)) * gSnd.masterFactor * 120 / 16384;
    return int(std::clamp<int64_t>(v, 0, 127));
}

// A positive result pans right, so a is the right-hand level: 127 against 0 gives 10000, fully
// right, and 64 against 127 gives -4960.
LONG PanOf(int32_t a, int32_t b)
{
    return LONG(std::clamp<int64_t>(int64_t(a - b) * 10000 / 127, DSBPAN_LEFT, DSBPAN_RIGHT));
}

// Gives null for an index outside the table and for an entry already cleared by SND_Free, so
// callers must test the result. The slot itself is not checked and must come from SND_VoiceSlot.
SND_t* SampleOfSlot(int slot)
{
    const int32_t i = gSnd.voices[slot].sampleIndex;
    return i >= 0 && i < kSndMaxSamples ? gSnd.samples[i] : nullptr;
}

bool PrimaryCreate(uint32_t rate, uint32_t bits, uint32_t stereo)
{
    DSBUFFERDESC d = {};
    d.dwSize = sizeof d;
    d.dwFlags = DSBCAPS_PRIMARYBUFFER;
    if (gSnd.device->CreateSoundBuffer(&d, &gSnd.primary, nullptr) != DS_OK) {
        return false;
    }
    // Looping the primary buffer keeps the mixer running between sounds, which saves stopping and
    // restarting it around every short effect.
    gSnd.primary->Play(0, 0, DSBPLAY_LOOPING);
    // The result is not passed on: when the format is refused the buffer plays on in the one it
    // has, and creation still counts as a success.
    SND_ApplyPrimaryFormat(rate, bits, stereo);
    return true;
}

// The primary buffer came from the device, so it goes first. Both pointers are cleared, and a null
// device is what SND_IsRunning and SND_Init take as stopped.
void ReleaseDevice()
{
    if (gSnd.primary) {
        gSnd.primary->Release();
        gSnd.primary = nullptr;
    }
    if (gSnd.device) {
        gSnd.device->Release();
        gSnd.device = nullptr;
    }
}

} // namespace

// ---- Start and stop ----

void SND_BuildVolumeTable()
{
    for (int i = 0; i < 128; ++i) {
        const double v = std::trunc(1000.0 * std::log2(double(i + 1) / 128.0));
        SND_VolumeTable[i] = int32_t(std::clamp(v, -10000.0, 0.0));
    }
    // The formula would leave index 0 at -7000, still faintly audible, so it is set to
    // DirectSound's minimum to make volume 0 silent.
    SND_VolumeTable[0] = -10000;
}

bool SND_IsRunning()
{
    return gSnd.device != nullptr;
}

int SND_Init(uint32_t rate, uint32_t bits, uint32_t stereo)
{
    if (gSnd.device) {
        // A second call reports success and leaves the running device and its format as they are;
        // a new format goes through SND_SetPrimaryFormat.
        return 0;
    }
    HRESULT hr = DirectSoundCreate(nullptr, &gSnd.device, nullptr);
    if (hr != DS_OK) {
        gSnd.device = nullptr;
        Push(__LINE__, hr, SND_ErrorText(hr));
        return -1;
    }
    // Every failure from here on releases the device again, so a later call starts afresh.
    HWND window = SYS_GetOutputDevice();
    if (!window) {
        Push(__LINE__, -1, "SND_Init(): SYS_GetOutputDevice() == NULL !!");
        ReleaseDevice();
        return -1;
    }
    // Must come before the primary buffer's format is set, because DirectSound refuses SetFormat
    // at the normal cooperative level.
    if (gSnd.device->SetCooperativeLevel(window, DSSCL_EXCLUSIVE) != DS_OK) {
        Push(__LINE__, -1, "SND_Init(): IDirectSound_SetCooperativeLevel failed");
        ReleaseDevice();
        return -1;
    }
    DSCAPS caps = {};
    caps.dwSize = sizeof caps;
    uint32_t outRate = rate, outBits = bits, outStereo = stereo;
    if (gSnd.device->GetCaps(&caps) == DS_OK) {
        // A requested width or channel count that the card's primary buffer lacks is replaced by
        // the one it has. When both are offered, or GetCaps fails, the request stands.
        if (!(caps.dwFlags & DSCAPS_PRIMARY16BIT)) {
            bits = 8;
        } else if (!(caps.dwFlags & DSCAPS_PRIMARY8BIT)) {
            bits = 16;
        }
        if (!(caps.dwFlags & DSCAPS_PRIMARYSTEREO)) {
            stereo = 0;
        } else if (!(caps.dwFlags & DSCAPS_PRIMARYMONO)) {
            stereo = 1;
        }
        outRate = rate;
        outBits = bits;
        outStereo = stereo;
        // The more processor time software mixing costs, the cheaper the format that is applied.
        // An overhead of 12 turns 44100 Hz, 16-bit stereo into 22050 Hz, 16-bit mono.
        const DWORD cpu = caps.dwPlayCpuOverheadSwBuffers;
        if (cpu > 5) {
            outRate /= 2;
        }
        if (cpu > 10) {
            outStereo = 0;
        }
        if (cpu > 20 && outBits == 16) {
            outBits = 8;
        }
    }
    if (!PrimaryCreate(outRate, outBits, outStereo)) {
        Push(__LINE__, -1, "SND_Init(): Cannot create the primary buffer");
        ReleaseDevice();
        return -1;
    }
    // Records the format from before the processor-cost reductions, so SND_GetPrimaryFormat can
    // report more than the device was given here.
    gSnd.primaryRate = rate;
    gSnd.primaryBits = bits;
    gSnd.primaryStereo = stereo;
    SND_BuildVolumeTable();
    // Samples that outlived a shutdown have their memory copy but no device buffer. Each gets a
    // new buffer, then its data; the order matters because a renewed buffer holds nothing useful
    // until it is reloaded.
    for (SND_t* s : gSnd.samples) {
        if (s && SND_Renew(s) == 0 && s->data) {
            SND_Reload(s, 0, s->data, s->frameBytes ? s->size / s->frameBytes : 0);
        }
    }
    gSnd.lastPlayTime = Now();
    return 0;
}

// Buffers go before the device that made them. The sample table, the count and the memory copies
// stay, which lets SND_Init bring the samples back. Old voice handles may still match their slots,
// but with the buffer gone the voice calls treat them as finished.
void SND_Shutdown()
{
    if (!gSnd.device) {
        return;
    }
    for (SND_Voice_t& v : gSnd.voices) {
        ReleaseBuffer(v.buffer);
    }
    for (SND_t* s : gSnd.samples) {
        if (s) {
            ReleaseBuffer(s->buffer);
        }
    }
    ReleaseDevice();
}

// Changes the device without recording the format, so SND_Init can apply a reduced one. Returns -2
// without a primary buffer and -1 when the device refuses.
int SND_ApplyPrimaryFormat(uint32_t rate, uint32_t bits, uint32_t stereo)
{
    if (!gSnd.primary) {
        return -2;
    }
    WAVEFORMATEX f;
    SND_FillWaveFormat(&f, rate, bits, stereo);
    return gSnd.primary->SetFormat(&f) == DS_OK ? 0 : -1;
}

int SND_SetPrimaryFormat(uint32_t rate, uint32_t bits, uint32_t stereo)
{
    const int r = SND_ApplyPrimaryFormat(rate, bits, stereo);
    // A refused format leaves the recorded one alone, so SND_GetPrimaryFormat keeps reporting the
    // last one recorded.
    if (r == 0) {
        gSnd.primaryRate = rate;
        gSnd.primaryBits = bits;
        gSnd.primaryStereo = stereo;
    }
    return r;
}

void SND_GetPrimaryFormat(uint32_t* rate, uint32_t* bits, uint32_t* stereo)
{
    if (rate) {
        *rate = gSnd.primaryRate;
    }
    if (bits) {
        *bits = gSnd.primaryBits;
    }
    if (stereo) {
        *stereo = gSnd.primaryStereo;
    }
}

void SND_FillWaveFormat(WAVEFORMATEX* f, uint32_t rate, uint32_t bits, uint32_t stereo)
{
    *f = {};
    f->wFormatTag = WAVE_FORMAT_PCM;
    f->nChannels = stereo ? 2 : 1;
    f->nSamplesPerSec = rate;
    f->wBitsPerSample = WORD(bits);
    // Bytes per frame over all channels: 16-bit stereo gives 2 * 16 / 8 = 4, and at 22050 Hz that
    // makes 88200 bytes a second. DirectSound expects these derived fields to agree with the
    // others.
    f->nBlockAlign = WORD(f->nChannels * bits / 8);
    f->nAvgBytesPerSec = rate * f->nBlockAlign;
}

const char* SND_ErrorText(HRESULT r)
{
    struct Row
    {
        HRESULT code;
        const char* text;
    };
    static const Row kRows[] = {
        {DSERR_UNSUPPORTED, "DSERR_UNSUPPORTED: The function called is not supported at this time. "},
        {DSERR_GENERIC, "DSERR_GENERIC: An undetermined error occurred inside the DirectSound subsystem."},
        {DSERR_NOAGGREGATION, "DSERR_NOAGGREGATION: The object does not support aggregation."},
        {DSERR_OUTOFMEMORY, "DSERR_OUTOFMEMORY: The DirectSound subsystem could not allocate sufficient memory to "
                            "complete the caller's request."},
        {DSERR_INVALIDPARAM, "DSERR_INVALIDPARAM: An invalid parameter was passed to the returning function."},
        {DSERR_ALLOCATED, "DSERR_ALLOCATED: The request failed because resources, such as a priority level, were "
                          "already in use by another caller."},
        {DSERR_CONTROLUNAVAIL,
         "DSERR_CONTROLUNAVAIL: The control (volume, pan, and so forth) requested by the caller is not available."},
        {DSERR_INVALIDCALL, "DSERR_INVALIDCALL: This function is not valid for the current state of this object."},
        {DSERR_PRIOLEVELNEEDED,
         "DSERR_PRIOLEVELNEEDED: The caller does not have the priority level required for the function to succeed."},
        {DSERR_NODRIVER, "DSERR_NODRIVER: No sound driver is available for use."},
        {DSERR_OTHERAPPHASPRIO, "DSERR_OTHERAPPHASPRIO: This value is obsolete and is not used."},
        {DSERR_UNINITIALIZED, "DSERR_UNINITIALIZED: The IDirectSound::Initialize method has not been called or has "
                              "not been called successfully before other methods were called."},
    };
    for (const Row& row : kRows) {
        if (row.code == r) {
            return row.text;
        }
    }
    // Codes outside the table share one static buffer, so the returned text holds until the next
    // unknown code overwrites it.
    static char text[64];
    std::snprintf(text, sizeof text, "DirectSound error %ld %lx", long(r), static_cast<unsigned long>(uint32_t(r)));
    return text;
}

// ---- Samples ----

int SND_New(SND_t* s, uint32_t frames, uint32_t rate, uint32_t bits, uint32_t flags)
{
    if (!gSnd.device || !s) {
        return -1;
    }
    if (gSnd.sampleCount >= kSndMaxSamples) {
        Push(__LINE__, -1, "SND_New: out of samples");
        return -1;
    }
    // Widths below a byte round down to 0 and are refused below: 4-bit mono gives 1 * 4 / 8 = 0.
    const uint32_t frameBytes = ((flags & kSndStereo) ? 2 : 1) * bits / 8;
    // Multiplied in 64 bits so that the size test sees the true value. In 32 bits, 0x40000001
    // frames of 4 bytes would wrap to 4 and pass.
    const uint64_t bytes64 = uint64_t(frames) * frameBytes;
    if (frameBytes == 0 || bytes64 == 0 || bytes64 > 0x0FFFFFFF) {
        Push(__LINE__, -1, "SND_New(): Cannot create ds sound buffer");
        return -1;
    }
    const uint32_t bytes = uint32_t(bytes64);
    s->rate = rate;
    s->bits = uint8_t(bits);
    s->flags = flags;
    s->frameBytes = uint8_t(frameBytes);
    LPDIRECTSOUNDBUFFER buffer = nullptr;
    const HRESULT hr = CreateSampleBuffer(s, bytes, &buffer);
    if (hr != DS_OK) {
        Push(__LINE__, hr, "SND_New(): Cannot create ds sound buffer");
        Push(__LINE__, hr, SND_ErrorText(hr));
        return -1;
    }
    auto* copy = new (std::nothrow) uint8_t[bytes];
    if (!copy) {
        buffer->Release();
        Push(__LINE__, -1, "SND_New(): Cannot create original data sound buffer");
        return -1;
    }
    // Zero is silence for both widths, because the 8-bit copy is kept signed.
    std::memset(copy, 0, bytes);
    s->buffer = buffer;
    s->status = 0;
    s->data = copy;
    s->dataSize = bytes;
    s->size = bytes;
    s->bufferBytes = bytes;
    // A free entry is certain to turn up: the count was tested above, and it moves in step with
    // the table here and in SND_Free.
    for (int i = 0; i < kSndMaxSamples; ++i) {
        if (!gSnd.samples[i]) {
            gSnd.samples[i] = s;
            s->index = i;
            break;
        }
    }
    ++gSnd.sampleCount;
    return 0;
}

// Makes a fresh buffer from the format and size stored in the record and leaves the memory copy
// alone. The caller must pass a real record and refill the buffer afterwards, as SND_Init does.
int SND_Renew(SND_t* s)
{
    if (!gSnd.device) {
        Push(__LINE__, -1, "DirectSound not initialized");
        return -1;
    }
    ReleaseBuffer(s->buffer);
    if (CreateSampleBuffer(s, s->bufferBytes, &s->buffer) != DS_OK) {
        s->buffer = nullptr;
        Push(__LINE__, -1, "SND_Renew(): Cannot create ds sound buffer");
        return -1;
    }
    s->status = 0;
    return 0;
}

int SND_Reload(SND_t* s, uint32_t firstFrame, const void* data, uint32_t frames)
{
    // Null data has to be refused here, because WriteBuffer would take it as a request for
    // silence.
    if (!s || !data) {
        return -1;
    }
    // Writes the device buffer only. The memory copy is unchanged, so whatever differs from it is
    // lost the next time the buffer is refilled from the copy. 8-bit input must be signed.
    return WriteBuffer(s, firstFrame * s->frameBytes, static_cast<const uint8_t*>(data), frames * s->frameBytes, 0,
                       "SND_Reload(): Cannot restore the lost ds buffer", "SND_Reload(): Cannot lock the ds buffer");
}

int SND_Silence(SND_t* s, uint32_t firstFrame, uint32_t frames)
{
    if (!s) {
        return -1;
    }
    return WriteBuffer(s, firstFrame * s->frameBytes, nullptr, frames * s->frameBytes, 0,
                       "SND_Reload(): Cannot restore the lost ds buffer", "SND_Reload(): Cannot lock the ds buffer");
}

int SND_ReloadFromWriteCursor(SND_t* s, const void* data, uint32_t frames)
{
    if (!s || !data) {
        return -1;
    }
    return WriteBuffer(s, 0, static_cast<const uint8_t*>(data), frames * s->frameBytes, DSBLOCK_FROMWRITECURSOR,
                       "SND_ReloadFromWriteCursor(): Cannot restore the lost ds buffer",
                       "SND_ReloadFromWriteCursor(): Cannot lock the ds buffer");
}

// Replaces the contents while keeping the rate, width and flags already in the record, which must
// therefore be set beforehand. The data must not point into s->data, since SND_Free deletes that
// before the copy is made.
int SND_Load(SND_t* s, const void* data, uint32_t frames)
{
    if (!s || !data) {
        return -1;
    }
    const uint32_t rate = s->rate, bits = s->bits, flags = s->flags;
    SND_Free(s);
    if (SND_New(s, frames, rate, bits, flags) != 0) {
        return -1;
    }
    const uint64_t bytes = uint64_t(frames) * s->frameBytes;
    if (s->size < bytes) {
        Push(__LINE__, -1, "SND_Load(): data too big !!");
        return -1;
    }
    std::memcpy(s->data, data, size_t(bytes));
    return SND_Reload(s, 0, s->data, frames);
}

// Does nothing without a running device, so samples must be freed before SND_Shutdown or after
// another SND_Init. Voices duplicated from the sample are not stopped here; they hold their own
// buffers until their slots are claimed.
int SND_Free(SND_t* s)
{
    if (!gSnd.device || !s) {
        return -1;
    }
    delete[] s->data;
    s->data = nullptr;
    s->dataSize = 0;
    ReleaseBuffer(s->buffer);
    // Only a record that holds its table entry gives it up: a never-created one must not clear another's.
    if (s->index >= 0 && s->index < kSndMaxSamples && gSnd.samples[s->index] == s) {
        gSnd.samples[s->index] = nullptr;
        --gSnd.sampleCount;
    }
    return 0;
}

namespace {

uint32_t Le32(const uint8_t* p)
{
    // Assembled byte by byte, so neither the alignment of p nor the host's byte order matters.
    // Widening before the shift keeps a high top byte out of the sign bit of an int.
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

uint16_t Le16(const uint8_t* p)
{
    return uint16_t(p[0] | p[1] << 8);
}

} // namespace

// Accepts uncompressed PCM, mono or stereo, 8 or 16 bits, with at least one whole frame of data.
// The result points into the caller's bytes rather than copying them, so they must outlive it. out
// is written on success only and may be null.
bool SND_ParseWav(const uint8_t* bytes, size_t size, SND_WavInfo* out)
{
    if (!bytes || size < 12 || std::memcmp(bytes, "RIFF", 4) != 0 || std::memcmp(bytes + 8, "WAVE", 4) != 0) {
        return false;
    }
    bool haveFormat = false, haveData = false;
    uint16_t tag = 0;
    SND_WavInfo info = {};
    // Chunks from byte 12, each padded to an even size; one that claims more than the file holds is refused.
    for (size_t at = 12; size - at >= 8;) {
        const uint8_t* chunk = bytes + at;
        const uint64_t length = Le32(chunk + 4);
        if (length > size - at - 8) {
            return false;
        }
        const uint8_t* body = chunk + 8;
        // The first format chunk and the first data chunk count, in either order; repeats and
        // other chunks are stepped over.
        if (std::memcmp(chunk, "fmt ", 4) == 0 && !haveFormat) {
            if (length < 16) {
                return false;
            }
            tag = Le16(body);
            info.channels = Le16(body + 2);
            info.rate = Le32(body + 4);
            info.bits = Le16(body + 14);
            haveFormat = true;
        } else if (std::memcmp(chunk, "data", 4) == 0 && !haveData) {
            info.data = body;
            info.dataBytes = uint32_t(length);
            haveData = true;
        }
        // Steps over the 8-byte header, the body and the pad byte of an odd length: a 5-byte body
        // at 36 leads to 36 + 8 + 5 + 1 = 50.
        at += 8 + size_t(length) + (length & 1);
        if (at > size) {
            break; // the pad byte of the last chunk may be missing
        }
    }
    const bool fits = haveFormat && haveData && tag == 1 && (info.channels == 1 || info.channels == 2) &&
                      (info.bits == 8 || info.bits == 16) && info.rate > 0 &&
                      info.dataBytes >= uint32_t(info.channels) * info.bits / 8;
    if (fits && out) {
        *out = info;
    }
    return fits;
}

// Reads the whole file into memory, parses it and creates the sample from what it finds. It goes
// straight to SND_New, so the record must not own a buffer or data yet.
int SND_LoadNewWAV(SND_t* s, const char* path, uint32_t flags)
{
    FILE* f = path ? kiv_fopen(path, "rb") : nullptr;
    if (!f || !s) {
        if (f) {
            std::fclose(f);
        }
        Push(__LINE__, -1, "SND_LoadNewWAV(): Cannot open the file");
        return -1;
    }
    std::vector<uint8_t> bytes;
    uint8_t block[65536];
    for (size_t got; (got = std::fread(block, 1, sizeof block, f)) > 0;) {
        bytes.insert(bytes.end(), block, block + got);
    }
    // The read loop ends alike on end of file and on error, so the error flag has to be read, and
    // before the file is closed.
    const bool readError = std::ferror(f) != 0;
    std::fclose(f);
    SND_WavInfo wav;
    if (readError || !SND_ParseWav(bytes.data(), bytes.size(), &wav)) {
        Push(__LINE__, -1, "SND_LoadNewWAV(): Problems reading the file");
        return -1;
    }
    // The frames are counted as the caller's stereo flag lays them out; the sample holds no more than the file.
    const uint32_t frameBytes = ((flags & kSndStereo) ? 2u : 1u) * wav.bits / 8;
    // A trailing partial frame is dropped. With 1000 bytes of 16-bit data the stereo flag gives
    // 250 frames, and without it there are 500. The divisor cannot be 0, since the parser lets
    // through widths of 8 and 16 only.
    const uint32_t frames = wav.dataBytes / frameBytes;
    if (frames == 0) {
        Push(__LINE__, -1, "SND_LoadNewWAV(): Problems reading the file");
        return -1;
    }
    if (SND_New(s, frames, wav.rate, wav.bits, flags) != 0) {
        return -1;
    }
    const size_t used = size_t(frames) * frameBytes;
    std::memcpy(s->data, wav.data, used);
    if (wav.bits == 8) {
        SND_CopySigned8(s->data, s->data, uint32_t(used)); // the file's bytes are unsigned, the copy is kept signed
    }
    // For 8-bit sound this flips the sign bit a second time: a file byte 0x80 is 0x00 in the copy
    // and 0x80 again in the device buffer.
    return SND_Reload(s, 0, s->data, frames);
}

// Flipping the top bit turns signed into unsigned and back, so one routine serves both directions.
// Each byte depends on its own source byte alone, so dst and src may be the same array.
void SND_CopySigned8(uint8_t* dst, const uint8_t* src, uint32_t n)
{
    for (uint32_t i = 0; i < n; ++i) {
        dst[i] = uint8_t(src[i] ^ 0x80);
    }
}

// Reads the sample's own buffer, not its voices, which have positions of their own. A failure also
// gives 0, which looks the same as the start of the sound.
int32_t SND_GetPosition(SND_t* s)
{
    DWORD play = 0;
    if (!s || !s->buffer || !s->frameBytes || s->buffer->GetCurrentPosition(&play, nullptr) != DS_OK) {
        return 0;
    }
    return int32_t(play / s->frameBytes);
}

int SND_SetPosition(SND_t* s, uint32_t frame)
{
    if (!s || !s->buffer) {
        return -1;
    }
    return s->buffer->SetCurrentPosition(frame * s->frameBytes) == DS_OK ? 0 : -1;
}

// ---- Playing and voices ----

DWORD SND_ClampFrequency(double hertz)
{
    // Written as a negated comparison because every comparison with a NaN is false. Both limits
    // are tested before the cast, since converting an out-of-range double to an integer is
    // undefined.
    if (!(hertz >= double(DSBFREQUENCY_MIN))) {
        return DSBFREQUENCY_MIN; // also a non-number
    }
    if (hertz > double(DSBFREQUENCY_MAX)) {
        return DSBFREQUENCY_MAX;
    }
    return DWORD(hertz);
}

// Rates how well a slot suits being taken over, higher being better: empty, then stopped, then
// playing once, then looping. Within a group, lower priority and greater age raise the score. A
// one-shot voice 1000 ms old against a request 8 points higher scores 0x08000000 + (2 * 256 +
// 1000) * 2.
int64_t SND_VoiceScore(int slot, int32_t priority)
{
    const SND_Voice_t& v = gSnd.voices[slot];
    if (!v.buffer) {
        return 0x40000000;
    }
    DWORD status = 0;
    v.buffer->GetStatus(&status);
    int64_t base = 0;
    if (!(status & DSBSTATUS_PLAYING)) {
        base = 0x10000000;
    } else if (!(status & DSBSTATUS_LOOPING)) {
        base = 0x08000000;
    }
    int32_t d = priority - v.priority;
    if (d < -8) {
        d = -2;
    } else if (d < 12) {
        // The priority gap becomes a step from -2 to 2, so each step weighs as much as 256 ms of
        // age. Plain division rounds towards zero, hence the separate negative form: -1 gives -1,
        // -4 gives -1 and -5 gives -2.
        d = d >= 0 ? d / 4 : -((-d + 3) / 4); // rounded down
    } else {
        d = 2;
    }
    // Cutting the difference to 32 bits keeps the age right when the millisecond clock wraps
    // round.
    const int64_t age = int64_t(int32_t(gSnd.lastPlayTime - v.startTime));
    return base + (int64_t(d) * 256 + age) * 2;
}

int SND_AllocVoice(int32_t sampleIndex, int32_t priority)
{
    int best = 0;
    int64_t bestScore = INT64_MIN;
    for (int i = 0; i < kSndMaxVoices; ++i) {
        const int64_t score = SND_VoiceScore(i, priority);
        // Ties go to the higher slot, so an empty pool fills from the last slot down.
        if (score >= bestScore) {
            bestScore = score;
            best = i;
        }
    }
    SND_ClaimVoice(best, sampleIndex, priority);
    return best;
}

// Stops whatever the slot was playing and moves the handle on by one generation, with the slot
// number in its low bits. Handles given out earlier no longer match and are turned away by
// SND_VoiceSlot. startTime comes from lastPlayTime, which SND_PlayEx sets just before.
uint32_t SND_ClaimVoice(int slot, int32_t sampleIndex, int32_t priority)
{
    SND_Voice_t& v = gSnd.voices[slot];
    ReleaseBuffer(v.buffer);
    v.handle = ((v.handle & ~kSndVoiceSlotMask) + kSndHandleStep) | uint32_t(slot);
    v.sampleIndex = sampleIndex;
    v.startTime = gSnd.lastPlayTime;
    v.priority = priority;
    return v.handle;
}

int SND_VoiceSlot(uint32_t handle)
{
    const uint32_t slot = handle & kSndVoiceSlotMask;
    // The low bits of an arbitrary handle may name a slot beyond the array, so the range is tested
    // before the slot is read. The full comparison then rejects older generations.
    if (slot >= uint32_t(kSndMaxVoices) || gSnd.voices[slot].handle != handle) {
        return -1;
    }
    return int(slot);
}

// Works out volume, pan and frequency, then starts either a fresh duplicate or, for
// restart-in-place samples, the sample's own buffer. outHandle is written only when a duplicate
// was made, so a caller should preset it.
int SND_PlayEx(SND_t* s, int32_t a, int32_t b, float pitch, uint32_t* outHandle, uint32_t playFlags, int32_t priority)
{
    if (!gSnd.device) {
        return -1;
    }
    if (!s) {
        Push(__LINE__, -1, "SND_PlayEx: NULL SAMPLE !!!");
        return -1;
    }
    if (!s->buffer) {
        return -1;
    }
    gSnd.lastPlayTime = Now();
    const int index = VolumeIndex(a, b);
    // Bit 0 asks for exactly looping; any other flags reach the buffer as they are.
    const DWORD flags = (playFlags & kSndPlayLoop) ? DSBPLAY_LOOPING : DWORD(playFlags);
    // Adding 0.5 rounds to the nearest hertz, as the clamp cuts off the fraction: 11025 at pitch
    // 1.5 is 16537.5 and becomes 16538.
    const DWORD frequency = SND_ClampFrequency(double(s->rate) * double(pitch) + 0.5);
    LPDIRECTSOUNDBUFFER buffer = s->buffer;
    if (s->flags & kSndRestartInPlace) {
        DWORD status = 0;
        s->buffer->GetStatus(&status);
        if (status & DSBSTATUS_PLAYING) {
            s->buffer->SetFrequency(frequency);
            s->buffer->SetVolume(SND_VolumeTable[index]);
            // A sound already playing is rewound rather than started again; its pan and its
            // looping state stay as they were.
            s->buffer->SetCurrentPosition(0);
            return 0;
        }
    } else {
        // The volume index is added to the priority, so louder sounds are better at winning slots
        // and at keeping them.
        const int slot = SND_AllocVoice(s->index, index + priority);
        SND_Voice_t& v = gSnd.voices[slot];
        // A duplicate shares the sample's memory but has its own position, volume, pan and
        // frequency, which lets one sample sound several times at once. The slot has been claimed
        // by now, so a failure here still costs the voice that was in it.
        const HRESULT hr = gSnd.device->DuplicateSoundBuffer(s->buffer, &v.buffer);
        if (hr != DS_OK) {
            v.buffer = nullptr;
            Push(__LINE__, hr, SND_ErrorText(hr));
            return -1;
        }
        if (outHandle) {
            *outHandle = v.handle;
        }
        buffer = v.buffer;
    }
    buffer->SetFrequency(frequency);
    buffer->SetVolume(SND_VolumeTable[index]);
    buffer->SetPan(PanOf(a, b));
    if (buffer->Play(0, 0, flags) == DSERR_BUFFERLOST) {
        // The device was taken away: refill from the copy and try once more.
        SND_Reload(s, 0, s->data, s->frameBytes ? s->size / s->frameBytes : 0);
        if (buffer->Play(0, 0, flags) != DS_OK) {
            return -1;
        }
    }
    return 0;
}

// Reads id and value pairs up to an id of -1; unknown ids are skipped, and a repeated id overrides
// the earlier one. A null list plays with the defaults, where both levels equal the master factor.
int SND_PlayTags(SND_t* s, const intptr_t* tags)
{
    if (!s) {
        Push(__LINE__, -1, "SND_PlayTags: NULL SAMPLE !!!");
        return -1;
    }
    int32_t a = gSnd.masterFactor, b = gSnd.masterFactor;
    float pitch = 1.0f;
    uint32_t flags = 0;
    uint32_t* handle = nullptr;
    for (const intptr_t* t = tags; t && t[0] != -1; t += 2) {
        switch (t[0]) {
        case 0:
            a = int32_t(t[1]);
            break;
        case 1:
            b = int32_t(t[1]);
            break;
        case 2: {
            // The pitch travels as the bit pattern of a float inside an integer, so it is copied
            // bit for bit: 0x3FC00000 means 1.5. A numeric cast would give a huge number instead.
            const uint32_t bits = uint32_t(t[1]);
            std::memcpy(&pitch, &bits, sizeof pitch);
            break;
        }
        case 3:
            flags = uint32_t(t[1]);
            break;
        case 4:
            handle = reinterpret_cast<uint32_t*>(t[1]);
            break;
        default:
            break;
        }
    }
    return SND_PlayEx(s, a, b, pitch, handle, flags, 64);
}

int SND_Play(SND_t* s, int32_t a, int32_t b, uint32_t flags)
{
    return SND_PlayEx(s, a, b, 1.0f, nullptr, flags, 64);
}

int SND_PlayPitch(SND_t* s, int32_t a, int32_t b, float pitch, uint32_t flags)
{
    return SND_PlayEx(s, a, b, pitch, nullptr, flags, 64);
}

// Keeps the average of both sides. Voices already playing hold their volume until
// SND_VoiceSetVolume is called on them.
void SND_SetMasterVolume(int32_t left, int32_t right)
{
    gSnd.masterFactor = (left + right) / 2;
}

// Returns 0 for stopped, 1 for playing once and 2 for looping. A stale handle also gives 0, so a
// voice whose slot was taken over reads as finished.
int SND_VoiceStatus(uint32_t handle)
{
    const int slot = SND_VoiceSlot(handle);
    if (slot < 0 || !gSnd.voices[slot].buffer) {
        return 0;
    }
    DWORD status = 0;
    gSnd.voices[slot].buffer->GetStatus(&status);
    if (!(status & DSBSTATUS_PLAYING)) {
        return 0;
    }
    return (status & DSBSTATUS_LOOPING) ? 2 : 1;
}

// The buffer stays in its slot after stopping; the slot then scores as stopped, and the next claim
// releases the buffer.
int SND_VoiceStop(uint32_t handle)
{
    const int slot = SND_VoiceSlot(handle);
    if (slot < 0 || !gSnd.voices[slot].buffer) {
        return -1;
    }
    return gSnd.voices[slot].buffer->Stop() == DS_OK ? 0 : -1;
}

int SND_VoiceSetVolume(uint32_t handle, int32_t volume)
{
    const int slot = SND_VoiceSlot(handle);
    if (slot < 0 || !gSnd.voices[slot].buffer) {
        return -1;
    }
    const int64_t product = int64_t(volume) * gSnd.masterFactor;
    // Scales in two steps, so the top differs slightly from VolumeIndex. With a master factor of
    // 128, volume 64 gives 64 and then 60, while 128 gives 127 and then 119.
    int64_t index = product < 16384 ? product / 128 : 127;
    index = std::clamp<int64_t>(index * 120 / 128, 0, 127);
    return gSnd.voices[slot].buffer->SetVolume(SND_VolumeTable[index]) == DS_OK ? 0 : -1;
}

int SND_VoiceSetPan(uint32_t handle, int32_t pan)
{
    const int slot = SND_VoiceSlot(handle);
    if (slot < 0 || !gSnd.voices[slot].buffer) {
        return -1;
    }
    // 64 is the centre: 0 gives -10000, fully left, 32 gives -5000, 64 gives 0 and 128 gives
    // 10000, fully right.
    const LONG p = LONG(std::clamp<int64_t>((int64_t(pan) * 10000 - 640000) / 64, DSBPAN_LEFT, DSBPAN_RIGHT));
    return gSnd.voices[slot].buffer->SetPan(p) == DS_OK ? 0 : -1;
}

int SND_VoiceSetFrequency(uint32_t handle, int32_t hertz)
{
    const int slot = SND_VoiceSlot(handle);
    if (slot < 0 || !gSnd.voices[slot].buffer) {
        return -1;
    }
    return gSnd.voices[slot].buffer->SetFrequency(SND_ClampFrequency(double(hertz))) == DS_OK ? 0 : -1;
}

// The factor applies to the sample's own rate, so repeated calls do not add up. Returns -1 for a
// dead handle and -2 when the voice's sample is no longer in the table.
int SND_VoiceSetPitch(uint32_t handle, float factor)
{
    const int slot = SND_VoiceSlot(handle);
    if (slot < 0 || !gSnd.voices[slot].buffer) {
        return -1;
    }
    const SND_t* s = SampleOfSlot(slot);
    if (!s) {
        return -2;
    }
    const DWORD f = SND_ClampFrequency(double(s->rate) * double(factor));
    return gSnd.voices[slot].buffer->SetFrequency(f) == DS_OK ? 0 : -1;
}

// Multiplies the voice's current frequency, so calls compound: two calls with 2.0 take 22050 Hz to
// 88200 Hz. SND_VoiceSetPitch starts from the sample's rate instead.
int SND_VoiceScalePitch(uint32_t handle, float factor)
{
    const int slot = SND_VoiceSlot(handle);
    if (slot < 0 || !gSnd.voices[slot].buffer) {
        return -1;
    }
    if (!SampleOfSlot(slot)) {
        return -2;
    }
    DWORD current = 0;
    if (gSnd.voices[slot].buffer->GetFrequency(&current) != DS_OK) {
        return 0;
    }
    const DWORD f = SND_ClampFrequency(double(current) * double(factor));
    return gSnd.voices[slot].buffer->SetFrequency(f) == DS_OK ? 0 : -1;
}

// ---- CD audio over the media-control commands; the host has no CD-audio device, so a play reports its error ----

void CDA_Enable()
{
    gSnd.cdEnabled = 1;
}

void CDA_Disable()
{
    // Must run before the flag is cleared, because CDA_Stop returns at once when CD audio is
    // disabled and the device would stay open.
    CDA_Stop();
    gSnd.cdEnabled = 0;
}

namespace {

void CloseCdDevice()
{
    if (gSnd.cdDevice) {
        MCI_GENERIC_PARMS close = {};
        mciSendCommandA(gSnd.cdDevice, MCI_CLOSE, 0, DWORD_PTR(&close));
        gSnd.cdDevice = 0;
    }
}

} // namespace

// Closes the device of the previous play, opens a new one and starts the track. Returns 0 or the
// MCI error code; a failure after the open closes the device again. The track number is stored
// first, so CDA_Replay can retry a play that failed.
int CDA_Play(int32_t track)
{
    CloseCdDevice();
    gSnd.cdTrack = track;
    MCI_OPEN_PARMSA open = {};
    open.lpstrDeviceType = "cdaudio";
    MCIERROR error = mciSendCommandA(0, MCI_OPEN, MCI_OPEN_TYPE, DWORD_PTR(&open));
    if (error) {
        return int(error);
    }
    gSnd.cdDevice = open.wDeviceID;
    MCI_SET_PARMS set = {};
    // With this format positions are counted as track, minute, second and frame, which the play
    // command below relies on. Playing runs from the start of the track to the start of the next
    // one.
    set.dwTimeFormat = MCI_FORMAT_TMSF;
    error = mciSendCommandA(gSnd.cdDevice, MCI_SET, MCI_SET_TIME_FORMAT, DWORD_PTR(&set));
    if (!error) {
        MCI_PLAY_PARMS play = {};
        play.dwCallback = DWORD_PTR(SYS_GetOutputDevice());
        play.dwFrom = MCI_MAKE_TMSF(uint32_t(track), 0, 0, 0);
        play.dwTo = MCI_MAKE_TMSF(uint32_t(track) + 1, 0, 0, 0);
        error = mciSendCommandA(gSnd.cdDevice, MCI_PLAY, MCI_FROM | MCI_TO | MCI_NOTIFY, DWORD_PTR(&play));
    }
    if (error) {
        CloseCdDevice();
    }
    return int(error);
}

int CDA_Replay()
{
    return CDA_Play(gSnd.cdTrack);
}

// Works as a switch rather than a volume: levels below 10 turn the output off, and 10 or more turn
// it on. The command names the device by type and does not use the stored device id.
int CDA_SetOutput(int32_t level)
{
    char command[64];
    std::snprintf(command, sizeof command, "set cdaudio audio all %s", level < 10 ? "off" : "on");
    return int(mciSendStringA(command, nullptr, 0, nullptr));
}

int CDA_Pause()
{
    if (!gSnd.cdEnabled) {
        return 0;
    }
    MCI_GENERIC_PARMS pause = {};
    return int(mciSendCommandA(gSnd.cdDevice, MCI_PAUSE, 0, DWORD_PTR(&pause)));
}

int CDA_Resume()
{
    if (!gSnd.cdEnabled) {
        return 0;
    }
    MCI_GENERIC_PARMS resume = {};
    return int(mciSendCommandA(gSnd.cdDevice, MCI_RESUME, 0, DWORD_PTR(&resume)));
}

// Closes the device as well as stopping it, so CDA_Resume cannot pick the track up again;
// CDA_Replay can, since the track number is kept.
int CDA_Stop()
{
    if (!gSnd.cdEnabled) {
        return 0;
    }
    MCI_GENERIC_PARMS stop = {};
    const MCIERROR error = mciSendCommandA(gSnd.cdDevice, MCI_STOP, 0, DWORD_PTR(&stop));
    CloseCdDevice();
    return int(error);
}
