// Sound library: bank headers and bodies from the data kit, sample loading from "sounds.dat", notes heard in the
// captured audio, envelopes over virtual time, voice allocation, the 30 ms clock.
#include "SoundTestSupport.h"

namespace {

constexpr uint32_t kOutRate = 22050; // the library starts the device at 22,050 Hz

// Fields not set here keep the spec's defaults, so the tone lands in the program that equals its
// block. The default words 0x00FF and 0 decode to attack 0, decay 0, sustain 16 and release 0: a
// tone without an envelope.
SoundToneSpec Tone(int block, int position, int sampleNumber, uint16_t w1 = 0x00FF, uint8_t w2 = 0)
{
    SoundToneSpec t;
    t.block = block;
    t.position = position;
    t.sampleNumber = int16_t(sampleNumber);
    t.w1 = w1;
    t.w2 = w2;
    return t;
}

// Packs an envelope word as the bank stores it: attack exponent in the high byte, sustain in bits
// 4 to 7, decay counted down from 15 in the low four bits. W1(40, 8, 5) gives 0x288A, and W1(0,
// 15, 0) gives the default 0x00FF.
uint16_t W1(int attackExp, int sustainNibble, int decayNibble)
{
    return uint16_t((attackExp << 8) | (sustainNibble << 4) | (15 - decayNibble));
}

// Sends six envelope words through the header writer and SndBankOpen and compares the decoded
// times. The numbers fit attack = 2^(exponent / 4) * 0.09 ms, about 80 ms a decay step and release
// = 2^w2 * 0.045 ms, cut to whole numbers: exponent 40 gives 92 and w2 = 10 gives 46. Sustain is
// the nibble in sixteenths, except that 15 counts as the full 16.
TEST_F(SoundLibTest, HeaderTonesGetTheirEnvelopeAndPitch)
{
    struct Case
    {
        const char* name;
        uint16_t w1;
        uint8_t w2;
        int32_t attack, decay, sustain, release;
    };
    // Eleven decay steps give 879, not 880, so the value must not be rounded by hand. In "longest
    // decay" the attack and release come out below 1 ms and become 0.
    const Case cases[] = {
        {"no envelope", 0x00FF, 0, 0, 0, 16, 0},
        {"shaped", W1(40, 8, 5), 10, 92, 400, 8, 46},
        {"decay 11 steps", W1(0, 4, 11), 9, 0, 879, 4, 23},
        {"longest decay", W1(4, 0, 15), 1, 0, 1200, 0, 0},
        {"full sustain drops decay", W1(8, 15, 7), 0, 0, 0, 16, 0},
        {"capped", W1(127, 3, 1), 31, 32767, 80, 3, 32767},
    };
    std::vector<SoundToneSpec> tones;
    int position = 0;
    for (const Case& c : cases) {
        SoundToneSpec t = Tone(0, position++, 1, c.w1, c.w2);
        t.program = 5; // placed by the record's program number, not its block
        t.centreNote = 60;
        t.fine = 64;
        t.lowKey = 10;
        t.highKey = 90;
        t.priority = 7;
        tones.push_back(t);
    }
    const std::vector<uint8_t> header = SoundBank_WriteHeader(2, 1, 1, tones);
    ASSERT_EQ(SndBankOpen(header.data(), uint32_t(header.size())), 2);
    for (size_t j = 0; j < std::size(cases); ++j) {
        const Case& c = cases[j];
        SCOPED_TRACE(c.name);
        const SndTone& t = gSndBanks[2].tones[5][j];
        EXPECT_EQ(t.attack, c.attack);
        EXPECT_EQ(t.decay, c.decay);
        EXPECT_EQ(t.sustain, c.sustain);
        EXPECT_EQ(t.release, c.release);
        // Pitch is kept in 1/256 semitone, like the note keys: 60 with a fine value of 64 out of
        // 128 is 60.5 * 256 = 15488.
        EXPECT_EQ(t.centrePitch, (60 * 128 + 64) * 2);
        // Sample numbers count from 1 in the header and from 0 in the opened bank.
        EXPECT_EQ(t.sampleIndex, 0);
        EXPECT_EQ(t.lowKey, 10);
        EXPECT_EQ(t.highKey, 90);
        EXPECT_EQ(t.priority, 7);
        EXPECT_EQ(gSndBanks[2].tones[0][j].volume, 0); // block 0 itself stays empty
    }
}

TEST_F(SoundLibTest, BadHeadersAndTonesAreRefused)
{
    // Slot numbers outside 0..3 and null headers give -1 without touching any slot.
    const std::vector<uint8_t> slot9 = SoundBank_WriteHeader(9, 1, 1, {Tone(0, 0, 1)});
    EXPECT_EQ(SndBankOpen(slot9.data(), uint32_t(slot9.size())), -1);
    EXPECT_EQ(SndBankOpen(nullptr, 4000), -1);
    const std::vector<uint8_t> tiny(20, 0);
    EXPECT_EQ(SndBankOpen(tiny.data(), uint32_t(tiny.size())), -1);
    // Tones pointing outside the programs or samples are skipped; the good one is kept.
    SoundToneSpec bigProgram = Tone(0, 0, 1);
    bigProgram.program = 300;
    SoundToneSpec negativeProgram = Tone(0, 1, 1);
    negativeProgram.program = -1;
    // The header declares two samples, so number 0 is below the range and 3 above it. Just the
    // last tone, position 4 with sample 2, passes.
    const std::vector<SoundToneSpec> tones = {bigProgram, negativeProgram, Tone(0, 2, 0), Tone(0, 3, 3), Tone(0, 4, 2)};
    // (negativeProgram's -1 means "its block" to the writer, so patch the record by hand below.)
    std::vector<uint8_t> header = SoundBank_WriteHeader(1, 1, 2, tones);
    // Tone records are 32 bytes long; these two bytes put -1 into the 16-bit program number at
    // offset 20 of the second record.
    header[kSndHeaderToneStart + 32 + 20] = 0xFF;
    header[kSndHeaderToneStart + 32 + 21] = 0xFF;
    ASSERT_EQ(SndBankOpen(header.data(), uint32_t(header.size())), 1);
    int kept = 0;
    for (const auto& program : gSndBanks[1].tones) {
        for (const SndTone& t : program) {
            // A volume other than 0 marks a filled tone. Counting over the whole bank also catches
            // a bad tone stored in the wrong place.
            kept += t.volume != 0;
        }
    }
    EXPECT_EQ(kept, 1);
    EXPECT_EQ(gSndBanks[1].tones[0][4].sampleIndex, 1);
    // A header that claims more tone blocks than it holds is read only as far as it goes.
    std::vector<uint8_t> cut = SoundBank_WriteHeader(3, 4, 1, {Tone(0, 0, 1), Tone(3, 0, 1)});
    // Leaves 512 bytes of tone records, sixteen of 32 bytes, so tone 0 of block 0 survives and
    // block 3 is gone although the header still claims four blocks.
    cut.resize(kSndHeaderToneStart + 512);
    ASSERT_EQ(SndBankOpen(cut.data(), uint32_t(cut.size())), 3);
    EXPECT_NE(gSndBanks[3].tones[0][0].volume, 0);
    EXPECT_EQ(gSndBanks[3].tones[3][0].volume, 0);
}

TEST_F(SoundLibTest, SamplesLoadFromSoundsDatWithTheirLoopRules)
{
    const std::vector<int16_t> shortShot = SoundSynth_Tone(441.0, 1000, 9000);
    const std::vector<SoundBodyEntry> entries = {
        pool_.Add(shortShot, false),                          // short one-shot: doubled
        pool_.Add(SoundSynth_Noise(500, 3, 3000), true),      // looping: as it is
        pool_.Add(SoundSynth_Tone(100.0, 5000, 5000), false), // long one-shot: as it is
        {-4, 0, 0},                                           // negative size: silent
        {0x7FFFFFF0, 0, 0},                                   // longer than the file: silent
    };
    // The file has to be written after the last Add and before LoadBank, because the entries point
    // into the pool that becomes "sounds.dat".
    WriteSounds();
    SoundToneSpec shot = Tone(0, 0, 1, 0x00FF, 12);        // attack 0 with a release: release dropped
    SoundToneSpec loop = Tone(0, 1, 2, 0x00FF, 12);        // looping keeps it
    SoundToneSpec slow = Tone(0, 2, 1, W1(30, 15, 0), 12); // attack > 0 keeps it
    const int slot = LoadBank(SoundBank_WriteHeader(0, 1, 5, {shot, loop, slow}), entries);
    ASSERT_EQ(slot, 0);
    EXPECT_FALSE(gSndLib.soundsMissing);
    const SndBank& bank = gSndBanks[0];
    // 1000 samples, doubled in length, at two bytes each make 4000 bytes. The one-shot of 5000
    // samples keeps its length.
    EXPECT_EQ(bank.samples[0].size, 1000u * 2 * 2);
    EXPECT_EQ(bank.samples[1].size, 500u * 2);
    EXPECT_EQ(bank.samples[2].size, 5000u * 2);
    EXPECT_EQ(bank.samples[3].buffer, nullptr);
    EXPECT_EQ(bank.samples[4].buffer, nullptr);
    EXPECT_EQ(bank.samples[0].rate, 44100u);
    // The data copy holds the sample and then silence.
    const auto* copy = reinterpret_cast<const int16_t*>(bank.samples[0].data);
    EXPECT_EQ(std::vector<int16_t>(copy, copy + 1000), shortShot);
    EXPECT_EQ(std::vector<int16_t>(copy + 1000, copy + 2000), std::vector<int16_t>(1000, 0));
    EXPECT_EQ(bank.tones[0][0].flags, 0);
    EXPECT_EQ(bank.tones[0][1].flags, kSndToneLoops);
    EXPECT_EQ(bank.tones[0][0].release, 0);
    EXPECT_EQ(bank.tones[0][1].release, 184);
    EXPECT_EQ(bank.tones[0][2].release, 184);
    // Closing frees every sample of the slot and no other.
    EXPECT_EQ(gSnd.sampleCount, 3);
    SndBankClose(0);
    EXPECT_EQ(gSnd.sampleCount, 0);
    EXPECT_EQ(gSndBanks[0].sampleCount, 0);
}

TEST_F(SoundLibTest, SamplesPastTheEndOfACutSoundsDatAreSaidOnce)
{
    const std::vector<SoundBodyEntry> entries = {
        pool_.Add(SoundSynth_Tone(441.0, 1000, 9000), false),
        pool_.Add(SoundSynth_Tone(220.0, 8000, 9000), true),
    };
    const std::vector<uint8_t> header = SoundBank_WriteHeader(0, 1, 2, {Tone(0, 0, 1), Tone(0, 1, 2)});
    WriteSounds();
    ::testing::internal::CaptureStderr();
    ASSERT_EQ(LoadBank(header, entries), 0);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "") << "a whole file says nothing";
    SndBankClose(0);
    // Cut inside the second sample: the first loads whole, the second is there up to the cut.
    std::vector<uint8_t> cut = pool_.Bytes();
    // Takes away 1000 bytes, which are 500 of the second sample's 8000.
    cut.resize(cut.size() - 1000);
    ASSERT_TRUE(DataKit_WriteFile(dir_ / "sounds.dat", cut));
    ::testing::internal::CaptureStderr();
    ASSERT_EQ(LoadBank(header, entries), 0);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "kiv2: sounds.dat: 1 samples of a sound bank reach past its end: they sound cut short\n");
    EXPECT_EQ(gSndBanks[0].samples[0].size, 1000u * 2 * 2);
    // The size stays that of the whole sample, 16,000 bytes, even though the file ran out before
    // its end.
    EXPECT_EQ(gSndBanks[0].samples[1].size, 8000u * 2);
    EXPECT_EQ(SYS_ErrorStack.count, 0) << "the game goes on";
}

