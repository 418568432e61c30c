// DirectSound stand-in and its mixer: hand-computed mixes, pitch, volume and pan, duplicates, ends, locks, faults.
#include "platform/dsound.h"
#include "platform/faults.h"
#include "platform/host/headless.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <vector>

// Its own namespace: the test programs compile their files in batches.
namespace dsound_test {

namespace {

HWND TestWindow()
{
    return reinterpret_cast<HWND>(uintptr_t(0x1000));
}

constexpr DWORD kVoiceFlags = 0x140E8; // volume, pan, frequency, sticky focus, precise cursor, software

// Derives the dependent fields so that they agree: 16 bits and 2 channels give 4 bytes a frame,
// and 88,200 bytes a second at 22,050 Hz. Creation refuses a block size that does not match.
WAVEFORMATEX Pcm(DWORD rate, WORD bits, WORD channels)
{
    WAVEFORMATEX f = {};
    f.wFormatTag = WAVE_FORMAT_PCM;
    f.nChannels = channels;
    f.nSamplesPerSec = rate;
    f.wBitsPerSample = bits;
    f.nBlockAlign = WORD(channels * bits / 8);
    f.nAvgBytesPerSec = rate * f.nBlockAlign;
    return f;
}

class DSoundTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        host_.SetQuantum(0);
        // Needed before DirectSoundCreate, which reports no driver when there is no host to open a
        // stream on.
        Host_Set(&host_);
        ASSERT_EQ(DirectSoundCreate(nullptr, &ds_, nullptr), DS_OK);
        // The primary's format can only be set above the normal level; without this, SetOutput
        // below would fail.
        ASSERT_EQ(ds_->SetCooperativeLevel(TestWindow(), DSSCL_EXCLUSIVE), DS_OK);
        DSBUFFERDESC d = {};
        d.dwSize = sizeof d;
        // A primary is created without size or format; its format is set afterwards.
        d.dwFlags = DSBCAPS_PRIMARYBUFFER;
        ASSERT_EQ(ds_->CreateSoundBuffer(&d, &primary_, nullptr), DS_OK);
        // This is the rate of most test buffers too, so their samples reach the output without
        // interpolation and expectations can be read off the input.
        SetOutput(Pcm(22050, 16, 2));
    }
    void TearDown() override
    {
        for (IDirectSoundBuffer* b : made_) {
            b->Release();
        }
        primary_->Release();
        // Zero shows that no test left a reference behind. It matters beyond this test: while one
        // device exists, creating another is refused.
        EXPECT_EQ(ds_->Release(), 0u);
        DSound_SetMixVectors(2);
        DSound_SetStalled(false);
        Fault_DisarmAll();
        Host_Set(nullptr);
    }

    void SetOutput(const WAVEFORMATEX& f) { ASSERT_EQ(primary_->SetFormat(&f), DS_OK); }

    // Creates a secondary buffer of exactly the given bytes and fills it. The test keeps no duty
    // to release it, since it goes into made_. Returns null if creation failed, so a test that
    // expects trouble must check.
    IDirectSoundBuffer* Buffer(DWORD rate, WORD bits, WORD channels, const void* data, DWORD bytes)
    {
        WAVEFORMATEX f = Pcm(rate, bits, channels);
        DSBUFFERDESC d = {};
        d.dwSize = sizeof d;
        d.dwFlags = kVoiceFlags;
        d.dwBufferBytes = bytes;
        d.lpwfxFormat = &f;
        IDirectSoundBuffer* b = nullptr;
        EXPECT_EQ(ds_->CreateSoundBuffer(&d, &b, nullptr), DS_OK);
        if (!b) {
            return nullptr;
        }
        made_.push_back(b);
        Load(b, 0, data, bytes);
        return b;
    }
    IDirectSoundBuffer* Mono16(const std::vector<int16_t>& s, DWORD rate = 22050)
    {
        return Buffer(rate, 16, 1, s.data(), DWORD(s.size() * 2));
    }

    // Writes through Lock, which hands out two parts when the range runs past the buffer's end.
    // The second part continues the data where the first stopped, at data + n1.
    static void Load(IDirectSoundBuffer* b, DWORD offset, const void* data, DWORD bytes)
    {
        void *p1 = nullptr, *p2 = nullptr;
        DWORD n1 = 0, n2 = 0;
        ASSERT_EQ(b->Lock(offset, bytes, &p1, &n1, &p2, &n2, 0), DS_OK);
        std::memcpy(p1, data, n1);
        if (p2) {
            std::memcpy(p2, static_cast<const uint8_t*>(data) + n1, n2);
        }
        ASSERT_EQ(b->Unlock(p1, n1, p2, n2), DS_OK);
    }

