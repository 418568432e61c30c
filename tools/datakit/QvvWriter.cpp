// ".qvv" movie writer.
#include "tools/datakit/QvvWriter.h"

#include "frontend/movie/MovieBitstream.h"
#include "frontend/movie/MovieFormat.h"
#include "tools/datakit/ByteWriter.h"
#include "tools/datakit/MovieEncoder.h"

#include <algorithm>
#include <cstring>
#include <deque>
#include <mutex>

namespace {

int Padded(int n)
{
    return (n + 15) / 16 * 16;
}

QvvPicture Blank(int width, int height)
{
    QvvPicture p;
    p.width = width;
    p.height = height;
    p.lumaWidth = Padded(width);
    p.lumaHeight = Padded(height);
    p.y.assign(size_t(p.lumaWidth) * size_t(p.lumaHeight), 0);
    p.u.assign(p.y.size() / 4, 0);
    p.v.assign(p.y.size() / 4, 0);
    return p;
}

// Frame picture part and its run-length word count.
struct CodedPicture
{
    std::vector<uint8_t> part;
    size_t words = 0;
};

// The six blocks of macroblock (mx, my): U, V, then the four luminance blocks, their rows copied whole.
void GatherBlocks(const QvvPicture& pic, int mx, int my, int32_t (&samples)[6][64])
{
    const size_t lw = size_t(pic.lumaWidth), cw = lw / 2;
    const int32_t* u = pic.u.data() + size_t(my * 8) * cw + size_t(mx * 8);
    const int32_t* v = pic.v.data() + size_t(my * 8) * cw + size_t(mx * 8);
    const int32_t* y = pic.y.data() + size_t(my * 16) * lw + size_t(mx * 16);
    for (size_t r = 0; r < 8; ++r) {
        std::memcpy(samples[0] + r * 8, u + r * cw, 8 * sizeof(int32_t));
        std::memcpy(samples[1] + r * 8, v + r * cw, 8 * sizeof(int32_t));
        std::memcpy(samples[2] + r * 8, y + r * lw, 8 * sizeof(int32_t));
        std::memcpy(samples[3] + r * 8, y + r * lw + 8, 8 * sizeof(int32_t));
        std::memcpy(samples[4] + r * 8, y + (r + 8) * lw, 8 * sizeof(int32_t));
        std::memcpy(samples[5] + r * 8, y + (r + 8) * lw + 8, 8 * sizeof(int32_t));
    }
}

// Whether block b of macroblock (mx, my) (numbered as GatherBlocks numbers them) holds samples equal to the
// gathered ones in the other picture of the same size; compared in place, a row at a time.
bool SameBlock(const QvvPicture& other, int mx, int my, int b, const int32_t* samples)
{
    const size_t lw = size_t(other.lumaWidth), cw = lw / 2;
    const int32_t* from = nullptr;
    size_t stride = lw;
    if (b < 2) {
        from = (b == 0 ? other.u.data() : other.v.data()) + size_t(my * 8) * cw + size_t(mx * 8);
        stride = cw;
    } else {
        from = other.y.data() + size_t(my * 16 + ((b - 2) >> 1) * 8) * lw + size_t(mx * 16 + ((b - 2) & 1) * 8);
    }
    for (size_t r = 0; r < 8; ++r) {
        if (std::memcmp(samples + r * 8, from + r * stride, 8 * sizeof(int32_t)) != 0) {
            return false;
        }
    }
    return true;
}

// before: the previous frame, whose blocks left their levels and DCs in levels and dcs.
CodedPicture CodePicture(const QvvMovieSpec& spec, const QvvPicture& pic, const QvvPicture* before, bool key,
                         std::vector<int32_t>& levels, std::vector<int32_t>& dcs)
{
    const bool refine = !(key || spec.keyInterval <= 1);
    if (before && (before->lumaWidth != pic.lumaWidth || before->lumaHeight != pic.lumaHeight)) {
        before = nullptr;
    }
    MOV_SetQuant(spec.quant);
    std::vector<uint16_t> words;
    const int mbw = pic.lumaWidth / 16, mbh = pic.lumaHeight / 16;
    size_t block = 0;
    for (int mx = 0; mx < mbw; ++mx) {
        for (int my = 0; my < mbh; ++my) {
            int32_t samples[6][64];
            GatherBlocks(pic, mx, my, samples);
            for (int b = 0; b < 6; ++b, ++block) {
                int32_t* store = levels.data() + block * 64;
                if (!refine) {
                    MOV_EncodeBlocks(samples[b], words, store, b >= 2, &dcs[block]);
                } else if (before && SameBlock(*before, mx, my, b, samples[b])) {
                    // A block as it was in the frame before: its words follow from what that frame left.
                    MOV_EncodeBlocksRepeat(dcs[block], words, store);
                } else {
                    MOV_EncodeBlocksRefine(samples[b], words, store, b >= 2, &dcs[block]);
                }
            }
        }
    }
    return CodedPicture{MOV_EncodePicturePart(spec.quant, words), words.size()};
}

std::vector<std::vector<uint8_t>> EncodeSound(const QvvMovieSpec& spec, const std::vector<int16_t>& sound,
                                              int32_t records)
{
    const size_t frameSamples = size_t(spec.samplesPerFrame) * size_t(spec.channels);
    std::vector<std::vector<uint8_t>> coded(static_cast<size_t>(records));
    MOV_AudioEncoder enc;
    enc.Setup(spec.channels, spec.bits, spec.samplesPerFrame, spec.companding);
    for (int32_t r = 0; r < records; ++r) {
        std::vector<int16_t> frame(frameSamples, 0);
        for (size_t i = 0; i < frameSamples; ++i) {
            const size_t at = size_t(r) * frameSamples + i;
            frame[i] = at < sound.size() ? sound[at] : 0;
        }
        coded[size_t(r)] = enc.EncodeFrame(frame.data());
    }
    return coded;
}

// The sound records of a movie; the last few sounds coded are kept, as many movies (the cards) share one.
std::vector<std::vector<uint8_t>> SoundRecords(const QvvMovieSpec& spec, const std::vector<int16_t>& sound,
                                               int32_t records)
{
    struct Coded
    {
        int32_t channels, bits, samplesPerFrame, records;
        bool companding;
        std::vector<int16_t> sound;
        std::vector<std::vector<uint8_t>> coded;
    };
    static std::mutex lock;
    static std::deque<Coded> kept;
    const auto same = [&](const Coded& c) {
        return c.channels == spec.channels && c.bits == spec.bits && c.samplesPerFrame == spec.samplesPerFrame &&
               c.records == records && c.companding == spec.companding && c.sound == sound;
    };
    {
        std::lock_guard<std::mutex> hold(lock);
        for (const Coded& c : kept) {
            if (same(c)) {
                return c.coded;
            }
        }
    }
    std::vector<std::vector<uint8_t>> coded = EncodeSound(spec, sound, records);
    std::lock_guard<std::mutex> hold(lock);
    if (kept.size() >= 8) {
        kept.pop_front();
    }
    kept.push_back({spec.channels, spec.bits, spec.samplesPerFrame, records, spec.companding, sound, coded});
    return coded;
}

// The colour differences of chroma sample x: pixels at columns x0 and x1 of both rows (the last column repeated past
// the picture's edge) against the luminance of the group's own places.
void GroupChroma(const uint8_t* const rows[2], const int32_t* const lumas[2], int x, int x0, int x1, int32_t* u,
                 int32_t* v)
{
    const int xs[2] = {x0, x1};
    int32_t su = 0, sv = 0;
    for (int i = 0; i < 4; ++i) {
        const uint8_t* c = rows[i >> 1] + 3 * xs[i & 1];
        const int32_t l = lumas[i >> 1][2 * x + (i & 1)];
        su += (c[2] - l) / 2;
        sv += (c[0] - l) / 2;
    }
    *u = std::clamp(su / 4, -127, 127);
    *v = std::clamp(sv / 4, -127, 127);
}

} // namespace

