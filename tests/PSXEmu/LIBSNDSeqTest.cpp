// Sequencer: data-kit sequences opened, played at their tempo on a bank, looped, chained and stopped; bad
// headers and damaged event data refused or contained.
#include "SoundTestSupport.h"

#include <algorithm>

namespace {

std::vector<std::pair<int, uint32_t>> gCalls; // (value, clock) of every sequence callback

void RecordCall(int, int, int value)
{
    gCalls.emplace_back(value, timeGetTime());
}

// A marker the sequence reports through its callback: NRPN 40 with the value.
SequenceWriter& Mark(SequenceWriter& w, int value)
{
    return w.Control(0, 99, 40).Delta(0).Control(0, 6, value);
}

class SeqTest : public SoundLibTest
{
protected:
    void SetUp() override
    {
        SoundLibTest::SetUp();
        gCalls.clear();
        const SoundBodyEntry sine = pool_.Add(SoundSynth_Tone(441.0, 44100, 8000), true);
        WriteSounds();
        std::vector<SoundToneSpec> tones;
        for (int p = 0; p < 3; ++p) {
            SoundToneSpec t;
            t.block = p;
            t.sampleNumber = 1;
            tones.push_back(t);
        }
        ASSERT_EQ(LoadBank(SoundBank_WriteHeader(0, 3, 1, tones), {sine}), 0);
    }

    int Open(const SequenceWriter& w)
    {
        seqs_.push_back(w.Bytes());
        const int slot = SeqOpen(seqs_.back().data(), uint32_t(seqs_.back().size()), 0);
        if (slot >= 0) {
            SeqSetCallback(slot, RecordCall);
        }
        return slot;
    }
    std::vector<uint32_t> CallTimes(uint32_t origin) const
    {
        std::vector<uint32_t> t;
        for (const auto& c : gCalls) {
            t.push_back(c.second - origin);
        }
        return t;
    }
    int VoicesOfSlot(int slot) const
    {
        int n = 0;
        for (const SndVoice& v : gSndVoices) {
            n += v.state != kSndVoiceFree && v.state != kSndVoiceRelease && v.tag != -1 && v.tag / 16 == slot;
        }
        return n;
    }

