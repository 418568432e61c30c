// ".qvv" movie writer.
#include "tools/datakit/QvvWriter.h"

#include "frontend/movie/MovieBitstream.h"
#include "frontend/movie/MovieFormat.h"
#include "tools/datakit/ByteWriter.h"
#include "tools/datakit/MovieEncoder.h"
#include "tools/datakit/RgbSplit.h"

#include <algorithm>
#include <cstring>
#include <deque>
#include <mutex>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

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

// The planes of the picture a writer last let go, for the next picture of this thread to be drawn into: same-sized
// planes are neither allocated nor cleared again.
thread_local QvvPicture tSparePlanes;

#ifdef __SSE2__
// A picture whose planes are sized but hold whatever was there: for a caller that writes every sample.
QvvPicture Unset(int width, int height)
{
    QvvPicture p = std::move(tSparePlanes);
    tSparePlanes = QvvPicture{};
    p.width = width;
    p.height = height;
    p.lumaWidth = Padded(width);
    p.lumaHeight = Padded(height);
    p.y.resize(size_t(p.lumaWidth) * size_t(p.lumaHeight));
    p.u.resize(p.y.size() / 4);
    p.v.resize(p.y.size() / 4);
    return p;
}
#endif

// Frame picture part and its run-length word count.
struct CodedPicture
{
    std::vector<uint8_t> part;
    size_t words = 0;
};

// Eight samples of a plane row widened to the encoder's 32 bits.
inline void Widen8(const int16_t* from, int32_t* to)
{
#ifdef __SSE2__
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to), _mm_srai_epi32(_mm_unpacklo_epi16(v, v), 16));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to + 4), _mm_srai_epi32(_mm_unpackhi_epi16(v, v), 16));
#else
    for (int i = 0; i < 8; ++i) {
        to[i] = from[i];
    }
#endif
}

// The six blocks of macroblock (mx, my): U, V, then the four luminance blocks, a row at a time.
void GatherBlocks(const QvvPicture& pic, int mx, int my, int32_t (&samples)[6][64])
{
    const size_t lw = size_t(pic.lumaWidth), cw = lw / 2;
    const int16_t* u = pic.u.data() + size_t(my * 8) * cw + size_t(mx * 8);
    const int16_t* v = pic.v.data() + size_t(my * 8) * cw + size_t(mx * 8);
    const int16_t* y = pic.y.data() + size_t(my * 16) * lw + size_t(mx * 16);
    for (size_t r = 0; r < 8; ++r) {
        Widen8(u + r * cw, samples[0] + r * 8);
        Widen8(v + r * cw, samples[1] + r * 8);
        Widen8(y + r * lw, samples[2] + r * 8);
        Widen8(y + r * lw + 8, samples[3] + r * 8);
        Widen8(y + (r + 8) * lw, samples[4] + r * 8);
        Widen8(y + (r + 8) * lw + 8, samples[5] + r * 8);
    }
}

// Whether block b of macroblock (mx, my) (numbered as GatherBlocks numbers them) holds samples equal to the
// gathered ones in the other picture of the same size; compared in place, a row at a time.
bool SameBlock(const QvvPicture& other, int mx, int my, int b, const int32_t* samples)
{
    const size_t lw = size_t(other.lumaWidth), cw = lw / 2;
    const int16_t* from = nullptr;
    size_t stride = lw;
    if (b < 2) {
        from = (b == 0 ? other.u.data() : other.v.data()) + size_t(my * 8) * cw + size_t(mx * 8);
        stride = cw;
    } else {
        from = other.y.data() + size_t(my * 16 + ((b - 2) >> 1) * 8) * lw + size_t(mx * 16 + ((b - 2) & 1) * 8);
    }
#ifdef __SSE2__
    // All eight rows compared before one test: most blocks that differ differ in many rows. The gathered samples
    // came from a plane, so they narrow back to 16 bits exactly.
    __m128i same = _mm_set1_epi32(-1);
    for (size_t r = 0; r < 8; ++r) {
        const __m128i* mine = reinterpret_cast<const __m128i*>(samples + r * 8);
        const __m128i narrow = _mm_packs_epi32(_mm_loadu_si128(mine), _mm_loadu_si128(mine + 1));
        const __m128i theirs = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + r * stride));
        same = _mm_and_si128(same, _mm_cmpeq_epi16(narrow, theirs));
    }
    return _mm_movemask_epi8(same) == 0xFFFF;
#else
    for (size_t r = 0; r < 8; ++r) {
        for (size_t i = 0; i < 8; ++i) {
            if (samples[r * 8 + i] != from[r * stride + i]) {
                return false;
            }
        }
    }
    return true;
