// DirectSound stand-in: buffers over shared sample memory, cursors driven by the mixer, and the mixer itself.
#include "platform/dsound.h"

#include "platform/CpuFeatures.h"
#include "platform/faults.h"
#include "platform/host/Host.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
// Only makes the vector routines compile. Each carries its own target attribute, so the rest of
// the file needs no special compiler flags, and gMixVectors decides at run time which of them may
// be called.
#define KIV_MIX_SSE41 1
#endif

// Sample memory shared by a buffer and its duplicates; the lost state belongs to it.
struct DSoundData
{
    // Counts the buffers pointing here. It starts at one for the creating buffer,
    // DuplicateSoundBuffer adds one, and the buffer Release that brings it to zero deletes the
    // block.
    uint32_t users = 1;
    std::unique_ptr<uint8_t[]> bytes;
    DWORD size = 0;
    // Whole frames only: 1003 bytes at 4 bytes a frame give 250 frames, and the 3 bytes left over
    // can be locked but are never mixed.
    uint32_t frames = 0;
    WAVEFORMATEX format = {};
    bool lost = false;
};

namespace {

// Bounds the accumulator, not the host's request: Mix cuts longer requests into chunks of this
// size.
constexpr uint32_t kChunkFrames = 1024;

// The state of the one device that can exist at a time. What the mixer reads here is changed under
// AudioGuard, or while the stream is closed.
struct Device
{
    IDirectSound* object = nullptr;
    // Plain pointers without a reference: a buffer must take itself out in its Release before its
    // memory goes.
    std::vector<IDirectSoundBuffer*> buffers; // every secondary buffer; the mixer walks them
    // Released duplicates kept for the next duplication: a voice per note costs no heap allocation.
    std::vector<IDirectSoundBuffer*> spare;
    // Bytes a second and bytes a frame follow from the other fields: 2 channels of 16 bits make 4
    // bytes a frame, so 22050 * 4 a second. SetFormat on the primary buffer replaces the whole
    // struct.
    WAVEFORMATEX out = {WAVE_FORMAT_PCM, 2, 22050, 22050 * 4, 4, 16, 0};
    bool audioOpen = false;
    DWORD capsFlags =
        DSCAPS_PRIMARYMONO | DSCAPS_PRIMARYSTEREO | DSCAPS_PRIMARY8BIT | DSCAPS_PRIMARY16BIT | DSCAPS_CONTINUOUSRATE;
    DWORD cpuPercent = 0;
    // While set, Mix gives silence and moves no cursor, though the buffers still report that they
    // are playing.
    bool stalled = false;
};

Device gDev;

// Held around every change the mixer can see; the host's audio thread mixes under the same lock.
class AudioGuard
{
public:
    // With no stream open there is no audio thread to keep out, so nothing is locked. The host is
    // remembered here so that the destructor unlocks exactly what was locked, even if audioOpen
    // changes in between.
    AudioGuard() : host_(gDev.audioOpen ? Host_Get() : nullptr)
    {
        if (host_) {
            host_->AudioLock();
        }
    }
    ~AudioGuard()
    {
        if (host_) {
            host_->AudioUnlock();
        }
    }
    AudioGuard(const AudioGuard&) = delete;
    AudioGuard& operator=(const AudioGuard&) = delete;

private:
    Host* host_;
};

// Accepts mono or stereo PCM of 8 or 16 bits within the frequency limits, and refuses null. The
// block align must agree with the rest, for example 2 * 16 / 8 = 4, because the mixer steps
// through memory by it. The bytes per second are not checked.
bool ValidPcm(const WAVEFORMATEX* f)
{
    return f && f->wFormatTag == WAVE_FORMAT_PCM && (f->nChannels == 1 || f->nChannels == 2) &&
           (f->wBitsPerSample == 8 || f->wBitsPerSample == 16) && f->nSamplesPerSec >= DSBFREQUENCY_MIN &&
           f->nSamplesPerSec <= DSBFREQUENCY_MAX && f->nBlockAlign == f->nChannels * f->wBitsPerSample / 8;
}

HostAudioFormat HostFormatOf(const WAVEFORMATEX& f)
{
    HostAudioFormat h;
    h.sampleRate = f.nSamplesPerSec;
    h.channels = f.nChannels;
    h.bitsPerSample = f.wBitsPerSample;
    return h;
}

// Turns hundredths of a decibel into a factor where 32768 is full volume: 0 gives 32768, -600
// gives 16423 and -2000 gives 3277. The minimum is made a true zero instead of a very small
// factor.
int32_t GainOf(LONG attenuation)
{
    if (attenuation <= DSBVOLUME_MIN) {
        return 0;
    }
    return int32_t(std::lround(32768.0 * std::pow(10.0, double(attenuation) / 2000.0)));
}

// Pan only ever takes away from one side: volume -600 with pan 1000 gives -1600 on the left and
// -600 on the right. The sums are held at DSBVOLUME_MIN. Call it under AudioGuard, since the mixer
// reads both gains.
void UpdateGains(IDirectSoundBuffer* b)
{
    const LONG left = std::max<LONG>(b->volume_ - std::max<LONG>(b->pan_, 0), DSBVOLUME_MIN);
    const LONG right = std::max<LONG>(b->volume_ - std::max<LONG>(-b->pan_, 0), DSBVOLUME_MIN);
    b->gainLeft_ = GainOf(left);
    b->gainRight_ = GainOf(right);
}

// Callers put a default result in hr first and return hr when this answers true.
bool Fault(const char* point, HRESULT* hr)
{
    return Fault_Hit(point, hr);
}

// ---- The mixer ----

template <bool Bits16> inline int32_t Fetch(const uint8_t* p)
{
    if constexpr (Bits16) {
        // Copied instead of read through a cast pointer, which the alignment and aliasing rules
        // would not allow for a byte array.
        int16_t v;
        std::memcpy(&v, p, 2);
        return v;
    } else {
        // 8-bit samples are unsigned around 128. They are moved to the signed 16-bit range so that
        // one gain path serves both widths: 0 becomes -32768, 128 becomes 0 and 255 becomes 32512.
        return (int32_t(*p) - 128) << 8;
    }
}

#if defined(KIV_MIX_SSE41)
// The pitched 16-bit mono voice into stereo, four output frames at a time: the same 32-bit products and shifts as
// the plain loop (interpolation, then each side's gain), so the sums are equal. Returns the 16.16 position after
// the last whole group; *done tells how many frames it mixed.
__attribute__((target("sse4.1"))) uint64_t MixMono16StereoGroups(const uint8_t* base, uint64_t at, uint32_t step,
                                                                  int32_t* a, uint32_t run, int32_t gL, int32_t gR,
                                                                  uint32_t* done)
{
    const __m128i gains = _mm_setr_epi32(gL, gR, gL, gR);
    uint32_t j = 0;
    // Only whole groups of four are mixed; the plain loop in MixVoice finishes the rest from the
    // returned position.
    for (; j + 4 <= run; j += 4, a += 8) {
        alignas(16) int32_t l[4], q[4], f[4];
        for (int i = 0; i < 4; ++i) {
            int16_t pair[2];
            // Reads a sample and the one after it in one go, so every position must lie before the
            // last frame. MixVoice sees to that by ending its interpolated runs at count - 1.
            std::memcpy(pair, base + size_t(at >> 16) * 2, 4);
            l[i] = pair[0];
            q[i] = pair[1];
            // The fraction drops to 15 bits so that the product below fits 32 bits: the largest
            // difference, 65535, times 32767 is still under 2^31.
            f[i] = int32_t((at & 0xFFFF) >> 1);
            at += step;
        }
        const __m128i vl = _mm_load_si128(reinterpret_cast<const __m128i*>(l));
        const __m128i vq = _mm_load_si128(reinterpret_cast<const __m128i*>(q));
        const __m128i vf = _mm_load_si128(reinterpret_cast<const __m128i*>(f));
        const __m128i v = _mm_add_epi32(vl, _mm_srai_epi32(_mm_mullo_epi32(_mm_sub_epi32(vq, vl), vf), 15));
        // Unpacking a vector with itself doubles each sample, v0 v0 v1 v1, which lines up with the
        // left, right, left, right gains.
        const __m128i lo = _mm_srai_epi32(_mm_mullo_epi32(_mm_unpacklo_epi32(v, v), gains), 15);
        const __m128i hi = _mm_srai_epi32(_mm_mullo_epi32(_mm_unpackhi_epi32(v, v), gains), 15);
        auto* out = reinterpret_cast<__m128i*>(a);
        _mm_storeu_si128(out, _mm_add_epi32(_mm_loadu_si128(out), lo));
        _mm_storeu_si128(out + 1, _mm_add_epi32(_mm_loadu_si128(out + 1), hi));
    }
    *done = j;
    return at;
}

// Eight mono samples (32-bit lanes) times the left and right gains, added to eight stereo frames at a. The
// unpacks give frames 0, 1, 4, 5 and 2, 3, 6, 7, each twice: the halves are put back in order for the stores.
__attribute__((target("avx2"))) inline void AddStereo8(int32_t* a, __m256i v, __m256i gains)
{
    // AVX2 unpacks within each 128-bit half, which is why the frames come out of order and the
    // permutes below are needed.
    const __m256i lo = _mm256_srai_epi32(_mm256_mullo_epi32(_mm256_unpacklo_epi32(v, v), gains), 15);
    const __m256i hi = _mm256_srai_epi32(_mm256_mullo_epi32(_mm256_unpackhi_epi32(v, v), gains), 15);
    auto* out = reinterpret_cast<__m256i*>(a);
    _mm256_storeu_si256(out, _mm256_add_epi32(_mm256_loadu_si256(out), _mm256_permute2x128_si256(lo, hi, 0x20)));
    _mm256_storeu_si256(out + 1,
                        _mm256_add_epi32(_mm256_loadu_si256(out + 1), _mm256_permute2x128_si256(lo, hi, 0x31)));
}

// Eight output frames at a time while their eight frames and the ones after them lie in one window of eight
// samples inside the buffer (steps up to 6/7 of a frame, so the last lane's next frame is the window's last): the
// window is widened to 32 bits once and each frame's pair taken from it by a permute. The same products and shifts
// as the plain loop.
constexpr uint32_t kWideMaxStep = (6u << 16) / 7;

__attribute__((target("avx2"))) uint64_t MixMono16StereoWide(const uint8_t* base, uint64_t at, uint32_t step,
                                                              uint32_t count, int32_t* a, uint32_t run, int32_t gL,
                                                              int32_t gR, uint32_t* done)
{
    // Each lane's distance from the first frame. At the largest allowed step, 56173, the last lane
    // is 393211 away; with a starting fraction of 65535 that makes 458746, still below 7 << 16. So
    // its index is at most 6 and its neighbour at most 7, both inside the window.
    const __m256i lanes = _mm256_mullo_epi32(_mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7), _mm256_set1_epi32(int(step)));
    const __m256i gains = _mm256_setr_epi32(gL, gR, gL, gR, gL, gR, gL, gR);
    const __m256i one = _mm256_set1_epi32(1);
    const __m256i fraction = _mm256_set1_epi32(0xFFFF);
    const uint64_t stride = uint64_t(step) * 8;
    uint32_t j = 0;
    // The second condition keeps the eight-sample load inside the buffer. Near the end the loop
    // stops early, and the four-frame and plain loops take over.
    for (; j + 8 <= run && (at >> 16) + 8 <= count; j += 8, a += 16, at += stride) {
        const __m256i window =
            _mm256_cvtepi16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(base + size_t(at >> 16) * 2)));
        // Only the fraction of the position is added, because the window already starts at its
        // whole frame.
        const __m256i rel = _mm256_add_epi32(_mm256_set1_epi32(int(at & 0xFFFF)), lanes);
        const __m256i index = _mm256_srli_epi32(rel, 16);
        const __m256i f = _mm256_srli_epi32(_mm256_and_si256(rel, fraction), 1);
        const __m256i l = _mm256_permutevar8x32_epi32(window, index);
        const __m256i q = _mm256_permutevar8x32_epi32(window, _mm256_add_epi32(index, one));
        const __m256i v = _mm256_add_epi32(l, _mm256_srai_epi32(_mm256_mullo_epi32(_mm256_sub_epi32(q, l), f), 15));
        AddStereo8(a, v, gains);
    }
    *done = j;
    return at;
}

