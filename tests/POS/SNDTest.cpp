// DirectSound samples and voices on the stand-in: volume table, play arithmetic, handles, stealing, lost buffers,
// restart, failure paths.
#include "POS/SND.h"
#include "POS/SYS.h"
#include "platform/faults.h"
#include "platform/host/headless.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

// Its own namespace: the test programs compile their files in batches.
namespace snd_test {

namespace {

// An arbitrary non-null handle with no window behind it. It has to be non-null, since SND_Init
// fails when the output device is null.
HWND TestWindow()
{
    return reinterpret_cast<HWND>(uintptr_t(0x1000));
}

// Returns the newest entry of the error stack, or an empty text when there is none, which also
// avoids reading index -1. It does not pop the entry, so a text stays readable until another error
// is pushed.
std::string TopError()
{
    return SYS_ErrorStack.count > 0 ? SYS_ErrorStack.entries[SYS_ErrorStack.count - 1].text : "";
}

class SndTest : public ::testing::Test
{
protected:
    // The output device is set before SND_Init because the start asks for it and fails without it.
    void SetUp() override
    {
        host_.SetQuantum(0);
        Host_Set(&host_);
        SYS_SetOutputDevice(TestWindow());
        ASSERT_EQ(SND_Init(22050, 16, 1), 0);
    }
    // Samples are freed before the shutdown. SND_Shutdown keeps their table entries and the next
    // SND_Init rebuilds them, so an entry left behind would point into a fixture that is gone.
    void TearDown() override
    {
        for (int i = 0; i < used_; ++i) {
            SND_Free(&records_[i]);
        }
        SND_Shutdown();
        // The device's and the mixer's settings as a fresh process has them.
        DSound_SetDeviceCaps(DSCAPS_PRIMARYMONO | DSCAPS_PRIMARYSTEREO | DSCAPS_PRIMARY8BIT | DSCAPS_PRIMARY16BIT |
                                 DSCAPS_CONTINUOUSRATE,
                             0);
        DSound_SetStalled(false);
        // The master volume outlives a shutdown and scales later plays, so a test that lowered it
        // would shift the expected volumes of the next one.
        SND_SetMasterVolume(127, 127);
        SYS_SetOutputDevice(nullptr);
        Fault_DisarmAll();
        Host_Set(nullptr);
    }

    // A 16-bit mono sample holding the given frames.
    SND_t* Sample(const std::vector<int16_t>& frames, uint32_t rate = 22050, uint32_t flags = 0)
    {
        // The record is counted before it is created, so TearDown frees it even if a check below
        // fails. Its address must not change, because the sample table stores pointers to the
        // records.
        auto* s = &records_[used_++];
        *s = {};
        // Lengths are given in frames, not bytes; 1000 frames of 16-bit mono take 2000 bytes.
        EXPECT_EQ(SND_New(s, uint32_t(frames.size()), rate, 16, flags), 0);
        EXPECT_EQ(SND_Load(s, frames.data(), uint32_t(frames.size())), 0);
        return s;
    }
    // 22050 equal frames last one second at the default rate and half a second at 44100, so a
    // voice is still playing when a test asks for its state.
    SND_t* Long(uint32_t rate = 22050, uint32_t flags = 0)
    {
        return Sample(std::vector<int16_t>(22050, 1000), rate, flags);
    }
    // Looks the voice up by its handle and returns null when the handle no longer names a voice,
    // so stale handles do not reach the array.
    static LPDIRECTSOUNDBUFFER VoiceBuffer(uint32_t handle)
    {
        const int slot = SND_VoiceSlot(handle);
        return slot < 0 ? nullptr : gSnd.voices[slot].buffer;
    }
    // Locks the whole buffer from offset 0, so the range does not wrap and the first part holds
    // everything. A failed lock yields an empty vector, which a comparison with real data then
    // reports.
    static std::vector<uint8_t> Contents(SND_t* s)
    {
        void* p1 = nullptr;
        void* p2 = nullptr;
        DWORD n1 = 0, n2 = 0;
        std::vector<uint8_t> out;
        if (s->buffer->Lock(0, s->size, &p1, &n1, &p2, &n2, 0) == DS_OK) {
            out.assign(static_cast<uint8_t*>(p1), static_cast<uint8_t*>(p1) + n1);
            s->buffer->Unlock(p1, n1, p2, n2);
        }
        return out;
    }

