// Disc audio of the sound library: 4-bit ADPCM sound groups decoded into one looping stream sample at 37,800 Hz,
// written ahead of its play cursor sector by sector.
#pragma once

#include "POS/SND.h"

#include <cstdint>

inline constexpr uint32_t kXaRate = 37800;
inline constexpr int kXaGroups = 18;
inline constexpr int kXaGroupBytes = 128;
inline constexpr int kXaSectorDataBytes = kXaGroups * kXaGroupBytes; // 2,304
inline constexpr int kXaSamplesPerUnit = 28;
inline constexpr uint32_t kXaFramesPerSector = kXaGroups * 4 * kXaSamplesPerUnit; // 2,016
inline constexpr uint32_t kXaBufferSectors = 20;
inline constexpr uint32_t kXaBufferFrames = kXaBufferSectors * kXaFramesPerSector; // 40,320
inline constexpr uint32_t kXaCursorLead = 100;                                     // frames
inline constexpr uint32_t kXaJumpSectors = 19;

// The two previous decoded values of one channel, unclamped, with four fraction bits.
struct XaHistory
{
    int32_t h0, h1;
};

struct XaStream
{
    bool active;
    bool playing;
    uint32_t rate;
    uint32_t sourceBits;
    uint32_t outputBits;
    uint32_t channels;
    uint32_t startTime;
    XaHistory left, right;
    uint32_t writePos; // frames
    uint32_t framesPerSector;
    uint32_t sectorsFed;
    int16_t lastFrame[2];
    uint32_t savedRate, savedBits, savedStereo;
    SND_t sample;
};
extern XaStream gXaStream;

void XaClearState(XaHistory* history);
// Decodes the 28 samples of one sound unit. Sample j is the low (or high) nibble of packed[4 * j]; output value j
// goes to out[j * step].
void XaDecodeUnit(XaHistory* history, uint8_t parameter, const uint8_t* packed, bool highNibble, int16_t* out,
                  int step);
// Decodes the 18 sound groups of a sector (2,304 bytes) into 2,016 interleaved stereo frames.
void XaDecodeSector(XaHistory* left, XaHistory* right, const uint8_t* data, int16_t* out);

int _LIBSND_stream_init(uint32_t rate, uint32_t sourceBits, uint32_t outputBits, uint32_t channels);
void _LIBSND_stream_stop();
// Decodes a sector's sound data (2,304 bytes), or silence for null, and writes it ahead of the play cursor.
int _LIBSND_stream_feed(const uint8_t* sector);
// Frame i becomes the average of frames i and i + 1, per channel, for i < count.
void _LIBSND_stream_smooth(int16_t* frames, uint32_t count);
int _LIBSND_stream_play();
