// The sample world's sound through the game's own loading and playing code: banks, effects, voices, sequences.
#include "tools/mksample/SampleSound.h"
#include "tests/harness/SoundLevelFixture.h"

#include "POS/SYS.h"
#include "PSXEmu/LIBCD.h"
#include "PSXEmu/LIBSND.h"
#include "engine/core/GameObject.h"
#include "engine/resources/LvlArchive.h"
#include "engine/resources/ResourceHeap.h"
#include "engine/resources/ResourceLoader.h"
#include "engine/sound/MusicTables.h"
#include "engine/sound/Sound.h"
#include "engine/world/LevelInfo.h"
#include "platform/dsound.h"
#include "platform/host/headless.h"
#include "tools/datakit/LvlArchiveWriter.h"
#include "tools/datakit/ResourceFileWriter.h"
#include "tools/mksample/SampleSoundMusic.h"
#include "tools/mksample/SampleSoundSynth.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <ostream>
#include <set>

// Its own namespace: the test programs compile their files in batches.
namespace sample_sound_test {

namespace {

// Builds the sample world's sound files, writes them into a data directory and plays them through
// the engine's own sound code on a headless host. The fixture does the building and starts the
// sound; a test then calls LoadLevel to fill the library's banks before it looks up or plays a
// note. Step moves the time on, Rms and Pitch measure the captured output, and Cut clears voices
// and capture between sounds. The parameterised tests go through the tables of each LevelCase,
// while the last two tests check the synthesised samples and the built files with no sound
// running.
struct LevelCase
{
    int16_t level;
    const char* archive;
    // It also picks the work of the note test: effect rows on programs outside this set are
    // skipped, and the step notes are tried only when it holds 3.
    std::set<int> programs;    // the effect programs the level's bank must hold
    // Indexes into gSequenceTableRows. Their number is compared with the count of resident
    // sequence blocks, so a row may stand here once only.
    std::vector<int16_t> rows; // the sequence rows of its bundle
};

// The set lacks program 3, so the step notes are not tried on this level. The order of these
// constants matters: kBrewery copies from kMines and must stay below it.
const LevelCase kStart = {0, "\\ST.LVL;1", {0, 1, 2, 7, 9, 10, 23, 24}, {0, 10, 20, 134, 135, 136, 138, 139}};
const LevelCase kMines = {
    1, "\\MI.LVL;1", {0, 3, 6, 9, 10, 23, 24},
    {1, 128, 129, 130, 131, 132, 133, 140, 141, 142, 11, 16, 18, 14, 15}};

// The brewery's end plays the mines' sounds under its own names.
const LevelCase kBrewery = {10, "\\BM.LVL;1", kMines.programs, kMines.rows};

// GoogleTest finds this by argument lookup, so it must stay in the namespace of LevelCase; a
// failing case is then named by its level rather than by its raw bytes.
void PrintTo(const LevelCase& c, std::ostream* os)
{
    *os << "level " << c.level;
}

// The notes of the hero's voice table and of his steps, as {program, note}.
const std::vector<std::pair<int, int>> kHeroNotes = {{24, 56}, {24, 57}, {24, 58}, {24, 59}, {24, 60}, {24, 61},
                                                     {24, 62}, {24, 63}, {24, 64}, {24, 65}, {24, 66}, {24, 67},
                                                     {23, 48}, {23, 58}, {23, 60}, {23, 62}, {23, 63}, {23, 64},
                                                     {23, 66}, {23, 68}, {23, 69}, {23, 70}, {23, 72}, {23, 73}};
const std::vector<std::pair<int, int>> kStepNotes = {{3, 36}, {3, 37}, {3, 38}, {3, 57}, {3, 58},
                                                     {3, 59}, {3, 61}, {3, 67}, {3, 72}, {3, 73}};

class SampleSoundTest : public SoundLevelFixture
{
protected:
    void SetUp() override
    {
        SetUpDataDir("kiv_mksnd_");
        std::string error;
        ASSERT_TRUE(SampleSound_Build(&set, &error)) << error;
        ASSERT_TRUE(DataKit_WriteFile(dir / "sounds.dat", set.soundsDat));
        // Three of the set's five levels go to disk; works and depot are only compared, in the
        // test of two builds.
        WriteArchive("st.lvl", set.startLevel);
        WriteArchive("mi.lvl", set.mines);
        WriteArchive("bm.lvl", set.brewery);
        StartSound();
    }

