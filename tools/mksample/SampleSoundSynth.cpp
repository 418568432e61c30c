// Synthesised samples of the sample world: noise, partials, formants and loops that wrap without a seam.
#include "tools/mksample/SampleSoundSynth.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace {

// Sample rate in frames per second. The generators turn a frame index into seconds by dividing by
// it, and kLoopBaseHz is derived from it, so the loops' whole-cycle arithmetic depends on it too.
constexpr double kRate = 44100.0;
constexpr double kPi = 3.14159265358979323846;
// Default level of the loudest frame after ToPcm16, about 3.5 dB under 16-bit full scale.
constexpr int16_t kPeak = 22000;

using Pcm = std::vector<double>;

// Rounds to the nearest frame: 0.30 s gives 13230, and 0.0005 s gives 22 (from 22.05). The result
// is unsigned, so seconds must not be negative.
uint32_t Frames(double seconds)
{
    return uint32_t(std::lround(seconds * kRate));
}

// Equal temperament with key 69 at 440 Hz and twelve keys an octave: key 60 gives about 261.6 Hz.
// Fractional keys work too.
double Hertz(double note)
{
    return 440.0 * std::pow(2.0, (note - 69.0) / 12.0);
}

// Deterministic white noise in -1..1.
class Noise
{
public:
    // A zero state would stay zero through the shifts and exclusive-ors for ever, so seed 0 is
    // replaced by 1.
    explicit Noise(uint32_t seed) : x_(seed ? seed : 1) {}
    double Next()
    {
        // A 32-bit xorshift step. The state never becomes zero once it starts non-zero, and a
        // given seed always yields the same sequence, so a generator's noise is the same on each
        // run.
        x_ ^= x_ << 13;
        x_ ^= x_ >> 17;
        x_ ^= x_ << 5;
        // The remainder runs from 0 to 20000, which maps to -1.0 to 1.0 in steps of 0.0001.
        return double(x_ % 20001u) / 10000.0 - 1.0;
    }

private:
    uint32_t x_;
};

// Two-pole filter with the usual audio cookbook coefficients.
class Biquad
{
public:
    static Biquad LowPass(double hz, double q) { return Make(hz, q, 0); }
    static Biquad BandPass(double hz, double q) { return Make(hz, q, 1); }
    static Biquad HighPass(double hz, double q) { return Make(hz, q, 2); }

    // Computes one output from the current input and the last two inputs and outputs. It must be
    // called once per frame in order, because each call moves that history on.
    double Run(double x)
    {
        const double y = b0_ * x + b1_ * x1_ + b2_ * x2_ - a1_ * y1_ - a2_ * y2_;
        // The older value is overwritten first; swapping these lines would lose the previous frame
        // before it is passed on.
        x2_ = x1_;
        x1_ = x;
        y2_ = y1_;
        y1_ = y;
        return y;
    }
    // Moves the corner without touching the state (for sweeps).
    void Retune(double hz, double q, int kind) { Coefficients(hz, q, kind); }

private:
    static Biquad Make(double hz, double q, int kind)
    {
        Biquad f;
        f.Coefficients(hz, q, kind);
        return f;
    }
    void Coefficients(double hz, double q, int kind)
    {
        // The corner is held between 10 Hz and 19845 Hz, which keeps the angle above zero and
        // below half a turn, where the formulas still give a usable filter. q is not checked and
        // must be above zero.
        const double w = 2.0 * kPi * std::clamp(hz, 10.0, kRate * 0.45) / kRate;
        const double alpha = std::sin(w) / (2.0 * q);
        const double c = std::cos(w);
        // The coefficients below are divided by a0 here, so Run needs no division per frame.
        const double a0 = 1.0 + alpha;
        if (kind == 0) {
            b0_ = (1.0 - c) / 2.0 / a0;
            b1_ = (1.0 - c) / a0;
            b2_ = b0_;
        } else if (kind == 1) {
            // With alpha on top, the gain at the centre frequency is 1 whatever q is; a higher q
            // only narrows the band.
            b0_ = alpha / a0;
            b1_ = 0.0;
            b2_ = -alpha / a0;
        } else {
            b0_ = (1.0 + c) / 2.0 / a0;
            b1_ = -(1.0 + c) / a0;
            b2_ = b0_;
        }
        a1_ = -2.0 * c / a0;
        a2_ = (1.0 - alpha) / a0;
    }