QvvPicture QvvPicture_FromRgbReference(const RgbPicture& rgb)
{
    QvvPicture p = Blank(rgb.width, rgb.height);
    if (p.lumaWidth == 0 || p.lumaHeight == 0) {
        return p;
    }
    const int w = rgb.width, h = rgb.height;
    auto luma = [](const uint8_t* c) { return (2 * c[0] + 4 * c[1] + c[2]) / 7; };
    // Luminance, the last column and row repeated into the padding; it never leaves 0-255.
    for (int y = 0; y < p.lumaHeight; ++y) {
        const uint8_t* row = rgb.At(0, std::min(y, h - 1));
        int32_t* out = p.y.data() + size_t(y) * size_t(p.lumaWidth);
        for (int x = 0; x < w; ++x) {
            out[x] = luma(row + 3 * x);
        }
        std::fill(out + w, out + p.lumaWidth, out[w - 1]);
    }
    // Colour differences of each 2x2 group against the luminance of its own pixels.
    const int cw = p.lumaWidth / 2;
    for (int y = 0; y < p.lumaHeight / 2; ++y) {
        const uint8_t* rows[2] = {rgb.At(0, std::min(2 * y, h - 1)), rgb.At(0, std::min(2 * y + 1, h - 1))};
        const int32_t* lumas[2] = {p.y.data() + size_t(2 * y) * size_t(p.lumaWidth),
                                   p.y.data() + size_t(2 * y + 1) * size_t(p.lumaWidth)};
        int32_t* outU = p.u.data() + size_t(y) * size_t(cw);
        int32_t* outV = p.v.data() + size_t(y) * size_t(cw);
        // Groups whose both columns lie inside the picture, then the ones that repeat its last column.
        const int inside = std::min(cw, w / 2);
        for (int x = 0; x < inside; ++x) {
            GroupChroma(rows, lumas, x, 2 * x, 2 * x + 1, &outU[x], &outV[x]);
        }
        for (int x = inside; x < cw; ++x) {
            GroupChroma(rows, lumas, x, std::min(2 * x, w - 1), std::min(2 * x + 1, w - 1), &outU[x], &outV[x]);
        }
    }
    return p;
}