// The 16-bit mono voice at the output rate into stereo, eight frames at a time (AVX2): the frames of the run from
// src on. Returns how many it mixed.
__attribute__((target("avx2"))) uint32_t MixMono16StereoUnitWide(const uint8_t* src, int32_t* a, uint32_t run,
                                                                  int32_t gL, int32_t gR)
{
    const __m256i gains = _mm256_setr_epi32(gL, gR, gL, gR, gL, gR, gL, gR);
    uint32_t j = 0;
    // No neighbour is read at this rate, so the run length alone keeps the load inside the buffer.
    for (; j + 8 <= run; j += 8, a += 16) {
        const __m256i v = _mm256_cvtepi16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(src + size_t(j) * 2)));
        AddStereo8(a, v, gains);
    }
    // A multiple of eight; the caller moves its position on by this many frames and mixes the tail
    // itself.
    return j;
}

// Asked at start-up, before any constructor of ours could mix: 2 with AVX2, 1 with SSE4.1, 0 without either.
const int gMixVectorsOffered = Cpu_HasAvx2() ? 2 : (Cpu_HasSse41() ? 1 : 0);
// The level in use, which DSound_SetMixVectors can lower but never raise above what the processor
// offers. Each level gives the same sums, so changing it alters speed and not sound.
int gMixVectors = gMixVectorsOffered;
#endif

