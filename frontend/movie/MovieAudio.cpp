// Movie sound decoding.
#include "frontend/movie/MovieAudio.h"

#include "PSXEmu/ByteReader.h"

#include <bit>
#include <cstdlib>
#include <cstring>

// Turns one sound part into interleaved samples, one channel block after the other.
// MOV_SetAudioFormat must run first, because the global format sets the channel count, the
// interleave step and the sample size used by Store. Each block carries its coding mode, three
// residual widths and three starting samples, and every later sample is a prediction from the last
// three plus a residual.
MovAudioFormat gMovAudio;

void MOV_SetAudioFormat(int32_t channels, int32_t bits)
{
    gMovAudio.channels = channels == 2 ? 2 : 1;
    gMovAudio.bits = bits == 8 ? 8 : 16;
}

int32_t MOV_Compress(int32_t x)
{
    // Keeps the top 7 bits of larger magnitudes and puts the shift above them: 1000 gives e = 3
    // and 125 | 384 = 509.
    const uint32_t m = uint32_t(std::abs(int32_t(int16_t(uint16_t(x)))));
    const uint32_t e = uint32_t(std::bit_width(m >> 7));
    const int32_t code = int32_t((m >> e) | (e << 7));
    return x < 0 ? -code : code;
}

int32_t MOV_Expand(int32_t y)
{
    const int64_t m = std::abs(int64_t(y));
    const int64_t e = m >> 7;
    // Undoes the shift and adds a quarter step for the lost bits: 509 gives 125 << 3 plus 2 =
    // 1002, not the original 1000.
    const int64_t f = m & 0x7F;
    // Past 17 bits of shift every value wraps to 0 at 16 bits.
    int64_t v = e >= 18 ? 0 : (f << e) + (e >= 2 ? int64_t(1) << (e - 2) : 0);
    if (y < 0) {
        v = -v;
    }
    return int32_t(int16_t(uint16_t(uint64_t(v))));
}

namespace {

// LSB-first bits over the part; zeros past its end.
class SoundBits
{
public:
    SoundBits(const uint8_t* data, size_t size) : data_(data), size_(size) {}

    uint32_t Read(int n)
    {
        uint32_t v = 0;
        for (int i = 0; i < n; ++i) {
            const size_t byte = pos_ >> 3;
            const uint32_t bit = byte < size_ ? (data_[byte] >> (pos_ & 7)) & 1 : 0;
            v |= bit << i;
            ++pos_;
        }
        return v;
    }
    void Align() { pos_ = (pos_ + 7) & ~size_t(7); }
    bool Overrun() const { return pos_ > size_ * 8; }

private:
    const uint8_t* data_;
    size_t size_;
    size_t pos_ = 0;
};

int32_t S16(uint32_t v)
{
    return int32_t(int16_t(uint16_t(v)));
}

void Store(void* out, size_t index, int32_t s)
{
    if (gMovAudio.bits == 8) {
        static_cast<uint8_t*>(out)[index] = uint8_t(s);
    } else {
        StoreLE16(static_cast<uint8_t*>(out) + index * 2, uint16_t(s));
    }
}

bool DecodeChannel(SoundBits& bits, void* out, int32_t channel, int32_t samples)
{
    const size_t step = size_t(gMovAudio.channels);
    const uint32_t mode = bits.Read(16);
    const int w1 = S16(bits.Read(16)), w2 = S16(bits.Read(16)), w3 = S16(bits.Read(16));
    const bool valid = w1 >= 1 && w1 <= 16 && w2 >= 1 && w2 <= 16 && w3 >= 1 && w3 <= 16;
    if (!valid) {
        return false;
    }
    int32_t h[3];
    // All three starting samples are read even when fewer are stored, so the bit position stays
    // right.
    for (int i = 0; i < 3; ++i) {
        h[i] = S16(bits.Read(16));
    }
    size_t at = size_t(channel);
    for (int i = 0; i < 3 && i < samples; ++i, at += step) {
        Store(out, at, h[i]);
    }
    int32_t a = h[0], b = h[1], c = h[2];
    for (int32_t i = 3; i < samples; ++i, at += step) {
        int w = w1;
        uint32_t v = bits.Read(w);
        // The sign bit alone would mean minus zero, so it serves as the escape to the next width.
        // With w1 = 4, 9 is -1 and 8 moves on to w2; at w3 the same pattern is just 0.
        if (v == 1u << (w - 1)) {
            w = w2;
            v = bits.Read(w);
            if (v == 1u << (w - 1)) {
                w = w3;
                v = bits.Read(w);
            }
        }
        const uint32_t sign = 1u << (w - 1);
        const int32_t r = (v & sign) ? -int32_t(v & ~sign) : int32_t(v);
        const int32_t p = MOV_Predict(a, b, c);
        // In the companded mode the residual is added to the compressed prediction, so its step
        // grows with loudness.
        const int32_t s = S16(uint32_t(mode == 0 ? p + r : MOV_Expand(MOV_Compress(p) + r)));
        Store(out, at, s);
        a = b;
        b = c;
        c = s;
    }
    // The next channel block starts on a whole byte.
    bits.Align();
    return true;
}

} // namespace

bool MOV_DecodeAudio(const uint8_t* part, size_t size, void* out, int32_t samplesPerFrame)
{
    // A null part reads as zeros, whose width of 0 is refused, so it ends as silence.
    SoundBits bits(part, part ? size : 0);
    for (int32_t ch = 0; ch < gMovAudio.channels; ++ch) {
        if (!DecodeChannel(bits, out, ch, samplesPerFrame)) {
            // A width the reader cannot take: the frame is silent.
            std::memset(out, 0, size_t(gMovAudio.channels) * size_t(gMovAudio.bits / 8) * size_t(samplesPerFrame));
            return false;
        }
    }
    return !bits.Overrun();
}
