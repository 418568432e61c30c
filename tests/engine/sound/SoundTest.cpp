// Game sound over the emulated library on the headless host, with its audio captured: a level's banks and
// sequence bundle, effects by side, volume and pitch, and the sixteen open sequences.
#include "engine/sound/Sound.h"
#include "POS/SYS.h"
#include "PSXEmu/LIBCD.h"
#include "PSXEmu/LIBSND.h"
#include "engine/resources/LvlArchive.h"
#include "engine/resources/ResourceLoader.h"
#include "engine/world/LevelInfo.h"
#include "platform/dsound.h"
#include "platform/host/headless.h"
#include "tests/harness/SoundLevelFixture.h"
#include "tools/datakit/LvlArchiveWriter.h"
#include "tools/datakit/ResourceFileWriter.h"
#include "tools/datakit/SoundWriter.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <filesystem>

namespace {

// Writes a small level archive, loads it through the engine's own loader and plays effects and
// sequences on the headless host. Effects are judged by the captured output or by the volume left
// in the emulated voices, sequences by their table rows. Setup has a fixed order: data directory,
// archive file, sound, then opening the archive. A test has to load level 1 before an effect can
// be heard, and the two low-memory tests also fill the resource heap down to one measured hole.
class SoundTest : public SoundLevelFixture
{
protected:
    void SetUp() override
    {
        SetUpDataDir("kiv_h16_");
        WriteLevel();
        StartSound();
        ASSERT_TRUE(gLvlArchive.Open("\\MI.LVL;1")) << Resource_LastError() << " / " << SYS_ErrorStack.count;
    }

    // The mines' bank plays a looping 441 Hz sine at the centre notes of effects 64 (program 4) and 109
    // (program 9); the shared bank sits in slot 1; the bundle holds rows 0 to 20.
    void WriteLevel()
    {
        // At 44100 samples a second, 441 Hz gives exactly 100 samples a cycle. The pool's bytes go
        // to a file of their own, and the bank bodies below carry only the entry returned here.
        SoundPool pool;
        const SoundBodyEntry sine = pool.Add(SoundSynth_Tone(441.0, 44100, 12000), true);
        ASSERT_TRUE(DataKit_WriteFile(dir / "sounds.dat", pool.Bytes()));
        auto tone = [](int block, uint8_t centre) {
            SoundToneSpec t;
            t.block = block;
            t.centreNote = centre;
            t.priority = 10;
            return t;
        };
        LvlArchiveWriter archive;
        // The centre notes equal the notes of the two effects, so without a pitch change both play
        // the sine at its own 441 Hz.
        archive.Add("MINES.VH", SoundBank_WriteHeader(0, 10, 1, {tone(4, 65), tone(9, 62)}));
        archive.Add("MINES.VB", SoundBank_WriteBody({sine}));
        archive.Add("MONK.VH", SoundBank_WriteHeader(1, 1, 1, {tone(0, 60)}));
        archive.Add("MONK.VB", SoundBank_WriteBody({sine}));
        SequenceWriter seq(480, 500000);
        // One note held for 100000 ticks, so that a row does not run out while a test still
        // expects it to be playing.
        seq.Delta(0).NoteOn(0, 60, 100).Delta(100000).NoteOff(0, 60).Delta(0).EndOfTrack();
        ResourceFileWriter bundle;
        for (int row = 0; row <= 20; ++row) {
            // Each entry's id is made from the file name in the sequence table, which ties the
            // bundle to the table's rows. The music data is the same for all of them.
            bundle.Add(ResourceType_Make("Seq "), uint32_t(ResourceId_FromName(gSequenceTableRows[row].fileName)),
                       seq.Bytes());
        }
        archive.Add("MISEQ.BSQ", bundle.Bytes());
        ResourceFileWriter basic;
        basic.Add(ResourceType_Make("Anim"), 10, std::vector<uint8_t>(kBasicAnimBytes, 0x5A));
        archive.Add("KIVBSIC.BAN", basic.Bytes());
        ASSERT_TRUE(archive.WriteFile(dir / "mi.lvl"));
    }