// One voice into the int32 accumulator: fetch, linear interpolation at the pitch step, gain and pan, accumulate.
template <bool Bits16, bool SrcStereo, bool OutStereo, bool Interp>
void MixVoice(IDirectSoundBuffer* b, uint32_t step, int32_t* acc, uint32_t n)
{
    constexpr uint32_t kSampleBytes = Bits16 ? 2 : 1;
    constexpr uint32_t kFrameBytes = kSampleBytes * (SrcStereo ? 2 : 1);
    const uint8_t* base = b->data_->bytes.get();
    const uint32_t count = b->data_->frames;
    const bool loop = b->looping_;
    // A mono output has a single channel, so it uses the average of the two gains.
    const int32_t gL = b->gainLeft_, gR = b->gainRight_, gM = (gL + gR) >> 1;
    // Worked on as local copies and written back at the end. The caller must hold off other users
    // of the cursor for the whole call.
    uint32_t pos = b->frame_, frac = b->frac_;
    // Interpolation reads the next frame too; the last frame of the buffer is mixed on its own.
    const uint32_t limit = Interp ? count - 1 : count;

    // Adds without clamping, so that loud voices can cancel each other; Mix clamps once after the
    // last voice. Full gain times a 16-bit sample fits 32 bits.
    auto emit = [&](int32_t* a, int32_t l, int32_t r) {
        if constexpr (OutStereo) {
            a[0] += (l * gL) >> 15;
            a[1] += (r * gR) >> 15;
        } else {
            a[0] += (((l + r) >> 1) * gM) >> 15;
        }
    };
    constexpr uint32_t kOut = OutStereo ? 2 : 1;

    uint32_t k = 0;
    while (k < n) {
        // A large step can land well past the end, so a loop wraps by remainder and not by one
        // subtraction. A one-shot stops here and leaves the rest of the chunk as the other voices
        // made it.
        if (pos >= count) {
            if (!loop) {
                break;
            }
            pos %= count;
        }
        if (pos < limit) {
            // The distance to the limit in 16.16 units. It is 64 bits wide because a frame count
            // shifted by 16 can exceed 32.
            const uint64_t room = (uint64_t(limit - pos) << 16) - frac;
            // Rounds up to the number of output frames that start before the limit. With 10 frames
            // left and a step of 1.5 that is 7: they start at 0, 1.5 and so on up to 9, and the
            // next would be at 10.5. The inner loops therefore need no end test per sample.
            const uint32_t run = uint32_t(std::min<uint64_t>((room + step - 1) / step, n - k));
            int32_t* a = acc + size_t(k) * kOut;
            // Frame and fraction as one 16.16 position: one add a sample in the loop's carried chain.
            uint64_t at = (uint64_t(pos) << 16) | frac;
            uint32_t j = 0;
#if defined(KIV_MIX_SSE41)
            // Only this combination has a vector form with interpolation; the other template
            // variants compile straight to the plain loop.
            if constexpr (Bits16 && !SrcStereo && OutStereo && Interp) {
                if (gMixVectors == 2 && step <= kWideMaxStep) {
                    at = MixMono16StereoWide(base, at, step, count, a, run, gL, gR, &j);
                    a += size_t(j) * kOut;
                }
                // Also runs after the wide form, to pick up what it left: fewer than eight frames,
                // frames too near the buffer's end, or the whole run when the step was too large
                // for it.
                if (gMixVectors >= 1) {
                    uint32_t groups = 0;
                    at = MixMono16StereoGroups(base, at, step, a, run - j, gL, gR, &groups);
                    a += size_t(groups) * kOut;
                    j += groups;
                }
            }
            if constexpr (Bits16 && !SrcStereo && OutStereo && !Interp) {
                if (gMixVectors == 2) {
                    // Moves eight frames at a time by whole samples, so the fraction in the
                    // position plays no part and is only carried along.
                    j = MixMono16StereoUnitWide(base + size_t(at >> 16) * 2, a, run, gL, gR);
                    a += size_t(j) * kOut;
                    at += uint64_t(j) * step;
                }
            }
#endif
            // Starts at j and not at zero: it mixes the frames that the vector forms left, or the
            // whole run when none applied.
            for (; j < run; ++j, a += kOut) {
                const uint8_t* p = base + size_t(at >> 16) * kFrameBytes;
                int32_t l = Fetch<Bits16>(p);
                int32_t r = SrcStereo ? Fetch<Bits16>(p + kSampleBytes) : l;
                if constexpr (Interp) {
                    const int32_t f = int32_t((at & 0xFFFF) >> 1);
                    const uint8_t* q = p + kFrameBytes;
                    // Moves from this frame towards the next by the 15-bit fraction: from 1000 to
                    // 2000 at half a frame, f is 16384 and the result is 1500.
                    l += ((Fetch<Bits16>(q) - l) * f) >> 15;
                    if constexpr (SrcStereo) {
                        r += ((Fetch<Bits16>(q + kSampleBytes) - r) * f) >> 15;
                    } else {
                        r = l;
                    }
                }
                emit(a, l, r);
                at += step;
            }
            // The position may now be at or past the limit; the next turn of the loop decides
            // between the last frame, a wrap and the end.
            pos = uint32_t(at >> 16);
            frac = uint32_t(at & 0xFFFF);
            k += run;
        } else {
            // The last frame: interpolate towards the loop start, or hold it at the end of a one-shot.
            const uint8_t* p = base + size_t(pos) * kFrameBytes;
            // For a one-shot both pointers are the same, so the difference is zero and the sample
            // stays as it is. Variants without interpolation do not come here, since their limit
            // is the full count.
            const uint8_t* q = loop ? base : p;
            const int32_t f = int32_t(frac >> 1);
            int32_t l = Fetch<Bits16>(p);
            int32_t r = SrcStereo ? Fetch<Bits16>(p + kSampleBytes) : l;
            l += ((Fetch<Bits16>(q) - l) * f) >> 15;
            // For a mono source r still holds the raw sample here, so it gets the same
            // interpolation as l.
            r += (((SrcStereo ? Fetch<Bits16>(q + kSampleBytes) : Fetch<Bits16>(q)) - r) * f) >> 15;
            emit(acc + size_t(k) * kOut, l, r);
            // A step may cover several frames, so all the whole frames in the sum are carried into
            // pos.
            frac += step;
            pos += frac >> 16;
            frac &= 0xFFFF;
            ++k;
        }
    }
    // The voice may have reached its end on the chunk's last frame, after the check at the top of
    // the loop. Settling it here keeps the stored frame below the count, which the position
    // reports rely on.
    if (pos >= count) {
        if (loop) {
            pos %= count;
        } else {
            // A one-shot stops by itself at its end and starts from the beginning when played again.
            b->playing_ = false;
            pos = 0;
            frac = 0;
        }
    }
    b->frame_ = pos;
    b->frac_ = frac;
}