    // Interleaved 16-bit output of the mixer.
    static std::vector<int16_t> Mix(uint32_t frames, int channels = 2)
    {
        // Filled with a marker first, so frames the mixer failed to write do not pass for silence.
        // The channel count must match the output format, as it sets the size of the block the
        // mixer writes into.
        std::vector<int16_t> out(size_t(frames) * size_t(channels), int16_t(0x5555));
        DSound_Mixer()->Mix(out.data(), frames);
        return out;
    }

    // Interleaves two sides into the order the mixer writes. Both lists must have the same length,
    // because the loop runs over the left one.
    static std::vector<int16_t> Stereo(const std::vector<int16_t>& left, const std::vector<int16_t>& right)
    {
        std::vector<int16_t> v;
        for (size_t i = 0; i < left.size(); ++i) {
            v.push_back(left[i]);
            v.push_back(right[i]);
        }
        return v;
    }

    HeadlessHost host_;
    IDirectSound* ds_ = nullptr;
    IDirectSoundBuffer* primary_ = nullptr;
    std::vector<IDirectSoundBuffer*> made_;
};

TEST_F(DSoundTest, OneShotPlaysOnceAndStopsAtItsEnd)
{
    IDirectSoundBuffer* b = Mono16({1000, -2000, 3000, 32767});
    ASSERT_EQ(b->Play(0, 0, 0), DS_OK);
    DWORD status = 0;
    ASSERT_EQ(b->GetStatus(&status), DS_OK);
    EXPECT_EQ(status, DSBSTATUS_PLAYING);
    EXPECT_EQ(Mix(3), Stereo({1000, -2000, 3000}, {1000, -2000, 3000}));
    DWORD play = 0, write = 0;
    ASSERT_EQ(b->GetCurrentPosition(&play, &write), DS_OK);
    // Positions count bytes of the buffer's own format, not output frames: three mono 16-bit
    // frames are 6 bytes.
    EXPECT_EQ(play, 6u);
    // One frame is left, and the rest of the request is silence. Reaching the end inside a mix is
    // what clears the playing status.
    EXPECT_EQ(Mix(3), Stereo({32767, 0, 0}, {32767, 0, 0}));
    ASSERT_EQ(b->GetStatus(&status), DS_OK);
    EXPECT_EQ(status, 0u);
    ASSERT_EQ(b->GetCurrentPosition(&play, &write), DS_OK);
    EXPECT_EQ(play, 0u); // played again, it starts from the beginning
}

TEST_F(DSoundTest, LoopingWrapsAroundTheBufferEnd)
{
    IDirectSoundBuffer* b = Mono16({1, 2, 3});
    ASSERT_EQ(b->Play(0, 0, DSBPLAY_LOOPING), DS_OK);
    // Seven frames are two full rounds of three and one more, so the play position afterwards is
    // one frame, or 2 bytes.
    EXPECT_EQ(Mix(7), Stereo({1, 2, 3, 1, 2, 3, 1}, {1, 2, 3, 1, 2, 3, 1}));
    DWORD status = 0, play = 0;
    ASSERT_EQ(b->GetStatus(&status), DS_OK);
    EXPECT_EQ(status, DSBSTATUS_PLAYING | DSBSTATUS_LOOPING);
    ASSERT_EQ(b->GetCurrentPosition(&play, nullptr), DS_OK);
    EXPECT_EQ(play, 2u);
    ASSERT_EQ(b->Stop(), DS_OK);
    EXPECT_EQ(Mix(2), Stereo({0, 0}, {0, 0}));
    ASSERT_EQ(b->GetCurrentPosition(&play, nullptr), DS_OK);
    EXPECT_EQ(play, 2u); // Stop keeps the position
}