#endif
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
void GroupChroma(const uint8_t* const rows[2], const int16_t* const lumas[2], int x, int x0, int x1, int16_t* u,
                 int16_t* v)
{
    const int xs[2] = {x0, x1};
    int32_t su = 0, sv = 0;
    for (int i = 0; i < 4; ++i) {
        const uint8_t* c = rows[i >> 1] + 3 * xs[i & 1];
        const int32_t l = lumas[i >> 1][2 * x + (i & 1)];
        su += (c[2] - l) / 2;
        sv += (c[0] - l) / 2;
    }
    *u = int16_t(std::clamp(su / 4, -127, 127));
    *v = int16_t(std::clamp(sv / 4, -127, 127));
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
        int16_t* out = p.y.data() + size_t(y) * size_t(p.lumaWidth);
        for (int x = 0; x < w; ++x) {
            out[x] = int16_t(luma(row + 3 * x));
        }
        std::fill(out + w, out + p.lumaWidth, out[w - 1]);
    }
    // Colour differences of each 2x2 group against the luminance of its own pixels.
    const int cw = p.lumaWidth / 2;
    for (int y = 0; y < p.lumaHeight / 2; ++y) {
        const uint8_t* rows[2] = {rgb.At(0, std::min(2 * y, h - 1)), rgb.At(0, std::min(2 * y + 1, h - 1))};
        const int16_t* lumas[2] = {p.y.data() + size_t(2 * y) * size_t(p.lumaWidth),
                                   p.y.data() + size_t(2 * y + 1) * size_t(p.lumaWidth)};
        int16_t* outU = p.u.data() + size_t(y) * size_t(cw);
        int16_t* outV = p.v.data() + size_t(y) * size_t(cw);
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

#ifdef __SSE2__
namespace {

// One row of the picture padded to the planes' width (its last pixel repeated), as luminance and the differences
// B - Y and R - Y; pad holds lw pixels.
void LumaRow(const uint8_t* row, int w, int lw, uint8_t* pad, int16_t* luma, int16_t* du, int16_t* dv)
{
    if (w < lw) {
        std::memcpy(pad, row, size_t(w) * 3);
        for (int x = w; x < lw; ++x) {
            std::memcpy(pad + 3 * x, row + 3 * (w - 1), 3);
        }
        row = pad;
    }
    // v / 7 is (v * 9363) >> 16 for every v up to 2 * 255 + 4 * 255 + 255.
    const __m128i seventh = _mm_set1_epi16(9363), zero = _mm_setzero_si128();
    for (int x = 0; x < lw; x += 16) {
        __m128i rgb[3];
        RgbSplit16(row + 3 * x, rgb);
        const __m128i r8 = rgb[0], g8 = rgb[1], b8 = rgb[2];
        for (int half = 0; half < 2; ++half) {
            const __m128i vr = half ? _mm_unpackhi_epi8(r8, zero) : _mm_unpacklo_epi8(r8, zero);
            const __m128i vg = half ? _mm_unpackhi_epi8(g8, zero) : _mm_unpacklo_epi8(g8, zero);
            const __m128i vb = half ? _mm_unpackhi_epi8(b8, zero) : _mm_unpacklo_epi8(b8, zero);
            const __m128i sum = _mm_add_epi16(_mm_add_epi16(_mm_slli_epi16(vr, 1), _mm_slli_epi16(vg, 2)), vb);
            const __m128i l = _mm_mulhi_epu16(sum, seventh);
            const int at = x + 8 * half;
            _mm_storeu_si128(reinterpret_cast<__m128i*>(luma + at), l);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(du + at), _mm_sub_epi16(vb, l));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(dv + at), _mm_sub_epi16(vr, l));
        }
    }
}

// d / 2 truncated toward zero, eight at a time.
inline __m128i Half(__m128i d)
{
    return _mm_srai_epi16(_mm_sub_epi16(d, _mm_srai_epi16(d, 15)), 1);
}

// The colour differences of a row of 2x2 groups from the differences of its two rows: each pixel's halved, summed
// over the group, then a quarter of that truncated toward zero (it stays within -127..127).
void ChromaRow(const int16_t* top, const int16_t* bottom, int cw, int16_t* out)
{
    const __m128i ones = _mm_set1_epi16(1);
    for (int x = 0; x < cw; x += 4) {
        const __m128i t = Half(_mm_loadu_si128(reinterpret_cast<const __m128i*>(top + 2 * x)));
        const __m128i b = Half(_mm_loadu_si128(reinterpret_cast<const __m128i*>(bottom + 2 * x)));
        const __m128i su = _mm_madd_epi16(_mm_add_epi16(t, b), ones);
        const __m128i q =
            _mm_srai_epi32(_mm_add_epi32(su, _mm_and_si128(_mm_srai_epi32(su, 31), _mm_set1_epi32(3))), 2);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out + x), _mm_packs_epi32(q, q));
    }
}

} // namespace
#endif