    // The defaults pass the input through unchanged until Coefficients sets them. The history
    // starts at zero, as if silence came before the first frame.
    double b0_ = 1, b1_ = 0, b2_ = 0, a1_ = 0, a2_ = 0;
    double x1_ = 0, x2_ = 0, y1_ = 0, y2_ = 0;
};

// Falls to about 37% after tau seconds and to about 5% after three times tau. Sounds with a
// delayed onset must pass the time since that onset, as a negative t would make the value grow.
double Decay(double t, double tau)
{
    return std::exp(-t / tau);
}

// A short fade at both ends so a one-shot sample starts and stops without a click.
void FadeEnds(Pcm& v, double inSeconds, double outSeconds)
{
    // Both fades are cut to the buffer's length so that short buffers are not overrun. A length of
    // zero skips the loop and with it the division by zero, which Swell and Scuff use for their
    // fade-in.
    const uint32_t in = std::min<uint32_t>(Frames(inSeconds), uint32_t(v.size()));
    const uint32_t out = std::min<uint32_t>(Frames(outSeconds), uint32_t(v.size()));
    for (uint32_t i = 0; i < in; ++i) {
        v[i] *= double(i) / double(in);
    }
    // Counts back from the end, so the last frame is multiplied by zero. Where the two fades
    // overlap, both factors apply.
    for (uint32_t i = 0; i < out; ++i) {
        v[v.size() - 1 - i] *= double(i) / double(out);
    }
}

// Scales the loudest frame to the requested peak. Levels inside a generator therefore set only the
// balance between its parts; the overall loudness comes from this argument.
std::vector<int16_t> ToPcm16(const Pcm& v, int16_t peak = kPeak)
{
    double top = 0.0;
    for (double s : v) {
        top = std::max(top, std::fabs(s));
    }
    // An empty or silent buffer gets gain 0 instead of a division by zero.
    const double gain = top > 0.0 ? peak / top : 0.0;
    std::vector<int16_t> out(v.size());
    for (size_t i = 0; i < v.size(); ++i) {
        out[i] = int16_t(std::clamp<long>(std::lround(v[i] * gain), -32767, 32767));
    }
    return out;
}

// Filters noise around the loop twice, keeping the second pass: the filter state at the wrap is the state the
// first frame already saw, so the loop has no seam.
Pcm LoopedFilteredNoise(uint32_t frames, uint32_t seed, Biquad low, Biquad band)
{
    Noise noise(seed);
    Pcm white(frames);
    // The noise is stored before filtering because both passes must hear exactly the same frames;
    // fresh noise in the second pass would break the match at the wrap.
    for (double& s : white) {
        s = noise.Next();
    }
    Pcm out(frames);
    // The filters are not reset between passes. The first pass only warms them up, and its output
    // is overwritten by the second.
    for (int pass = 0; pass < 2; ++pass) {
        for (uint32_t i = 0; i < frames; ++i) {
            out[i] = low.Run(white[i]) + 0.5 * band.Run(white[i]);
        }
    }
    return out;
}

Pcm Whoosh()
{
    const uint32_t n = Frames(0.30);
    Noise noise(11);
    Biquad sweep = Biquad::BandPass(300, 1.2);
    Pcm v(n);
    double phase = 0.0;
    for (uint32_t i = 0; i < n; ++i) {
        const double t = double(i) / kRate, x = t / 0.30;
        // The centre rises by equal ratios from 300 Hz to 2400 Hz, passing about 849 Hz halfway.
        // Retuning keeps the filter's history, which a new filter per frame would throw away.
        sweep.Retune(300.0 * std::pow(8.0, x), 1.2, 1);
        // The phase is summed frame by frame because the pitch moves, from 65.4 to 95.4 Hz.
        // Multiplying the current pitch by the elapsed time would give the wrong frequency.
        phase += 2.0 * kPi * (65.4 + 30.0 * x) / kRate;
        // The power of 0.6 pulls the peak of the half sine forward: it comes where x is about
        // 0.315, some 95 ms into the 300.
        const double env = std::sin(kPi * std::pow(x, 0.6));
        v[i] = env * (sweep.Run(noise.Next()) * 2.0 + 0.35 * std::sin(phase));
    }
    FadeEnds(v, 0.005, 0.02);
    return v;
}