    void WriteArchive(const char* name, const SampleFiles& files)
    {
        LvlArchiveWriter archive;
        for (const SampleFile& f : files) {
            ASSERT_TRUE(archive.Add(f.name, f.bytes)) << f.name;
        }
        ASSERT_TRUE(archive.WriteFile(dir / name));
    }

    // Binds a level as the game does: the archive is opened first, for the loader reads from it.
    // The checks then pin the level's bank to library number 0 and the shared bank to 1, the
    // numbers the tests below pass as plain constants.
    void LoadLevel(const LevelCase& c)
    {
        ASSERT_TRUE(gLvlArchive.Open(c.archive));
        Sound_LoadLevelSounds(c.level);
        ASSERT_EQ(gSoundBanks, kLevelInfo[c.level].soundBanks);
        ASSERT_EQ(gSoundBanks[0].bankNumber, 0);
        ASSERT_EQ(gSharedBank.bankNumber, 1);
    }

    // The tone a key of a program of a library bank plays; null when none covers it.
    static const SndTone* ToneFor(int bank, int program, int note)
    {
        // The first match wins. A tone with no volume counts as absent, and both ends of the key
        // range belong to it.
        for (const SndTone& t : gSndBanks[bank].tones[program]) {
            if (t.volume != 0 && note >= t.lowKey && note <= t.highKey) {
                return &t;
            }
        }
        return nullptr;
    }

    // A key plays a loaded, non-silent sample, raised no further than the library's voices can go.
    static void ExpectPlayable(int bank, int program, int note, int pitchMax)
    {
        SCOPED_TRACE("bank " + std::to_string(bank) + " program " + std::to_string(program) + " note " +
                     std::to_string(note));
        const SndTone* t = ToneFor(bank, program, note);
        ASSERT_NE(t, nullptr);
        const SND_t& s = gSndBanks[bank].samples[t->sampleIndex];
        ASSERT_NE(s.data, nullptr);
        // An empty sample fails here too, since nothing in an empty range is non-zero.
        EXPECT_TRUE(std::any_of(s.data, s.data + s.size, [](uint8_t b) { return b != 0; }));
        // Pitch offsets count 128 to the semitone and the centre pitch 256. Note 62 raised by 2400
        // is 62 + 18.75 = 80.75, so its tone needs a centre of at least 66.75 (17088) to stay
        // within 14 semitones.
        const double semitones = note + pitchMax / 128.0 - t->centrePitch / 256.0;
        EXPECT_LE(semitones, 14.0) << "above the highest rate a voice can play";
    }

    // Silences single notes at once and drops what was captured, so the next measurement holds its
    // own sound only. It does not stop a sequence: one still playing would start new notes at the
    // next Step.
    void Cut()
    {
        for (SndVoice& v : gSndVoices) {
            if (v.state != kSndVoiceFree) {
                SND_VoiceStop(v.handle);
                v.state = kSndVoiceFree;
            }
        }
        host.ClearAudioCapture();
    }

    void Step(uint32_t ms)
    {
        host.Advance(ms);
        Sound_ServiceSequences();
    }

    // Loudness of what was captured since the last Cut, so callers cut before they play. Time runs
    // in steps of 10 ms to keep the sequences served.
    double Rms(uint32_t ms)
    {
        // The first 20 ms stay out of the mean. This counts frames; the loop below doubles it
        // because left and right samples alternate. At 44100 Hz that is 882 frames, or 1764
        // samples.
        const size_t skip = size_t(DSound_OutputFormat().nSamplesPerSec / 50);
        for (uint32_t t = 0; t < ms; t += 10) {
            Step(10);
        }
        const std::vector<uint8_t> bytes = host.AudioCapture();
        std::vector<int16_t> pcm(bytes.size() / 2);
        std::memcpy(pcm.data(), bytes.data(), pcm.size() * 2);
        double sum = 0;
        size_t n = 0;
        for (size_t i = skip * 2; i < pcm.size(); ++i, ++n) {
            sum += double(pcm[i]) * pcm[i];
        }
        // A capture no longer than the skipped part gives 0 instead of a division by zero.
        return n ? std::sqrt(sum / double(n)) : 0.0;
    }