namespace {

int32_t Luma(const uint8_t* c)
{
    return (2 * c[0] + 4 * c[1] + c[2]) / 7;
}

// Two pixels' six bytes as one number; no picture gives the value that ~0 stands for.
uint64_t PixelPair(const uint8_t* c)
{
    uint32_t low = 0;
    uint16_t high = 0;
    std::memcpy(&low, c, 4);
    std::memcpy(&high, c + 4, 2);
    return uint64_t(low) | uint64_t(high) << 32;
}

} // namespace

QvvPicture QvvPicture_FromRgb(const RgbPicture& rgb)
{
    QvvPicture p = Blank(rgb.width, rgb.height);
    if (p.lumaWidth == 0 || p.lumaHeight == 0) {
        return p;
    }
    // As QvvPicture_FromRgbReference, with the work of a pixel pair or a 2x2 group equal to the one before it
    // (a flat or gradient background) copied from that one instead of done again.
    const int w = rgb.width, h = rgb.height;
    const size_t lw = size_t(p.lumaWidth);
    for (int y = 0; y < p.lumaHeight; ++y) {
        int32_t* out = p.y.data() + size_t(y) * lw;
        if (y >= h) {
            std::memcpy(out, out - lw, lw * sizeof(int32_t));
            continue;
        }
        const uint8_t* row = rgb.At(0, y);
        uint64_t before = ~uint64_t(0);
        int x = 0;
        for (; x + 1 < w; x += 2) {
            const uint64_t pair = PixelPair(row + 3 * x);
            if (pair == before) {
                out[x] = out[x - 2];
                out[x + 1] = out[x - 1];
                continue;
            }
            before = pair;
            out[x] = Luma(row + 3 * x);
            out[x + 1] = Luma(row + 3 * x + 3);
        }
        if (x < w) {
            out[x] = Luma(row + 3 * x);
        }
        std::fill(out + w, out + p.lumaWidth, out[w - 1]);
    }
    const int cw = p.lumaWidth / 2;
    for (int y = 0; y < p.lumaHeight / 2; ++y) {
        const uint8_t* rows[2] = {rgb.At(0, std::min(2 * y, h - 1)), rgb.At(0, std::min(2 * y + 1, h - 1))};
        const int32_t* lumas[2] = {p.y.data() + size_t(2 * y) * lw, p.y.data() + size_t(2 * y + 1) * lw};
        int32_t* outU = p.u.data() + size_t(y) * size_t(cw);
        int32_t* outV = p.v.data() + size_t(y) * size_t(cw);
        const int inside = std::min(cw, w / 2);
        uint64_t top = ~uint64_t(0), bottom = ~uint64_t(0);
        for (int x = 0; x < inside; ++x) {
            const uint64_t t = PixelPair(rows[0] + 6 * x), b = PixelPair(rows[1] + 6 * x);
            if (t == top && b == bottom) {
                outU[x] = outU[x - 1];
                outV[x] = outV[x - 1];
                continue;
            }
            top = t;
            bottom = b;
            GroupChroma(rows, lumas, x, 2 * x, 2 * x + 1, &outU[x], &outV[x]);
        }
        for (int x = inside; x < cw; ++x) {
            GroupChroma(rows, lumas, x, std::min(2 * x, w - 1), std::min(2 * x + 1, w - 1), &outU[x], &outV[x]);
        }
    }
    return p;
}