using VoiceFn = void (*)(IDirectSoundBuffer*, uint32_t, int32_t*, uint32_t);

// Builds both forms of one format combination: index 0 copies frames as they are, index 1
// interpolates.
template <bool B16, bool SSt, bool OSt>
constexpr VoiceFn kPair[2] = {&MixVoice<B16, SSt, OSt, false>, &MixVoice<B16, SSt, OSt, true>};

// [bits16][source stereo][output stereo][interpolate]
constexpr const VoiceFn* kVoices[2][2][2] = {
    {{kPair<false, false, false>, kPair<false, false, true>}, {kPair<false, true, false>, kPair<false, true, true>}},
    {{kPair<true, false, false>, kPair<true, false, true>}, {kPair<true, true, false>, kPair<true, true, true>}},
};

class Mixer final : public HostAudioSource
{
public:
    void Mix(void* out, uint32_t frames) override
    {
        // Copied once, so that the whole request is mixed in one format.
        const WAVEFORMATEX f = gDev.out;
        const uint32_t channels = f.nChannels;
        const bool out16 = f.wBitsPerSample == 16;
        auto* o8 = static_cast<uint8_t*>(out);
        auto* o16 = static_cast<int16_t*>(out);
        if (!gDev.object || gDev.stalled) {
            // Silence is zero for signed 16-bit samples but 0x80, the midpoint, for unsigned 8-bit
            // ones.
            std::memset(out, out16 ? 0 : 0x80, size_t(frames) * f.nBlockAlign);
            return;
        }
        while (frames > 0) {
            const uint32_t n = std::min(frames, kChunkFrames);
            // Clears only the part in use, since voices add to what is there.
            std::memset(acc_, 0, sizeof(int32_t) * n * channels);
            for (IDirectSoundBuffer* b : gDev.buffers) {
                // A buffer without a whole frame must be skipped: MixVoice takes one from the
                // count and divides by it.
                if (!b->playing_ || b->data_->lost || b->data_->frames == 0) {
                    continue;
                }
                const WAVEFORMATEX& sf = b->data_->format;
                // Source frames per output frame in 16.16: 11025 Hz into 22050 gives 0x8000 and
                // 44100 gives 0x20000. The shift is done in 64 bits because 100000 << 16 does not
                // fit 32. Working it out for each chunk lets a new frequency take effect at the
                // next one.
                const uint32_t step = uint32_t((uint64_t(b->frequency_) << 16) / f.nSamplesPerSec);
                // A zero step would never advance, and MixVoice divides by it.
                if (step == 0) {
                    continue;
                }
                // The comparisons serve as table indices, so the format is decided once per voice
                // and chunk and not once per sample. A step of exactly 0x10000 takes the form
                // without interpolation.
                kVoices[sf.wBitsPerSample == 16][sf.nChannels == 2][channels == 2][step != 0x10000](b, step, acc_, n);
            }
            // One clamp pass per chunk, written out here: a call to std::clamp would be traced per sample in the
            // fuzz builds, where this function is left out of coverage but the library template is not.
            const uint32_t samples = n * channels;
            if (out16) {
                uint32_t i = 0;
#if defined(KIV_MIX_SSE41) && defined(__SSE2__)
                // The saturating pack is the same clamp.
                if (gMixVectors >= 1) {
                    // Two vectors of four sums are packed into eight output samples; the loop
                    // below finishes a count that is not a multiple of eight.
                    for (; i + 8 <= samples; i += 8) {
                        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(acc_ + i));
                        const __m128i y = _mm_loadu_si128(reinterpret_cast<const __m128i*>(acc_ + i + 4));
                        _mm_storeu_si128(reinterpret_cast<__m128i*>(o16 + i), _mm_packs_epi32(x, y));
                    }
                }
#endif
                for (; i < samples; ++i) {
                    o16[i] = int16_t(Clamp16(acc_[i]));
                }
                o16 += samples;
            } else {
                for (uint32_t i = 0; i < samples; ++i) {
                    // Back to unsigned 8 bits: 32767 becomes 127 + 128 = 255, and -32768 becomes
                    // 0.
                    o8[i] = uint8_t((Clamp16(acc_[i]) >> 8) + 128);
                }
                o8 += samples;
            }
            frames -= n;
        }
    }

private:
    static int32_t Clamp16(int32_t v) { return v < -32768 ? -32768 : (v > 32767 ? 32767 : v); }

    // Sized for the widest case, a full chunk in stereo. It is shared by all calls, so two calls
    // of Mix must not overlap.
    int32_t acc_[kChunkFrames * 2] = {};
};

Mixer gMixer;

// Opens the stream in the format held in gDev.out, which must therefore be set first. No host and
// a refusal by the host both leave audioOpen false.
bool OpenAudio()
{
    Host* host = Host_Get();
    gDev.audioOpen = host && host->AudioOpen(HostFormatOf(gDev.out), &gMixer);
    return gDev.audioOpen;
}

// Does nothing when no stream is open. Clearing the flag also stops AudioGuard from locking.
void CloseAudio()
{
    if (gDev.audioOpen) {
        if (Host* host = Host_Get()) {
            host->AudioClose();
        }
        gDev.audioOpen = false;
    }
}

} // namespace

// ---- Device ----