// Gains are 10^(attenuation / 2000) in Q15; pan attenuates the opposite side.
TEST_F(DSoundTest, VolumeAndPanScaleEachSide)
{
    struct Case
    {
        LONG volume, pan;
        int16_t left, right;
    };
    // Volume and pan add up in hundredths of a decibel before the gain is taken. For -1000 and
    // 1000, the left side gets -2000, gain 3277, and 20000 * 3277 >> 15 = 2000; the right keeps
    // -1000, gain 10362, which gives 6324. At -10000 the gain rounds to 0.
    const Case cases[] = {
        {0, 0, 20000, 20000},      {-600, 0, 10023, 10023}, // gain 16423
        {0, 10000, 0, 20000},                               // left down by 100 dB: silent
        {0, -2000, 20000, 2000},                            // right gain 3277
        {-1000, 1000, 2000, 6324},                          // left -20 dB (3277), right -10 dB (10362)
        {-10000, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "volume " << c.volume << " pan " << c.pan);
        // The second sample must be 0. Each case mixes a single frame, so the voice of the case
        // before is still playing and adds its last sample to this one.
        IDirectSoundBuffer* b = Mono16({20000, 0});
        ASSERT_EQ(b->SetVolume(c.volume), DS_OK);
        ASSERT_EQ(b->SetPan(c.pan), DS_OK);
        ASSERT_EQ(b->Play(0, 0, 0), DS_OK);
        EXPECT_EQ(Mix(1), Stereo({c.left}, {c.right}));
    }
    IDirectSoundBuffer* b = Mono16({1, 1});
    // Volume runs from -10000 to 0, with no amplification, and pan from -10000 to 10000. One step
    // beyond is refused rather than clamped.
    EXPECT_EQ(b->SetVolume(1), DSERR_INVALIDPARAM);
    EXPECT_EQ(b->SetVolume(-10001), DSERR_INVALIDPARAM);
    EXPECT_EQ(b->SetPan(10001), DSERR_INVALIDPARAM);
}

TEST_F(DSoundTest, SeveralBuffersAddUpAndClampOnce)
{
    IDirectSoundBuffer* a = Mono16({30000, 20000, -30000, 100});
    IDirectSoundBuffer* b = Mono16({30000, -5000, -30000, 200});
    IDirectSoundBuffer* c = Mono16({-30000, 0, 30000, 300});
    for (IDirectSoundBuffer* x : {a, b, c}) {
        ASSERT_EQ(x->Play(0, 0, 0), DS_OK);
    }
    // Changed while the voice is playing, and applied from the next mix on.
    ASSERT_EQ(c->SetPan(10000), DS_OK); // c only on the right
    // Left: a + b; right: a + b + c. The sums are clamped only at the end.
    EXPECT_EQ(Mix(4), Stereo({32767, 15000, -32768, 300}, {30000, 15000, -30000, 600}));
}

TEST_F(DSoundTest, FrequencyStepsThroughTheSamples)
{
    // Half the output rate: every other output is the midpoint; the last frame is held at the end.
    IDirectSoundBuffer* slow = Mono16({0, 1000, 2000, 3000}, 11025);
    // Four frames at half speed last eight output frames. The ninth shows the end and makes sure
    // this voice is out of the mix before the next one starts.
    ASSERT_EQ(slow->Play(0, 0, 0), DS_OK);
    const std::vector<int16_t> want = {0, 500, 1000, 1500, 2000, 2500, 3000, 3000, 0};
    EXPECT_EQ(Mix(9), Stereo(want, want));

    // Twice the output rate skips every other sample.
    IDirectSoundBuffer* fast = Mono16({0, 1, 2, 3, 4, 5});
    ASSERT_EQ(fast->SetFrequency(44100), DS_OK);
    ASSERT_EQ(fast->Play(0, 0, 0), DS_OK);
    // Six frames at double speed give three outputs; the fourth is silence.
    EXPECT_EQ(Mix(4), Stereo({0, 2, 4, 0}, {0, 2, 4, 0}));

    // A looping buffer interpolates its last frame towards its first.
    IDirectSoundBuffer* loop = Mono16({0, 1000}, 11025);
    ASSERT_EQ(loop->Play(0, 0, DSBPLAY_LOOPING), DS_OK);
    // After 1000 the next neighbour is the first sample, 0, hence 500 and then 0 again. A one-shot
    // would have held 1000.
    EXPECT_EQ(Mix(5), Stereo({0, 500, 1000, 500, 0}, {0, 500, 1000, 500, 0}));
}