    // The strongest period of the left channel by autocorrelation, as a frequency.
    double Pitch(uint32_t ms, double lowHz, double highHz)
    {
        for (uint32_t t = 0; t < ms; t += 10) {
            Step(10);
        }
        const double rate = DSound_OutputFormat().nSamplesPerSec;
        const std::vector<uint8_t> bytes = host.AudioCapture();
        // A frame is four bytes, two 16-bit channels; the copy below takes the first two, the left
        // one.
        std::vector<double> x(bytes.size() / 4);
        for (size_t i = 0; i < x.size(); ++i) {
            int16_t s;
            std::memcpy(&s, bytes.data() + i * 4, 2);
            x[i] = s;
        }
        // Leaves out the first 10 ms and compares at most the next 100 ms. The capture must be
        // longer than 10 ms, as the subtraction is unsigned.
        const size_t from = size_t(rate / 100), count = std::min<size_t>(x.size() - from, size_t(rate / 10));
        double best = -1e300;
        int bestLag = 0;
        // The bounds swap over, for a high frequency has a short period. For 220 Hz searched from
        // 146.7 to 330 Hz at 44100 Hz, the lags run from 133 to 300; the best is 200, which gives
        // 220.5 Hz.
        for (int lag = int(rate / highHz); lag <= int(rate / lowHz); ++lag) {
            double c = 0;
            for (size_t i = from; i + size_t(lag) < from + count; ++i) {
                c += x[i] * x[i + size_t(lag)];
            }
            // Being strict, this keeps the shortest of equal lags. Silence scores 0 everywhere and
            // so reports the top of the range, which the caller's tolerance rejects.
            if (c > best) {
                best = c;
                bestLag = lag;
            }
        }
        Cut();
        return bestLag ? rate / bestLag : 0.0;
    }

    static int Blocks(uint32_t type)
    {
        int n = 0;
        for (ResourceHandle h = ResourceHeap_FindFirstOfType(type); h; h = ResourceHeap_FindNextOfType(h)) {
            ++n;
        }
        return n;
    }