TEST_F(SoundLibTest, WithoutSoundsDatTheGameIsSilentAndNothingComplains)
{
    // WriteSounds is not called in this test, so there is no "sounds.dat". The bank still opens in
    // its slot, and the notes below return a mask of 0, meaning that no voice started.
    const int slot = LoadBank(SoundBank_WriteHeader(0, 1, 1, {Tone(0, 0, 1)}), {{2000, 0, 0}});
    ASSERT_EQ(slot, 0);
    EXPECT_TRUE(gSndLib.soundsMissing);
    EXPECT_EQ(SndPlayNote(0, 60 * 256, 127, 127), 0u);
    EXPECT_EQ(SndNoteOnPan(0, 0, 60 * 256, 127, 64, 100), 0u);
    EXPECT_EQ(SYS_ErrorStack.count, 0);
    EXPECT_TRUE(host_.MessageBoxes().empty());
    Run(100);
}

// Fixture for played notes: MakeBank loads a bank with one tone, SndNoteOn returns a mask of
// started voices, and VoiceOf turns that into an index for gSndVoices. Tests that play notes in
// turn stop the voice in the device and also set its library state to free, since the two layers
// keep separate states.
class SoundNoteTest : public SoundLibTest
{
protected:
    // Bank 0: program 0 plays a looping 441 Hz sine (centre note 60) with the given envelope words.
    void MakeBank(uint16_t w1, uint8_t w2, int16_t amplitude = 12000)
    {
        // 44100 samples at 44,100 Hz are one second and 441 whole periods, so the loop joins
        // without a click that would disturb the measurements.
        const SoundBodyEntry sine = pool_.Add(SoundSynth_Tone(441.0, 44100, amplitude), true);
        WriteSounds();
        SoundToneSpec t = Tone(0, 0, 1, w1, w2);
        t.volume = 127;
        t.priority = 10;
        ASSERT_EQ(LoadBank(SoundBank_WriteHeader(0, 1, 1, {t}), {sine}), 0);
    }
    // Bit i stands for voice i, and the lowest set bit wins. An empty mask gives -1, which lets a
    // test stop at ASSERT_GE before it indexes the voice array.
    static int VoiceOf(uint32_t mask)
    {
        for (int i = 0; i < kSndLibVoices; ++i) {
            if (mask & (1u << i)) {
                return i;
            }
        }
        return -1;
    }
};

