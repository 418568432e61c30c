// Disc-stream writer: tone synthesis, the 4-bit ADPCM encoder and the sector interleave of stream images.
#include "tools/datakit/DiscStreamWriter.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

namespace {

// Predictor weights in 1024ths, undone by the shift right by 10 in RunUnit: 960 weighs the newest
// value by 0.9375. The index is the filter number stored in the parameter byte's high nibble, so
// both tables must keep this order.
constexpr int32_t kK0[5] = {0, 960, 1840, 1568, 1952};
constexpr int32_t kK1[5] = {0, 0, -832, -880, -960};
// Where the left parameter byte of each of a group's four units goes; the right one follows it.
// Bytes 4-7 and 12-15 of the group stay zero.
constexpr uint8_t kLeftParameter[4] = {0, 2, 8, 10};
constexpr int kUnit = 28;

struct Trial
{
    int64_t error = 0;
    // The last two reconstructed values, newest first, in sixteenths of a sample.
    int32_t h0 = 0, h1 = 0;
};

// Runs the decoder's arithmetic over one unit for a filter and shift, choosing each nibble as the nearest step.
Trial RunUnit(int32_t h0, int32_t h1, int filter, int shift, const int16_t* in, int step, uint8_t* nibbles,
              int16_t* decoded)
{
    Trial t;
    // One nibble step in sixteenths of a sample: shift 0 gives 65536 (4096 sample steps), shift 12
    // gives 16 (one sample step).
    const int64_t quantum = int64_t(1) << (16 - shift);
    for (int j = 0; j < kUnit; ++j) {
        const int64_t pred = (int64_t(h0) * kK0[filter] + int64_t(h1) * kK1[filter]) >> 10;
        const int64_t target = int64_t(in[j * step]) * 16;
        // Adding 0.5 before the floor rounds to the nearest step, also for negatives. With sample
        // 1000, prediction 0 and shift 4, 16000 / 4096 gives 3.9, so n is 4, the output 1024 and
        // the squared error 576.
        const int64_t n =
            std::clamp<int64_t>(int64_t(std::floor(double(target - pred) / double(quantum) + 0.5)), -8, 7);
        const int64_t v = n * quantum + pred;
        // The limits are the 16-bit sample range times 16, so the shifted result fits an int16.
        const int64_t out = std::clamp<int64_t>(v, -0x80000, 0x7FFF0) >> 4;
        t.error += (out - in[j * step]) * (out - in[j * step]);
        h1 = h0;
        // The history takes the value before the 16-bit clipping, so later predictions build on
        // the unclipped signal.
        h0 = int32_t(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
        if (nibbles) {
            nibbles[j] = uint8_t(n & 15);
        }
        if (decoded) {
            decoded[j * step] = int16_t(out);
        }
    }
    t.h0 = h0;
    t.h1 = h1;
    return t;
}

} // namespace

std::vector<int16_t> DiscStream_Tone(uint32_t frames, double leftHz, double rightHz, int amplitude)
{
    std::vector<int16_t> v(size_t(frames) * 2);
    for (uint32_t i = 0; i < frames; ++i) {
        const double t = double(i) / kDiscAudioRate;
        // The amplitude has to stay within 32767 for the peaks to fit an int16.
        v[2 * i] = int16_t(std::lround(amplitude * std::sin(2 * std::numbers::pi * leftHz * t)));
        v[2 * i + 1] = int16_t(std::lround(amplitude * std::sin(2 * std::numbers::pi * rightHz * t)));
    }
    return v;
}

// Tries all 65 filter and shift pairs from the same starting history, then runs the best one again
// with the output buffers. The choice is made unit by unit, without regard to how the history it
// leaves suits the next unit.
uint8_t DiscAudioEncoder::EncodeUnit(Channel& ch, const int16_t* in, int step, uint8_t* nibbles, int16_t* decoded)
{
    int bestFilter = 0, bestShift = 0;
    int64_t bestError = INT64_MAX;
    for (int filter = 0; filter < 5; ++filter) {
        for (int shift = 0; shift <= 12; ++shift) {
            const Trial t = RunUnit(ch.h0, ch.h1, filter, shift, in, step, nullptr, nullptr);
            // Ties keep the earlier pair, so silence after a zero history gets filter 0, shift 0.
            if (t.error < bestError) {
                bestError = t.error;
                bestFilter = filter;
                bestShift = shift;
            }
        }
    }
    const Trial t = RunUnit(ch.h0, ch.h1, bestFilter, bestShift, in, step, nibbles, decoded);
    ch.h0 = t.h0;
    ch.h1 = t.h1;
    return uint8_t(bestFilter << 4 | bestShift);
}

void DiscAudioEncoder::EncodeSector(const int16_t* frames, uint32_t count, uint8_t* out)
{
    std::vector<int16_t> in(size_t(kDiscAudioSectorFrames) * 2, 0);
    // Frames past 2,016 are ignored, so a caller may pass all it has left.
    std::copy(frames, frames + size_t(std::min(count, kDiscAudioSectorFrames)) * 2, in.begin());
    std::vector<int16_t> decoded(in.size());
    std::memset(out, 0, kDiscAudioSectorBytes);
    for (int g = 0; g < 18; ++g) {
        uint8_t* group = out + g * 128;
        for (int s = 0; s < 4; ++s) {
            // Units follow each other in time within a group: group 1, unit 2 starts at frame 112
            // + 56 = 168, value 336.
            const size_t base = 2 * size_t(g * 4 * kUnit + s * kUnit);
            uint8_t leftNibbles[kUnit], rightNibbles[kUnit];
            group[kLeftParameter[s]] = EncodeUnit(left_, &in[base], 2, leftNibbles, &decoded[base]);
            group[kLeftParameter[s] + 1] = EncodeUnit(right_, &in[base + 1], 2, rightNibbles, &decoded[base + 1]);
            for (int j = 0; j < kUnit; ++j) {
                // Each row of four bytes holds sample j of the four units, left in the low nibble
                // and right in the high one. The last row ends at byte 127.
                group[16 + 4 * j + s] = uint8_t(leftNibbles[j] | rightNibbles[j] << 4);
            }
        }
    }
    // The silent padding of a short sector is appended too, so the decoded signal can be longer
    // than the input.
    decoded_.insert(decoded_.end(), decoded.begin(), decoded.end());
}

std::vector<uint8_t> DiscStream_VideoSector(uint32_t size, uint16_t sectorInFrame, uint16_t sectorsInFrame,
                                            uint8_t fill)
{
    std::vector<uint8_t> s(size, 0);
    std::memcpy(s.data(), "MOIR", 4);
    const uint16_t words[4] = {0x4B41, 0x4B49, sectorInFrame, sectorsInFrame};
    for (int i = 0; i < 4; ++i) {
        // Low byte first, at bytes 8 to 15; the size must cover them.
        s[8 + 2 * i] = uint8_t(words[i]);
        s[9 + 2 * i] = uint8_t(words[i] >> 8);
    }
    std::fill(s.begin() + std::min<size_t>(40, size), s.end(), fill);
    return s;
}

std::vector<uint8_t> DiscStream_Build(const std::vector<int16_t>& stereo, const DiscStreamLayout& layout,
                                      std::vector<int16_t>* decoded)
{
    const uint32_t sectorSize = layout.audio ? kDiscStreamSectorBytes : 2048;
    const uint32_t audioFrames = layout.audio ? uint32_t(stereo.size() / 2) : 0;
    const uint32_t audioSectors = (audioFrames + kDiscAudioSectorFrames - 1) / kDiscAudioSectorFrames;
    // One encoder serves the whole stream, since its filter history has to carry over from sector
    // to sector.
    DiscAudioEncoder encoder;
    std::vector<uint8_t> out;
    uint32_t emitted = 0;
    auto emitAudio = [&]() {
        std::vector<uint8_t> s(sectorSize, 0);
        std::memcpy(s.data(), "VALE", 4);
        const uint32_t first = emitted * kDiscAudioSectorFrames;
        encoder.EncodeSector(&stereo[size_t(first) * 2], audioFrames - first, s.data() + 8);
        out.insert(out.end(), s.begin(), s.end());
        ++emitted;
    };
    // 15 frames a second take 2,520 audio frames each.
    constexpr uint32_t kFramesPerVideoFrame = kDiscAudioRate / 15;
    for (uint32_t k = 0; k < layout.frames; ++k) {
        // Rounded up so the audio never falls behind: the totals after frames 0 to 4 are 2, 3, 4,
        // 5 and 7 sectors.
        const uint32_t needed = ((k + 1) * kFramesPerVideoFrame + kDiscAudioSectorFrames - 1) / kDiscAudioSectorFrames;
        while (emitted < std::min(needed, audioSectors)) {
            emitAudio();
        }
        for (uint32_t i = 0; i < layout.sectorsPerFrame; ++i) {
            // The fill byte wraps, so frame 16 repeats the payload bytes of frame 0.
            const std::vector<uint8_t> v =
                DiscStream_VideoSector(sectorSize, uint16_t(i), uint16_t(layout.sectorsPerFrame), uint8_t(k * 16 + i));
            out.insert(out.end(), v.begin(), v.end());
        }
    }
    while (emitted < audioSectors) {
        emitAudio();
    }
    // Sectors of 2,336 bytes seldom end on a 2,048-byte boundary: a single one is padded to 4,096.
    out.resize((out.size() + 2047) / 2048 * 2048, 0);
    if (decoded) {
        *decoded = encoder.Decoded();
    }
    return out;
}