    SampleSoundSet set;
};

class SampleSoundLevelTest : public SampleSoundTest, public ::testing::WithParamInterface<LevelCase>
{
};

TEST_P(SampleSoundLevelTest, EveryNoteTheGamePlaysFindsASample)
{
    const LevelCase& c = GetParam();
    LoadLevel(c);
    int effects = 0;
    for (int16_t row = 0; row < kSoundEffectCount; ++row) {
        const SoundEffectDef& d = kSoundEffectTable[row];
        if (d.defaultVolume == 0 || !c.programs.count(d.program)) {
            continue;
        }
        SCOPED_TRACE("effect " + std::to_string(row));
        // Either pitch bound may be the larger one, and the higher is what could go past the
        // voice's top rate.
        ExpectPlayable(0, d.program, d.note, std::max<int>(d.pitchMax, d.pitchMin));
        EXPECT_NE(Sfx_Play(row, 0, 0x10000), 0u);
        // Frees the voice after each effect, so a long table cannot use them all up and make a
        // later play return 0.
        Cut();
        ++effects;
    }
    // Guards against a loop that skipped nearly every row and so proved nothing.
    EXPECT_GT(effects, 20);
    // The change sound and the flash that goes with it.
    ExpectPlayable(0, 0, 36, 0);
    EXPECT_NE(Sound_PlayNote(0, 0, 36, 70, 0, 0), 0u);
    ExpectPlayable(0, 9, 62, 2400);
    Cut();
    std::vector<std::pair<int, int>> notes = kHeroNotes;
    if (c.programs.count(3)) {
        notes.insert(notes.end(), kStepNotes.begin(), kStepNotes.end());
    }
    for (const auto& [program, note] : notes) {
        // 127 is just under one semitone, so each note is checked with that much room above it.
        ExpectPlayable(0, program, note, 127);
        EXPECT_NE(Sound_PlayNote(0, int16_t(program), int16_t(note), 100, 0, 0), 0u);
        Cut();
    }
    // The shared bank's chant and bell.
    ExpectPlayable(1, 0, 45, 0);
    ExpectPlayable(1, 1, 88, 0);
}

TEST_P(SampleSoundLevelTest, EveryBundledSequenceRunsToItsEndOrLoops)
{
    const LevelCase& c = GetParam();
    LoadLevel(c);
    EXPECT_EQ(Blocks(ResourceType_Make("Seq ")), int(c.rows.size())) << "a chunk no row binds stays resident";
    for (int16_t row : c.rows) {
        SCOPED_TRACE("row " + std::to_string(row) + " " + gSequenceTableRows[row].fileName);
        SequenceTableRow& r = gSequenceTableRows[row];
        ASSERT_NE(r.data, nullptr);
        int length = 0;
        // Stays 0 for a row that is no music piece; that is how the code below tells pieces from
        // voice lines.
        for (const MusicPiece& p : kMusicPieceTable) {
            length = p.row == row ? p.length : length;
        }
        // Music pieces and voice lines play once; ambiences and chants are played for ever.
        const bool once = length > 0 || row == SeqId::Oops || row == SeqId::StopIt;
        ASSERT_EQ(Sound_PlaySequence(row, once ? 1 : 0, 1), 1);
        const int slot = r.openNumber;
        ASSERT_GE(slot, 0);
        // Lengths are in thirtieths of a second: 300 gives 10000 ms and a limit of 12000. A voice
        // line has length 0 and gets 2000 ms; a looping row is watched for 30 seconds.
        const uint32_t limitMs = once ? uint32_t(length * 1000 / 30 + 2000) : 30000;
        uint32_t elapsed = 0, lastPos = gSeq[slot].pos;
        int wraps = 0, mostVoices = 0;
        bool sounded = false;
        while (elapsed < limitMs && SeqIsPlaying(slot, 0)) {
            Step(30);
            elapsed += 30;
            int voices = 0;
            for (const SndVoice& v : gSndVoices) {
                // A sequence's voices carry its slot in the tag above the low four bits, so tag 37
                // belongs to slot 2. Negative tags are not counted.
                if (v.state != kSndVoiceFree && v.tag >= 0 && v.tag / 16 == slot) {
                    ++voices;
                }
            }
            sounded = sounded || voices > 0;
            mostVoices = std::max(mostVoices, voices);
            // The read position falls only when the sequence jumps back, so each fall is one time
            // round.
            wraps += gSeq[slot].pos < lastPos;
            lastPos = gSeq[slot].pos;
            // Keeps the capture from growing through the long runs; its content is not used here.
            if (elapsed % 3000 == 0) {
                host.ClearAudioCapture();
            }
        }
        EXPECT_TRUE(sounded);
        EXPECT_LE(mostVoices, kSndLibVoices / 2) << "the music leaves half the voices to the effects";
        if (once) {
            ASSERT_FALSE(SeqIsPlaying(slot, 0)) << "still playing after " << elapsed << " ms";
            // The position stands just past the last bytes read. FF 2F is the MIDI end-of-track
            // event, so finding it there shows that the track was played out.
            const uint32_t pos = gSeq[slot].pos;
            ASSERT_GE(pos, 2u);
            EXPECT_EQ(gSeq[slot].data[pos - 2], 0xFF) << "stopped by an error, not at the end of the track";
            EXPECT_EQ(gSeq[slot].data[pos - 1], 0x2F);
            if (length > 0) {
                // A piece fills the time the music controller gives it before the next one starts.
                const double pieceMs = length * 1000.0 / 30.0;
                // For a length of 300 the end must fall between 9000 and 10100 ms.
                EXPECT_GE(elapsed, pieceMs * 0.9);
                EXPECT_LE(elapsed, pieceMs + 100.0);
            }
        } else {
            EXPECT_TRUE(SeqIsPlaying(slot, 0));
            EXPECT_GE(wraps, 2) << "a sequence played for ever goes round";
        }
        // Stopped first, then closed, then cut, so that no voice or open sequence carries over
        // into the next row's counts.
        Sound_StopSequence(row);
        Sound_CloseFinishedSequences();
        Cut();
    }
}

INSTANTIATE_TEST_SUITE_P(Levels, SampleSoundLevelTest, ::testing::Values(kStart, kMines, kBrewery),
                         [](const ::testing::TestParamInfo<LevelCase>& param) {
                             // Test names must be unique within the suite, and the last branch
                             // takes every other level, so a fourth case needs a branch of its
                             // own.
                             return param.param.level == 0   ? std::string("Start")
                                    : param.param.level == 1 ? std::string("Mines")
                                                             : std::string("Brewery");
                         });

TEST_F(SampleSoundTest, EffectsAndAmbienceAreHeard)
{
    LoadLevel(kStart);
    Cut();
    ASSERT_NE(Sfx_Play(SfxId::MenuTick, 0, 0x10000), 0u);
    EXPECT_GT(Rms(150), 50.0) << "the menu tick, a quiet effect";
    Cut();
    ASSERT_NE(Sound_PlayNote(0, 0, 36, 70, 0, 0), 0u);
    EXPECT_GT(Rms(250), 150.0) << "the change sound";
    Cut();
    ASSERT_NE(Sound_PlayNote(0, 24, 60, 115, 0, 0), 0u);
    EXPECT_GT(Rms(150), 150.0) << "a voice";
    Cut();
    // Comes last because Cut would leave the sequence running under a later measurement.
    ASSERT_EQ(Sound_PlaySequence(SeqId::OptionsAmbience, 0, 1), 1);
    EXPECT_GT(Rms(1500), 150.0) << "the options ambience";
}

TEST_F(SampleSoundTest, TheTunesInstrumentsSoundAtTheirKeys)
{
    LoadLevel(kMines);
    Cut();
    struct Case
    {
        int program, note;
    };
    for (const Case& k : {Case{kSampleProgramPluck, 64}, Case{kSampleProgramPluck, 52}, Case{kSampleProgramHum, 45},
                          Case{kSampleProgramHum, 57}}) {
        SCOPED_TRACE("program " + std::to_string(k.program) + " note " + std::to_string(k.note));
        ASSERT_NE(Sound_PlayNote(0, int16_t(k.program), int16_t(k.note), 120, 0, 0), 0u);
        // Equal temperament with note 69 at 440 Hz: note 57 gives 220 and note 45 gives 110. The
        // search spans a factor of 1.5 each way, which keeps the octaves out, and 3% is about half
        // a semitone.
        const double expected = 440.0 * std::pow(2.0, (k.note - 69) / 12.0);
        EXPECT_NEAR(Pitch(200, expected / 1.5, expected * 1.5), expected, expected * 0.03);
    }
}

// A loop wraps no harder than it moves anywhere inside; a one-shot starts and ends at rest.
TEST(SampleSoundBuild, SamplesLoopAndEndWithoutAClick)
{
    for (int i = 0; i < kSampleSampleCount; ++i) {
        SCOPED_TRACE("sample " + std::to_string(i));
        const std::vector<int16_t> v = SampleSynth_Make(SampleSample(i));
        ASSERT_GT(v.size(), 1000u);
        int steepest = 0, peak = 0;
        for (size_t k = 0; k + 1 < v.size(); ++k) {
            steepest = std::max(steepest, std::abs(v[k + 1] - v[k]));
            peak = std::max(peak, std::abs(int(v[k])));
        }
        EXPECT_GT(peak, 8000);
        if (SampleSynth_Info(SampleSample(i)).loops) {
            // The step from the last value to the first is what a loop plays at its seam.
            EXPECT_LE(std::abs(v.front() - v.back()), steepest);
        } else {
            // With a peak of 12000 the ends may lie up to 120 from zero.
            EXPECT_LE(std::abs(int(v.front())), peak / 100);
            EXPECT_LE(std::abs(int(v.back())), peak / 100);
        }
    }
}

TEST(SampleSoundBuild, TwoBuildsAreTheSameAndSmall)
{
    SampleSoundSet a, b;
    std::string error;
    ASSERT_TRUE(SampleSound_Build(&a, &error)) << error;
    ASSERT_TRUE(SampleSound_Build(&b, &error)) << error;
    // Compared inside EXPECT_TRUE, so a mismatch does not print whole files of bytes.
    EXPECT_TRUE(a.soundsDat == b.soundsDat);
    size_t total = a.soundsDat.size();
    for (const auto& [x, y] :
         {std::pair{&a.startLevel, &b.startLevel}, std::pair{&a.mines, &b.mines}, std::pair{&a.works, &b.works},
          std::pair{&a.depot, &b.depot}, std::pair{&a.brewery, &b.brewery}}) {
        // Must hold before the loop, which indexes both lists by the first one's size.
        ASSERT_EQ(x->size(), y->size());
        for (size_t i = 0; i < x->size(); ++i) {
            EXPECT_EQ((*x)[i].name, (*y)[i].name);
            EXPECT_TRUE((*x)[i].bytes == (*y)[i].bytes) << (*x)[i].name;
            total += (*x)[i].bytes.size();
        }
    }
    EXPECT_LT(total, size_t(900 * 1024));
}

} // namespace

} // namespace sample_sound_test