// Long pitched voices, looping, at several volumes, pans and pitches, against the rule written out a frame at a
// time: linear interpolation in 16.16 steps, each side's Q15 gain, one clamp of the sum.
TEST_F(DSoundTest, PitchedVoicesOverManyFramesFollowTheInterpolationRule)
{
    struct Voice
    {
        DWORD rate;
        LONG volume, pan;
        int32_t gainLeft, gainRight;
    };
    // The gains are written as numbers, not computed, so an error in the mixer's conversion cannot
    // repeat itself here. The second voice has -600 - 2000 = -2600 on the left, which is 10^-1.3
    // of 32768, or 1642.
    const Voice voices[] = {{11025, 0, 0, 32768, 32768}, {17000, -600, 2000, 1642, 16423}, {8000, -1000, -1000, 10362, 3277}};
    const uint32_t frames = 3000;
    std::vector<std::vector<int16_t>> data;
    uint32_t seed = 5;
    for (size_t v = 0; v < std::size(voices); ++v) {
        // Lengths are 997, 1010 and 1023. Within 3,000 output frames every voice passes its end at
        // least once, each at a different moment.
        std::vector<int16_t> s(997 + 13 * v);
        for (int16_t& x : s) {
            // A fixed seed gives the same noise in every run. The upper half is used because the
            // low bits of such a generator repeat quickly.
            seed = seed * 1103515245u + 12345u;
            x = int16_t(seed >> 16);
        }
        data.push_back(s);
        IDirectSoundBuffer* b = Mono16(s, voices[v].rate);
        ASSERT_EQ(b->SetVolume(voices[v].volume), DS_OK);
        ASSERT_EQ(b->SetPan(voices[v].pan), DS_OK);
        ASSERT_EQ(b->Play(0, 0, DSBPLAY_LOOPING), DS_OK);
    }
    std::vector<int64_t> left(frames, 0), right(frames, 0);
    for (size_t v = 0; v < std::size(voices); ++v) {
        const std::vector<int16_t>& s = data[v];
        // The step is cut down to a whole number of 1/65536 frames, for example 50526 for 17,000
        // Hz. The mixer has to cut the same way, or the positions drift apart over the run.
        const uint64_t step = (uint64_t(voices[v].rate) << 16) / 22050;
        uint64_t at = 0;
        for (uint32_t k = 0; k < frames; ++k, at += step) {
            const size_t i = size_t(at >> 16) % s.size();
            // The fraction is reduced to 15 bits so that its product with the difference fits 32
            // bits: 65535 * 32767 is just below 2^31. Halfway, f is 16384, and going from 0 to
            // 1000 gives 500.
            const int32_t a = s[i], b = s[(i + 1) % s.size()], f = int32_t((at & 0xFFFF) >> 1);
            const int32_t x = a + (((b - a) * f) >> 15);
            // Each voice is scaled and shifted on its own before it is added. Summing first and
            // shifting once would round differently and break the exact comparison.
            left[k] += (x * voices[v].gainLeft) >> 15;
            right[k] += (x * voices[v].gainRight) >> 15;
        }
    }
    std::vector<int16_t> want;
    for (uint32_t k = 0; k < frames; ++k) {
        want.push_back(int16_t(std::clamp<int64_t>(left[k], -32768, 32767)));
        want.push_back(int16_t(std::clamp<int64_t>(right[k], -32768, 32767)));
    }
    EXPECT_EQ(Mix(frames), want);
}