    void Run(uint32_t ms)
    {
        // Time moves in steps of 10 ms, with the sequences serviced after each one. A length that
        // is no multiple of 10 is rounded up: 25 runs 30.
        for (uint32_t t = 0; t < ms; t += 10) {
            host.Advance(10);
            Sound_ServiceSequences();
        }
    }
    // Left and right loudness of the captured output over ms of play, after which the voices are cut.
    std::pair<double, double> Listen(uint32_t mask, uint32_t ms = 300)
    {
        const double kRate = DSound_OutputFormat().nSamplesPerSec;
        Run(ms);
        const std::vector<uint8_t> bytes = host.AudioCapture();
        std::vector<int16_t> pcm(bytes.size() / 2);
        std::memcpy(pcm.data(), bytes.data(), pcm.size() * 2);
        double sum[2] = {0, 0};
        // The first twentieth of a second is skipped so that the onset does not count; at 44100
        // frames a second that is 2205 frames. A frame is a left and a right sample side by side.
        const size_t from = size_t(kRate / 20), frames = pcm.size() / 2;
        for (size_t f = from; f < frames; ++f) {
            for (int c = 0; c < 2; ++c) {
                sum[c] += double(pcm[f * 2 + c]) * pcm[f * 2 + c];
            }
        }
        // A capture too short to measure divides by 1 instead of 0 and gives a loudness of 0.
        const double n = frames > from ? double(frames - from) : 1.0;
        // Cutting the voices also empties the capture, so the next measurement does not contain
        // this sound.
        Cut(mask);
        return {std::sqrt(sum[0] / n), std::sqrt(sum[1] / n)};
    }
    double Frequency(uint32_t mask)
    {
        const double kRate = DSound_OutputFormat().nSamplesPerSec;
        Run(300);
        const std::vector<uint8_t> bytes = host.AudioCapture();
        std::vector<int16_t> pcm(bytes.size() / 2);
        std::memcpy(pcm.data(), bytes.data(), pcm.size() * 2);
        const size_t from = size_t(kRate / 20), to = pcm.size() / 2;
        int crossings = 0;
        for (size_t f = from + 1; f < to; ++f) {
            // Counts the right channel's rises through zero, one per cycle. Of the 300 ms played
            // about 250 are counted, so 441 Hz gives some 110 rises. One rise more or less shifts
            // the result by about 4 Hz, which stays inside the 3% allowed even at 220.5 Hz.
            crossings += pcm[(f - 1) * 2 + 1] < 0 && pcm[f * 2 + 1] >= 0;
        }
        Cut(mask);
        return crossings * kRate / double(to - from);
    }
    void Cut(uint32_t mask)
    {
        for (int v = 0; v < kSndLibVoices; ++v) {
            // Bit v of the mask stands for voice v, the form in which the play calls return the
            // voices they used.
            if (mask & (1u << v)) {
                SND_VoiceStop(gSndVoices[v].handle);
                gSndVoices[v].state = kSndVoiceFree;
            }
        }
        host.ClearAudioCapture();
    }
    // Fills the heap so that a hole of holeBytes (header included) and less than one small block are left.
    void FillHeapLeaving(uint32_t holeBytes)
    {
        // The hole is reserved first, with the header taken off its size so that the whole block
        // comes to holeBytes.
        ResourceHandle hole = ResourceHeap_Alloc(kFillType, 0, holeBytes - kResourceHeaderSize);
        ASSERT_NE(hole, nullptr);
        // Sizes shrink by a factor of four, from 1 MiB down to 16 bytes, and each is used until it
        // no longer fits. Large blocks thus take most of the room and small ones the remains.
        for (uint32_t size = 1u << 20; size >= 16; size /= 4) {
            while (ResourceHandle h = ResourceHeap_Alloc(kFillType, 1, size)) {
                fill.push_back(h);
            }
        }
        // Released only now, because the loop would otherwise have filled the hole as well.
        ResourceHeap_Release(hole);
    }
    void TearDown() override
    {
        // The filler blocks go back before the base teardown; in tests that never filled the heap
        // the list is empty.
        for (ResourceHandle h : fill) {
            ResourceHeap_Release(h);
        }
        gHero = kNoHero;
        SoundLevelFixture::TearDown();
    }
    // A hero as the engine sees him: an object whose resource slot 0 holds his basic animations.
    GameObject* MakeHero()
    {
        auto* hero = new GameObject(1, 28);
        // Uses the same id and size as the entry in the archive, so that a reload gives back an
        // equal block.
        hero->resources.items[0] = ResourceHeap_Alloc(ResourceType_Make("Anim"), 10, kBasicAnimBytes);
        gHero = reinterpret_cast<Kiv*>(hero);
        return hero;
    }

