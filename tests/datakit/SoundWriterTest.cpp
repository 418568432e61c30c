// Sound data writers: synthesised samples, the shared pool's absolute offsets, body entries, sequence delta
// times, and envelope words that give back the times asked for.
#include "tools/datakit/SoundWriter.h"

#include "PSXEmu/LIBSND.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Builds samples, bank bodies, bank headers and sequences with the writers, then checks them by
// direct arithmetic or by reading them back through the LIBSND functions. The pool test follows
// two samples from synthesis to body entries; the envelope test goes through the global bank table
// that SndBankOpen fills.
TEST(SoundWriter, PoolOffsetsAreAbsoluteAndBodiesPointIntoIt)
{
    SoundPool pool;
    // Samples are 16-bit, so 100 of them take 200 bytes and the next entry starts at offset 200;
    // its 50 samples bring the pool to 300.
    const SoundBodyEntry a = pool.Add(SoundSynth_Tone(441.0, 100, 1000), false);
    const SoundBodyEntry b = pool.Add(SoundSynth_Noise(50, 9, 500), true);
    EXPECT_EQ(a.offset, 0u);
    EXPECT_EQ(a.size, 200);
    EXPECT_EQ(b.offset, 200u);
    EXPECT_LT(b.loop, 0);
    EXPECT_EQ(pool.Bytes().size(), 300u);
    const std::vector<uint8_t> body = SoundBank_WriteBody({a, b});
    // Two entries of 12 bytes each.
    ASSERT_EQ(body.size(), 24u);
    EXPECT_EQ(SndBankSampleLength(body.data(), 24, 1), 50);
    EXPECT_TRUE(SndBankSampleLooped(body.data(), 24, 1));
    EXPECT_FALSE(SndBankSampleLooped(body.data(), 24, 0));
    EXPECT_EQ(SndBankSampleLength(body.data(), 20, 1), 0); // an entry cut by the end of the body
}

TEST(SoundWriter, SynthesisedTonesHaveTheirPitchAndLevel)
{
    const std::vector<int16_t> tone = SoundSynth_Tone(441.0, 44100, 10000);
    int crossings = 0, peak = 0;
    for (size_t i = 1; i < tone.size(); ++i) {
        // Counts upward passes through zero, one per cycle: 44100 samples at 441 Hz hold 441
        // cycles. The tolerance of 1 allows for a cycle cut at either end.
        crossings += tone[i - 1] < 0 && tone[i] >= 0;
        peak = std::max(peak, std::abs(int(tone[i])));
    }
    EXPECT_NEAR(crossings, 441, 1);
    EXPECT_EQ(peak, 10000);
    for (int16_t v : SoundSynth_Noise(1000, 5, 300)) {
        EXPECT_LE(std::abs(int(v)), 300);
    }
}

TEST(SoundWriter, DeltaTimesUseSevenBitGroups)
{
    struct Case
    {
        uint32_t ticks;
        std::vector<uint8_t> bytes;
    };
    // Groups go out highest first, and each byte but the last has its top bit set: 0x80 splits
    // into 1 and 0, giving 0x81, 0x00.
    const Case cases[] = {
        {0, {0x00}},
        {0x7F, {0x7F}},
        {0x80, {0x81, 0x00}},
        {0x3FFF, {0xFF, 0x7F}},
        {0x0FFFFFFF, {0xFF, 0xFF, 0xFF, 0x7F}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ticks);
        const std::vector<uint8_t> all = SequenceWriter(96, 500000).Delta(c.ticks).Bytes();
        // The sequence header comes first in the bytes, so it is skipped to leave the delta alone.
        EXPECT_EQ(std::vector<uint8_t>(all.begin() + kSeqHeaderSize, all.end()), c.bytes);
    }
}

TEST(SoundWriter, EnvelopeWordsGiveTheNearestTimes)
{
    struct Case
    {
        uint32_t attack, decay, sustain, release;
        int32_t gotAttack, gotDecay, gotSustain, gotRelease;
    };
    // The first four numbers are asked for, the last four read back. Times land on the steps the
    // envelope words can express, so an attack of 50 returns as 46, while the sustain level
    // returns unchanged.
    const Case cases[] = {
        {0, 0, 16, 0, 0, 0, 16, 0},
        {50, 160, 8, 200, 46, 160, 8, 184},
        {1000, 1200, 0, 3000, 1042, 1200, 0, 2949},
    };
    std::vector<SoundToneSpec> tones;
    for (size_t i = 0; i < std::size(cases); ++i) {
        SoundToneSpec t;
        t.position = int(i);
        SoundEnvelope_Words(cases[i].attack, cases[i].decay, cases[i].sustain, cases[i].release, &t.w1, &t.w2);
        tones.push_back(t);
    }
    const std::vector<uint8_t> header = SoundBank_WriteHeader(0, 1, 1, tones);
    ASSERT_EQ(SndBankOpen(header.data(), uint32_t(header.size())), 0);
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        const SndTone& t = gSndBanks[0].tones[0][i];
        EXPECT_EQ(t.attack, cases[i].gotAttack);
        EXPECT_EQ(t.decay, cases[i].gotDecay);
        EXPECT_EQ(t.sustain, cases[i].gotSustain);
        EXPECT_EQ(t.release, cases[i].gotRelease);
    }
}

} // namespace