// The vector forms of the 16-bit mono voices (pitched: four frames in SSE4.1, eight in AVX2 through a window of
// eight samples; at the output rate: eight in AVX2) against the plain loop, bit for bit: steps up to and just past
// the window's bound, the unit step and faster than the output, buffers shorter than a window and one-shots ending
// inside one, full-scale samples at full gain so that the sums clamp, stereo and mono output, mixed in uneven
// pieces across the mixer's chunks.
TEST_F(DSoundTest, VectorMixesEqualThePlainLoop)
{
    struct Voice
    {
        DWORD rate;
        size_t frames;
        bool loop;
        LONG volume, pan;
    };
    // The window's bound follows from its eight samples. The last of eight frames, starting at the
    // largest fraction, needs 65535 + 7 * step to stay below 7 * 65536, since its right neighbour
    // must be sample 7 at most. A step of 56,173 gives 458,746, under 458,752; 56,174 gives
    // 458,753 and no longer fits.
    const Voice voices[] = {
        {11025, 20000, true, 0, 0},     // step 1/2
        {18900, 997, true, -300, 1500}, // step 56,173: the last the window takes
        {18901, 1003, true, 0, -2000},  // 56,176: four frames at a time
        {19178, 1500, true, 0, 0},      // 57,000: eight frames would span nine samples at most fractions
        {8000, 5, true, 0, 0},          // shorter than the window
        {21000, 13, false, -100, 300},  // a one-shot ending inside a window
        {4000, 777, false, 0, 10000},
        {30000, 500, true, 0, 0},       // faster than the output
        {22049, 64, true, -50, -50},    // just under the unit step
        {11025, 9, false, 0, 0},
        {22050, 3001, true, -200, 700}, // the output rate: no interpolation
        {22050, 11, false, 0, 0},
    };
    std::vector<std::vector<int16_t>> data;
    uint32_t seed = 77;
    for (const Voice& v : voices) {
        std::vector<int16_t> s(v.frames);
        for (size_t i = 0; i < s.size(); ++i) {
            seed = seed * 1103515245u + 12345u;
            // Every fifth sample is at one of the two extremes, with the sign taken from the seed,
            // so that sums overflow often and the clamp is put to work in each form.
            s[i] = i % 5 == 0 ? int16_t(seed & 0x8000 ? 32767 : -32768) : int16_t(seed >> 16);
        }
        data.push_back(s);
    }
    const uint32_t pieces[] = {1, 7, 1024, 1500, 3001, 333, 8, 2049};
    // Returns the form actually set, which may be lower on a processor without the instructions,
    // so the loop tries only forms that can run.
    const int top = DSound_SetMixVectors(2);
    std::vector<int16_t> plain;
    // Form 0 is the plain loop and must run first, because its output is the reference for the
    // others.
    for (int form = 0; form <= top; ++form) {
        ASSERT_EQ(DSound_SetMixVectors(form), form);
        // The round before ended with mono output, so stereo has to be set again.
        SetOutput(Pcm(22050, 16, 2));
        std::vector<IDirectSoundBuffer*> playing;
        for (size_t v = 0; v < std::size(voices); ++v) {
            IDirectSoundBuffer* b = Mono16(data[v], voices[v].rate);
            ASSERT_NE(b, nullptr);
            ASSERT_EQ(b->SetVolume(voices[v].volume), DS_OK);
            ASSERT_EQ(b->SetPan(voices[v].pan), DS_OK);
            ASSERT_EQ(b->Play(0, 0, voices[v].loop ? DSBPLAY_LOOPING : 0), DS_OK);
            playing.push_back(b);
        }
        std::vector<int16_t> out;
        for (uint32_t n : pieces) {
            const std::vector<int16_t> part = Mix(n);
            out.insert(out.end(), part.begin(), part.end());
        }
        // The voices are not restarted, so the mono part goes on with those still playing. The
        // one-shots are over by now: the longest, 777 frames at 4,000 Hz, lasts about 4,283 of the
        // 7,923 stereo frames.
        SetOutput(Pcm(22050, 16, 1));
        for (uint32_t n : pieces) {
            const std::vector<int16_t> part = Mix(n, 1);
            out.insert(out.end(), part.begin(), part.end());
        }
        // Looping voices never end by themselves and would sound in the next form's mix. The
        // buffers themselves stay in made_ until teardown.
        for (IDirectSoundBuffer* b : playing) {
            ASSERT_EQ(b->Stop(), DS_OK);
        }
        if (form == 0) {
            plain = out;
        } else {
            EXPECT_TRUE(out == plain) << "form " << form;
        }
    }
}

TEST_F(DSoundTest, FrequencyOutsideTheRangeIsRefused)
{
    IDirectSoundBuffer* b = Mono16({1, 2}, 11025);
    struct Case
    {
        DWORD hz;
        HRESULT want;
        DWORD after;
    };
    // The accepted range is 100 to 100,000 Hz, both included. A refused value leaves the last
    // accepted one in force, and 0 returns to the rate the buffer was created with.
    const Case cases[] = {{99, DSERR_INVALIDPARAM, 11025},
                          {100, DS_OK, 100},
                          {100000, DS_OK, 100000},
                          {100001, DSERR_INVALIDPARAM, 100000},
                          {176400, DSERR_INVALIDPARAM, 100000},
                          {0, DS_OK, 11025}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.hz);
        EXPECT_EQ(b->SetFrequency(c.hz), c.want);
        DWORD f = 0;
        ASSERT_EQ(b->GetFrequency(&f), DS_OK);
        EXPECT_EQ(f, c.after);
    }
}

TEST_F(DSoundTest, EightBitAndStereoSourcesAndOutputs)
{
    const uint8_t u8[] = {192, 64, 128, 128};
    IDirectSoundBuffer* b8 = Buffer(22050, 8, 1, u8, sizeof u8);
    ASSERT_EQ(b8->Play(0, 0, 0), DS_OK);
    // 8-bit samples are unsigned around 128: (192 - 128) * 256 = 16384, and 64 gives -16384. The
    // fourth sample, still unplayed, is 128 and adds nothing to the next mix.
    EXPECT_EQ(Mix(3), Stereo({16384, -16384, 0}, {16384, -16384, 0}));

    const int16_t st[] = {100, -100, 200, -200};
    IDirectSoundBuffer* bs = Buffer(22050, 16, 2, st, sizeof st);
    ASSERT_EQ(bs->Play(0, 0, 0), DS_OK);
    EXPECT_EQ(Mix(2), Stereo({100, 200}, {-100, -200}));

    // An 8-bit mono output: stereo sources are averaged, samples come out unsigned.
    SetOutput(Pcm(22050, 8, 1));
    // The first frame averages to 8192, which is 32 in 8 bits and comes out as 128 + 32. The
    // second averages to -16384, or -64. Silence is 128, not 0.
    const int16_t st2[] = {16384, 0, -16384, -16384};
    IDirectSoundBuffer* bs2 = Buffer(22050, 16, 2, st2, sizeof st2);
    ASSERT_EQ(bs2->Play(0, 0, 0), DS_OK);
    uint8_t out[3] = {};
    DSound_Mixer()->Mix(out, 3);
    EXPECT_EQ(out[0], 128 + 32);
    EXPECT_EQ(out[1], 128 - 64);
    EXPECT_EQ(out[2], 128);
}

