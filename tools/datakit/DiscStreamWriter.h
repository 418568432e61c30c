// Writes disc streams: synthesised stereo tones encoded as 4-bit ADPCM sound groups, and stream images of video
// frame sectors with the audio sectors interleaved at their playing pace.
#pragma once

#include <cstdint>
#include <vector>

inline constexpr uint32_t kDiscAudioRate = 37800;
inline constexpr uint32_t kDiscAudioSectorFrames = 2016;
inline constexpr uint32_t kDiscAudioSectorBytes = 2304; // the 18 sound groups
inline constexpr uint32_t kDiscStreamSectorBytes = 2336;

// Interleaved stereo 16-bit frames of a sine tone per channel at 37,800 Hz.
std::vector<int16_t> DiscStream_Tone(uint32_t frames, double leftHz, double rightHz, int amplitude);

// The ADPCM encoder. It keeps the decoder's filter history, so consecutive sectors decode as one signal, and
// chooses per sound unit the filter and shift that come closest.
class DiscAudioEncoder
{
public:
    // Encodes 2,016 stereo frames (fewer are padded with silence) into 2,304 bytes; appends to Decoded() what the
    // decoder makes of them.
    void EncodeSector(const int16_t* frames, uint32_t count, uint8_t* out);
    const std::vector<int16_t>& Decoded() const { return decoded_; }

private:
    struct Channel
    {
        int32_t h0 = 0, h1 = 0;
    };
    // Encodes 28 samples taken every step-th value; writes the nibbles, returns the parameter byte.
    uint8_t EncodeUnit(Channel& ch, const int16_t* in, int step, uint8_t* nibbles, int16_t* decoded);

    Channel left_, right_;
    std::vector<int16_t> decoded_;
};

struct DiscStreamLayout
{
    uint32_t frames = 30;         // video frames
    uint32_t sectorsPerFrame = 8; // video sectors in each
    bool audio = true;            // interleave the tone's sectors (2,336-byte sectors); else 2,048-byte video only
};

// A stream image: for frame k, the audio sectors that 15 frames a second need by the end of frame k, then the
// frame's video sectors ("MOIR", frame header with the two marks and the sector count at byte 6, payload bytes
// frame * 16 + sector); any audio left over follows. Padded with zeros to whole 2,048-byte sectors.
// Decoded (when given) receives what the stream's audio decodes to.
std::vector<uint8_t> DiscStream_Build(const std::vector<int16_t>& stereo, const DiscStreamLayout& layout,
                                      std::vector<int16_t>* decoded = nullptr);
// One video sector of a frame.
std::vector<uint8_t> DiscStream_VideoSector(uint32_t size, uint16_t sectorInFrame, uint16_t sectorsInFrame,
                                            uint8_t fill);