Pcm Tick()
{
    const uint32_t n = Frames(0.04);
    Noise noise(3);
    Pcm v(n);
    for (uint32_t i = 0; i < n; ++i) {
        const double t = double(i) / kRate;
        // The noise dies four times as fast as the tone, so it colours only the attack.
        v[i] = std::sin(2.0 * kPi * Hertz(72) * t) * Decay(t, 0.008) + 0.4 * noise.Next() * Decay(t, 0.002);
    }
    FadeEnds(v, 0.0005, 0.005);
    return v;
}

Pcm Chime()
{
    const uint32_t n = Frames(0.20);
    // Key 88, about 1318.5 Hz, is also the key SampleSynth_Info reports for this sample; change
    // both together or the chime plays out of tune.
    const double f = Hertz(88);
    // Each row holds a multiple of the base frequency, a level and a decay time in seconds. The
    // ratios 2.76 and 5.40 are not whole numbers, which gives the metallic colour, and higher
    // partials die sooner.
    const std::array<std::array<double, 3>, 4> partials = {
        {{1.0, 1.0, 0.09}, {2.0, 0.3, 0.05}, {2.76, 0.4, 0.04}, {5.40, 0.2, 0.02}}};
    Pcm v(n);
    for (uint32_t i = 0; i < n; ++i) {
        const double t = double(i) / kRate;
        for (const auto& p : partials) {
            v[i] += p[1] * std::sin(2.0 * kPi * f * p[0] * t) * Decay(t, p[2]);
        }
    }
    FadeEnds(v, 0.001, 0.02);
    return v;
}

Pcm Sparkle()
{
    const uint32_t n = Frames(0.30);
    const std::array<double, 6> notes = {84, 88, 91, 96, 93, 100};
    Noise noise(5);
    Biquad air = Biquad::HighPass(5000, 0.7);
    Pcm v(n);
    for (uint32_t i = 0; i < n; ++i) {
        const double t = double(i) / kRate;
        for (size_t k = 0; k < notes.size(); ++k) {
            // Notes enter 35 ms apart, the sixth at 0.175 s, and ring over one another. Time is
            // counted from each note's own start, so its sine begins at zero and does not click.
            const double start = 0.035 * double(k);
            if (t >= start) {
                v[i] += std::sin(2.0 * kPi * Hertz(notes[k]) * (t - start)) * Decay(t - start, 0.05);
            }
        }
        v[i] += 0.5 * air.Run(noise.Next()) * Decay(t, 0.08);
    }
    FadeEnds(v, 0.002, 0.03);
    return v;
}

Pcm Zap()
{
    const uint32_t n = Frames(0.15);
    Noise noise(7);
    Pcm v(n);
    double phase = 0.0;
    for (uint32_t i = 0; i < n; ++i) {
        const double t = double(i) / kRate, x = t / 0.15;
        // The pitch falls by equal ratios from 2400 Hz to 400 Hz, passing about 980 Hz halfway.
        phase += 2.0 * kPi * 2400.0 * std::pow(1.0 / 6.0, x) / kRate;
        // The hyperbolic tangent flattens the sine's tops towards a square wave, adding odd
        // harmonics.
        v[i] = (std::tanh(3.0 * std::sin(phase)) + 0.3 * noise.Next()) * Decay(t, 0.06);
    }
    FadeEnds(v, 0.002, 0.01);
    return v;
}

Pcm Swell()
{
    const uint32_t n = Frames(0.40);
    const double f = Hertz(35);
    Pcm v(n);
    for (uint32_t i = 0; i < n; ++i) {
        const double t = double(i) / kRate;
        // A squared rise, only 0.25 at 0.16 s, reaches 1 at 0.32 s, where the quarter cosine takes
        // over from 1 and falls to zero at 0.40 s. Both halves must agree at the join or the level
        // jumps.
        const double env = t < 0.32 ? (t / 0.32) * (t / 0.32) : std::cos((t - 0.32) / 0.08 * kPi / 2.0);
        v[i] = env * (std::sin(2.0 * kPi * f * t) + 0.6 * std::sin(2.0 * kPi * f * 1.5 * t) +
                      0.4 * std::sin(2.0 * kPi * f * 2.0 * t) + 0.15 * std::sin(2.0 * kPi * f * 4.0 * t));
    }
    FadeEnds(v, 0.0, 0.005);
    return v;
}