HRESULT WINAPI DirectSoundCreate(GUID* guid, LPDIRECTSOUND* out, IUnknown* outer)
{
    if (!out) {
        return DSERR_INVALIDPARAM;
    }
    *out = nullptr;
    if (outer) {
        return DSERR_NOAGGREGATION;
    }
    if (guid) {
        return DSERR_NODRIVER;
    }
    HRESULT hr = DSERR_NODRIVER;
    if (Fault("DirectSoundCreate", &hr)) {
        return hr;
    }
    // One device at a time: a second create is refused until the first is fully released.
    if (gDev.object) {
        return DSERR_ALLOCATED;
    }
    auto* ds = new (std::nothrow) IDirectSound();
    if (!ds) {
        return DSERR_OUTOFMEMORY;
    }
    // Set before the stream opens, since Mix treats a missing object as silence. If opening fails,
    // it is taken back before the object is deleted.
    gDev.object = ds;
    // A machine whose host has no audio stream has no sound card.
    if (!OpenAudio()) {
        gDev.object = nullptr;
        delete ds;
        return DSERR_NODRIVER;
    }
    *out = ds;
    return DS_OK;
}

ULONG IDirectSound::AddRef()
{
    return ++refs_;
}

ULONG IDirectSound::Release()
{
    // An extra release at zero must not wrap the unsigned count around.
    if (refs_ == 0) {
        return 0;
    }
    if (--refs_ > 0) {
        return refs_;
    }
    // Buffers still held by the program outlive the device silently, as they do on Windows.
    {
        AudioGuard guard;
        for (IDirectSoundBuffer* b : gDev.buffers) {
            b->playing_ = false;
            // With no device, a later Release of the buffer deletes it instead of putting it in
            // the pool.
            b->device_ = nullptr;
        }
        gDev.buffers.clear();
        if (primary_) {
            primary_->device_ = nullptr;
        }
    }
    // Pooled buffers hold no sample data and no lock copy any more, so deleting the objects is
    // enough.
    for (IDirectSoundBuffer* b : gDev.spare) {
        delete b;
    }
    gDev.spare.clear();
    // The guard's scope has ended by now, so the host's lock is not held while the stream closes.
    CloseAudio();
    gDev.object = nullptr;
    delete this;
    return 0;
}

HRESULT IDirectSound::SetCooperativeLevel(HWND hwnd, DWORD level)
{
    HRESULT hr = DSERR_GENERIC;
    if (Fault("IDirectSound::SetCooperativeLevel", &hr)) {
        return hr;
    }
    if (!hwnd || level < DSSCL_NORMAL || level > DSSCL_WRITEPRIMARY) {
        return DSERR_INVALIDPARAM;
    }
    // Zero stands for a level not yet set: CreateSoundBuffer refuses to work until this has been
    // called, and SetFormat asks for at least DSSCL_PRIORITY.
    level_ = level;
    return DS_OK;
}

HRESULT IDirectSound::GetCaps(LPDSCAPS caps)
{
    HRESULT hr = DSERR_GENERIC;
    if (Fault("IDirectSound::GetCaps", &hr)) {
        return hr;
    }
    // The caller must fill in dwSize beforehand; a different size is refused before anything is
    // written.
    if (!caps || caps->dwSize != sizeof(DSCAPS)) {
        return DSERR_INVALIDPARAM;
    }
    *caps = {};
    caps->dwSize = sizeof(DSCAPS);
    caps->dwFlags = gDev.capsFlags;
    caps->dwMinSecondarySampleRate = DSBFREQUENCY_MIN;
    caps->dwMaxSecondarySampleRate = DSBFREQUENCY_MAX;
    caps->dwPrimaryBuffers = 1;
    caps->dwPlayCpuOverheadSwBuffers = gDev.cpuPercent;
    return DS_OK;
}

HRESULT IDirectSound::CreateSoundBuffer(LPDSBUFFERDESC desc, LPDIRECTSOUNDBUFFER* out, IUnknown* outer)
{
    if (!out) {
        return DSERR_INVALIDPARAM;
    }
    *out = nullptr;
    if (outer) {
        return DSERR_NOAGGREGATION;
    }
    if (!desc || desc->dwSize != sizeof(DSBUFFERDESC)) {
        return DSERR_INVALIDPARAM;
    }
    if (level_ == 0) {
        return DSERR_UNINITIALIZED;
    }
    const bool primary = desc->dwFlags & DSBCAPS_PRIMARYBUFFER;
    HRESULT hr = DSERR_GENERIC;
    // The general fault point is asked first, then the one for the kind of buffer; either can make
    // the call fail.
    if (Fault("IDirectSound::CreateSoundBuffer", &hr) ||
        Fault(primary ? "IDirectSound::CreateSoundBuffer.Primary" : "IDirectSound::CreateSoundBuffer.Secondary", &hr)) {
        return hr;
    }
    if (primary) {
        // The primary buffer takes no size or format here; its format is set afterwards with
        // SetFormat.
        if (desc->dwBufferBytes != 0 || desc->lpwfxFormat) {
            return DSERR_INVALIDPARAM;
        }
        // There is one primary buffer per device, so a further request gets the same object with
        // one more reference. The flags of that later request are not looked at.
        if (primary_) {
            primary_->AddRef();
            *out = primary_;
            return DS_OK;
        }
        auto* b = new (std::nothrow) IDirectSoundBuffer();
        if (!b) {
            return DSERR_OUTOFMEMORY;
        }
        // A primary buffer has no sample data and is not put in the mixer's list; it stands for
        // the output format.
        b->device_ = this;
        b->primary_ = true;
        b->flags_ = desc->dwFlags;
        primary_ = b;
        *out = b;
        return DS_OK;
    }
    const WAVEFORMATEX* f = desc->lpwfxFormat;
    if (!ValidPcm(f)) {
        // A readable format that is not PCM is told apart from a null or inconsistent one.
        return f && f->wFormatTag != WAVE_FORMAT_PCM ? DSERR_BADFORMAT : DSERR_INVALIDPARAM;
    }
    // The last test makes room for at least one whole frame, which the mixer and
    // SetCurrentPosition count on.
    if (desc->dwBufferBytes < 4 || desc->dwBufferBytes > 0x0FFFFFFF || desc->dwBufferBytes < f->nBlockAlign) {
        return DSERR_INVALIDPARAM;
    }
    auto* data = new (std::nothrow) DSoundData();
    auto* b = data ? new (std::nothrow) IDirectSoundBuffer() : nullptr;
    if (data) {
        data->bytes.reset(new (std::nothrow) uint8_t[desc->dwBufferBytes]);
    }
    // Any of the three allocations may have failed. Deleting null is harmless, and deleting the
    // data also frees its bytes.
    if (!b || !data->bytes) {
        delete b;
        delete data;
        return DSERR_OUTOFMEMORY;
    }
    data->size = desc->dwBufferBytes;
    data->format = *f;
    data->format.cbSize = 0;
    data->frames = desc->dwBufferBytes / f->nBlockAlign;
    // A new buffer starts as silence in its own sample width.
    std::memset(data->bytes.get(), f->wBitsPerSample == 8 ? 0x80 : 0, data->size);
    b->device_ = this;
    b->data_ = data;
    b->flags_ = desc->dwFlags;
    b->frequency_ = f->nSamplesPerSec;
    {
        // Adding an entry can move the vector's storage while the audio thread walks it, so it
        // happens under the lock.
        AudioGuard guard;
        gDev.buffers.push_back(b);
    }
    *out = b;
    return DS_OK;
}