TEST_F(SoundNoteTest, ANoteIsHeardAtItsPitchAndPan)
{
    MakeBank(0x00FF, 0);
    struct Case
    {
        const char* name;
        int key;      // 8.8
        int32_t a, b; // volume A is the right-hand side
        double hertz; // expected in the output
        bool left, right;
    };
    // Key 53 lies seven semitones below the centre note, which makes 441 * 2^(-7/12), about 294
    // Hz.
    const Case cases[] = {
        {"centre note, both sides", 60 * 256, 100, 100, 441.0, true, true},
        {"octave up, right only", 72 * 256, 100, 0, 882.0, false, true},
        {"fifth down, left only", 53 * 256, 0, 100, 441.0 * std::pow(2.0, -7.0 / 12.0), true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // An empty capture puts the start of the note at frame 0, which the frame limits below
        // rely on.
        host_.ClearAudioCapture();
        const uint32_t mask = SndNoteOn(0, 0, c.key, c.a, c.b, 127, 0);
        const int v = VoiceOf(mask);
        ASSERT_GE(v, 0);
        EXPECT_EQ(gSndVoices[v].state, kSndVoiceLooped);
        Run(500);
        const std::vector<int16_t> pcm = Capture();
        // Measures from 100 ms to 500 ms, frames 2205 to 11025, and so leaves out the start of the
        // note.
        const size_t from = kOutRate / 10, to = kOutRate / 2;
        const int channel = c.right ? 1 : 0;
        // 3 percent is about half a semitone, so a note that is one key off fails.
        EXPECT_NEAR(Frequency(pcm, channel, from, to, kOutRate), c.hertz, c.hertz * 0.03);
        EXPECT_EQ(Rms(pcm, 0, from, to) > 1000, c.left);
        EXPECT_EQ(Rms(pcm, 1, from, to) > 1000, c.right);
        SND_VoiceStop(gSndVoices[v].handle);
        gSndVoices[v].state = kSndVoiceFree;
    }
}

TEST_F(SoundNoteTest, LouderNotesAreLouderAndLoopingOnesAreCapped)
{
    MakeBank(0x00FF, 0);
    const uint32_t quiet = SndNoteOn(0, 0, 60 * 256, 40, 40, 127, 0);
    const int v = VoiceOf(quiet);
    // 127 * 127 * 40 * 127 >> 21 = 39
    EXPECT_EQ(gSndVoices[v].volume, 39);
    host_.ClearAudioCapture();
    Run(200);
    const double quietRms = Rms(Capture(), 1, 500, 4000);
    SND_VoiceStop(gSndVoices[v].handle);
    gSndVoices[v].state = kSndVoiceFree;
    const int w = VoiceOf(SndNoteOn(0, 0, 60 * 256, 127, 127, 127, 0));
    EXPECT_EQ(gSndVoices[w].volume, 90); // 124, capped for a looping sample
    host_.ClearAudioCapture();
    Run(200);
    EXPECT_GT(Rms(Capture(), 1, 500, 4000), quietRms * 1.5);
}

TEST_F(SoundNoteTest, EnvelopeShapesTheLevelOverVirtualTime)
{
    // attack 2^(36/4) * 0.09 = 46 ms (velocity 63 keeps it), decay 2 steps = 160 ms to sustain 8/16.
    MakeBank(W1(36, 8, 2), 0);
    ASSERT_EQ(gSndBanks[0].tones[0][0].attack, 46);
    ASSERT_EQ(gSndBanks[0].tones[0][0].decay, 160);
    host_.ClearAudioCapture();
    // Velocity 63 makes the attack factor (127 - 63) / 64 = 1, so the tone's 46 ms reach the voice
    // unchanged.
    const int v = VoiceOf(SndNoteOn(0, 0, 60 * 256, 127, 127, 63, 0));
    ASSERT_GE(v, 0);
    const SndVoice& voice = gSndVoices[v];
    const int32_t peak = 127 * 127 * 127 * 63 >> 21; // 61
    EXPECT_EQ(voice.peak, peak);
    EXPECT_EQ(voice.state, kSndVoiceAttack);
    EXPECT_EQ(voice.attack, 46);
    EXPECT_EQ(voice.volume, 2);
    const uint32_t start = voice.start;
    std::vector<std::pair<uint32_t, int32_t>> passes; // (ms since the note, volume) after each clock pass
    uint32_t lastPass = gSndLib.lastPass;
    bool released = false;
    // 80 steps of 10 ms cover 800 ms. The release starts at about 410 ms and lasts 300, so it is
    // over before the loop ends.
    for (int i = 0; i < 80; ++i) {
        host_.Advance(10);
        SndTick();
        // The loop ticks every 10 ms but the library makes a pass at most every 30, so a volume is
        // noted just when lastPass has moved.
        if (gSndLib.lastPass != lastPass) {
            lastPass = gSndLib.lastPass;
            passes.emplace_back(lastPass - start, voice.volume);
        }
        if (!released && host_.Clock() - start >= 410) {
            EXPECT_EQ(voice.state, kSndVoiceSustain);
            SndVoiceRelease(v); // 300 ms at least
            released = true;
        }
    }
    ASSERT_GT(passes.size(), 20u);
    for (const auto& [t, volume] : passes) {
        SCOPED_TRACE(t);
        if (t < 46) {
            const double x = t / 46.0;
            // Halfway through the attack x is 0.5, which gives 0.75 * 61, cut to 45: the level
            // rises fast and flattens towards the peak.
            EXPECT_EQ(volume, int32_t((2 * x - x * x) * peak)); // (2x - x^2) P
        } else if (t < 206) {
            EXPECT_LE(volume, peak);
            EXPECT_GE(volume, 8 * peak / 16);
        } else if (t < 410) {
            EXPECT_EQ(volume, 8 * peak / 16);
        }
    }
    EXPECT_EQ(voice.state, kSndVoiceFree); // freed once the release ran out
    // Heard: a quiet start, a loud peak, a lower sustain, then silence.
    const std::vector<int16_t> pcm = Capture();
    // Level of 20 ms on the right channel; at(60) starts at frame 1323, just after the peak at 46
    // ms.
    auto at = [&](uint32_t ms) { return Rms(pcm, 1, ms * kOutRate / 1000, (ms + 20) * kOutRate / 1000); };
    EXPECT_LT(at(0), at(60) * 0.7);
    EXPECT_GT(at(60), at(300) * 1.5);
    EXPECT_GT(at(300), 300.0);
    EXPECT_LT(at(770), 50.0);
}

TEST_F(SoundNoteTest, LongReleasesStayWithinTheVolumeRange)
{
    MakeBank(W1(0, 15, 0), 31); // release 32,767 ms
    const int v = VoiceOf(SndNoteOn(0, 0, 60 * 256, 127, 127, 127, 0));
    ASSERT_GE(v, 0);
    Run(60);
    ASSERT_EQ(gSndVoices[v].state, kSndVoiceSustain);
    SndVoiceRelease(v);
    int32_t last = gSndVoices[v].volume;
    // Forty seconds outlast the release of 32.767 s. The level is looked at once a second and may
    // neither fall below 0 nor rise.
    for (int s = 0; s < 40; ++s) {
        Run(1000);
        if (gSndVoices[v].state == kSndVoiceFree) {
            break;
        }
        const int32_t now = gSndVoices[v].volume;
        EXPECT_GE(now, 0);
        EXPECT_LE(now, last) << "after " << s + 1 << " s";
        last = now;
    }
    EXPECT_EQ(gSndVoices[v].state, kSndVoiceFree);
}

TEST_F(SoundNoteTest, HeldNotesReleaseThemselvesInTime)
{
    // Sustain lasts 15 s before the release starts; a looped note without an envelope is released after 90 s.
    const SoundBodyEntry sine = pool_.Add(SoundSynth_Tone(441.0, 44100, 8000), true);
    WriteSounds();
    ASSERT_EQ(LoadBank(SoundBank_WriteHeader(0, 2, 1, {Tone(0, 0, 1, W1(0, 8, 1), 12), Tone(1, 0, 1)}), {sine}), 0);
    const int shaped = VoiceOf(SndNoteOn(0, 0, 60 * 256, 127, 127, 127, 0));
    const int plain = VoiceOf(SndNoteOn(0, 1, 60 * 256, 127, 127, 127, 0));
    ASSERT_GE(shaped, 0);
    ASSERT_GE(plain, 0);
    ASSERT_EQ(gSndVoices[plain].state, kSndVoiceLooped);
    Run(200);
    ASSERT_EQ(gSndVoices[shaped].state, kSndVoiceSustain);
    // The clock jumps in one step and a single tick has to catch up, so the state must follow from
    // elapsed time and not from the number of passes.
    host_.Advance(15000);
    SndTick();
    EXPECT_EQ(gSndVoices[shaped].state, kSndVoiceRelease);
    // Brings the time since the notes to 89,800 ms, 200 short of the limit; the next 300 ms cross
    // it.
    host_.Advance(89800 - 15000 - 200);
    SndTick();
    EXPECT_EQ(gSndVoices[plain].state, kSndVoiceLooped);
    host_.Advance(300);
    SndTick();
    EXPECT_EQ(gSndVoices[plain].state, kSndVoiceRelease);
    // The tone's own release is 0, so the voice gets the 300 ms minimum.
    EXPECT_EQ(gSndVoices[plain].release, 300);
}

// A release above 32 is enough to give a looping tone an envelope, and so is an attack above 0.
// The voice's attack is the tone's times (127 - velocity) / 64: 200 * 110 / 64 = 343.75, cut to
// 343.
TEST_F(SoundNoteTest, EnvelopeChoiceAndVelocityScaledAttack)
{
    MakeBank(0x00FF, 0);
    // A reference into the open bank: the cases rewrite the tone in place, and the next SndNoteOn
    // works from the new values.
    SndTone& t = gSndBanks[0].tones[0][0];
    struct Case
    {
        const char* name;
        int32_t attack, release, velocity;
        uint8_t state;
        int32_t voiceAttack;
    };
    const Case cases[] = {
        {"release 32: none", 0, 32, 100, kSndVoiceLooped, 0},
        {"release 33: envelope", 0, 33, 100, kSndVoiceAttack, 0},
        {"velocity 127 scales by 0", 200, 0, 127, kSndVoiceAttack, 0},
        {"velocity 63 scales by 1", 200, 0, 63, kSndVoiceAttack, 200},
        {"velocity 17 scales by 110/64", 200, 0, 17, kSndVoiceAttack, 343},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        t.attack = c.attack;
        t.release = c.release;
        const int v = VoiceOf(SndNoteOn(0, 0, 60 * 256, 127, 127, c.velocity, 0));
        ASSERT_GE(v, 0);
        EXPECT_EQ(gSndVoices[v].state, c.state);
        EXPECT_EQ(gSndVoices[v].attack, c.voiceAttack);
        // When the attack scales to 0 the voice does not start at 2, even though its state is
        // still attack.
        EXPECT_EQ(gSndVoices[v].volume == 2, c.voiceAttack > 0);
        SND_VoiceStop(gSndVoices[v].handle);
        gSndVoices[v].state = kSndVoiceFree;
    }
}

TEST_F(SoundNoteTest, RefusedNoteRequests)
{
    MakeBank(0x00FF, 0);
    struct Case
    {
        int bank, program, key;
        int32_t a, b, velocity;
    };
    const Case refused[] = {
        {0, 0, 60 * 256, 0, 0, 100},     // both volumes 0
        {0, 0, 60 * 256, -5, 10, 100},   // negative A
        {0, 0, 60 * 256, 10, -1, 100},   // negative B
        {0, 0, 60 * 256, 10, 10, 0},     // velocity 0
        {1, 0, 60 * 256, 10, 10, 100},   // bank without samples
        {4, 0, 60 * 256, 10, 10, 100},   // no such bank
        {0, 200, 60 * 256, 10, 10, 100}, // no such program
        {0, 1, 60 * 256, 10, 10, 100},   // program without tones
    };
    for (const Case& c : refused) {
        EXPECT_EQ(SndNoteOn(c.bank, c.program, c.key, c.a, c.b, c.velocity, 0), 0u);
    }
    // The first argument packs bank * 256 + program, so this asks for program 255 of bank 0.
    EXPECT_EQ(SndPlayNote(0 * 256 + 255, 60 * 256, 100, 100), 0u);
    EXPECT_NE(SndNoteOn(0, 0, 60 * 256, 0, 10, 100, 0), 0u); // A 0 with B set plays
    // One active voice shows that none of the refused calls left a voice behind.
    EXPECT_EQ(ActiveVoices(), 1);
}

TEST_F(SoundNoteTest, PlayNoteReplacesTheSameNoteAndMarksItDirect)
{
    MakeBank(0x00FF, 0);
    const uint32_t first = SndPlayNote(0, 60 * 256, 100, 100);
    const int v = VoiceOf(first);
    ASSERT_GE(v, 0);
    EXPECT_EQ(gSndVoices[v].tag, -1);
    EXPECT_EQ(gSndVoices[v].noteCount, 255);
    const uint32_t second = SndPlayNote(0, 60 * 256, 100, 100);
    // The first note is still fading on its own voice, so the second one gets another.
    EXPECT_NE(second, first);
    EXPECT_EQ(gSndVoices[v].state, kSndVoiceRelease);
    EXPECT_GE(gSndVoices[v].release, 300);
}

TEST_F(SoundNoteTest, VoiceAllocationFreeThenStoppedThenQuietestUnlessMoreImportant)
{
    MakeBank(0x00FF, 0);
    // Volumes rise with the index, 58 for voice 0 and 59 for voice 1, so voice 0 is the quietest.
    // The ASSERT also shows that free voices are handed out from the lowest index up.
    for (int i = 0; i < kSndLibVoices; ++i) {
        ASSERT_EQ(VoiceOf(SndNoteOn(0, 0, 60 * 256, 60 + i, 60 + i, 127, 0)), i);
    }
    // A stopped voice is taken first.
    SND_VoiceStop(gSndVoices[7].handle);
    // The library still has voice 7 as looped here, so the allocator has to ask the device whether
    // it is playing.
    EXPECT_EQ(SndVoiceAlloc(0), 7);
    gSndVoices[7].state = kSndVoiceLooped;
    SndNoteOn(0, 0, 60 * 256, 80, 80, 127, 0); // replaces voice 7's state with a playing one
    // Otherwise the quietest (voice 0), unless the new priority is below its priority.
    gSndVoices[0].priority = 50;
    // 49 is below the voice's 50, so the request fails and the old sound plays on.
    EXPECT_EQ(SndVoiceAlloc(49), -1);
    EXPECT_EQ(SND_VoiceStatus(gSndVoices[0].handle), 2);
    // An equal priority is enough to take the voice, and the allocator itself stops the old sound.
    EXPECT_EQ(SndVoiceAlloc(50), 0);
    EXPECT_EQ(SND_VoiceStatus(gSndVoices[0].handle), 0);
}

TEST_F(SoundNoteTest, ClockRunsAtMostEvery30MsAndNotWhileSuspended)
{
    MakeBank(W1(40, 8, 5), 0);
    const int v = VoiceOf(SndNoteOn(0, 0, 60 * 256, 127, 127, 63, 0));
    ASSERT_GE(v, 0);
    SndTick();
    const uint32_t pass = gSndLib.lastPass;
    const int32_t volume = gSndVoices[v].volume;
    // Ticks at 1 to 29 ms after the pass must change nothing; the one at 30 ms makes the next
    // pass.
    for (int i = 0; i < 29; ++i) {
        host_.Advance(1);
        SndTick();
    }
    EXPECT_EQ(gSndLib.lastPass, pass);
    EXPECT_EQ(gSndVoices[v].volume, volume);
    host_.Advance(1);
    SndTick();
    EXPECT_EQ(gSndLib.lastPass, pass + 30);
    EXPECT_GT(gSndVoices[v].volume, volume);
    // Suspended: the voices are stopped and nothing advances.
    SndSuspendSequencer(1);
    EXPECT_EQ(SND_VoiceStatus(gSndVoices[v].handle), 0);
    const int32_t held = gSndVoices[v].volume;
    Run(300);
    EXPECT_EQ(gSndVoices[v].volume, held);
    EXPECT_EQ(gSndLib.lastPass, pass + 30);
    SndSuspendSequencer(0);
    Run(40);
    EXPECT_NE(gSndLib.lastPass, pass + 30);
}

TEST_F(SoundNoteTest, KeyOnGuardWaitsTenMillisecondsAfterGuardedPrograms)
{
    const SoundBodyEntry sine = pool_.Add(SoundSynth_Tone(441.0, 8000, 8000), true);
    WriteSounds();
    ASSERT_EQ(LoadBank(SoundBank_WriteHeader(0, 5, 1, {Tone(4, 0, 1), Tone(3, 0, 1)}), {sine}), 0);
    const uint32_t t0 = host_.Clock();
    SndNoteOn(0, 3, 60 * 256, 100, 100, 100, 0);
    EXPECT_EQ(gSndLib.keyOnGuard, 0u);
    SndNoteOn(0, 4, 60 * 256, 100, 100, 100, 0);
    EXPECT_EQ(gSndLib.keyOnGuard, t0 + 10);
    // Before it starts its note, this call has to let the clock run to the guard time; it then
    // clears the guard.
    SndNoteOn(0, 3, 62 * 256, 100, 100, 100, 0);
    EXPECT_GE(host_.Clock(), t0 + 10);
    EXPECT_EQ(gSndLib.keyOnGuard, 0u);
}

TEST_F(SoundNoteTest, PitchBendAndVoicePitchScaleTheFrequency)
{
    MakeBank(0x00FF, 0);
    const int v = VoiceOf(SndNoteOn(0, 0, 60 * 256, 100, 100, 100, 0));
    const int slot = SND_VoiceSlot(gSndVoices[v].handle);
    ASSERT_GE(slot, 0);
    DWORD f = 0;
    // A bend of 128 is one semitone, so 256 takes 44,100 Hz to about 49,501.
    SndProgramPitchBend(0, 256); // two semitones
    gSnd.voices[slot].buffer->GetFrequency(&f);
    EXPECT_NEAR(double(f), 44100 * std::pow(2.0, 2.0 / 12.0), 2.0);
    // From key 60 to 48 is twelve semitones, which halves the rate to about 24,750 Hz; the bend
    // stays in effect.
    SndVoiceSetPitch(v, 60, 0, 48, 0); // an octave down from there
    gSnd.voices[slot].buffer->GetFrequency(&f);
    EXPECT_NEAR(double(f), 44100 * std::pow(2.0, 2.0 / 12.0) / 2.0, 2.0);
}

} // namespace