Pcm Clank()
{
    const uint32_t n = Frames(0.30);
    // Rows are frequency in hertz, level and decay time. Unlike Chime's, these are absolute
    // frequencies, and they are not multiples of the lowest.
    const std::array<std::array<double, 3>, 5> partials = {
        {{523, 1.0, 0.12}, {1371, 0.7, 0.08}, {2089, 0.5, 0.06}, {2897, 0.35, 0.04}, {3720, 0.25, 0.03}}};
    Noise noise(13);
    Biquad hiss = Biquad::HighPass(2000, 0.7);
    Pcm v(n);
    for (uint32_t i = 0; i < n; ++i) {
        const double t = double(i) / kRate;
        for (const auto& p : partials) {
            v[i] += p[1] * std::sin(2.0 * kPi * p[0] * t) * Decay(t, p[2]);
        }
        v[i] += 1.5 * hiss.Run(noise.Next()) * Decay(t, 0.005);
    }
    FadeEnds(v, 0.0005, 0.03);
    return v;
}

Pcm Scuff()
{
    const uint32_t n = Frames(0.15);
    Noise noise(17);
    Biquad low = Biquad::LowPass(1500, 0.7);
    Pcm v(n);
    for (uint32_t i = 0; i < n; ++i) {
        const double t = double(i) / kRate;
        // The rise ends at 1 after 20 ms, and the decay is counted from that moment so that it
        // also starts at 1.
        const double env = t < 0.02 ? t / 0.02 : Decay(t - 0.02, 0.05);
        v[i] = env * low.Run(noise.Next());
    }
    FadeEnds(v, 0.0, 0.01);
    return v;
}

Pcm Step()
{
    const uint32_t n = Frames(0.10);
    Noise noise(19);
    Biquad low = Biquad::LowPass(800, 0.8);
    Pcm v(n);
    for (uint32_t i = 0; i < n; ++i) {
        const double t = double(i) / kRate;
        // A 90 Hz thump carries the body, while the filtered noise on top fades faster.
        v[i] = std::sin(2.0 * kPi * 90.0 * t) * Decay(t, 0.025) + 2.0 * low.Run(noise.Next()) * Decay(t, 0.015);
    }
    FadeEnds(v, 0.0005, 0.01);
    return v;
}

Pcm Knock()
{
    const uint32_t n = Frames(0.18);
    Noise noise(23);
    Pcm v(n);
    for (uint32_t i = 0; i < n; ++i) {
        const double t = double(i) / kRate;
        // Three sines, each higher one weaker and shorter, with a noise burst that is nearly gone
        // after some 6 ms.
        v[i] = std::sin(2.0 * kPi * 190.0 * t) * Decay(t, 0.05) +
               0.6 * std::sin(2.0 * kPi * 420.0 * t) * Decay(t, 0.03) +
               0.3 * std::sin(2.0 * kPi * 730.0 * t) * Decay(t, 0.02) + 0.5 * noise.Next() * Decay(t, 0.002);
    }
    FadeEnds(v, 0.0005, 0.01);
    return v;
}

// A voice blip: a sawtooth-like source with a gliding pitch through three formant resonators.
Pcm Voice(int vowel)
{
    struct Shape
    {
        // The centres of the three resonators, then the pitch at the start and end of the blip.
        // Only the second row glides upwards, from 160 to 190 Hz.
        double f1, f2, f3, startHz, endHz;
    };
    static constexpr std::array<Shape, 5> kShapes = {{{730, 1090, 2440, 175, 140},
                                                      {530, 1840, 2480, 160, 190},
                                                      {300, 2250, 3000, 205, 170},
                                                      {570, 840, 2410, 150, 128},
                                                      {320, 870, 2240, 185, 150}}};
    // The index is not checked and must be 0 to 4. SampleSynth_Make passes the distance from
    // VoiceA, so the rows must follow the enumeration's order of the voices.
    const Shape& s = kShapes[size_t(vowel)];
    const uint32_t n = Frames(0.20);
    Biquad r1 = Biquad::BandPass(s.f1, 5.0), r2 = Biquad::BandPass(s.f2, 8.0), r3 = Biquad::BandPass(s.f3, 10.0);
    Noise breath(29 + uint32_t(vowel));
    Pcm v(n);
    double phase = 0.0;
    for (uint32_t i = 0; i < n; ++i) {
        const double t = double(i) / kRate, x = t / 0.20;
        const double f0 = s.startHz + (s.endHz - s.startHz) * x;
        phase += 2.0 * kPi * f0 / kRate;
        double source = 0.0;
        // Adds harmonics at 1/k level and stops below 4500 Hz, which keeps the source free of
        // aliasing. At 175 Hz that makes 25 harmonics, as the 26th would lie at 4550 Hz.
        for (int k = 1; k * f0 < 4500.0; ++k) {
            source += std::sin(double(k) * phase) / double(k);
        }
        source += 0.05 * breath.Next();
        // The smallest of the three wins: a 15 ms rise, a level stretch, then a 50 ms fall to the
        // end.
        const double env = std::min({1.0, t / 0.015, (0.20 - t) / 0.05});
        v[i] = env * (r1.Run(source) + 0.6 * r2.Run(source) + 0.3 * r3.Run(source));
    }
    FadeEnds(v, 0.001, 0.005);
    return v;
}