HRESULT IDirectSound::DuplicateSoundBuffer(LPDIRECTSOUNDBUFFER original, LPDIRECTSOUNDBUFFER* out)
{
    if (!out) {
        return DSERR_INVALIDPARAM;
    }
    *out = nullptr;
    HRESULT hr = DSERR_GENERIC;
    if (Fault("IDirectSound::DuplicateSoundBuffer", &hr)) {
        return hr;
    }
    // Only a secondary buffer that belongs to this very device can be duplicated.
    if (!original || original->primary_ || !original->data_ || original->device_ != this) {
        return DSERR_INVALIDPARAM;
    }
    IDirectSoundBuffer* b = nullptr;
    if (!gDev.spare.empty()) {
        // The pooled object still carries its former state, so it is reset to a fresh one before
        // use.
        b = gDev.spare.back();
        gDev.spare.pop_back();
        *b = IDirectSoundBuffer();
    } else {
        b = new (std::nothrow) IDirectSoundBuffer();
    }
    if (!b) {
        return DSERR_OUTOFMEMORY;
    }
    b->device_ = this;
    // The samples are shared, not copied: a write through either buffer is heard in both. Settings
    // start out equal and then go their own way; the cursor and play state are not taken over.
    b->data_ = original->data_;
    b->flags_ = original->flags_;
    b->frequency_ = original->frequency_;
    b->volume_ = original->volume_;
    b->pan_ = original->pan_;
    b->gainLeft_ = original->gainLeft_;
    b->gainRight_ = original->gainRight_;
    {
        AudioGuard guard;
        // Raised under the same lock under which Release lowers it.
        ++b->data_->users;
        gDev.buffers.push_back(b);
    }
    *out = b;
    return DS_OK;
}

HRESULT IDirectSound::Compact()
{
    return DS_OK;
}

// ---- Buffers ----

ULONG IDirectSoundBuffer::AddRef()
{
    return ++refs_;
}

ULONG IDirectSoundBuffer::Release()
{
    if (refs_ == 0) {
        return 0;
    }
    if (--refs_ > 0) {
        return refs_;
    }
    if (primary_) {
        // The device keeps only a plain pointer to its primary buffer, so it has to be cleared
        // before the object goes. If the device went first, there is nothing to clear.
        if (device_) {
            device_->primary_ = nullptr;
        }
    } else {
        AudioGuard guard;
        auto& v = gDev.buffers;
        // Leaves the mixer's list before the samples can be freed, all under one lock, so that the
        // audio thread cannot meet a buffer without data.
        v.erase(std::remove(v.begin(), v.end(), this), v.end());
        if (--data_->users == 0) {
            delete data_;
        }
        data_ = nullptr;
        // A buffer of the live device goes back to the pool that duplication takes from.
        if (device_ && gDev.object == device_) {
            // The lock copy belongs to this use of the buffer and is freed now, because the reset
            // at the next duplication would lose the pointer.
            delete[] lockStage_;
            lockStage_ = nullptr;
            gDev.spare.push_back(this);
            return 0;
        }
    }
    delete[] lockStage_;
    delete this;
    return 0;
}

HRESULT IDirectSoundBuffer::GetCaps(LPDSBCAPS caps)
{
    if (!caps || caps->dwSize != sizeof(DSBCAPS)) {
        return DSERR_INVALIDPARAM;
    }
    caps->dwFlags = flags_ | DSBCAPS_LOCSOFTWARE;
    caps->dwBufferBytes = data_ ? data_->size : 0;
    caps->dwUnlockTransferRate = 0;
    caps->dwPlayCpuOverhead = 0;
    return DS_OK;
}

HRESULT IDirectSoundBuffer::GetFormat(LPWAVEFORMATEX format, DWORD size, DWORD* written)
{
    const WAVEFORMATEX f = primary_ ? gDev.out : data_->format;
    // A null format asks only for the size needed, so that a caller can allocate first.
    if (!format) {
        if (!written) {
            return DSERR_INVALIDPARAM;
        }
        *written = sizeof(WAVEFORMATEX);
        return DS_OK;
    }
    // A smaller caller buffer gets just the leading part of the struct, and written tells how
    // much.
    const DWORD n = std::min<DWORD>(size, sizeof(WAVEFORMATEX));
    std::memcpy(format, &f, n);
    if (written) {
        *written = n;
    }
    return DS_OK;
}

HRESULT IDirectSoundBuffer::GetCurrentPosition(DWORD* play, DWORD* write)
{
    HRESULT hr = DSERR_GENERIC;
    if (Fault("IDirectSoundBuffer::GetCurrentPosition", &hr)) {
        return hr;
    }
    if (primary_) {
        if (play) {
            *play = 0;
        }
        if (write) {
            *write = 0;
        }
        return DS_OK;
    }
    AudioGuard guard;
    const DWORD align = data_->format.nBlockAlign;
    const DWORD p = frame_ * align;
    DWORD w = p;
    if (playing_) {
        // While playing, the write cursor runs about 10 ms ahead: at 22050 Hz in 16-bit mono that
        // is 220 frames or 440 bytes. It wraps at the last whole frame. When stopped, both cursors
        // are equal.
        const DWORD lead = std::max<DWORD>(frequency_ / 100, 1) * align;
        w = (p + std::min(lead, data_->size - align)) % (data_->frames * align);
    }
    if (play) {
        *play = p;
    }
    if (write) {
        *write = w;
    }
    return DS_OK;
}

HRESULT IDirectSoundBuffer::SetCurrentPosition(DWORD position)
{
    if (primary_) {
        return DSERR_INVALIDCALL;
    }
    if (position >= data_->size) {
        return DSERR_INVALIDPARAM;
    }
    AudioGuard guard;
    // Rounds down to a whole frame. The upper bound matters when the size is not a multiple of the
    // frame: in 1003 bytes at 4 a frame, position 1001 would give frame 250, but the last one is
    // 249.
    frame_ = std::min(position / data_->format.nBlockAlign, data_->frames - 1);
    frac_ = 0;
    return DS_OK;
}