    std::vector<std::vector<uint8_t>> seqs_;
};

TEST_F(SeqTest, HeaderTimingAndRefusals)
{
    struct Case
    {
        const char* name;
        int16_t resolution;
        uint32_t tempo;
        uint32_t version;
        int32_t tick; // -1: refused
    };
    const Case cases[] = {
        {"480 at 500,000", 480, 500000, 1, 1071},
        {"96 at 500,000", 96, 500000, 0, 5000},
        {"frame based 29 x 40", int16_t(0xE228), 0, 1, 1000000 / 1160},
        {"tick over 30 ms stays", 1, 40000, 1, 40000},
        {"version 2", 480, 500000, 2, -1},
        {"resolution 0", 0, 500000, 1, -1},
        {"tempo below resolution", 480, 100, 1, -1},
        {"frame based, low byte 0", int16_t(0xE200), 0, 1, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SequenceWriter w(c.resolution, c.tempo, c.version);
        w.Delta(0).EndOfTrack().Delta(0);
        const int slot = Open(w);
        if (c.tick < 0) {
            EXPECT_EQ(slot, -1);
            continue;
        }
        ASSERT_GE(slot, 0);
        EXPECT_EQ(gSeq[slot].tickLength, uint32_t(c.tick));
        EXPECT_EQ(gSeq[slot].volume, 112);
        EXPECT_EQ(gSeq[slot].next, -1);
        SeqClose(slot);
    }
    std::vector<uint8_t> bad = SequenceWriter(480, 500000).Delta(0).EndOfTrack().Delta(0).Bytes();
    bad[0] = 'q';
    EXPECT_EQ(SeqOpen(bad.data(), uint32_t(bad.size()), 0), -1);
    EXPECT_EQ(SeqOpen(bad.data(), 10, 0), -1);
}

TEST_F(SeqTest, The33rdOpenClosesSlot0)
{
    SequenceWriter w(96, 500000);
    w.Delta(0).EndOfTrack().Delta(0);
    for (int i = 0; i < kSeqSlots; ++i) {
        ASSERT_EQ(Open(w), i);
    }
    SeqPlay(0, 1, 0);
    EXPECT_EQ(Open(w), 0);
    EXPECT_EQ(gSeq[0].state, kSeqStopped);
}

TEST_F(SeqTest, NotesPlayAtTheirTicks)
{
    // 96 ticks a quarter at 500,000 us: 5,000 us a tick, so 96 ticks are 480 ms.
    SequenceWriter w(96, 500000);
    w.Delta(0)
        .Program(0, 1)
        .Delta(0)
        .NoteOn(0, 60, 100)
        .Delta(96)
        .NoteOn(0, 64, 100)
        .Delta(48)
        .NoteOff(0, 60)
        .Delta(48)
        .EndOfTrack()
        .Delta(0);
    const int slot = Open(w);
    ASSERT_GE(slot, 0);
    host_.Advance(kSndTickMs); // the clock's last pass was at the bank load
    const uint32_t t0 = host_.Clock();
    ASSERT_EQ(SeqPlay(slot, 1, 1), 0);
    std::vector<uint32_t> starts;
    for (int i = 0; i < 100; ++i) {
        SndTick();
        for (const SndVoice& v : gSndVoices) {
            const bool held = v.state != kSndVoiceFree && v.state != kSndVoiceRelease;
            if (held && v.tag == slot * 16 && std::find(starts.begin(), starts.end(), v.start - t0) == starts.end()) {
                starts.push_back(v.start - t0);
                EXPECT_EQ(v.program, 1);
            }
        }
        host_.Advance(10);
    }
    ASSERT_EQ(starts.size(), 2u);
    EXPECT_EQ(starts[0], 0u);
    EXPECT_GE(starts[1], 480u); // due at 480 ms, played by the first 30 ms pass after it
    EXPECT_LT(starts[1], 480u + kSndTickMs);
    EXPECT_EQ(SeqIsPlaying(slot, 0), 0); // one repeat: stopped at the end
    EXPECT_EQ(VoicesOfSlot(slot), 0);    // and its notes released
}

TEST_F(SeqTest, RepeatCountsLoopAndZeroLoopsUntilStopped)
{
    for (const uint32_t repeat : {1u, 2u, 0u}) {
        SCOPED_TRACE(repeat);
        gCalls.clear();
        SequenceWriter w(96, 500000);
        w.Delta(0);
        Mark(w, 7).Delta(96).NoteOn(0, 60, 90).Delta(0).EndOfTrack().Delta(0);
        const int slot = Open(w);
        const uint32_t t0 = host_.Clock();
        SeqPlay(slot, 1, repeat);
        Run(3000);
        if (repeat == 0) {
            EXPECT_GE(gCalls.size(), 6u); // every 480 ms, for as long as it runs
            EXPECT_EQ(SeqIsPlaying(slot, 0), 1);
            SeqStop(slot);
        } else {
            EXPECT_EQ(gCalls.size(), repeat);
            EXPECT_EQ(SeqIsPlaying(slot, 0), 0);
        }
        // The loop's marks are one pass (480 ms) apart.
        const std::vector<uint32_t> times = CallTimes(t0);
        for (size_t i = 1; i < times.size(); ++i) {
            EXPECT_NEAR(double(times[i] - times[i - 1]), 480.0, 30.0);
        }
        EXPECT_EQ(VoicesOfSlot(slot), 0);
        SeqClose(slot);
    }
}

TEST_F(SeqTest, AStoppedSequenceStartsItsChainedOne)
{
    SequenceWriter first(96, 500000);
    first.Delta(0);
    Mark(first, 1).Delta(96).EndOfTrack().Delta(0);
    SequenceWriter second(96, 500000);
    second.Delta(0);
    Mark(second, 2).Delta(96).EndOfTrack().Delta(0);
    const int a = Open(first);
    const int b = Open(second);
    SeqSetNext(a, int16_t(b));
    SeqPlay(a, 1, 1);
    Run(2000);
    ASSERT_EQ(gCalls.size(), 2u);
    EXPECT_EQ(gCalls[0].first, 1);
    EXPECT_EQ(gCalls[1].first, 2);
    EXPECT_NEAR(double(gCalls[1].second - gCalls[0].second), 480.0, 30.0);
    EXPECT_EQ(gSeq[a].next, -1);
    EXPECT_EQ(SeqIsPlaying(b, 0), 0); // played once (repeat 1) and stopped
}

TEST_F(SeqTest, NoteCountsOfRepeatedNotes)
{
    SequenceWriter w(96, 500000);
    w.Delta(0)
        .NoteOn(2, 60, 100)
        .Delta(10)
        .NoteOn(2, 60, 100)
        .Delta(10)
        .NoteOff(2, 60)
        .Delta(10)
        .NoteOn(2, 60, 0)
        .Delta(1000)
        .EndOfTrack()
        .Delta(0);
    const int slot = Open(w);
    SeqPlay(slot, 1, 1);
    auto voicesOfNote = [&] {
        std::vector<std::pair<uint32_t, int>> v; // (start, note count) of the held voices, oldest first
        for (const SndVoice& voice : gSndVoices) {
            if (voice.state != kSndVoiceFree && voice.state != kSndVoiceRelease && voice.tag == slot * 16 + 2) {
                v.emplace_back(voice.start, voice.noteCount);
            }
        }
        std::sort(v.begin(), v.end());
        return v;
    };
    SeqTick(slot); // the library clock passed a moment ago, at the bank load
    ASSERT_EQ(voicesOfNote().size(), 1u);
    host_.Advance(50);
    SndTick();
    auto held = voicesOfNote();
    ASSERT_EQ(held.size(), 2u);
    EXPECT_EQ(held[0].second, 1);
    EXPECT_EQ(held[1].second, 2);
    host_.Advance(50);
    SndTick(); // the note-off releases the older voice
    held = voicesOfNote();
    ASSERT_EQ(held.size(), 1u);
    EXPECT_EQ(held[0].second, 1);
    host_.Advance(50);
    SndTick(); // a note-on with velocity 0 is a note-off too
    EXPECT_TRUE(voicesOfNote().empty());
}

TEST_F(SeqTest, NrpnLoopsCountDownAndTempoEventsChangeTheTick)
{
    // Loop start with count 2: the marked body plays three times, then the tempo halves the tick.
    SequenceWriter w(96, 500000);
    w.Delta(0).Control(0, 99, 20).Delta(0).Control(0, 6, 2).Delta(0);
    Mark(w, 1).Delta(96).Control(0, 99, 30).Delta(0).Control(0, 6, 0).Delta(0).Tempo(250000).Delta(0);
    Mark(w, 2).Delta(96);
    Mark(w, 3).Delta(0).EndOfTrack().Delta(0);
    const int slot = Open(w);
    const uint32_t t0 = host_.Clock();
    SeqPlay(slot, 1, 1);
    Run(3000);
    ASSERT_EQ(gCalls.size(), 5u);
    const std::vector<uint32_t> times = CallTimes(t0);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(gCalls[i].first, 1);
        EXPECT_NEAR(double(times[i]), 480.0 * i, 30.0);
    }
    EXPECT_EQ(gSeq[slot].tickLength, 2500u); // from the whole 24-bit tempo
    EXPECT_NEAR(double(times[4] - times[3]), 240.0, 30.0);
}

TEST_F(SeqTest, LoopsThatTakeNoTimeCannotHangAPass)
{
    SequenceWriter w(96, 500000);
    w.Delta(0);
    Mark(w, 5).Delta(0).EndOfTrack().Delta(0);
    const int slot = Open(w);
    SeqPlay(slot, 1, 0);
    for (int pass = 1; pass <= 5; ++pass) {
        SndTick();
        host_.Advance(kSndTickMs);
        EXPECT_LE(gCalls.size(), size_t(pass) * 2);
    }
    EXPECT_GE(gCalls.size(), 5u); // it still plays, one loop per pass
    EXPECT_EQ(SeqIsPlaying(slot, 0), 1);
    // A tick length of 0 set from outside is contained the same way.
    SeqSetTempo(slot, 0, 0);
    SequenceWriter timed(96, 500000);
    timed.Delta(0);
    Mark(timed, 6).Delta(50).EndOfTrack().Delta(0);
    const int other = Open(timed);
    SeqPlay(other, 1, 0);
    SeqSetTempo(other, 0, 0);
    Run(100);
    EXPECT_EQ(SeqIsPlaying(other, 0), 1);
}

TEST_F(SeqTest, DamagedDataEndsThePassOrStopsTheSequence)
{
    struct Case
    {
        const char* name;
        std::vector<uint8_t> events; // after the header
        bool playing;                // after a second of ticks
    };
    const Case cases[] = {
        {"no end of track", {0x00, 0x90, 60, 90, 0x10}, false},
        {"event cut short", {0x00, 0x90, 60}, false},
        {"meta length past the end", {0x00, 0xFF, 0x01, 0x7F, 'a'}, false},
        {"sysex length past the end", {0x00, 0xF0, 0x8F, 0xFF, 0xFF, 0x7F}, false},
        {"delta longer than four bytes", {0x00, 0x90, 60, 90, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F}, false},
        {"data byte without running status", {0x00, 0x3C, 0x40}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SequenceWriter w(96, 500000);
        w.Raw(c.events);
        const int slot = Open(w);
        ASSERT_GE(slot, 0);
        SeqPlay(slot, 1, 0);
        Run(1000);
        EXPECT_EQ(SeqIsPlaying(slot, 0), c.playing ? 1 : 0);
        if (c.playing) {
            EXPECT_EQ(gSeq[slot].pos, kSeqHeaderSize + 1); // stays at the byte it cannot read
        }
        SeqClose(slot);
    }
}

TEST_F(SeqTest, VolumePanPitchBendPauseAndResume)
{
    SeqSetVolume(3, 100, 60);
    EXPECT_EQ(gSeq[3].volume, 70); // ((100 + 60) / 2) * 112 / 128
    SequenceWriter w(96, 500000);
    w.Delta(0)
        .Control(0, 10, 0)
        .Delta(0)
        .NoteOn(0, 60, 100)
        .Delta(10)
        .PitchBend(0, 0x5000)
        .Delta(200)
        .EndOfTrack()
        .Delta(0);
    const int slot = Open(w);
    SeqPlay(slot, 1, 1);
    SeqTick(slot);
    int v = -1;
    for (int i = 0; i < kSndLibVoices; ++i) {
        if (gSndVoices[i].state != kSndVoiceFree && gSndVoices[i].tag == slot * 16) {
            v = i;
        }
    }
    ASSERT_GE(v, 0);
    const int snd = SND_VoiceSlot(gSndVoices[v].handle);
    ASSERT_GE(snd, 0);
    // Pause holds the sequence where it is; the bend (20480 - 16384) / 16 = 256, two semitones, waits.
    SeqPause(slot);
    Run(200);
    DWORD f = 0;
    gSnd.voices[snd].buffer->GetFrequency(&f);
    EXPECT_EQ(f, 44100u);
    SeqResume(slot);
    Run(100);
    gSnd.voices[snd].buffer->GetFrequency(&f);
    EXPECT_NEAR(double(f), 44100.0 * std::pow(2.0, 2.0 / 12.0), 2.0);
    EXPECT_EQ(SeqIsPlaying(slot, 1), 0);
}

} // namespace

TEST_F(SeqTest, QuittingTheLibraryEndsItsSequences)
{
    // The sequence's bytes are the caller's: after the quit they may go, and a later sound tick must not play them.
    SequenceWriter w(96, 500000);
    w.Delta(0).Program(0, 1).Delta(0).NoteOn(0, 60, 100).Delta(96).NoteOff(0, 60).Delta(0).EndOfTrack().Delta(0);
    const int slot = Open(w);
    ASSERT_GE(slot, 0);
    ASSERT_EQ(SeqPlay(slot, 1, 1), 0);
    SndLibQuit();
    for (const SeqState& s : gSeq) {
        EXPECT_EQ(s.data, nullptr);
        EXPECT_NE(s.state, kSeqPlaying);
    }
    SndLibInit(); // for the fixture's own quit
}