// 8,000 frames hold whole cycles of every partial of 44,100 / 400 Hz and of its fifth, so the loop is seamless.
constexpr uint32_t kToneLoopFrames = 8000;
// 110.25 Hz, whose period is exactly 400 frames: the loop holds 20 cycles of it and 30 of its
// fifth.
constexpr double kLoopBaseHz = kRate / 400.0;

Pcm Drone()
{
    // Rows are a multiple of the base and a level. Twenty times a multiple must be whole for the
    // loop to close: 1.5 gives 30 cycles, while 1.33 would give 26.6 and click at the wrap.
    const std::array<std::array<double, 2>, 6> partials = {
        {{1.0, 1.0}, {1.5, 0.45}, {2.0, 0.5}, {3.0, 0.25}, {4.0, 0.12}, {6.0, 0.05}}};
    Pcm v(kToneLoopFrames);
    for (uint32_t i = 0; i < kToneLoopFrames; ++i) {
        for (const auto& p : partials) {
            v[i] += p[1] * std::sin(2.0 * kPi * kLoopBaseHz * p[0] * double(i) / kRate);
        }
    }
    // Loops are returned without FadeEnds, since a fade would be heard as a dip on each repeat.
    return v;
}

Pcm Hum()
{
    // Harmonics weighted by the resonances of a closed-mouth "om".
    const std::array<std::array<double, 3>, 3> formants = {{{300, 90, 1.0}, {800, 120, 0.35}, {2500, 200, 0.08}}};
    Noise phases(31);
    Pcm v(kToneLoopFrames);
    // Runs to the 36th harmonic, at 3969 Hz. Whole multiples of the base keep the loop closed.
    for (int k = 1; k * kLoopBaseHz < 4000.0; ++k) {
        const double f = k * kLoopBaseHz;
        double gain = 0.0;
        for (const auto& fm : formants) {
            const double d = (f - fm[0]) / fm[1];
            // Each resonance adds its full level at its centre and half of it one width away. For
            // example, 390 Hz is 90 Hz off the first centre and gets 0.5 from it.
            gain += fm[2] / (1.0 + d * d);
        }
        gain /= double(k);
        // One random starting phase per harmonic, between minus and plus half a turn, keeps the
        // peaks from piling up in one spot. A fixed offset does not disturb the loop, as the
        // cycles are still whole.
        const double start = kPi * phases.Next();
        for (uint32_t i = 0; i < kToneLoopFrames; ++i) {
            v[i] += gain * std::sin(2.0 * kPi * f * double(i) / kRate + start);
        }
    }
    return v;
}

Pcm Wind()
{
    const uint32_t n = Frames(0.50);
    Pcm v = LoopedFilteredNoise(n, 37, Biquad::LowPass(500, 0.9), Biquad::BandPass(1100, 2.0));
    for (uint32_t i = 0; i < n; ++i) {
        const double x = double(i) / double(n);
        // The two swells make one and two whole cycles over the buffer, so the loudness also meets
        // itself at the wrap. The factor stays at 0.5 or above.
        v[i] *= 0.8 + 0.2 * std::sin(2.0 * kPi * x) + 0.1 * std::sin(4.0 * kPi * x + 1.0);
    }
    return v;
}

Pcm Pluck()
{
    const uint32_t n = Frames(0.35);
    // Must match the key 64 that SampleSynth_Info reports for this sample.
    const double f = Hertz(64);
    Pcm v(n);
    for (uint32_t i = 0; i < n; ++i) {
        const double t = double(i) / kRate;
        for (int k = 1; k <= 10; ++k) {
            // Harmonics for which k times 0.23 lies near a whole number almost vanish: the 4th
            // (0.92) and the 9th (2.07) are much weaker than their neighbours.
            const double amp = std::fabs(std::sin(double(k) * kPi * 0.23)) / double(k);
            // Higher harmonics fade faster, from a decay time of about 0.19 s for the first to
            // 0.043 s for the tenth, so the tone darkens as it rings.
            v[i] += amp * std::sin(2.0 * kPi * f * double(k) * t) * Decay(t, 0.30 / (1.0 + 0.6 * double(k)));
        }
    }
    FadeEnds(v, 0.001, 0.03);
    return v;
}

