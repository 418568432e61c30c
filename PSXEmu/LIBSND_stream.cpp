// Disc audio: 4-bit ADPCM decoding and the looping stream sample it is written into.
#include "PSXEmu/LIBSND_stream.h"

#include "PSXEmu/LIBSND.h"
#include "PSXEmu/PSXEMU_seams.h"
#include "platform/winapi.h"

#include <algorithm>
#include <cstring>

// Decodes stereo 4-bit ADPCM sectors and keeps them flowing into a looping sample that holds 20 of
// them. Init creates the sample and switches the primary sound format, feed decodes, smooths and
// writes one sector at writePos, play starts the loop, and stop undoes what init changed. The
// channel histories and the last frame carry over between sectors, so sectors have to be fed in
// playing order. All of this state lives in gXaStream, and feed returns -1 until init has
// succeeded.
XaStream gXaStream;

namespace {

constexpr const char* kSource = "PSXEmu\\LIBSND";

// Prediction coefficients x 1024 of the five filters.
constexpr int32_t kK0[5] = {0, 960, 1840, 1568, 1952};
constexpr int32_t kK1[5] = {0, 0, -832, -880, -960};

// Header byte of the left channel for each of the four unit pairs; the right channel uses the byte
// after it, so pair 2 reads bytes 8 and 9.
constexpr uint8_t kLeftParameter[4] = {0, 2, 8, 10};

int32_t Saturate32(int64_t v)
{
    return int32_t(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}

} // namespace

void XaClearState(XaHistory* history)
{
    history->h0 = 0;
    history->h1 = 0;
}

void XaDecodeUnit(XaHistory* history, uint8_t parameter, const uint8_t* packed, bool highNibble, int16_t* out, int step)
{
    const int shift = parameter & 15;
    const int filter = parameter >> 4;
    for (int j = 0; j < kXaSamplesPerUnit; ++j) {
        const uint8_t byte = packed[4 * j];
        const int nibble = highNibble ? byte >> 4 : byte & 15;
        // Moving the nibble to the top of 16 bits gives it its sign before scaling: nibble 9 with
        // shift 4 becomes 0x9000, or -28672, then -1792.
        const int32_t s = int32_t(int16_t(uint16_t(nibble << 12))) >> shift;
        int64_t v = int64_t(s) * 16;
        // Filter numbers above 4 have no coefficients: the sample goes out unpredicted and the
        // history stays as it was.
        if (filter <= 4) {
            // The shift by 10 removes the 1024 scale: filter 1 with h0 = 1600 adds 1600 * 960 /
            // 1024 = 1500.
            v += (int64_t(history->h0) * kK0[filter] + int64_t(history->h1) * kK1[filter]) >> 10;
            // The history runs on unclamped; only what is heard is clamped.
            history->h1 = history->h0;
            history->h0 = Saturate32(v);
        }
        out[j * step] = int16_t(std::clamp<int64_t>(v, -0x80000, 0x7FFF0) >> 4);
    }
}

void XaDecodeSector(XaHistory* left, XaHistory* right, const uint8_t* data, int16_t* out)
{
    for (int g = 0; g < kXaGroups; ++g) {
        const uint8_t* group = data + g * kXaGroupBytes;
        for (int s = 0; s < 4; ++s) {
            int16_t* frames = out + 2 * (g * 4 * kXaSamplesPerUnit + s * kXaSamplesPerUnit);
            const uint8_t p = kLeftParameter[s];
            XaDecodeUnit(left, group[p], group + 16 + s, false, frames, 2);
            XaDecodeUnit(right, group[p + 1], group + 16 + s, true, frames + 1, 2);
        }
    }
}

// Works in place from front to back, so frame i + 1 is still unsmoothed when frame i reads it:
// 100, 200, 400 with count 2 becomes 150, 300, 400. The caller must supply count + 1 frames.
void _LIBSND_stream_smooth(int16_t* frames, uint32_t count)
{
    for (uint32_t i = 0; i < count; ++i) {
        for (int c = 0; c < 2; ++c) {
            frames[2 * i + c] = int16_t((int32_t(frames[2 * i + c]) + frames[2 * (i + 1) + c]) / 2);
        }
    }
}

int _LIBSND_stream_init(uint32_t rate, uint32_t sourceBits, uint32_t outputBits, uint32_t channels)
{
    XaStream& x = gXaStream;
    if (x.active) {
        return -1;
    }
    _LIBSND_stream_stop();
    XaClearState(&x.left);
    XaClearState(&x.right);
    if (sourceBits == 8) {
        PsxSeam_ErrorPush(kSource, __LINE__, -1, "_LIBSND_stream_init: Source BPS=8 not supported.");
        return -1;
    }
    // On success the sequencer stays suspended until stop; the failure paths below resume it
    // themselves, because stop does nothing while active is false.
    SndSuspendSequencer(1);
    if (rate != kXaRate || sourceBits != 4) {
        SndSuspendSequencer(0);
        return -1;
    }
    // Bit 0 of channels is a stereo flag, not a count: 1 selects stereo, 0 or 2 does not.
    const uint32_t flags = ((channels & 1) ? kSndStereo : 0) | kSndRestartInPlace | kSndStreaming;
    x.sample = SND_t{};
    x.sample.index = -1;
    if (SND_New(&x.sample, kXaBufferFrames, kXaRate, outputBits, flags) != 0) {
        SndSuspendSequencer(0);
        return -1;
    }
    x.rate = rate;
    x.sourceBits = sourceBits;
    x.outputBits = outputBits;
    x.channels = channels;
    x.framesPerSector = kXaFramesPerSector;
    x.active = true;
    x.playing = false;
    x.writePos = 0;
    x.sectorsFed = 0;
    x.lastFrame[0] = x.lastFrame[1] = 0;
    SND_GetPrimaryFormat(&x.savedRate, &x.savedBits, &x.savedStereo);
    if (SND_SetPrimaryFormat(44100, 16, 1) != 0) {
        SND_SetPrimaryFormat(22050, 16, 1);
    }
    return 0;
}

void _LIBSND_stream_stop()
{
    XaStream& x = gXaStream;
    if (!x.active) {
        return;
    }
    SND_Free(&x.sample);
    SND_SetPrimaryFormat(x.savedRate, x.savedBits, x.savedStereo);
    x.active = false;
    x.playing = false;
    SndSuspendSequencer(0);
}

int _LIBSND_stream_feed(const uint8_t* sector)
{
    XaStream& x = gXaStream;
    const bool stereo = (x.sample.flags & kSndStereo) != 0;
    if (!x.active || x.outputBits != 16 || (sector && !stereo)) {
        return -1;
    }
    if (x.playing) {
        const uint32_t cursor = uint32_t(SND_GetPosition(&x.sample)) + kXaCursorLead;
        // True when the cursor plus its 100-frame lead falls in the sector about to be written.
        // Nineteen sectors on in a ring of 20 is the slot just before: 4032 becomes 2016.
        if (cursor > x.writePos && cursor <= x.writePos + kXaFramesPerSector) {
            // The play cursor is about to catch the writer: leap ahead rather than overwrite what plays.
            x.writePos = (x.writePos + kXaJumpSectors * kXaFramesPerSector) % kXaBufferFrames;
        }
    }
    if (!stereo) {
        SND_Silence(&x.sample, x.writePos, kXaFramesPerSector);
    } else {
        // The extra leading frame is the previous sector's last one, so smoothing also spans the
        // seam between sectors.
        int16_t frames[2 * (kXaFramesPerSector + 1)];
        frames[0] = x.lastFrame[0];
        frames[1] = x.lastFrame[1];
        if (sector) {
            XaDecodeSector(&x.left, &x.right, sector, frames + 2);
        } else {
            std::memset(frames + 2, 0, kXaFramesPerSector * 4);
        }
        x.lastFrame[0] = frames[2 * kXaFramesPerSector];
        x.lastFrame[1] = frames[2 * kXaFramesPerSector + 1];
        _LIBSND_stream_smooth(frames, kXaFramesPerSector);
        SND_Reload(&x.sample, x.writePos, frames, kXaFramesPerSector);
    }
    ++x.sectorsFed;
    x.writePos = (x.writePos + kXaFramesPerSector) % kXaBufferFrames;
    return 0;
}

int _LIBSND_stream_play()
{
    XaStream& x = gXaStream;
    // A failed start leaves playing false, so a later call tries again; the result is 0 either
    // way.
    if (x.active && !x.playing && SND_PlayEx(&x.sample, 116, 116, 1.0f, nullptr, kSndPlayLoop, 100) == 0) {
        x.startTime = timeGetTime();
        x.playing = true;
    }
    return 0;
}