QvvPicture QvvPicture_Flat(int width, int height, int32_t y, int32_t u, int32_t v)
{
    QvvPicture p = Blank(width, height);
    std::fill(p.y.begin(), p.y.end(), y);
    std::fill(p.u.begin(), p.u.end(), u);
    std::fill(p.v.begin(), p.v.end(), v);
    return p;
}

std::vector<uint8_t> QvvWriter_Write(const QvvMovieSpec& spec, const std::vector<QvvPicture>& frames,
                                     const std::vector<int16_t>& sound)
{
    const int32_t leadIn = spec.audio ? spec.leadIn : 0;
    const size_t frameSamples = size_t(spec.samplesPerFrame) * size_t(spec.channels);
    int32_t frameCount = int32_t(frames.size());
    if (!spec.video && spec.audio && frameSamples > 0) {
        frameCount = int32_t(sound.size() / frameSamples) - leadIn;
    }
    const int32_t records = frameCount + leadIn;

    std::vector<std::vector<uint8_t>> pictures(static_cast<size_t>(records)), sounds(static_cast<size_t>(records));
    size_t largestVideo = 0, largestAudio = 0, runWords = 0;
    if (spec.video && !frames.empty()) {
        const int mbs = ((spec.width + 15) / 16) * ((spec.height + 15) / 16);
        std::vector<int32_t> levels(size_t(mbs) * 6 * 64, 0), dcs(size_t(mbs) * 6, 0);
        for (int32_t f = 0; f < frameCount; ++f) {
            const bool key = spec.keyInterval <= 1 || f % spec.keyInterval == 0;
            const QvvPicture* before = f > 0 ? &frames[size_t(f - 1)] : nullptr;
            CodedPicture coded = CodePicture(spec, frames[size_t(f)], before, key, levels, dcs);
            largestVideo = std::max(largestVideo, coded.part.size());
            runWords = std::max(runWords, coded.words);
            pictures[size_t(leadIn + f)] = std::move(coded.part);
        }
    }
    if (spec.audio) {
        sounds = SoundRecords(spec, sound, records);
        for (const std::vector<uint8_t>& record : sounds) {
            largestAudio = std::max(largestAudio, record.size());
        }
    }

    ByteWriter w;
    w.Raw(kQvvMagic, 4);
    w.U32(1).U32((spec.video ? 1 : 0) | (spec.audio ? 2 : 0)).S32(spec.fps).S32(frameCount);
    if (spec.video) {
        w.U32(0).S32(spec.width).S32(spec.height).U32(uint32_t(largestVideo)).U32(uint32_t(runWords));
        w.S32(spec.keyInterval);
    }
    if (spec.audio) {
        w.U32((spec.channels == 2 ? 1 : 0) | (spec.bits == 16 ? 2 : 0)).S32(spec.sampleRate);
        w.U32(uint32_t(largestAudio)).S32(spec.samplesPerFrame).S32(leadIn);
    }
    const bool both = spec.video && spec.audio;
    for (int32_t r = 0; r < records; ++r) {
        w.U32(uint32_t(pictures[size_t(r)].size() + sounds[size_t(r)].size()));
    }
    for (int32_t r = 0; r < records; ++r) {
        if (both && r >= leadIn) {
            w.U32(uint32_t(pictures[size_t(r)].size()));
        }
        w.Raw(pictures[size_t(r)]).Raw(sounds[size_t(r)]);
    }
    return w.Take();
}