// A dog's voice: a buzzy source gliding from startHz to endHz, rattled at rattleHz, through two resonances.
Pcm Beast(double seconds, double startHz, double endHz, double rattleHz, double f1, double f2, uint32_t seed)
{
    const uint32_t n = Frames(seconds);
    Biquad r1 = Biquad::BandPass(f1, 3.0), r2 = Biquad::BandPass(f2, 5.0);
    Noise breath(seed);
    Pcm v(n);
    double phase = 0.0;
    for (uint32_t i = 0; i < n; ++i) {
        const double t = double(i) / kRate, x = t / seconds;
        // The square root moves the pitch early. Bark, going from 620 to 300 Hz, is already
        // halfway at 460 Hz after a quarter of its length.
        const double f0 = startHz + (endHz - startHz) * std::sqrt(x);
        phase += 2.0 * kPi * f0 / kRate;
        double source = 0.0;
        for (int k = 1; k * f0 < 5000.0; ++k) {
            source += std::sin(double(k) * phase) / double(k);
        }
        // The rattle swings the buzz between half and full level; the breath noise is added
        // afterwards and is not rattled.
        source = source * (0.75 + 0.25 * std::sin(2.0 * kPi * rattleHz * t)) + 0.35 * breath.Next();
        // A 10 ms rise, then a straight fall over the second half of the sound. It scales with
        // seconds, which must be above zero.
        const double env = std::min({1.0, t / 0.01, (seconds - t) / (seconds * 0.5)});
        v[i] = env * (r1.Run(source) + 0.7 * r2.Run(source));
    }
    FadeEnds(v, 0.001, 0.01);
    return v;
}

// A rough low buzz through a throat resonance, its loudness shaking, rising then falling off.
Pcm Snarl()
{
    const uint32_t n = Frames(0.32);
    Noise noise(37);
    Biquad throat = Biquad::BandPass(520, 1.5);
    Biquad chest = Biquad::LowPass(900, 0.7);
    Pcm v(n);
    double phase = 0;
    for (uint32_t i = 0; i < n; ++i) {
        const double t = double(i) / kRate;
        const double hz = 95.0 + 25.0 * std::sin(2.0 * kPi * 3.0 * t);
        // Here the phase counts cycles, not radians, so that its fractional part gives the
        // sawtooth below directly.
        phase += hz / kRate;
        const double saw = 2.0 * (phase - std::floor(phase)) - 1.0;
        const double shake = 0.6 + 0.4 * std::sin(2.0 * kPi * 31.0 * t);
        const double envelope = std::min(1.0, t / 0.04) * Decay(t, 0.22);
        // The noise goes only through the throat filter; the chest filter gets the bare sawtooth.
        v[i] = envelope * shake * (1.6 * throat.Run(saw + 0.5 * noise.Next()) + 0.8 * chest.Run(saw));
    }
    FadeEnds(v, 0.002, 0.03);
    return v;
}

// Random sharp clicks, thickening and dying away.
Pcm Crackle()
{
    const uint32_t n = Frames(0.18);
    Noise noise(53);
    Biquad bright = Biquad::HighPass(1500, 0.8);
    Pcm v(n);
    double spike = 0.0;
    for (uint32_t i = 0; i < n; ++i) {
        const double t = double(i) / kRate;
        // True for about 0.75% of frames, or some 60 clicks in the 0.18 s. A new click resets the
        // spike to 1 instead of adding to it.
        if (noise.Next() > 0.985) {
            spike = 1.0;
        }
        // Shrinks the spike to about 37% in 125 frames, just under 3 ms.
        spike *= 0.992;
        v[i] = bright.Run(noise.Next()) * (0.15 + spike) * Decay(t, 0.07);
    }
    FadeEnds(v, 0.001, 0.02);
    return v;
}