TEST_F(DSoundTest, DuplicatesShareTheDataButNotThePlayState)
{
    IDirectSoundBuffer* orig = Mono16({10, 20, 30, 40});
    IDirectSoundBuffer* dup = nullptr;
    ASSERT_EQ(orig->SetVolume(-600), DS_OK);
    ASSERT_EQ(ds_->DuplicateSoundBuffer(orig, &dup), DS_OK);
    made_.push_back(dup);
    LONG v = 0;
    ASSERT_EQ(dup->GetVolume(&v), DS_OK);
    EXPECT_EQ(v, -600);
    // The duplicate started with the original's volume, but from here on it has its own: the mix
    // below is at full level while the original stays at -600.
    ASSERT_EQ(dup->SetVolume(0), DS_OK);

    // New data written through the original is what the duplicate plays.
    const int16_t fresh[] = {1000, 2000};
    // Byte offset 4 is frame 2, so the first two samples remain 10 and 20.
    Load(orig, 4, fresh, sizeof fresh);
    ASSERT_EQ(dup->Play(0, 0, 0), DS_OK);
    EXPECT_EQ(Mix(4), Stereo({10, 20, 1000, 2000}, {10, 20, 1000, 2000}));
    DWORD status = 0;
    ASSERT_EQ(orig->GetStatus(&status), DS_OK);
    EXPECT_EQ(status, 0u);

    // Releasing the original leaves the duplicate's data alive.
    made_.erase(made_.begin());
    orig->Release();
    ASSERT_EQ(dup->Play(0, 0, 0), DS_OK);
    EXPECT_EQ(Mix(2), Stereo({10, 20}, {10, 20}));
}

TEST_F(DSoundTest, LostMemoryStopsAllSharersAndOneRestoreBringsItBack)
{
    IDirectSoundBuffer* orig = Mono16({5, 6});
    IDirectSoundBuffer* dup = nullptr;
    ASSERT_EQ(ds_->DuplicateSoundBuffer(orig, &dup), DS_OK);
    made_.push_back(dup);
    ASSERT_EQ(orig->Play(0, 0, DSBPLAY_LOOPING), DS_OK);
    DSound_LoseBuffers();
    DWORD status = 0;
    ASSERT_EQ(orig->GetStatus(&status), DS_OK);
    // The lost flag stands alone: the loop that was running has been stopped, not merely silenced.
    EXPECT_EQ(status, DSBSTATUS_BUFFERLOST);
    EXPECT_EQ(dup->Play(0, 0, 0), DSERR_BUFFERLOST);
    void *p1 = nullptr, *p2 = nullptr;
    DWORD n1 = 0, n2 = 0;
    EXPECT_EQ(orig->Lock(0, 4, &p1, &n1, &p2, &n2, 0), DSERR_BUFFERLOST);
    EXPECT_EQ(Mix(1), Stereo({0}, {0}));
    ASSERT_EQ(dup->Restore(), DS_OK);
    ASSERT_EQ(orig->GetStatus(&status), DS_OK);
    // Restore through the duplicate cleared the loss for the original too, as they share the
    // memory. Playing does not resume by itself, hence 0.
    EXPECT_EQ(status, 0u);
    EXPECT_EQ(orig->Play(0, 0, 0), DS_OK);
}