HRESULT IDirectSoundBuffer::GetStatus(DWORD* status)
{
    if (!status) {
        return DSERR_INVALIDPARAM;
    }
    HRESULT hr = DSERR_GENERIC;
    if (Fault("IDirectSoundBuffer::GetStatus", &hr)) {
        return hr;
    }
    AudioGuard guard;
    *status = 0;
    if (playing_) {
        *status |= DSBSTATUS_PLAYING | (looping_ ? DSBSTATUS_LOOPING : 0);
    }
    if (data_ && data_->lost) {
        *status |= DSBSTATUS_BUFFERLOST;
    }
    return DS_OK;
}

HRESULT IDirectSoundBuffer::Lock(DWORD offset, DWORD bytes, LPVOID* part1, DWORD* bytes1, LPVOID* part2, DWORD* bytes2,
                                 DWORD flags)
{
    // Only the first part is required. All the results are cleared before any later check, so a
    // failed lock leaves no stale pointers.
    if (!part1 || !bytes1) {
        return DSERR_INVALIDPARAM;
    }
    *part1 = nullptr;
    *bytes1 = 0;
    if (part2) {
        *part2 = nullptr;
    }
    if (bytes2) {
        *bytes2 = 0;
    }
    HRESULT hr = DSERR_GENERIC;
    if (Fault("IDirectSoundBuffer::Lock", &hr)) {
        return hr;
    }
    if (primary_) {
        return DSERR_PRIOLEVELNEEDED;
    }
    if (data_->lost) {
        return DSERR_BUFFERLOST;
    }
    // One lock at a time for each buffer, since there is a single stage and a single remembered
    // range.
    if (lockStage_) {
        return DSERR_INVALIDCALL;
    }
    if (flags & DSBLOCK_FROMWRITECURSOR) {
        // Replaces the caller's offset; the range checks below then apply to the new one.
        GetCurrentPosition(nullptr, &offset);
    }
    if (flags & DSBLOCK_ENTIREBUFFER) {
        bytes = data_->size;
    }
    const DWORD size = data_->size;
    if (offset >= size || bytes == 0 || bytes > size) {
        return DSERR_INVALIDPARAM;
    }
    // A range past the end continues at the start: in 1000 bytes, 300 from offset 900 make parts
    // of 100 and 200.
    DWORD n1 = std::min(bytes, size - offset);
    DWORD n2 = bytes - n1;
    // A caller that cannot take the second part gets a lock on the first one only.
    if (!part2 || !bytes2) {
        n2 = 0;
    }
    // The program writes to a private copy, so the mixer goes on with the old samples until
    // Unlock. It is filled from the buffer first, so bytes the program leaves alone keep their
    // value.
    uint8_t* stage = new (std::nothrow) uint8_t[n1 + n2];
    if (!stage) {
        return DSERR_OUTOFMEMORY;
    }
    {
        AudioGuard guard;
        std::memcpy(stage, data_->bytes.get() + offset, n1);
        std::memcpy(stage + n1, data_->bytes.get(), n2);
    }
    lockStage_ = stage;
    lockOffset_ = offset;
    lockBytes_ = n1 + n2;
    *part1 = stage;
    *bytes1 = n1;
    if (part2 && bytes2) {
        *part2 = n2 ? stage + n1 : nullptr;
        *bytes2 = n2;
    }
    return DS_OK;
}

HRESULT IDirectSoundBuffer::Unlock(LPVOID part1, DWORD bytes1, LPVOID part2, DWORD bytes2)
{
    HRESULT hr = DSERR_GENERIC;
    if (Fault("IDirectSoundBuffer::Unlock", &hr)) {
        return hr;
    }
    // The pointer must be the one that Lock gave out. A refusal here or below keeps the lock, so
    // Unlock can be called again.
    if (!lockStage_ || part1 != lockStage_) {
        return DSERR_INVALIDCALL;
    }
    // Works out the same split as Lock from the remembered range and does not rely on the caller's
    // sizes.
    const DWORD n1 = std::min(lockBytes_, data_->size - lockOffset_);
    const DWORD n2 = lockBytes_ - n1;
    // Fewer bytes than were locked are accepted, and only those are written back; more are
    // refused.
    if (bytes1 > n1 || (part2 && (part2 != lockStage_ + n1 || bytes2 > n2))) {
        return DSERR_INVALIDPARAM;
    }
    {
        AudioGuard guard;
        std::memcpy(data_->bytes.get() + lockOffset_, lockStage_, bytes1);
        if (part2) {
            std::memcpy(data_->bytes.get(), lockStage_ + n1, bytes2);
        }
    }
    delete[] lockStage_;
    lockStage_ = nullptr;
    lockBytes_ = 0;
    return DS_OK;
}

HRESULT IDirectSoundBuffer::Play(DWORD, DWORD, DWORD flags)
{
    HRESULT hr = DSERR_GENERIC;
    if (Fault("IDirectSoundBuffer::Play", &hr)) {
        return hr;
    }
    AudioGuard guard;
    if (data_ && data_->lost) {
        return DSERR_BUFFERLOST;
    }
    // The cursor is left where it is, so play goes on from the last stop or set position. On a
    // buffer that already plays, only the loop flag changes.
    playing_ = true;
    looping_ = (flags & DSBPLAY_LOOPING) != 0;
    return DS_OK;
}

HRESULT IDirectSoundBuffer::Stop()
{
    HRESULT hr = DSERR_GENERIC;
    if (Fault("IDirectSoundBuffer::Stop", &hr)) {
        return hr;
    }
    AudioGuard guard;
    // Keeps the cursor, so a later Play resumes from here.
    playing_ = false;
    return DS_OK;
}

HRESULT IDirectSoundBuffer::Restore()
{
    HRESULT hr = DSERR_GENERIC;
    if (Fault("IDirectSoundBuffer::Restore", &hr)) {
        return hr;
    }
    AudioGuard guard;
    if (data_) {
        // The flag sits in the shared data, so this also restores every duplicate. The samples are
        // not touched and nothing starts to play again.
        data_->lost = false;
    }
    return DS_OK;
}