// Odd harmonics of the loop's base tone, clipped into a rasp, with hiss riding on it.
Pcm Buzz()
{
    Pcm v(kToneLoopFrames);
    // The hiss must have the tone's length, both because it is indexed frame for frame and so that
    // the two wrap together. The helper's first filter need not be a low-pass: here it is a
    // high-pass.
    Pcm hiss = LoopedFilteredNoise(kToneLoopFrames, 59, Biquad::HighPass(3000, 0.7), Biquad::BandPass(5000, 2.0));
    for (uint32_t i = 0; i < kToneLoopFrames; ++i) {
        const double t = double(i) / kRate;
        double s = 0.0;
        for (int k = 1; k <= 9; k += 2) {
            s += std::sin(2.0 * kPi * kLoopBaseHz * 2.0 * k * t) / k;
        }
        // The clipping depends only on the current frame's value, so a periodic input stays
        // periodic and the loop still closes.
        v[i] = std::tanh(2.5 * s) + 0.25 * hiss[i];
    }
    return v;
}

// A grinding motor: a low saw with a wobble of four cycles over the loop, and grit.
Pcm Whirr()
{
    Pcm v(kToneLoopFrames);
    Pcm grit = LoopedFilteredNoise(kToneLoopFrames, 61, Biquad::LowPass(1800, 0.9), Biquad::BandPass(900, 3.0));
    for (uint32_t i = 0; i < kToneLoopFrames; ++i) {
        const double t = double(i) / kRate;
        const double x = double(i) / double(kToneLoopFrames);
        double s = 0.0;
        for (int k = 1; k <= 8; ++k) {
            s += std::sin(2.0 * kPi * kLoopBaseHz * k * t) / k;
        }
        // The wobble moves the tone's level between 0.4 and 1.0 and leaves the grit steady. Its
        // cycle count over the loop must stay whole.
        v[i] = (0.7 + 0.3 * std::sin(8.0 * kPi * x)) * s + 0.5 * grit[i];
    }
    return v;
}

// Low noise through a chest resonance, throbbing a few times as the stone turns over.
Pcm Rumble()
{
    const uint32_t n = Frames(0.40);
    Noise noise(53);
    Biquad low = Biquad::LowPass(180, 0.9), body = Biquad::BandPass(90, 1.2);
    Pcm v(n);
    for (uint32_t i = 0; i < n; ++i) {
        const double t = double(i) / kRate;
        const double x = noise.Next();
        // Seven throbs a second, so just under three in the 0.40 s, swinging between 0.2 and 1.0.
        const double throb = 0.6 + 0.4 * std::sin(2.0 * kPi * 7.0 * t);
        v[i] = throb * (1.5 * low.Run(x) + body.Run(x)) * std::min(1.0, t / 0.03);
    }
    FadeEnds(v, 0.002, 0.08);
    return v;
}

// A heavy thud, then a spray of short clicks of falling chips.
Pcm Rubble()
{
    const uint32_t n = Frames(0.55);
    Noise noise(59), chips(61);
    Biquad thud = Biquad::LowPass(240, 0.8), click = Biquad::BandPass(2600, 3.0);
    Pcm v(n);
    for (uint32_t i = 0; i < n; ++i) {
        const double t = double(i) / kRate;
        v[i] = 2.0 * thud.Run(noise.Next()) * Decay(t, 0.09) + 0.5 * std::sin(2.0 * kPi * 60.0 * t) * Decay(t, 0.12);
        // A chip every few milliseconds, fewer as the spray settles.
        const uint32_t gap = Frames(0.006 + 0.03 * t);
        // A burst lasts 66 frames. The gap grows from 265 frames at the start to about 926 at half
        // a second, and as it changes while i runs on, the bursts fall irregularly. The test for
        // zero guards the remainder.
        if (gap > 0 && i % gap < Frames(0.0015)) {
            v[i] += 0.8 * click.Run(chips.Next()) * Decay(t, 0.25);
        } else {
            // Between bursts the filter is fed silence and its output dropped, so its ringing dies
            // down in real time and does not resume at the next burst.
            click.Run(0.0);
        }
    }
    FadeEnds(v, 0.0005, 0.05);
    return v;
}