QvvPicture QvvPicture_FromRgb(const RgbPicture& rgb)
{
#ifdef __SSE2__
    // Every sample of the padded planes is written below.
    QvvPicture p = Unset(rgb.width, rgb.height);
    if (p.lumaWidth == 0 || p.lumaHeight == 0) {
        return p;
    }
    // As QvvPicture_FromRgbReference on the picture padded to whole macroblocks by repeating its last column and
    // row, which is what the reference's edge rules amount to; sixteen pixels at a time.
    const int w = rgb.width, h = rgb.height, lw = p.lumaWidth, cw = lw / 2;
    std::vector<int16_t> scratch(size_t(lw) * 4);
    std::vector<uint8_t> pad(size_t(lw) * 3);
    int16_t* du[2] = {scratch.data(), scratch.data() + lw};
    int16_t* dv[2] = {scratch.data() + 2 * lw, scratch.data() + 3 * lw};
    for (int y = 0; y < p.lumaHeight; ++y) {
        int16_t* luma = p.y.data() + size_t(y) * size_t(lw);
        const int k = y & 1;
        if (y < h) {
            LumaRow(rgb.At(0, y), w, lw, pad.data(), luma, du[k], dv[k]);
        } else {
            std::memcpy(luma, luma - lw, size_t(lw) * sizeof(int16_t));
            std::memcpy(du[k], du[k ^ 1], size_t(lw) * sizeof(int16_t));
            std::memcpy(dv[k], dv[k ^ 1], size_t(lw) * sizeof(int16_t));
        }
        if (k == 1) {
            ChromaRow(du[0], du[1], cw, p.u.data() + size_t(y / 2) * size_t(cw));
            ChromaRow(dv[0], dv[1], cw, p.v.data() + size_t(y / 2) * size_t(cw));
        }
    }
    return p;
#else
    return QvvPicture_FromRgbReference(rgb);
#endif
}

QvvPicture QvvPicture_Flat(int width, int height, int32_t y, int32_t u, int32_t v)
{
    QvvPicture p = Blank(width, height);
    std::fill(p.y.begin(), p.y.end(), int16_t(y));
    std::fill(p.u.begin(), p.u.end(), int16_t(u));
    std::fill(p.v.begin(), p.v.end(), int16_t(v));
    return p;
}

QvvWriter::QvvWriter(const QvvMovieSpec& spec) : spec_(spec)
{
    if (spec_.video) {
        const int mbs = ((spec_.width + 15) / 16) * ((spec_.height + 15) / 16);
        levels_.assign(size_t(mbs) * 6 * 64, 0);
        dcs_.assign(size_t(mbs) * 6, 0);
    }
}

void QvvWriter::Code(const QvvPicture& picture, const QvvPicture* before)
{
    const int32_t f = frames_++;
    if (!spec_.video) {
        return;
    }
    const bool key = spec_.keyInterval <= 1 || f % spec_.keyInterval == 0;
    CodedPicture coded = CodePicture(spec_, picture, before, key, levels_, dcs_);
    largestVideo_ = std::max(largestVideo_, coded.part.size());
    runWords_ = std::max(runWords_, coded.words);
    pictures_.push_back(std::move(coded.part));
}

void QvvWriter::Add(QvvPicture picture)
{
    Code(picture, frames_ > 0 ? &previous_ : nullptr);
    std::swap(previous_, picture);
    if (tSparePlanes.y.capacity() < picture.y.capacity()) {
        tSparePlanes = std::move(picture);
    }
}

std::vector<uint8_t> QvvWriter::Finish(const std::vector<int16_t>& sound)
{
    const QvvMovieSpec& spec = spec_;
    const int32_t leadIn = spec.audio ? spec.leadIn : 0;
    const size_t frameSamples = size_t(spec.samplesPerFrame) * size_t(spec.channels);
    int32_t frameCount = frames_;
    if (!spec.video && spec.audio && frameSamples > 0) {
        frameCount = int32_t(sound.size() / frameSamples) - leadIn;
    }
    const int32_t records = frameCount + leadIn;

    std::vector<std::vector<uint8_t>> pictures(static_cast<size_t>(records)), sounds(static_cast<size_t>(records));
    for (size_t f = 0; f < pictures_.size(); ++f) {
        pictures[size_t(leadIn) + f] = std::move(pictures_[f]);
    }
    pictures_.clear();
    size_t largestAudio = 0;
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
        w.U32(0).S32(spec.width).S32(spec.height).U32(uint32_t(largestVideo_)).U32(uint32_t(runWords_));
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

std::vector<uint8_t> QvvWriter_Write(const QvvMovieSpec& spec, const std::vector<QvvPicture>& frames,
                                     const std::vector<int16_t>& sound)
{
    QvvWriter writer(spec);
    for (size_t f = 0; f < frames.size(); ++f) {
        writer.Code(frames[f], f > 0 ? &frames[f - 1] : nullptr);
    }
    return writer.Finish(sound);
}
