// The program started in the process on the sample world and paced as in play (no "-qvnoskip") on the headless
// host: every frame is shown, each spans a paced frame's 33 ms, and music plays at its tempo against the frames.
#include "POS/TMR.h"
#include "PSXEmu/LIBSND.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Shell.h"
#include "engine/sound/Sound.h"
#include "engine/sound/SoundTables.h"
#include "tests/harness/SampleProgramTest.h"
#include "tools/datakit/SoundWriter.h"
#include "tools/mksample/SampleSoundMusic.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr int kFrames = 90;
constexpr uint32_t kPacedFrameMs = 33;
constexpr uint32_t kClickEveryMs = 500;

class PacedRunTest : public SampleProgramTest
{
protected:
    PacedRunTest() : SampleProgramTest("paced", true) {}

    // Where a sound starts after at least 200 ms of quiet, in milliseconds from the capture's start.
    std::vector<double> Onsets() const
    {
        const std::vector<uint8_t> bytes = host_.AudioCapture();
        const double rate = host_.AudioFormatOpened().sampleRate;
        std::vector<double> at;
        size_t quiet = size_t(rate);
        for (size_t i = 0; i + 4 <= bytes.size(); i += 4) {
            int16_t l, r;
            std::memcpy(&l, &bytes[i], 2);
            std::memcpy(&r, &bytes[i + 2], 2);
            if (std::abs(l) + std::abs(r) < 500) {
                ++quiet;
                continue;
            }
            if (quiet >= size_t(rate / 5)) {
                at.push_back(double(i / 4) * 1000.0 / rate);
            }
            quiet = 0;
        }
        return at;
    }

};

TEST_F(PacedRunTest, EveryFrameIsShownAndMusicKeepsItsTempo)
{
    RunFrames(10);
    // The title's own music is stopped and dies away; then a known sequence plays: a click every half second.
    Sound_StopAll();
    RunFrames(30);
    SequenceWriter w(kSampleSeqResolution, kSampleSeqTempo); // a tick is a millisecond
    w.Delta(0).Program(0, kSampleProgramTick);
    for (int k = 0; k < 8; ++k) {
        w.Delta(k == 0 ? 0 : kClickEveryMs - 60).NoteOn(0, kSampleTickNote, 110).Delta(60).NoteOff(0, kSampleTickNote);
    }
    w.Delta(kClickEveryMs).EndOfTrack();
    const std::vector<uint8_t> clicks = w.Bytes();
    const int slot = SeqOpen(clicks.data(), uint32_t(clicks.size()), gSoundBanks[0].bankNumber);
    ASSERT_GE(slot, 0);
    host_.ClearAudioCapture();
    ASSERT_EQ(SeqPlay(slot, 1, 1), 0);

    const uint64_t shownBefore = host_.FrameCount();
    const uint32_t presentedBefore = TMR_GetFrameCount();
    const uint32_t clockBefore = host_.Clock();
    for (int i = 0; i < kFrames; ++i) {
        ASSERT_TRUE(Engine_RunFrame());
        EXPECT_EQ(gDrawThisFrame, 1) << "frame " << i << " skipped";
    }
    EXPECT_EQ(host_.FrameCount() - shownBefore, uint64_t(kFrames));
    EXPECT_EQ(TMR_GetFrameCount() - presentedBefore, uint32_t(kFrames));
    EXPECT_NEAR(double(host_.Clock() - clockBefore), kFrames * kPacedFrameMs, 1.0);

    // The mix spans the frames' time, and in it the clicks stand half a second apart, each to within the
    // sound tick's 30 ms pace.
    const double capturedMs = double(host_.AudioCapture().size() / 4) * 1000.0 / host_.AudioFormatOpened().sampleRate;
    EXPECT_NEAR(capturedMs, kFrames * kPacedFrameMs, 2.0);
    const std::vector<double> onsets = Onsets();
    ASSERT_EQ(onsets.size(), size_t(kFrames * kPacedFrameMs / kClickEveryMs + 1));
    EXPECT_LE(onsets[0], 31.0);
    for (size_t k = 1; k < onsets.size(); ++k) {
        EXPECT_NEAR(onsets[k] - onsets[k - 1], kClickEveryMs, 31.0) << "click " << k;
    }
    EXPECT_NEAR((onsets.back() - onsets.front()) / double(onsets.size() - 1), kClickEveryMs, 7.0);
    SeqClose(slot);
}

} // namespace