    HeadlessHost host_;
    // An array rather than a growing vector, so that pointers handed out by Sample stay valid
    // while more samples are made.
    SND_t records_[300] = {};
    int used_ = 0;
};

TEST_F(SndTest, VolumeTableIsLogarithmicWithSilenceAtZero)
{
    // DirectSound volumes are hundredths of a decibel, with 0 for no attenuation and -10000 for
    // silence. The checked entries lose 10 dB whenever i + 1 halves: 128 gives 0, 64 gives -1000
    // and 2 gives -6000. Entry 0 leaves that curve and is plain silence.
    EXPECT_EQ(SND_VolumeTable[127], 0);
    EXPECT_EQ(SND_VolumeTable[63], -1000);
    EXPECT_EQ(SND_VolumeTable[1], -6000);
    EXPECT_EQ(SND_VolumeTable[0], -10000);
    for (int i = 1; i < 128; ++i) {
        EXPECT_LE(SND_VolumeTable[i - 1], SND_VolumeTable[i]) << i;
    }
}

TEST_F(SndTest, PlayTurnsVolumesPanAndPitchIntoBufferSettings)
{
    struct Case
    {
        const char* name;
        int32_t a, b;
        float pitch;
        uint32_t rate;
        // The louder side times the master factor 127 times 120, divided by 16384. For 100 and 50
        // that is 100 * 127 * 120 / 16384 = 93; for 127 it is 118.
        int index; // into the volume table
        LONG pan;
        DWORD frequency;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The pan is (a - b) * 10000 / 127, so 100 and 50 give 3937. The frequency is the rate times
    // the pitch, held within 100 to 100000: 4 * 44100 = 176400 becomes 100000, while a pitch of 0
    // or NaN ends at the lower limit.
    const Case cases[] = {
        {"full both sides", 127, 127, 1.0f, 22050, 118, 0, 22050},
        {"right only", 127, 0, 1.0f, 22050, 118, 10000, 22050},
        {"left only", 0, 127, 1.0f, 22050, 118, -10000, 22050},
        {"uneven", 100, 50, 1.0f, 22050, 93, 3937, 22050},
        {"pitch zero", 64, 64, 0.0f, 22050, 59, 0, 100},
        {"pitch clamped high", 127, 127, 4.0f, 44100, 118, 0, 100000},
        {"pitch not a number", 127, 127, nan, 22050, 118, 0, 100},
        {"octave up rounds", 127, 127, 2.0f, 11025, 118, 0, 22050},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SND_t* s = Long(c.rate);
        uint32_t handle = 0;
        ASSERT_EQ(SND_PlayEx(s, c.a, c.b, c.pitch, &handle, 0, 64), 0);
        LPDIRECTSOUNDBUFFER b = VoiceBuffer(handle);
        ASSERT_NE(b, nullptr);
        // The starting values differ from every expected result, so a getter that writes nothing
        // is noticed.
        LONG volume = 1, pan = 1;
        DWORD frequency = 0;
        b->GetVolume(&volume);
        b->GetPan(&pan);
        b->GetFrequency(&frequency);
        EXPECT_EQ(volume, SND_VolumeTable[c.index]);
        EXPECT_EQ(pan, c.pan);
        EXPECT_EQ(frequency, c.frequency);
        EXPECT_EQ(SND_VoiceStatus(handle), 1);
    }
}

TEST_F(SndTest, MasterFactorAndVoiceVolumeIndexAreClamped)
{
    SND_t* s = Long();
    uint32_t h = 0;
    ASSERT_EQ(SND_PlayEx(s, 127, 127, 1.0f, &h, kSndPlayLoop, 64), 0);
    // The status is 2 for a looping voice, 1 for one that plays once and 0 for a handle that is no
    // longer valid.
    EXPECT_EQ(SND_VoiceStatus(h), 2);
    struct Case
    {
        int32_t volume;
        int index;
    };
    // With the master factor at 127, a volume of 200 would give index 186 and is held at 119,
    // while -50 is held at 0.
    for (const Case c : {Case{127, 118}, Case{64, 59}, Case{200, 119}, Case{-50, 0}, Case{0, 0}}) {
        SCOPED_TRACE(c.volume);
        ASSERT_EQ(SND_VoiceSetVolume(h, c.volume), 0);
        LONG v = 1;
        VoiceBuffer(h)->GetVolume(&v);
        EXPECT_EQ(v, SND_VolumeTable[c.index]);
    }
    SND_SetMasterVolume(64, 64); // factor 64
    uint32_t h2 = 0;
    ASSERT_EQ(SND_PlayEx(s, 127, 127, 1.0f, &h2, 0, 64), 0);
    LONG v = 1;
    VoiceBuffer(h2)->GetVolume(&v);
    // The factor 64 takes the place of 127 in the product: 127 * 64 * 120 / 16384 = 59, the same
    // index as volume 64 at full master.
    EXPECT_EQ(v, SND_VolumeTable[127 * 64 * 120 / 16384]);
}

TEST_F(SndTest, PanAndPitchCallsOnAVoice)
{
    SND_t* s = Long(44100);
    uint32_t h = 0;
    ASSERT_EQ(SND_PlayEx(s, 127, 127, 1.0f, &h, 0, 64), 0);
    LPDIRECTSOUNDBUFFER b = VoiceBuffer(h);
    LONG pan = 1;
    DWORD f = 0;
    ASSERT_EQ(SND_VoiceSetPan(h, 127), 0);
    b->GetPan(&pan);
    // The pan of a voice is centred on 64 and moves 10000 / 64 per step. The top value 127
    // therefore reaches 630000 / 64 = 9843, not the full 10000.
    EXPECT_EQ(pan, (127 * 10000 - 640000) / 64);
    ASSERT_EQ(SND_VoiceSetPan(h, 64), 0);
    b->GetPan(&pan);
    EXPECT_EQ(pan, 0);
    ASSERT_EQ(SND_VoiceSetPitch(h, 0.5f), 0);
    b->GetFrequency(&f);
    EXPECT_EQ(f, 22050u);
    // Scaling works on the present frequency, not on the sample's rate: 22050 * 1.5 = 33075, where
    // 44100 * 1.5 would be 66150. SND_VoiceSetPitch above starts from the rate, 44100 * 0.5.
    ASSERT_EQ(SND_VoiceScalePitch(h, 1.5f), 0);
    b->GetFrequency(&f);
    EXPECT_EQ(f, 33075u);
    ASSERT_EQ(SND_VoiceSetFrequency(h, 5), 0);
    b->GetFrequency(&f);
    EXPECT_EQ(f, 100u);
    ASSERT_EQ(SND_VoiceSetFrequency(h, 500000), 0);
    b->GetFrequency(&f);
    EXPECT_EQ(f, 100000u);
    // Once the sample is gone the voice still plays, but pitch needs its rate.
    SND_Free(s);
    // The result -2 tells a live voice without its sample from a stale handle, which gives -1.
    EXPECT_EQ(SND_VoiceScalePitch(h, 1.0f), -2);
}

TEST_F(SndTest, StaleHandlesAreIgnoredAfterTheSlotIsClaimedAgain)
{
    SND_t* s = Long();
    uint32_t first = 0;
    ASSERT_EQ(SND_PlayEx(s, 127, 127, 1.0f, &first, kSndPlayLoop, 64), 0);
    const int slot = int(first & kSndVoiceSlotMask);
    ASSERT_GE(SND_VoiceSlot(first), 0);
    // Claiming the same slot repeatedly gives it a new handle each time, without playing anything.
    for (int i = 0; i < 512; ++i) {
        SND_ClaimVoice(slot, s->index, 64);
    }
    const uint32_t now = gSnd.voices[slot].handle;
    EXPECT_EQ(now & kSndVoiceSlotMask, uint32_t(slot));
    // The slot number stays in the low bits and the part from bit 9 up grows by one per claim.
    // That upper part is what makes the first handle stale although its slot is in use.
    EXPECT_EQ((now >> 9) - (first >> 9), 512u);
    // The old handle touches nothing.
    EXPECT_EQ(SND_VoiceStatus(first), 0);
    EXPECT_EQ(SND_VoiceStop(first), -1);
    EXPECT_EQ(SND_VoiceSetVolume(first, 10), -1);
    EXPECT_EQ(SND_VoiceSetPan(first, 10), -1);
    EXPECT_EQ(SND_VoiceSetPitch(first, 2.0f), -1);
    EXPECT_EQ(SND_VoiceScalePitch(first, 2.0f), -1);
    EXPECT_EQ(SND_VoiceStatus(0xFFFFFFFFu), 0); // a slot number past the 32 voices
}

// 32 looping voices, play i at i * stepMs; plays 10 and 20 are the least important. Free slots fill from the last.
void FillLooping(SND_t* s, HeadlessHost& host, uint32_t stepMs, uint32_t* handles)
{
    // Play i lands in slot 31 - i, so the unimportant plays 10 and 20 sit in slots 21 and 11. The
    // tests that steal voices rely on this mapping. With stepMs 0 all voices start at the same
    // moment, which forces ties on age.
    for (int i = 0; i < kSndMaxVoices; ++i) {
        const int32_t priority = (i == 10 || i == 20) ? 0 : 100;
        ASSERT_EQ(SND_PlayEx(s, 127, 127, 1.0f, &handles[i], kSndPlayLoop, priority), 0);
        ASSERT_EQ(int(handles[i] & kSndVoiceSlotMask), kSndMaxVoices - 1 - i);
        host.Advance(stepMs);
    }
}

TEST_F(SndTest, StealingTakesTheLeastImportantAndOnATieTheLaterSlot)
{
    SND_t* s = Long();
    uint32_t handles[kSndMaxVoices];
    FillLooping(s, host_, 0, handles);
    uint32_t h = 0;
    ASSERT_EQ(SND_PlayEx(s, 127, 127, 1.0f, &h, kSndPlayLoop, 100), 0);
    EXPECT_EQ(int(h & kSndVoiceSlotMask), 21); // plays 10 (slot 21) and 20 (slot 11) tie
    // The stolen voice's old handle goes dead at once, as its slot now carries a new one.
    EXPECT_EQ(SND_VoiceStatus(handles[10]), 0);
    // A stopped voice goes before any playing one, a one-shot before looping ones.
    SND_VoiceStop(handles[3]); // slot 28
    // Flags of 0 make this a one-shot. It takes the stopped slot 28 although plays of lower
    // priority are to be found nowhere else any more but in slot 11, which still loops.
    ASSERT_EQ(SND_PlayEx(s, 127, 127, 1.0f, &h, 0, 100), 0);
    EXPECT_EQ(int(h & kSndVoiceSlotMask), 28);
    // Five milliseconds make the one-shot younger than the looping voices, yet its one second of
    // sound is far from over. It is therefore taken for its kind, not for its age or for having
    // ended.
    host_.Advance(5);
    ASSERT_EQ(SND_PlayEx(s, 127, 127, 1.0f, &h, kSndPlayLoop, 100), 0);
    EXPECT_EQ(int(h & kSndVoiceSlotMask), 28); // the one-shot there, though the youngest
}

TEST_F(SndTest, StealingTakesTheOldestOfTheLeastImportant)
{
    SND_t* s = Long();
    uint32_t handles[kSndMaxVoices];
    // A step of 1 ms gives each voice its own age: play 10 starts at 10 ms and play 20 at 20 ms.
    FillLooping(s, host_, 1, handles);
    uint32_t h = 0;
    ASSERT_EQ(SND_PlayEx(s, 127, 127, 1.0f, &h, kSndPlayLoop, 100), 0);
    EXPECT_EQ(int(h & kSndVoiceSlotMask), 21); // play 10, started before play 20 in slot 11
    ASSERT_EQ(SND_PlayEx(s, 127, 127, 1.0f, &h, kSndPlayLoop, 100), 0);
    EXPECT_EQ(int(h & kSndVoiceSlotMask), 11);
    // Of equally important voices, the oldest: play 0 in slot 31.
    ASSERT_EQ(SND_PlayEx(s, 127, 127, 1.0f, &h, kSndPlayLoop, 100), 0);
    EXPECT_EQ(int(h & kSndVoiceSlotMask), 31);
}

TEST_F(SndTest, SampleTableLimitAndFreeKeepOtherEntries)
{
    SND_t* a = Long();
    SND_t* b = Long();
    ASSERT_EQ(a->index, 0);
    ASSERT_EQ(b->index, 1);
    // A record that never got an entry (index 0 after clearing) must not take sample 0's.
    SND_t never = {};
    // The record's index reads 0, the same as that of a, so the free has to compare the stored
    // pointer and not trust the index alone.
    SND_Free(&never);
    EXPECT_EQ(gSnd.samples[0], a);
    EXPECT_EQ(gSnd.sampleCount, 2);
    SND_Free(a);
    // Freeing empties the entry in place. The entry of b keeps its index 1, since records remember
    // their position in the table.
    EXPECT_EQ(gSnd.samples[0], nullptr);
    EXPECT_EQ(gSnd.sampleCount, 1);
    // Fill the table; the 257th fails with its text.
    std::vector<SND_t> many(kSndMaxSamples);
    int made = 0;
    for (SND_t& r : many) {
        if (SND_New(&r, 16, 22050, 16, 0) == 0) {
            ++made;
        }
    }
    // One fewer than the limit, since b still occupies an entry.
    EXPECT_EQ(made, kSndMaxSamples - 1);
    EXPECT_EQ(TopError(), "SND_New: out of samples");
    // The record that was refused is freed as well, and before the vector goes away, so that no
    // table entry outlives its record.
    for (SND_t& r : many) {
        SND_Free(&r);
    }
}

TEST_F(SndTest, EightBitDataIsStoredWithTheSignBitFlipped)
{
    SND_t s = {};
    ASSERT_EQ(SND_New(&s, 4, 22050, 8, 0), 0);
    // The caller gives signed bytes, while DirectSound plays 8-bit data as unsigned with the
    // middle at 0x80. Flipping the top bit converts them: 0 becomes 0x80, -128 becomes 0x00 and -1
    // becomes 0x7F.
    const int8_t data[4] = {0, 127, -128, -1};
    ASSERT_EQ(SND_Reload(&s, 0, data, 4), 0);
    EXPECT_EQ(Contents(&s), (std::vector<uint8_t>{0x80, 0xFF, 0x00, 0x7F}));
    // Start 1 and length 2 blank the two middle frames. Silence in unsigned 8-bit data is 0x80,
    // not 0.
    ASSERT_EQ(SND_Silence(&s, 1, 2), 0);
    EXPECT_EQ(Contents(&s), (std::vector<uint8_t>{0x80, 0x80, 0x80, 0x7F}));
    SND_Free(&s);
}

TEST_F(SndTest, LostBuffersAreRefilledFromTheCopy)
{
    std::vector<int16_t> frames(1000);
    for (size_t i = 0; i < frames.size(); ++i) {
        frames[i] = int16_t(i * 31);
    }
    SND_t* s = Sample(frames);
    const std::vector<uint8_t> expect(reinterpret_cast<const uint8_t*>(frames.data()),
                                      reinterpret_cast<const uint8_t*>(frames.data()) + frames.size() * 2);
    // A lost buffer must be restored and written again, because its contents are gone. SND_PlayEx
    // does this by itself, so the play succeeds and the bytes match the original frames.
    DSound_LoseBuffers();
    uint32_t h = 0;
    ASSERT_EQ(SND_PlayEx(s, 127, 127, 1.0f, &h, 0, 64), 0);
    EXPECT_EQ(SND_VoiceStatus(h), 1);
    EXPECT_EQ(Contents(s), expect);
    // A reload meets a lost buffer, restores it and writes.
    DSound_SetBufferLost(s->buffer, true);
    ASSERT_EQ(SND_Reload(s, 0, frames.data(), 1000), 0);
    EXPECT_EQ(Contents(s), expect);
    // A restore that fails is reported.
    DSound_SetBufferLost(s->buffer, true);
    // The armed fault makes the device's Restore fail with this code, so the reload gives up with
    // -1 and pushes its text.
    Fault_Arm("IDirectSoundBuffer::Restore", DSERR_GENERIC);
    EXPECT_EQ(SND_Reload(s, 0, frames.data(), 1000), -1);
    EXPECT_EQ(TopError(), "SND_Reload(): Cannot restore the lost ds buffer");
}

TEST_F(SndTest, RestartAgainRecreatesEverySampleFromItsCopy)
{
    std::vector<int16_t> frames(500, 1234);
    SND_t* s = Sample(frames);
    const std::vector<uint8_t> before = Contents(s);
    // The shutdown drops the device buffers but keeps each sample's data. SND_Init then builds new
    // buffers from it, without the caller loading anything again.
    SND_Shutdown();
    EXPECT_FALSE(SND_IsRunning());
    EXPECT_EQ(s->buffer, nullptr);
    ASSERT_NE(s->data, nullptr);
    ASSERT_EQ(SND_Init(22050, 16, 1), 0);
    ASSERT_NE(s->buffer, nullptr);
    EXPECT_EQ(Contents(s), before);
}

TEST_F(SndTest, RestartInPlaceReplaysTheOwnBufferWithAClampedFrequency)
{
    // With this flag the sample plays on its own buffer instead of a voice, so settings and status
    // are read from s->buffer below.
    SND_t* s = Long(44100, kSndRestartInPlace);
    uint32_t h = 0x12345;
    ASSERT_EQ(SND_PlayEx(s, 127, 127, 1.0f, &h, 0, 64), 0);
    EXPECT_EQ(h, 0x12345u); // no voice is used
    DWORD status = 0;
    s->buffer->GetStatus(&status);
    ASSERT_TRUE(status & DSBSTATUS_PLAYING);
    // After 100 ms the play cursor stands about 4410 frames in, so the position 0 found below
    // proves that the second play rewound the buffer.
    host_.Advance(100);
    // A null handle pointer is accepted, and the second play changes volume and frequency on the
    // same buffer.
    ASSERT_EQ(SND_PlayEx(s, 64, 64, 4.0f, nullptr, 0, 64), 0);
    DWORD f = 0, play = 1;
    LONG v = 1;
    s->buffer->GetFrequency(&f);
    s->buffer->GetVolume(&v);
    s->buffer->GetCurrentPosition(&play, nullptr);
    EXPECT_EQ(f, 100000u); // 176,400 clamped: the device would refuse it
    EXPECT_EQ(v, SND_VolumeTable[59]);
    EXPECT_EQ(play, 0u);
}

TEST_F(SndTest, FailedStartsReleaseTheDeviceAndCanBeRetried)
{
    // SetUp has already started the sound. A start while running returns 0 and does nothing, so
    // the failure paths can be reached only after a shutdown.
    SND_Shutdown();
    Fault_Arm("IDirectSound::SetCooperativeLevel", DSERR_GENERIC);
    EXPECT_EQ(SND_Init(22050, 16, 1), -1);
    EXPECT_EQ(TopError(), "SND_Init(): IDirectSound_SetCooperativeLevel failed");
    EXPECT_FALSE(SND_IsRunning());
    SYS_SetOutputDevice(nullptr);
    EXPECT_EQ(SND_Init(22050, 16, 1), -1);
    EXPECT_EQ(TopError(), "SND_Init(): SYS_GetOutputDevice() == NULL !!");
    // The output device is still null here, yet the driver error is the one reported: creating the
    // device comes before the check of the window.
    Fault_Arm("DirectSoundCreate", DSERR_NODRIVER);
    EXPECT_EQ(SND_Init(22050, 16, 1), -1);
    EXPECT_EQ(TopError(), "DSERR_NODRIVER: No sound driver is available for use.");
    // Nothing was left behind: the device can be made again.
    SYS_SetOutputDevice(TestWindow());
    EXPECT_EQ(SND_Init(22050, 16, 1), 0);
    EXPECT_TRUE(SND_IsRunning());
    EXPECT_EQ(SND_Init(11025, 8, 0), 0); // already running: nothing changes
    uint32_t rate = 0, bits = 0, stereo = 0;
    SND_GetPrimaryFormat(&rate, &bits, &stereo);
    // The rate is still 22050 and not the 11025 just asked for, because the second start left the
    // running format alone.
    EXPECT_EQ(rate, 22050u);
}

TEST_F(SndTest, DeviceCapabilitiesAndMixingCostShapeThePrimaryFormat)
{
    SND_Shutdown();
    // These capabilities lack the continuous rate, and the mixing cost is 25. The device then ends
    // up at 11025 Hz, mono and 8 bits.
    DSound_SetDeviceCaps(DSCAPS_PRIMARYMONO | DSCAPS_PRIMARYSTEREO | DSCAPS_PRIMARY8BIT | DSCAPS_PRIMARY16BIT, 25);
    ASSERT_EQ(SND_Init(22050, 16, 1), 0);
    const WAVEFORMATEX out = DSound_OutputFormat();
    EXPECT_EQ(out.nSamplesPerSec, 11025u);
    EXPECT_EQ(out.nChannels, 1);
    EXPECT_EQ(out.wBitsPerSample, 8);
    uint32_t rate = 0, bits = 0, stereo = 0;
    // The reported format stays at what was asked for, 22050 Hz, 16 bits and stereo, even though
    // the device itself was set lower.
    SND_GetPrimaryFormat(&rate, &bits, &stereo);
    EXPECT_EQ(rate, 22050u);
    EXPECT_EQ(bits, 16u);
    EXPECT_EQ(stereo, 1u);
    SND_Shutdown();
    // Without stereo or 16-bit support the reported format drops too, to 8 bits and mono.
    DSound_SetDeviceCaps(DSCAPS_PRIMARYMONO | DSCAPS_PRIMARY8BIT, 0);
    ASSERT_EQ(SND_Init(22050, 16, 1), 0);
    SND_GetPrimaryFormat(&rate, &bits, &stereo);
    EXPECT_EQ(bits, 8u);
    EXPECT_EQ(stereo, 0u);
    EXPECT_EQ(SND_SetPrimaryFormat(44100, 16, 1), 0);
    SND_GetPrimaryFormat(&rate, &bits, &stereo);
    EXPECT_EQ(rate, 44100u);
}

TEST_F(SndTest, PanIsHeardOnTheRightSideForVolumeA)
{
    SND_t* s = Sample(std::vector<int16_t>(22050, 8000));
    // Earlier sound is discarded, so the capture starts with this play.
    host_.ClearAudioCapture();
    ASSERT_EQ(SND_PlayEx(s, 127, 0, 1.0f, nullptr, 0, 64), 0);
    host_.Advance(100);
    const std::vector<uint8_t> pcm = host_.AudioCapture();
    // The capture must hold at least 1000 frames of 4 bytes before frame 500 is read from it.
    ASSERT_GE(pcm.size(), 4u * 1000);
    int16_t frame[2];
    std::memcpy(frame, pcm.data() + 4 * 500, 4);
    EXPECT_EQ(frame[0], 0);    // left
    // Table index 118 attenuates the 8000 slightly, so the check asks for a lower bound instead of
    // the exact level.
    EXPECT_GT(frame[1], 5000); // right
}

TEST_F(SndTest, ErrorTextsOfDirectSoundResults)
{
    EXPECT_STREQ(SND_ErrorText(DSERR_INVALIDCALL),
                 "DSERR_INVALIDCALL: This function is not valid for the current state of this object.");
    // An unknown result is printed twice, as a signed number and in hexadecimal: 0x88780096 less
    // 2^32 is -2005401450.
    EXPECT_STREQ(SND_ErrorText(HRESULT(0x88780096u)), "DirectSound error -2005401450 88780096");
    EXPECT_EQ(SND_PlayEx(nullptr, 1, 1, 1.0f, nullptr, 0, 0), -1);
    EXPECT_EQ(TopError(), "SND_PlayEx: NULL SAMPLE !!!");
    EXPECT_EQ(SND_PlayTags(nullptr, nullptr), -1);
    EXPECT_EQ(TopError(), "SND_PlayTags: NULL SAMPLE !!!");
}

TEST_F(SndTest, PlayTagsOverrideTheDefaults)
{
    SND_t* s = Long();
    uint32_t h = 0;
    float pitch = 2.0f;
    uint32_t pitchBits = 0;
    // The pitch travels as the bit pattern of the float, since the list holds integers. A plain
    // conversion would turn 2.0 into the integer 2.
    std::memcpy(&pitchBits, &pitch, 4);
    // The list is pairs of a tag and its value, ended by -1. Tag 0 is volume A, 2 the pitch, 3 the
    // looping and 4 the address that receives the handle. Tag 1 is not given, so volume B keeps
    // its default.
    const intptr_t tags[] = {0, 0, 2, intptr_t(pitchBits), 3, 1, 4, reinterpret_cast<intptr_t>(&h), -1};
    ASSERT_EQ(SND_PlayTags(s, tags), 0);
    EXPECT_EQ(SND_VoiceStatus(h), 2);
    LONG pan = 0;
    DWORD f = 0;
    VoiceBuffer(h)->GetPan(&pan);
    VoiceBuffer(h)->GetFrequency(&f);
    EXPECT_EQ(pan, -10000); // A 0, B the master factor
    EXPECT_EQ(f, 44100u);
}

// A RIFF WAVE file: the format chunk, a list chunk of odd length (padded), then the data chunk.
std::vector<uint8_t> Wav(uint16_t tag, uint16_t channels, uint32_t rate, uint16_t bits,
                         const std::vector<uint8_t>& data)
{
    std::vector<uint8_t> out;
    // Writes the low byte first, the order RIFF uses for its numbers.
    auto u32 = [&](uint32_t v) {
        for (int i = 0; i < 4; ++i) {
            out.push_back(uint8_t(v >> (8 * i)));
        }
    };
    auto u16 = [&](uint16_t v) {
        out.push_back(uint8_t(v));
        out.push_back(uint8_t(v >> 8));
    };
    auto tag4 = [&](const char* t) { out.insert(out.end(), t, t + 4); };
    tag4("RIFF");
    u32(0); // filled below
    tag4("WAVE");
    tag4("fmt ");
    u32(16);
    u16(tag);
    u16(channels);
    u32(rate);
    u32(rate * channels * bits / 8);
    u16(uint16_t(channels * bits / 8));
    u16(bits);
    tag4("LIST");
    // The length says 3 but four bytes follow: an odd chunk is padded to an even length and the
    // pad is not counted. A reader that skips just 3 bytes misses the data chunk.
    u32(3);
    out.insert(out.end(), {'a', 'b', 'c', 0});
    tag4("data");
    u32(uint32_t(data.size()));
    out.insert(out.end(), data.begin(), data.end());
    // The RIFF length leaves out the tag and the length field itself, hence the 8.
    const uint32_t riff = uint32_t(out.size() - 8);
    std::memcpy(out.data() + 4, &riff, 4);
    return out;
}

std::string WriteTemp(const std::string& name, const std::vector<uint8_t>& bytes)
{
    // The process number in the name keeps test programs that run side by side from overwriting
    // each other's files.
    const std::string path = ::testing::TempDir() + "kiv_snd_" + std::to_string(::getpid()) + "_" + name;
    // The stream is a temporary that is closed at the end of this statement, so the bytes are in
    // the file before the path is returned.
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return path;
}

TEST_F(SndTest, WavFilesBecomeNewSamples)
{
    // 16-bit mono: the bytes as they are.
    const std::vector<uint8_t> pcm16 = {0x10, 0x00, 0xF0, 0xFF, 0x00, 0x80};
    const int before = gSnd.sampleCount;
    const std::string mono = WriteTemp("mono.wav", Wav(1, 1, 11025, 16, pcm16));
    SND_t a = {};
    ASSERT_EQ(SND_LoadNewWAV(&a, mono.c_str(), 0), 0) << TopError();
    EXPECT_EQ(a.rate, 11025u);
    EXPECT_EQ(a.bits, 16);
    EXPECT_EQ(a.size, 6u);
    EXPECT_EQ(Contents(&a), pcm16);
    EXPECT_EQ(SND_Play(&a, 127, 127, 0), 0);

    // 8-bit with the caller's stereo flag: two frames of two bytes, unsigned in the buffer as in the file, and
    // an odd last byte left out.
    const std::vector<uint8_t> pcm8 = {0x80, 0xFF, 0x00, 0x7F, 0x11};
    const std::string stereo = WriteTemp("stereo.wav", Wav(1, 1, 22050, 8, pcm8));
    SND_t b = {};
    // The flag, not the one channel in the file's header, decides the frame size: five bytes make
    // two whole frames of two bytes and the fifth is dropped.
    ASSERT_EQ(SND_LoadNewWAV(&b, stereo.c_str(), kSndStereo), 0) << TopError();
    EXPECT_EQ(b.frameBytes, 2);
    EXPECT_EQ(Contents(&b), (std::vector<uint8_t>{0x80, 0xFF, 0x00, 0x7F}));
    // The first byte 0x80 is unsigned silence, so with its top bit flipped the copy holds 0.
    EXPECT_EQ(b.data[0], 0x00) << "the copy is kept signed";
    EXPECT_EQ(gSnd.sampleCount, before + 2);
    // Both records are local, so they leave the sample table before they go out of scope.
    SND_Free(&a);
    SND_Free(&b);
    std::remove(mono.c_str());
    std::remove(stereo.c_str());
}

TEST_F(SndTest, BadWavFilesAreRefusedWithTheirText)
{
    const std::vector<uint8_t> good = Wav(1, 1, 22050, 16, {1, 2, 3, 4});
    struct Case
    {
        const char* name;
        std::vector<uint8_t> bytes;
    };
    auto cut = [&](size_t n) { return std::vector<uint8_t>(good.begin(), good.begin() + ptrdiff_t(n)); };
    // Changes one byte of a good file. Offsets: 20 is the format tag, 22 the channels, 34 the bits
    // per sample, and the data chunk's length begins at 52.
    auto patched = [&](size_t at, uint8_t v) {
        std::vector<uint8_t> b = good;
        b[at] = v;
        return b;
    };
    // Cutting at 36 keeps the whole format chunk and drops everything behind it. The last row sets
    // byte 54, the third of the data length, so the file claims 0xFF0004 bytes where it has 4.
    const Case cases[] = {
        {"empty", {}},
        {"not RIFF", patched(0, 'X')},
        {"not WAVE", patched(8, 'X')},
        {"cut in the format", cut(20)},
        {"cut in the data", cut(good.size() - 1)},
        {"no data chunk", cut(36)},
        {"not PCM", patched(20, 3)},
        {"three channels", patched(22, 3)},
        {"24 bits", patched(34, 24)},
        {"rate 0", Wav(1, 1, 0, 16, {1, 2})},
        {"less than a frame", Wav(1, 1, 22050, 16, {1})},
        {"data longer than the file", patched(good.size() - 6, 0xFF)},
    };
    const int before = gSnd.sampleCount;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = WriteTemp("bad.wav", c.bytes);
        SND_t s = {};
        EXPECT_EQ(SND_LoadNewWAV(&s, path.c_str(), 0), -1);
        EXPECT_EQ(TopError(), "SND_LoadNewWAV(): Problems reading the file");
        // A refused file must not use up a table entry, so the count stays where it was before the
        // loop.
        EXPECT_EQ(gSnd.sampleCount, before);
        std::remove(path.c_str());
    }
    SND_t s = {};
    EXPECT_EQ(SND_LoadNewWAV(&s, (::testing::TempDir() + "kiv_no_such.wav").c_str(), 0), -1);
    // A file that cannot be opened has its own text, apart from the one for unreadable contents.
    EXPECT_EQ(TopError(), "SND_LoadNewWAV(): Cannot open the file");
}

// There is no CD-audio device here: a play reports it and leaves no device open; pause, resume and stop act
// only while CD audio is enabled.
TEST_F(SndTest, CdAudioReportsThatThereIsNoDevice)
{
    EXPECT_EQ(CDA_Play(3), int(MCIERR_DEVICE_NOT_INSTALLED));
    EXPECT_EQ(gSnd.cdDevice, 0u);
    // The track is remembered although the play failed, and CDA_Replay, which takes no track,
    // reports the same missing device.
    EXPECT_EQ(gSnd.cdTrack, 3);
    EXPECT_EQ(CDA_Replay(), int(MCIERR_DEVICE_NOT_INSTALLED));
    EXPECT_EQ(CDA_SetOutput(5), int(MCIERR_DEVICE_NOT_INSTALLED));
    EXPECT_EQ(CDA_SetOutput(100), int(MCIERR_DEVICE_NOT_INSTALLED));
    char text[128];
    EXPECT_TRUE(mciGetErrorStringA(MCIERR_DEVICE_NOT_INSTALLED, text, sizeof text));
    EXPECT_STREQ(text, "There is no such device on this system.");

    // While CD audio is disabled these calls return 0 without asking the device.
    EXPECT_EQ(CDA_Pause(), 0);
    EXPECT_EQ(CDA_Resume(), 0);
    EXPECT_EQ(CDA_Stop(), 0);
    CDA_Enable();
    // Once enabled, the call does reach MCI, and with no device open the identifier is refused.
    EXPECT_EQ(CDA_Pause(), int(MCIERR_INVALID_DEVICE_ID));
    EXPECT_EQ(CDA_Stop(), int(MCIERR_INVALID_DEVICE_ID));
    // The flag lives in the global gSnd, so it is switched off again before the test ends.
    CDA_Disable();
    EXPECT_EQ(gSnd.cdEnabled, 0);

    // The two errors differ: a known command for an unknown device, and a known device with an
    // unknown command.
    EXPECT_EQ(mciSendStringA("open sampler", nullptr, 0, nullptr), MCIERR_INVALID_DEVICE_NAME);
    EXPECT_EQ(mciSendStringA("eject cdaudio", nullptr, 0, nullptr), MCIERR_UNRECOGNIZED_COMMAND);
}

} // namespace

} // namespace snd_test