TEST_F(DSoundTest, LockWrapsIntoTwoParts)
{
    IDirectSoundBuffer* b = Mono16({0, 0, 0, 0});
    void *p1 = nullptr, *p2 = nullptr;
    DWORD n1 = 0, n2 = 0;
    // The buffer is 8 bytes long, so 4 bytes from offset 6 split into 2 at the end and 2 at the
    // start.
    ASSERT_EQ(b->Lock(6, 4, &p1, &n1, &p2, &n2, 0), DS_OK);
    EXPECT_EQ(n1, 2u);
    EXPECT_EQ(n2, 2u);
    ASSERT_NE(p2, nullptr);
    const int16_t a = 111, c = 222;
    std::memcpy(p1, &a, 2);
    std::memcpy(p2, &c, 2);
    ASSERT_EQ(b->Unlock(p1, n1, p2, n2), DS_OK);
    ASSERT_EQ(b->Play(0, 0, 0), DS_OK);
    EXPECT_EQ(Mix(4), Stereo({222, 0, 0, 111}, {222, 0, 0, 111}));
    // An offset equal to the size is outside, and a length above the size is refused instead of
    // wrapping over itself.
    EXPECT_EQ(b->Lock(8, 2, &p1, &n1, &p2, &n2, 0), DSERR_INVALIDPARAM);
    EXPECT_EQ(b->Lock(0, 9, &p1, &n1, &p2, &n2, 0), DSERR_INVALIDPARAM);
    // Both locks above failed, so there is nothing to unlock, whatever pointers are passed.
    EXPECT_EQ(b->Unlock(p1, n1, p2, n2), DSERR_INVALIDCALL);
}

TEST_F(DSoundTest, HostPullsTheMixAsItsClockAdvances)
{
    // One second of sound, so 100 ms stays well short of the loop point and the position needs no
    // wrap.
    IDirectSoundBuffer* b = Mono16(std::vector<int16_t>(22050, 1234));
    ASSERT_EQ(b->Play(0, 0, DSBPLAY_LOOPING), DS_OK);
    host_.ClearAudioCapture();
    host_.Idle(100);
    const std::vector<uint8_t> cap = host_.AudioCapture();
    // 100 ms at 22,050 Hz are 2,205 frames, each 4 bytes in the stereo output but 2 in the mono
    // buffer, which is why the play position below uses another factor.
    ASSERT_EQ(cap.size(), 2205u * 4);
    int16_t s = 0;
    std::memcpy(&s, &cap[4 * 100], 2);
    EXPECT_EQ(s, 1234);
    DWORD play = 0, write = 0;
    ASSERT_EQ(b->GetCurrentPosition(&play, &write), DS_OK);
    EXPECT_EQ(play, 2205u * 2);
    EXPECT_EQ(write, play + 220 * 2); // 10 ms ahead
    // A stalled device moves nothing.
    DSound_SetStalled(true);
    host_.Idle(100);
    ASSERT_EQ(b->GetCurrentPosition(&play, nullptr), DS_OK);
    EXPECT_EQ(play, 2205u * 2);
}

TEST_F(DSoundTest, FaultPointsAndRefusals)
{
    Fault_Arm("IDirectSound::CreateSoundBuffer.Secondary", DSERR_OUTOFMEMORY, 1, 1);
    const int16_t s[] = {1, 2};
    // Uses up the one creation the fault lets pass, so the next one, made directly, is the one
    // that fails.
    ASSERT_NE(Buffer(22050, 16, 1, s, 4), nullptr);
    WAVEFORMATEX f = Pcm(22050, 16, 1);
    DSBUFFERDESC d = {};
    d.dwSize = sizeof d;
    d.dwFlags = kVoiceFlags;
    d.dwBufferBytes = 4;
    d.lpwfxFormat = &f;
    IDirectSoundBuffer* b = nullptr;
    EXPECT_EQ(ds_->CreateSoundBuffer(&d, &b, nullptr), DSERR_OUTOFMEMORY);
    EXPECT_EQ(b, nullptr);

    Fault_Arm("IDirectSound::DuplicateSoundBuffer", DSERR_ALLOCATED);
    IDirectSoundBuffer* dup = nullptr;
    EXPECT_EQ(ds_->DuplicateSoundBuffer(made_[0], &dup), DSERR_ALLOCATED);
    Fault_Arm("IDirectSoundBuffer::Play", DSERR_BUFFERLOST, 2);
    EXPECT_EQ(made_[0]->Play(0, 0, 0), DSERR_BUFFERLOST);
    EXPECT_EQ(made_[0]->Play(0, 0, 0), DSERR_BUFFERLOST);
    // The count of 2 is spent, and the same call works again without disarming.
    EXPECT_EQ(made_[0]->Play(0, 0, 0), DS_OK);

    // Only one device at a time; a bad format and a primary format below priority level are refused.
    IDirectSound* second = nullptr;
    EXPECT_EQ(DirectSoundCreate(nullptr, &second, nullptr), DSERR_ALLOCATED);
    // One channel of 16 bits needs a block of 2. The creation fault above has already fired, so
    // this refusal comes from the format check itself.
    f.nBlockAlign = 3;
    EXPECT_EQ(ds_->CreateSoundBuffer(&d, &b, nullptr), DSERR_INVALIDPARAM);
    ASSERT_EQ(ds_->SetCooperativeLevel(TestWindow(), DSSCL_NORMAL), DS_OK);
    WAVEFORMATEX out = Pcm(44100, 16, 2);
    EXPECT_EQ(primary_->SetFormat(&out), DSERR_PRIOLEVELNEEDED);
}