    static constexpr uint32_t kBasicAnimBytes = 3000;
    static constexpr uint32_t kFillType = ResourceType_Make("Fill");
    // The mines' header (four sectors) fits in it and its body (one more) does not; with the hero's animations
    // freed both fit, and once the body is given back his file fits again.
    static constexpr uint32_t kHole = 9800;
    std::vector<ResourceHandle> fill;

    static int Blocks(uint32_t type)
    {
        int n = 0;
        // Walks the heap from the first block of the type to the last, so the count covers blocks
        // that nothing points to any more.
        for (ResourceHandle h = ResourceHeap_FindFirstOfType(type); h; h = ResourceHeap_FindNextOfType(h)) {
            ++n;
        }
        return n;
    }
};

TEST_F(SoundTest, ALevelLoadsItsBanksAndSequencesOnce)
{
    Sound_LoadLevelSounds(1);
    // The global points at the level table's own list rather than a copy, which is why bank
    // numbers can be read from that table after loading and freeing.
    ASSERT_EQ(gSoundBanks, kLevelInfo[1].soundBanks);
    EXPECT_EQ(gSoundBanks[0].bankNumber, 0);
    EXPECT_EQ(gSharedBank.bankNumber, 1);
    // One header for the level's bank and one for the shared bank.
    EXPECT_EQ(Blocks(ResourceType_Make("VABH")), 2);
    EXPECT_EQ(Blocks(ResourceType_Make("VABB")), 0) << "bodies are released once their samples are in";
    EXPECT_TRUE(Sound_HasSequences());
    EXPECT_NE(gSequenceTableRows[SeqId::MinesAmbience].data, nullptr);
    EXPECT_EQ(gSequenceTableRows[SeqId::Patrol].data, nullptr) << "not in this bundle";
    EXPECT_EQ(Sound_PlaySequence(SeqId::Patrol, 0, 0), 0);

    Sound_LoadLevelBanks(kLevelInfo[1].soundBanks, kLevelInfo[1].effectDepth);
    EXPECT_EQ(Blocks(ResourceType_Make("VABH")), 2) << "the same list loads nothing";

    Sound_FreeLevelSounds();
    EXPECT_EQ(gSoundBanks, nullptr);
    EXPECT_EQ(kLevelInfo[1].soundBanks[0].bankNumber, -1);
    EXPECT_FALSE(Sound_HasSequences());
    EXPECT_EQ(gSequenceTableRows[SeqId::MinesAmbience].data, nullptr);
    EXPECT_EQ(gSharedBank.bankNumber, 1) << "the shared bank stays open";
    EXPECT_EQ(Sfx_Play(SfxId::BodyHit, 0, 0x10000), 0u) << "no level bank, no sound";
}

TEST_F(SoundTest, ABodyThatDoesNotFitFreesTheHerosAnimationsOnceAndReloadsThem)
{
    // The shared bank is in; the level's bank is loaded into a full heap.
    Sound_LoadLevelSounds(1);
    // Freeing the level leaves the shared bank open, so the next load has only the level's own
    // bank to fit in.
    Sound_FreeLevelSounds();
    // The hero's block must exist before the heap is filled, or there would be no room for it.
    GameObject* hero = MakeHero();
    // At 2048 bytes a sector, the header's four take 8192 of the 9800 and leave 1608, too little
    // for the body's one. The 3000 bytes of animations are what makes up the difference.
    FillHeapLeaving(kHole);
    Sound_LoadLevelBanks(kLevelInfo[1].soundBanks, kLevelInfo[1].effectDepth);
    EXPECT_EQ(gBankLoadFreedHero, 1);
    EXPECT_GE(kLevelInfo[1].soundBanks[0].bankNumber, 0) << "loaded once the hero's animations made room";
    ASSERT_NE(hero->resources.items[0], nullptr) << "reloaded from his file";
    const ResourceHeader* anims = ResourceHeap_GetHeader(static_cast<ResourceHandle>(hero->resources.items[0]));
    EXPECT_EQ(anims->id, 10u);
    EXPECT_EQ(anims->refCount, 1);
    // Exactly one block: the old one was really freed, and the file was read once.
    EXPECT_EQ(Blocks(ResourceType_Make("Anim")), 1);
    EXPECT_EQ(ResourceHeap_CheckIntegrity(), "");
}

TEST_F(SoundTest, WithoutAHeroABodyThatDoesNotFitEndsTheLevelsBanks)
{
    Sound_LoadLevelSounds(1);
    Sound_FreeLevelSounds();
    FillHeapLeaving(kHole);
    Sound_LoadLevelBanks(kLevelInfo[1].soundBanks, kLevelInfo[1].effectDepth);
    EXPECT_EQ(gBankLoadFreedHero, 0) << "nothing was freed, so nothing is reloaded";
    EXPECT_EQ(kLevelInfo[1].soundBanks[0].bankNumber, -1);
    EXPECT_EQ(Blocks(ResourceType_Make("Anim")), 0);
    EXPECT_EQ(ResourceHeap_CheckIntegrity(), "");

    // A hero whose slot is empty has nothing to give either.
    auto* emptyHanded = new GameObject(1, 28);
    gHero = reinterpret_cast<Kiv*>(emptyHanded);
    // The failed load may have left this list as the current one, and loading the same list again
    // does nothing, so the banks are freed first to make the second attempt a real one.
    Sound_FreeBanks();
    Sound_LoadLevelBanks(kLevelInfo[1].soundBanks, kLevelInfo[1].effectDepth);
    EXPECT_EQ(gBankLoadFreedHero, 0);
    EXPECT_EQ(emptyHanded->resources.items[0], nullptr);
}

TEST_F(SoundTest, AnEffectOffScreenIsQuieterAndLouderOnItsSide)
{
    Sound_LoadLevelSounds(1);
    // Drops what was captured while loading, so that the first measurement starts with the effect.
    host.ClearAudioCapture();
    const auto [inViewLeft, inViewRight] = Listen(Sfx_PlayAtSide(SfxId::BodyHit, 90, 0, 0x10000));
    // A floor on the loudness, since the comparisons that follow would mean little on silence.
    ASSERT_GT(inViewLeft, 500.0);
    EXPECT_NEAR(inViewLeft, inViewRight, inViewLeft * 0.05);

    const auto [leftL, leftR] = Listen(Sfx_PlayAtSide(SfxId::BodyHit, 90, 3, 0x10000));
    EXPECT_GT(leftL, leftR * 2.0) << "left of the camera: the left channel carries it";
    EXPECT_LT(leftL, inViewLeft * 0.9);
    const auto [rightL, rightR] = Listen(Sfx_PlayAtSide(SfxId::BodyHit, 90, 4, 0x10000));
    EXPECT_GT(rightR, rightL * 2.0);
    // The right side must mirror the left: its loud channel matches the other's within 5%.
    EXPECT_NEAR(rightR, leftL, leftL * 0.05);
    const auto [aboveL, aboveR] = Listen(Sfx_PlayAtSide(SfxId::BodyHit, 90, 1, 0x10000));
    EXPECT_NEAR(aboveL, aboveR, aboveL * 0.05);
    EXPECT_LT(aboveL, inViewLeft * 0.9);

    EXPECT_EQ(Sfx_PlayAtSide(SfxId::BodyHit, 90, 5, 0x10000), 0u) << "farther away: not heard";
}

TEST_F(SoundTest, VolumesByScaleAndSideAndPitchesInFineSteps)
{
    Sound_LoadLevelSounds(1);
    // Reads the level stored in the voice rather than the captured audio, then cuts the voice so
    // that the next play starts afresh. If the mask names several voices the highest one counts.
    auto volumeOf = [this](uint32_t mask) {
        int32_t v = -1;
        for (int i = 0; i < kSndLibVoices; ++i) {
            if (mask & (1u << i)) {
                v = gSndVoices[i].volume;
            }
        }
        Cut(mask);
        return v;
    };
    // Half-scale sources at two thirds of the default: 90 * 2 / 3 = 60.
    EXPECT_EQ(volumeOf(Sfx_Play(SfxId::BodyHit, 0, 0x8000)), volumeOf(Sound_PlayEffect(SfxId::BodyHit, 60, 0, 0)));
    // At full scale the default of 90 applies, so the level must differ from that of 60.
    EXPECT_NE(volumeOf(Sfx_Play(SfxId::BodyHit, 0, 0x10000)), volumeOf(Sound_PlayEffect(SfxId::BodyHit, 60, 0, 0)));
    // To the left: 60 near, 20 far (the louder one sets the voice's level).
    EXPECT_EQ(volumeOf(Sfx_PlayAtSide(SfxId::BodyHit, 90, 3, 0x10000)),
              volumeOf(Sound_PlayEffectStereo(SfxId::BodyHit, 60, 20, 0, 0)));

    struct Case
    {
        const char* name;
        int16_t pitch;
        double hertz;
    };
    // A semitone has 128 steps and an octave 12 * 128 = 1536. The first case is 1536 + 104 = 1640
    // steps, a factor of about 2.096, so 441 Hz becomes about 924. The last should stay near 440.8
    // Hz; if -1 were taken as a whole semitone it would give about 416 and miss the 13 Hz allowed.
    const Case cases[] = {
        {"an octave and 104/128 of a semitone up", 1640, 441.0 * std::pow(2.0, 1640.0 / 1536.0)},
        {"an octave down", -1536, 220.5},
        {"one step below", -1, 441.0 * std::pow(2.0, -1.0 / 1536.0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_NEAR(Frequency(Sfx_PlayPitched(109, 0, c.pitch, 0x10000)), c.hertz, c.hertz * 0.03);
    }
}

TEST_F(SoundTest, SixteenSequencesAreOpenAtMost)
{
    Sound_LoadLevelSounds(1);
    // Rows 0 to 15 use up all sixteen places, which the refusal of row 16 below depends on.
    for (int16_t row = 0; row < 16; ++row) {
        EXPECT_EQ(Sound_PlaySequence(row, 0, 0), 1) << row;
    }
    EXPECT_EQ(gOpenSequenceCount, 16);
    EXPECT_EQ(Sound_PlaySequence(16, 0, 0), 0) << "a seventeenth waits";
    EXPECT_EQ(Sound_PlaySequence(0, 0, 0), 0) << "playing, not restarted";
    EXPECT_TRUE(Sound_IsSequencePlaying(0));
    // Restarting a row that is already open works although every place is taken.
    EXPECT_EQ(Sound_PlaySequence(0, 0, 1), 1) << "restarted";

    Sound_StopSequence(3);
    EXPECT_NE(gSequenceTableRows[3].openNumber, -1) << "a stopped row stays open";
    // Row 16 takes the place of the stopped row 3, which is closed only now. The count therefore
    // stays at 16.
    EXPECT_EQ(Sound_PlaySequence(16, 0, 0), 1) << "once one has finished";
    EXPECT_EQ(gSequenceTableRows[3].openNumber, -1);
    EXPECT_EQ(gOpenSequenceCount, 16);

    Sound_PauseSequence(16);
    // A paused row still counts as playing, so this check cannot tell the two apart; the state
    // read after the resume does.
    EXPECT_TRUE(Sound_IsSequencePlaying(16));
    Sound_PlayOrResumeSequence(16, 0);
    EXPECT_EQ(gSeq[gSequenceTableRows[16].openNumber].state, kSeqPlaying);

    // Unlike stopping a single row, this closes them too: the count drops to 0 and each row loses
    // its open number.
    Sound_StopAllSequences();
    EXPECT_EQ(gOpenSequenceCount, 0);
    for (int16_t row = 0; row <= 16; ++row) {
        EXPECT_EQ(gSequenceTableRows[row].openNumber, -1);
    }
}

} // namespace