HRESULT IDirectSoundBuffer::SetFormat(const WAVEFORMATEX* format)
{
    HRESULT hr = DSERR_GENERIC;
    if (Fault("IDirectSoundBuffer::SetFormat", &hr)) {
        return hr;
    }
    if (!primary_) {
        return DSERR_INVALIDCALL;
    }
    if (!device_) {
        return DSERR_UNINITIALIZED;
    }
    if (device_->level_ < DSSCL_PRIORITY) {
        return DSERR_PRIOLEVELNEEDED;
    }
    if (!ValidPcm(format)) {
        return format && format->wFormatTag != WAVE_FORMAT_PCM ? DSERR_BADFORMAT : DSERR_INVALIDPARAM;
    }
    WAVEFORMATEX f = *format;
    // Derived fields are worked out here, so that a caller's odd values in them do not count as a
    // change of format below.
    f.nAvgBytesPerSec = f.nSamplesPerSec * f.nBlockAlign;
    f.cbSize = 0;
    const WAVEFORMATEX old = gDev.out;
    // The same format returns early and spares the playing sound a restart of the stream.
    if (std::memcmp(&f, &old, sizeof f) == 0) {
        return DS_OK;
    }
    // The output stream is re-opened at the new format; without it the old one is kept.
    CloseAudio();
    // Changed while no stream is open, so a mix does not see the format change under it.
    gDev.out = f;
    if (!OpenAudio()) {
        gDev.out = old;
        OpenAudio();
        return DSERR_BADFORMAT;
    }
    return DS_OK;
}

HRESULT IDirectSoundBuffer::SetFrequency(DWORD frequency)
{
    HRESULT hr = DSERR_GENERIC;
    if (Fault("IDirectSoundBuffer::SetFrequency", &hr)) {
        return hr;
    }
    if (primary_ || !(flags_ & DSBCAPS_CTRLFREQUENCY)) {
        return DSERR_CONTROLUNAVAIL;
    }
    // Must come before the range check, as the special value does not name a rate itself.
    if (frequency == DSBFREQUENCY_ORIGINAL) {
        frequency = data_->format.nSamplesPerSec;
    }
    if (frequency < DSBFREQUENCY_MIN || frequency > DSBFREQUENCY_MAX) {
        return DSERR_INVALIDPARAM;
    }
    AudioGuard guard;
    frequency_ = frequency;
    return DS_OK;
}

HRESULT IDirectSoundBuffer::GetFrequency(DWORD* frequency)
{
    if (!frequency) {
        return DSERR_INVALIDPARAM;
    }
    HRESULT hr = DSERR_GENERIC;
    if (Fault("IDirectSoundBuffer::GetFrequency", &hr)) {
        return hr;
    }
    if (primary_ || !(flags_ & DSBCAPS_CTRLFREQUENCY)) {
        return DSERR_CONTROLUNAVAIL;
    }
    *frequency = frequency_;
    return DS_OK;
}

HRESULT IDirectSoundBuffer::SetVolume(LONG volume)
{
    HRESULT hr = DSERR_GENERIC;
    if (Fault("IDirectSoundBuffer::SetVolume", &hr)) {
        return hr;
    }
    if (!(flags_ & DSBCAPS_CTRLVOLUME)) {
        return DSERR_CONTROLUNAVAIL;
    }
    if (volume < DSBVOLUME_MIN || volume > DSBVOLUME_MAX) {
        return DSERR_INVALIDPARAM;
    }
    AudioGuard guard;
    volume_ = volume;
    // The mixer reads only the gains, so they have to follow each change of volume within the same
    // lock.
    UpdateGains(this);
    return DS_OK;
}

HRESULT IDirectSoundBuffer::GetVolume(LONG* volume)
{
    if (!volume) {
        return DSERR_INVALIDPARAM;
    }
    if (!(flags_ & DSBCAPS_CTRLVOLUME)) {
        return DSERR_CONTROLUNAVAIL;
    }
    *volume = volume_;
    return DS_OK;
}

HRESULT IDirectSoundBuffer::SetPan(LONG pan)
{
    HRESULT hr = DSERR_GENERIC;
    if (Fault("IDirectSoundBuffer::SetPan", &hr)) {
        return hr;
    }
    if (!(flags_ & DSBCAPS_CTRLPAN)) {
        return DSERR_CONTROLUNAVAIL;
    }
    if (pan < DSBPAN_LEFT || pan > DSBPAN_RIGHT) {
        return DSERR_INVALIDPARAM;
    }
    // Volume and pan are kept apart, and the gains are worked out from both each time, so the
    // order in which they are set does not matter.
    AudioGuard guard;
    pan_ = pan;
    UpdateGains(this);
    return DS_OK;
}

HRESULT IDirectSoundBuffer::GetPan(LONG* pan)
{
    if (!pan) {
        return DSERR_INVALIDPARAM;
    }
    if (!(flags_ & DSBCAPS_CTRLPAN)) {
        return DSERR_CONTROLUNAVAIL;
    }
    *pan = pan_;
    return DS_OK;
}

// ---- Module functions ----

void DSound_SetDeviceCaps(DWORD flags, DWORD cpuPercent)
{
    // These values are only reported by GetCaps. The mixer does not read them, which is why no
    // lock is taken.
    gDev.capsFlags = flags;
    gDev.cpuPercent = cpuPercent;
}

void DSound_LoseBuffers()
{
    AudioGuard guard;
    // Covers duplicates as well, as each is in the list; marking shared data twice does no harm.
    for (IDirectSoundBuffer* b : gDev.buffers) {
        b->data_->lost = true;
        b->playing_ = false;
    }
}

void DSound_SetBufferLost(LPDIRECTSOUNDBUFFER buffer, bool lost)
{
    if (!buffer || !buffer->data_) {
        return;
    }
    AudioGuard guard;
    buffer->data_->lost = lost;
    // Every buffer on the same samples has to stop, not only the one named. Clearing the flag does
    // not start any of them again.
    if (lost) {
        for (IDirectSoundBuffer* b : gDev.buffers) {
            if (b->data_ == buffer->data_) {
                b->playing_ = false;
            }
        }
    }
}

void DSound_SetStalled(bool stalled)
{
    AudioGuard guard;
    // The buffers keep their play state and cursors, so sound picks up where it stood once this is
    // cleared.
    gDev.stalled = stalled;
}

int DSound_SetMixVectors(int form)
{
    AudioGuard guard;
#if defined(KIV_MIX_SSE41)
    // A request above the processor's level is lowered: asking for 2 where only SSE4.1 is present
    // gives 1. The result tells the caller which level is in force.
    gMixVectors = std::clamp(form, 0, gMixVectorsOffered);
    return gMixVectors;
#else
    (void)form;
    return 0;
#endif
}

HostAudioSource* DSound_Mixer()
{
    return &gMixer;
}

WAVEFORMATEX DSound_OutputFormat()
{
    return gDev.out;
}