TEST_F(DSoundTest, PrimaryFormatReopensTheHostStream)
{
    ASSERT_EQ(ds_->SetCooperativeLevel(TestWindow(), DSSCL_EXCLUSIVE), DS_OK);
    SetOutput(Pcm(44100, 16, 2));
    EXPECT_EQ(host_.AudioFormatOpened().sampleRate, 44100u);
    EXPECT_EQ(DSound_OutputFormat().nSamplesPerSec, 44100u);
    Fault_Arm("IDirectSoundBuffer::SetFormat", DSERR_BADFORMAT);
    WAVEFORMATEX f = Pcm(22050, 8, 1);
    EXPECT_EQ(primary_->SetFormat(&f), DSERR_BADFORMAT);
    // The failed call must not have closed or changed the stream, so the host still runs at the
    // earlier rate.
    EXPECT_EQ(host_.AudioFormatOpened().sampleRate, 44100u);
}

// Stands outside the fixture because it releases the device before its buffers, the opposite of
// the fixture's teardown.
TEST(DSoundReleaseTest, ReleasingTheDeviceFirstLeavesSilentBuffersAndAllowsANewDevice)
{
    HeadlessHost host;
    Host_Set(&host);
    IDirectSound* ds = nullptr;
    ASSERT_EQ(DirectSoundCreate(nullptr, &ds, nullptr), DS_OK);
    ASSERT_EQ(ds->SetCooperativeLevel(TestWindow(), DSSCL_EXCLUSIVE), DS_OK);
    WAVEFORMATEX f = Pcm(22050, 16, 1);
    DSBUFFERDESC d = {};
    d.dwSize = sizeof d;
    d.dwFlags = kVoiceFlags;
    d.dwBufferBytes = 8;
    d.lpwfxFormat = &f;
    IDirectSoundBuffer* b = nullptr;
    ASSERT_EQ(ds->CreateSoundBuffer(&d, &b, nullptr), DS_OK);
    d.dwFlags = DSBCAPS_PRIMARYBUFFER;
    d.dwBufferBytes = 0;
    d.lpwfxFormat = nullptr;
    IDirectSoundBuffer* primary = nullptr;
    ASSERT_EQ(ds->CreateSoundBuffer(&d, &primary, nullptr), DS_OK);
    ASSERT_EQ(b->Play(0, 0, DSBPLAY_LOOPING), DS_OK);

    // Zero although two buffers still exist: they hold no counted reference to the device, and
    // must survive it as objects of their own.
    EXPECT_EQ(ds->Release(), 0u);
    EXPECT_FALSE(host.AudioIsOpen());
    IDirectSound* again = nullptr;
    ASSERT_EQ(DirectSoundCreate(nullptr, &again, nullptr), DS_OK);
    // The old primary belongs to the released device and does not attach itself to the new one.
    EXPECT_EQ(primary->SetFormat(&f), DSERR_UNINITIALIZED);
    DWORD status = 0;
    ASSERT_EQ(b->GetStatus(&status), DS_OK);
    // The looping voice ended with its device, but the buffer can still be queried and released.
    EXPECT_EQ(status, 0u);
    EXPECT_EQ(b->Release(), 0u);
    EXPECT_EQ(primary->Release(), 0u);
    EXPECT_EQ(again->Release(), 0u);
    Host_Set(nullptr);
}

TEST(DSoundNoHostTest, NoAudioStreamMeansNoDevice)
{
    Host_Set(nullptr);
    IDirectSound* ds = nullptr;
    EXPECT_EQ(DirectSoundCreate(nullptr, &ds, nullptr), DSERR_NODRIVER);
    EXPECT_EQ(ds, nullptr);
    // Shows that creation can be made to fail even with a working host, which separates this path
    // from the missing-host one above.
    Fault_Arm("DirectSoundCreate", DSERR_NODRIVER);
    HeadlessHost host;
    Host_Set(&host);
    EXPECT_EQ(DirectSoundCreate(nullptr, &ds, nullptr), DSERR_NODRIVER);
    // No fixture cleans up here, so the fault and the pointer to the local host must be removed by
    // hand before the host is destroyed.
    Fault_DisarmAll();
    Host_Set(nullptr);
}

} // namespace

} // namespace dsound_test