// Two detuned sines a fifth apart gliding up and down slowly, with a breath of noise.
Pcm Wail()
{
    const uint32_t n = Frames(0.70);
    Noise noise(67);
    Biquad breath = Biquad::BandPass(900, 2.0);
    Pcm v(n);
    double a = 0.0, b = 0.0;
    for (uint32_t i = 0; i < n; ++i) {
        const double t = double(i) / kRate;
        const double glide = 1.0 + 0.06 * std::sin(2.0 * kPi * 1.6 * t) + 0.01 * std::sin(2.0 * kPi * 6.0 * t);
        a += 2.0 * kPi * Hertz(60) * glide / kRate;
        // The second tone sits seven keys up and 0.4% sharp, which makes it beat slowly against
        // the first. Both share one glide, so the interval between them holds.
        b += 2.0 * kPi * Hertz(67) * 1.004 * glide / kRate;
        // Rises over 0.15 s, holds until 0.40 s and falls to zero at 0.70 s.
        const double env = std::min(1.0, t / 0.15) * std::min(1.0, (0.70 - t) / 0.3);
        v[i] = env * (std::sin(a) + 0.5 * std::sin(b) + 0.2 * breath.Run(noise.Next()));
    }
    FadeEnds(v, 0.002, 0.02);
    return v;
}

} // namespace

// The first value must be true exactly for the generators that build a wrapping buffer: Drone,
// Hum, Wind, Buzz and Whirr. A one-shot marked as a loop would repeat its faded ends.
SampleSampleInfo SampleSynth_Info(SampleSample id)
{
    switch (id) {
    case SampleSample::Drone:
    case SampleSample::Hum:
        return {true, 45, 5}; // 110.25 Hz is 0.04 semitones above the key
    case SampleSample::Wind:
        return {true, 60, 0};
    case SampleSample::Buzz:
    case SampleSample::Whirr:
        return {true, 45, 5};
    case SampleSample::Chime:
        return {false, 88, 0};
    case SampleSample::Pluck:
        return {false, 64, 0};
    // One-shots not named above, such as the voices and the knocks, get key 60 as a plain
    // reference, whatever frequencies they contain.
    default:
        return {false, 60, 0};
    }
}

// Runs the generator and converts its result to 16 bits, at kPeak unless a lower peak is given.
// The seeds are fixed, so an id gives the same noise each time.
std::vector<int16_t> SampleSynth_Make(SampleSample id)
{
    switch (id) {
    case SampleSample::Whoosh:
        return ToPcm16(Whoosh());
    case SampleSample::Tick:
        return ToPcm16(Tick());
    case SampleSample::Chime:
        return ToPcm16(Chime());
    case SampleSample::Sparkle:
        return ToPcm16(Sparkle());
    case SampleSample::Zap:
        return ToPcm16(Zap(), 18000);
    case SampleSample::Swell:
        return ToPcm16(Swell());
    case SampleSample::Clank:
        return ToPcm16(Clank());
    case SampleSample::Scuff:
        return ToPcm16(Scuff(), 16000);
    case SampleSample::Step:
        return ToPcm16(Step());
    case SampleSample::Knock:
        return ToPcm16(Knock());
    case SampleSample::VoiceA:
    case SampleSample::VoiceE:
    case SampleSample::VoiceI:
    case SampleSample::VoiceO:
    case SampleSample::VoiceU:
        // Relies on the five voice ids being consecutive, so that the difference is 0 to 4.
        return ToPcm16(Voice(int(id) - int(SampleSample::VoiceA)));
    case SampleSample::Drone:
        return ToPcm16(Drone(), 18000);
    case SampleSample::Hum:
        return ToPcm16(Hum(), 18000);
    case SampleSample::Wind:
        return ToPcm16(Wind(), 16000);
    case SampleSample::Pluck:
        return ToPcm16(Pluck());
    case SampleSample::Bark:
        return ToPcm16(Beast(0.16, 620.0, 300.0, 40.0, 700.0, 1500.0, 41));
    case SampleSample::Growl:
        return ToPcm16(Beast(0.60, 95.0, 85.0, 27.0, 420.0, 900.0, 43), 18000);
    case SampleSample::Snarl:
        return ToPcm16(Snarl());
    case SampleSample::Crackle:
        return ToPcm16(Crackle(), 18000);
    case SampleSample::Buzz:
        return ToPcm16(Buzz(), 14000);
    case SampleSample::Whirr:
        return ToPcm16(Whirr(), 16000);
    case SampleSample::Rumble:
        return ToPcm16(Rumble(), 18000);
    case SampleSample::Rubble:
        return ToPcm16(Rubble());
    case SampleSample::Wail:
        return ToPcm16(Wail(), 16000);
    // Not a sample: it leaves the switch and returns an empty vector, as does a value outside the
    // enumeration.
    case SampleSample::Count:
        break;
    }
    return {};
}
