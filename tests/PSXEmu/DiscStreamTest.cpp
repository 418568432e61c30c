// Disc streaming and disc audio: ADPCM units and sectors by hand, the data kit's encoder round trip, the stream
// sample's writer, the sector ring with its frame checks and pacing, and a tone stream played on the virtual clock.
#include "POS/SND.h"
#include "POS/SYS.h"
#include "PSXEmu/ByteReader.h"
#include "PSXEmu/LIBCD.h"
#include "PSXEmu/LIBCD_stream.h"
#include "PSXEmu/LIBSND.h"
#include "PSXEmu/LIBSND_stream.h"
#include "PSXEmu/PSXEMU_seams.h"
#include "platform/host/headless.h"
#include "tools/datakit/DiscStreamWriter.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <array>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

// ---- ADPCM decoding ----

// 28 nibbles as one unit's packed bytes (sample j in byte 4 * j), low or high nibbles.
std::array<uint8_t, 4 * 28> Pack(const std::vector<int>& nibbles, bool high)
{
    std::array<uint8_t, 4 * 28> p{};
    for (size_t j = 0; j < nibbles.size() && j < 28; ++j) {
        p[4 * j] = uint8_t(high ? (nibbles[j] & 15) << 4 : nibbles[j] & 15);
    }
    return p;
}

TEST(XaDecodeTest, UnitsFollowTheFiltersInFixedPoint)
{
    struct Case
    {
        const char* what;
        uint8_t parameter;
        std::vector<int> nibbles;
        std::vector<int16_t> want; // the first outputs
    };
    const Case cases[] = {
        {"no filter, shift 0: 7 and -8 at full scale", 0x00, {7, 8, 1}, {28672, -32768, 4096}},
        {"shift 12 gives single steps", 0x0C, {1, 15, 0}, {1, -1, 0}},
        {"filter 1 (60/64), shift 8", 0x18, {1, 1, 0, 0}, {16, 31, 29, 27}},
        {"filter 2 (115/64, -52/64), shift 8", 0x28, {1, 0, 0, 0}, {16, 28, 38, 46}},
        {"negative values shift arithmetically", 0x18, {15, 0, 0}, {-16, -15, -15}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        XaHistory h;
        XaClearState(&h);
        int16_t out[28];
        XaDecodeUnit(&h, c.parameter, Pack(c.nibbles, false).data(), false, out, 1);
        for (size_t j = 0; j < c.want.size(); ++j) {
            EXPECT_EQ(out[j], c.want[j]) << "sample " << j;
        }
        int16_t high[28];
        XaClearState(&h);
        XaDecodeUnit(&h, c.parameter, Pack(c.nibbles, true).data(), true, high, 1);
        EXPECT_EQ(std::memcmp(out, high, sizeof out), 0);
    }
}

TEST(XaDecodeTest, HistoryRunsOnUnclampedAndHighFiltersLeaveItAlone)
{
    // Filter 4 at full scale overshoots: what is heard clamps, the history does not, so the ringing swings back.
    std::vector<int> nibbles(28, 0);
    nibbles[0] = nibbles[1] = 7;
    XaHistory h;
    XaClearState(&h);
    int16_t out[28];
    XaDecodeUnit(&h, 0x40, Pack(nibbles, false).data(), false, out, 1);
    EXPECT_EQ(out[0], 28672);
    EXPECT_EQ(out[1], 32767);
    EXPECT_EQ(out[16], 32767);
    EXPECT_EQ(out[17], 8801);
    EXPECT_EQ(out[18], -24056);
    EXPECT_EQ(out[27], -32768);
    EXPECT_EQ(h.h0, -2182238);
    EXPECT_EQ(h.h1, -2279627);

    // Parameter 0x50 and above: no prediction, history unchanged; every step-th value is written.
    h = {1000, 2000};
    int16_t spaced[56];
    std::fill(std::begin(spaced), std::end(spaced), int16_t(-7));
    XaDecodeUnit(&h, 0x58, Pack({1, 2}, false).data(), false, spaced, 2);
    EXPECT_EQ(spaced[0], 16);
    EXPECT_EQ(spaced[2], 32);
    EXPECT_EQ(spaced[1], -7);
    EXPECT_EQ(h.h0, 1000);
    EXPECT_EQ(h.h1, 2000);
}

TEST(XaDecodeTest, SectorsInterleaveUnitPairsOfEveryGroup)
{
    std::vector<uint8_t> sector(kXaSectorDataBytes, 0);
    // Group 0, pair 1: left parameter at byte 2 (shift 12), right at byte 3 (shift 11).
    sector[2] = 0x0C;
    sector[3] = 0x0B;
    for (int j = 0; j < 28; ++j) {
        sector[16 + 4 * j + 1] = uint8_t((j % 8) | ((7 - j % 8) << 4));
    }
    // Group 17, pair 3: left parameter at byte 10, right at byte 11; the unit's last sample is frame 2015.
    uint8_t* g17 = &sector[17 * 128];
    g17[10] = 0x0C;
    g17[11] = 0x0C;
    g17[16 + 4 * 27 + 3] = 0x35;
    XaHistory l, r;
    XaClearState(&l);
    XaClearState(&r);
    std::vector<int16_t> out(2 * kXaFramesPerSector, 99);
    XaDecodeSector(&l, &r, sector.data(), out.data());
    for (int j = 0; j < 28; ++j) {
        SCOPED_TRACE(j);
        EXPECT_EQ(out[2 * (28 + j)], j % 8);
        EXPECT_EQ(out[2 * (28 + j) + 1], 2 * (7 - j % 8));
    }
    EXPECT_EQ(out[2 * 2015], 5);
    EXPECT_EQ(out[2 * 2015 + 1], 3);
    EXPECT_EQ(out[0], 0);
    EXPECT_EQ(out[2 * 27 + 1], 0);
    EXPECT_EQ(out[2 * 2014], 0);
}

TEST(XaDecodeTest, DataKitToneDecodesToWhatTheEncoderModelled)
{
    const uint32_t frames = 4 * kXaFramesPerSector;
    const std::vector<int16_t> tone = DiscStream_Tone(frames, 440, 660, 12000);
    DiscAudioEncoder encoder;
    std::vector<uint8_t> sectors(4 * kXaSectorDataBytes);
    for (int s = 0; s < 4; ++s) {
        encoder.EncodeSector(&tone[size_t(s) * 2 * kXaFramesPerSector], kXaFramesPerSector,
                             &sectors[size_t(s) * kXaSectorDataBytes]);
    }
    XaHistory l, r;
    XaClearState(&l);
    XaClearState(&r);
    std::vector<int16_t> decoded(2 * frames);
    for (int s = 0; s < 4; ++s) {
        XaDecodeSector(&l, &r, &sectors[size_t(s) * kXaSectorDataBytes], &decoded[size_t(s) * 2 * kXaFramesPerSector]);
    }
    ASSERT_EQ(decoded, encoder.Decoded());
    int worst = 0;
    for (size_t i = 0; i < decoded.size(); ++i) {
        worst = std::max(worst, std::abs(decoded[i] - tone[i]));
    }
    EXPECT_LT(worst, 200); // 4-bit ADPCM of a clean tone stays close
}

// ---- The stream sample ----

class DiscAudioTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        host.SetQuantum(1);
        Host_Set(&host);
        SYS_SetOutputDevice(reinterpret_cast<HWND>(uintptr_t(0x1000)));
        ASSERT_EQ(SND_Init(22050, 16, 1), 0);
    }
    void TearDown() override
    {
        StClear();
        _LIBSND_stream_stop();
        CdCloseImage();
        CdResetDataDirs();
        SND_Shutdown();
        if (!root.empty()) {
            std::error_code ec;
            std::filesystem::remove_all(root, ec);
        }
    }
    // The stream sample's frames [first, first + n) as the device holds them.
    std::vector<int16_t> BufferFrames(uint32_t first, uint32_t n)
    {
        std::vector<int16_t> v(2 * n);
        void *p1 = nullptr, *p2 = nullptr;
        DWORD n1 = 0, n2 = 0;
        EXPECT_EQ(gXaStream.sample.buffer->Lock(first * 4, n * 4, &p1, &n1, &p2, &n2, 0), DS_OK);
        std::memcpy(v.data(), p1, n1);
        if (p2) {
            std::memcpy(reinterpret_cast<uint8_t*>(v.data()) + n1, p2, n2);
        }
        gXaStream.sample.buffer->Unlock(p1, n1, p2, n2);
        return v;
    }
    // Writes a stream image and opens it as the current disc image.
    void OpenImage(const std::vector<uint8_t>& bytes)
    {
        root =
            std::filesystem::temp_directory_path() / ("kiv_h12st_" + std::to_string(::getpid()) + "_" +
                                                      ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(root);
        std::ofstream(root / "tone.str", std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        ASSERT_EQ(CdSetDataDirs(root.string().c_str(), nullptr, nullptr), 0);
        ASSERT_EQ(CdOpenImage("\\TONE.STR;1", 1), 1);
    }

    HeadlessHost host;
    std::filesystem::path root;
};

// What the writer puts in the buffer for decoded frames d: each frame averaged with the one before it.
std::vector<int16_t> Smoothed(const std::vector<int16_t>& d, int16_t beforeL = 0, int16_t beforeR = 0)
{
    std::vector<int16_t> out(d.size());
    for (size_t i = 0; i < d.size(); ++i) {
        const int16_t prev = i >= 2 ? d[i - 2] : (i == 0 ? beforeL : beforeR);
        out[i] = int16_t((prev + d[i]) / 2);
    }
    return out;
}

TEST_F(DiscAudioTest, InitSuspendsTheSequencerRaisesTheFormatAndStopRestoresThem)
{
    ASSERT_EQ(_LIBSND_stream_init(kXaRate, 4, 16, 1), 0);
    EXPECT_TRUE(gXaStream.active);
    EXPECT_FALSE(gXaStream.playing);
    EXPECT_EQ(gSndLib.suspended, 1);
    uint32_t rate = 0, bits = 0, stereo = 0;
    SND_GetPrimaryFormat(&rate, &bits, &stereo);
    EXPECT_EQ(rate, 44100u);
    EXPECT_EQ(host.AudioFormatOpened().sampleRate, 44100u);
    EXPECT_EQ(gXaStream.sample.flags, kSndStereo | kSndRestartInPlace | kSndStreaming);
    EXPECT_EQ(_LIBSND_stream_init(kXaRate, 4, 16, 1), -1); // already active

    _LIBSND_stream_stop();
    EXPECT_FALSE(gXaStream.active);
    EXPECT_EQ(gSndLib.suspended, 0);
    SND_GetPrimaryFormat(&rate, &bits, &stereo);
    EXPECT_EQ(rate, 22050u);
    EXPECT_EQ(host.AudioFormatOpened().sampleRate, 22050u);

    EXPECT_EQ(_LIBSND_stream_init(kXaRate, 8, 16, 1), -1);
    EXPECT_STREQ(PsxSeam_LastError(), "_LIBSND_stream_init: Source BPS=8 not supported.");
    EXPECT_EQ(_LIBSND_stream_init(44100, 4, 16, 1), -1);
    EXPECT_EQ(gSndLib.suspended, 0); // resumed after the refusal
    EXPECT_FALSE(gXaStream.active);
    EXPECT_EQ(_LIBSND_stream_feed(nullptr), -1); // not active
}

TEST_F(DiscAudioTest, FeedSmoothsAcrossSectorsAndANullSectorIsSilence)
{
    ASSERT_EQ(_LIBSND_stream_init(kXaRate, 4, 16, 1), 0);
    const std::vector<int16_t> tone = DiscStream_Tone(kXaFramesPerSector, 300, 500, 9000);
    DiscAudioEncoder encoder;
    uint8_t data[kXaSectorDataBytes];
    encoder.EncodeSector(tone.data(), kXaFramesPerSector, data);
    const std::vector<int16_t>& d = encoder.Decoded();

    ASSERT_EQ(_LIBSND_stream_feed(data), 0);
    EXPECT_EQ(BufferFrames(0, kXaFramesPerSector), Smoothed(d));
    ASSERT_EQ(_LIBSND_stream_feed(nullptr), 0);
    const std::vector<int16_t> silent = BufferFrames(kXaFramesPerSector, kXaFramesPerSector);
    EXPECT_EQ(silent[0], d[d.size() - 2] / 2);
    EXPECT_EQ(silent[1], d[d.size() - 1] / 2);
    for (size_t i = 2; i < silent.size(); ++i) {
        ASSERT_EQ(silent[i], 0) << i;
    }
    EXPECT_EQ(gXaStream.sectorsFed, 2u);
    EXPECT_EQ(gXaStream.writePos, 2 * kXaFramesPerSector);

    // Around the whole buffer the write position wraps.
    for (int i = 0; i < 18; ++i) {
        ASSERT_EQ(_LIBSND_stream_feed(nullptr), 0);
    }
    EXPECT_EQ(gXaStream.writePos, 0u);
}

TEST_F(DiscAudioTest, AWriterAboutToBeOvertakenLeapsNineteenSectorsAhead)
{
    ASSERT_EQ(_LIBSND_stream_init(kXaRate, 4, 16, 1), 0);
    for (int i = 0; i < 5; ++i) {
        ASSERT_EQ(_LIBSND_stream_feed(nullptr), 0);
    }
    ASSERT_EQ(_LIBSND_stream_play(), 0);
    ASSERT_TRUE(gXaStream.playing);
    const uint32_t at = gXaStream.writePos; // sector 5

    // The cursor 100 frames on lies past the writer: it would be overtaken.
    ASSERT_EQ(SND_SetPosition(&gXaStream.sample, at - 50), 0);
    const std::vector<int16_t> tone = DiscStream_Tone(kXaFramesPerSector, 300, 500, 9000);
    DiscAudioEncoder encoder;
    uint8_t data[kXaSectorDataBytes];
    encoder.EncodeSector(tone.data(), kXaFramesPerSector, data);
    ASSERT_EQ(_LIBSND_stream_feed(data), 0);
    const uint32_t leapt = (at + kXaJumpSectors * kXaFramesPerSector) % kXaBufferFrames;
    EXPECT_EQ(gXaStream.writePos, (leapt + kXaFramesPerSector) % kXaBufferFrames);
    EXPECT_EQ(BufferFrames(leapt, kXaFramesPerSector), Smoothed(encoder.Decoded()));
    const std::vector<int16_t> untouched = BufferFrames(at, kXaFramesPerSector);
    EXPECT_EQ(untouched, std::vector<int16_t>(untouched.size(), 0));

    // A cursor well behind the writer changes nothing.
    ASSERT_EQ(SND_SetPosition(&gXaStream.sample, 0), 0);
    const uint32_t before = gXaStream.writePos;
    ASSERT_EQ(_LIBSND_stream_feed(nullptr), 0);
    EXPECT_EQ(gXaStream.writePos, (before + kXaFramesPerSector) % kXaBufferFrames);
}

TEST(DiscAudioSmoothTest, AveragesTruncateTowardZeroAndTheLastFrameIsOnlyRead)
{
    int16_t frames[] = {10, -10, 11, -11, 0, 0, 5, 5};
    _LIBSND_stream_smooth(frames, 2);
    const int16_t want[] = {10, -10, 5, -5, 0, 0, 5, 5};
    for (size_t i = 0; i < std::size(want); ++i) {
        EXPECT_EQ(frames[i], want[i]) << i;
    }
}

// ---- The sector ring ----

std::vector<uint8_t> Concat(const std::vector<std::vector<uint8_t>>& sectors)
{
    std::vector<uint8_t> out;
    for (const auto& s : sectors) {
        out.insert(out.end(), s.begin(), s.end());
    }
    out.resize((out.size() + 2047) / 2048 * 2048, 0);
    return out;
}

class StreamRingTest : public DiscAudioTest
{
protected:
    void SetUp() override
    {
        DiscAudioTest::SetUp();
        destination.assign(11 * (kStHeaderBytes + kStPayloadBytes), 0xEE);
        ASSERT_EQ(StSetRing(destination.data(), 11), 0);
    }
    std::vector<uint8_t> destination;
};

TEST_F(StreamRingTest, FramesAreGatheredAndDeliveredAtFifteenASecond)
{
    DiscStreamLayout layout;
    layout.frames = 10;
    layout.sectorsPerFrame = 3;
    layout.audio = false;
    OpenImage(DiscStream_Build({}, layout));
    ASSERT_EQ(StStart(0), 1);
    EXPECT_EQ(gStream.pending, 10); // every frame fits before 52 slots
    EXPECT_EQ(StFrameSectors(0), 3);
    EXPECT_EQ(StNextSlot(0), 3);

    std::vector<uint32_t> times;
    for (uint32_t k = 0; k < 10; ++k) {
        SCOPED_TRACE(k);
        uint8_t *data = nullptr, *headers = nullptr;
        ASSERT_EQ(StReadFrame(&data, &headers), 1);
        times.push_back(timeGetTime());
        EXPECT_EQ(headers, destination.data());
        EXPECT_EQ(data, destination.data() + 11 * kStHeaderBytes);
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(LoadLE16(headers + 32 * i + 4), i); // the sectors' own headers, in order
            EXPECT_EQ(LoadLE16(headers + 32 * i + 6), 3);
        }
        EXPECT_EQ(data[0], k * 16);
        EXPECT_EQ(data[kStPayloadBytes + 5], k * 16 + 1);
        EXPECT_EQ(data[2 * kStPayloadBytes + 2007], k * 16 + 2);
        EXPECT_EQ(data[2 * kStPayloadBytes + 2008], 0); // a 2,048-byte sector holds 8 bytes less than a payload
        EXPECT_EQ(StGetLate(), 0);
    }
    for (size_t k = 1; k < times.size(); ++k) {
        const uint32_t gap = times[k] - times[k - 1];
        EXPECT_GE(gap, 65u) << k;
        EXPECT_LE(gap, 68u) << k;
    }
    uint8_t *data = nullptr, *headers = nullptr;
    EXPECT_EQ(StReadFrame(&data, &headers), 0); // nothing pending
}

TEST_F(StreamRingTest, LateCallsCatchUpByDroppingFramesUpToSixtyFour)
{
    DiscStreamLayout layout;
    layout.frames = 120;
    layout.sectorsPerFrame = 1;
    layout.audio = false;
    OpenImage(DiscStream_Build({}, layout));
    ASSERT_EQ(StStart(0), 1);
    EXPECT_EQ(gStream.pending, 52);
    EXPECT_EQ(StGetLag(), -52);
    uint8_t *data = nullptr, *headers = nullptr;
    ASSERT_EQ(StReadFrame(&data, &headers), 1);

    // 1.2 s after the first frame with 10 delivered: 18 are due, so 8 are read and 7 of them dropped.
    gStream.delivered = 10;
    gStream.startTime = timeGetTime() - 1200;
    const int slot = gStream.currentSlot;
    ASSERT_EQ(StReadFrame(&data, &headers), 1);
    EXPECT_EQ(StGetLate(), 7);
    EXPECT_EQ(gStream.delivered, 18);
    EXPECT_EQ(gStream.currentSlot, slot + 8);

    gStream.startTime = timeGetTime() - 100000;
    ASSERT_EQ(StReadFrame(&data, &headers), 1);
    EXPECT_EQ(StGetLate(), 63);
}

TEST_F(StreamRingTest, FramesThatWouldPassTheRingOrTheDestinationAreSkipped)
{
    std::vector<std::vector<uint8_t>> sectors;
    sectors.push_back(DiscStream_VideoSector(2048, 0, 12, 0xA0)); // more than the destination's 11 headers
    sectors.push_back(DiscStream_VideoSector(2048, 0, 0, 0xA1));  // no sectors
    std::vector<uint8_t> foreign = DiscStream_VideoSector(2048, 0, 1, 0xA2);
    foreign[9] = 0x00; // not a frame header
    sectors.push_back(foreign);
    std::vector<uint8_t> audioInVideo(2048, 0);
    sectors.push_back(audioInVideo); // neither tag: skipped
    sectors.push_back(DiscStream_VideoSector(2048, 0, 2, 0xB0));
    sectors.push_back(DiscStream_VideoSector(2048, 1, 77, 0xB1)); // later sectors keep the first one's count
    OpenImage(Concat(sectors));
    ASSERT_EQ(StStart(0), 1);
    ASSERT_EQ(gStream.pending, 1);
    EXPECT_EQ(StFrameSectors(0), 2);
    uint8_t *data = nullptr, *headers = nullptr;
    ASSERT_EQ(StReadFrame(&data, &headers), 1);
    EXPECT_EQ(data[0], 0xB0);
    EXPECT_EQ(data[kStPayloadBytes], 0xB1);

    // A frame may not run past the last slot: from slot 100, 33 sectors are too many, 32 fit.
    ASSERT_EQ(StSetRing(nullptr, 0), 0);
    StreamRing& ring = gStream.ring;
    ring.slotCounter = 100;
    const std::vector<uint8_t> tooLong = DiscStream_VideoSector(2048, 0, 33, 1);
    EXPECT_EQ(StParseSector(&ring, tooLong.data(), 2048), 2);
    EXPECT_EQ(ring.slotCounter, 100);
    const std::vector<uint8_t> fits = DiscStream_VideoSector(2048, 0, 32, 1);
    EXPECT_EQ(StParseSector(&ring, fits.data(), 2048), 2);
    EXPECT_EQ(ring.slotCounter, 132);
    EXPECT_EQ(StNextSlot(100), 0); // beyond slot 121 the ring starts again
    // A short sector is read as far as it goes.
    EXPECT_EQ(StParseSector(&ring, fits.data(), 12), 2);
}

TEST_F(StreamRingTest, WithoutAnImageNothingIsRead)
{
    EXPECT_EQ(StGetNext(&gStream.ring), -1);
    EXPECT_STREQ(PsxSeam_LastError(), "StGetNext: unknown CD location !!");
    gStream.pending = 3;
    uint8_t *data = nullptr, *headers = nullptr;
    EXPECT_EQ(StReadFrame(&data, &headers), 0);
    EXPECT_EQ(StGetLate(), 1);
    EXPECT_EQ(StSetEnd(0, 0, 0, 0, 99), 0);
    EXPECT_EQ(gStream.endValue, 99);
    EXPECT_EQ(StGetLate(), 0);
    StClear();
    EXPECT_EQ(gStream.ring.memory, nullptr);
    EXPECT_EQ(StFrameHeader(0), nullptr);
}

TEST_F(StreamRingTest, ClearingTheRingStopsTheDiscAudio)
{
    DiscStreamLayout layout;
    layout.frames = 4;
    OpenImage(DiscStream_Build(DiscStream_Tone(4 * 2520, 300, 400, 5000), layout));
    ASSERT_EQ(StStart(kStAudioMode), 1);
    ASSERT_TRUE(gXaStream.active); // the first audio sector started it
    EXPECT_EQ(gSndLib.suspended, 1);
    StClear();
    EXPECT_FALSE(gXaStream.active);
    EXPECT_EQ(gSndLib.suspended, 0);
    EXPECT_EQ(gStream.ring.memory, nullptr);
    EXPECT_EQ(gStream.destination, nullptr);
}

// ---- A disc-audio stream played on the virtual clock ----

TEST_F(StreamRingTest, ToneStreamPlaysAtItsPace)
{
    const DiscStreamLayout layout; // 30 frames of 8 sectors: 2 s
    const uint32_t audioFrames = layout.frames * (kXaRate / 15);
    const std::vector<int16_t> tone = DiscStream_Tone(audioFrames, 441, 630, 12000);
    std::vector<int16_t> decoded;
    OpenImage(DiscStream_Build(tone, layout, &decoded));
    ASSERT_EQ(decoded.size(), 2 * size_t(38) * kXaFramesPerSector);

    ASSERT_EQ(StStart(kStAudioMode), 1);
    ASSERT_TRUE(gXaStream.active);
    EXPECT_FALSE(gXaStream.playing);
    EXPECT_EQ(gStream.pending, 7);       // 56 slots
    EXPECT_EQ(gXaStream.sectorsFed, 9u); // what frames 0 to 6 need: 7 * 2,520 frames
    const std::vector<int16_t> expected = Smoothed(decoded);
    EXPECT_EQ(BufferFrames(0, 9 * kXaFramesPerSector),
              std::vector<int16_t>(expected.begin(), expected.begin() + 2 * 9 * kXaFramesPerSector));

    host.ClearAudioCapture();
    int frames = 0;
    uint8_t *data = nullptr, *headers = nullptr;
    while (StReadFrame(&data, &headers) == 1) {
        ASSERT_TRUE(gXaStream.playing || !gXaStream.active);
        EXPECT_EQ(data[0], uint8_t(frames * 16)) << frames;
        ++frames;
        ASSERT_LT(frames, 100);
    }
    EXPECT_EQ(frames, 30);
    EXPECT_FALSE(gXaStream.active); // stopped with the last frame
    EXPECT_EQ(gSndLib.suspended, 0);

    // The capture at 44,100 Hz: silence until the first frame, then the tone as the mixer steps through it.
    const std::vector<uint8_t> bytes = host.AudioCapture();
    std::vector<int16_t> cap(bytes.size() / 2);
    std::memcpy(cap.data(), bytes.data(), cap.size() * 2);
    size_t onset = 0;
    while (onset < cap.size() / 2 && std::abs(cap[2 * onset]) < 200 && std::abs(cap[2 * onset + 1]) < 200) {
        ++onset;
    }
    ASSERT_LT(onset, size_t(44100 / 2));
    const uint64_t step = (uint64_t(kXaRate) << 16) / 44100;
    auto expectedAt = [&](size_t i, int c) {
        const uint64_t pos = uint64_t(i) * step;
        const size_t f = size_t(pos >> 16);
        const double t = double(pos & 0xFFFF) / 65536.0;
        return expected[2 * f + c] * (1 - t) + expected[2 * (f + 1) + c] * t;
    };
    const size_t span = 44100 * 17 / 10; // 1.7 s: the stream stops with the last frame, 1.87 s after the first
    ASSERT_GT(cap.size() / 2, onset + span);
    double best = 1e300;
    size_t start = 0;
    double gain = 0;
    for (size_t s = onset >= 40 ? onset - 40 : 0; s <= onset; ++s) {
        double ce = 0, ee = 0;
        for (size_t i = 0; i < 4000; ++i) {
            for (int c = 0; c < 2; ++c) {
                const double e = expectedAt(i, c);
                ce += cap[2 * (s + i) + c] * e;
                ee += e * e;
            }
        }
        const double g = ce / ee;
        double err = 0;
        for (size_t i = 0; i < 4000; ++i) {
            for (int c = 0; c < 2; ++c) {
                const double d = cap[2 * (s + i) + c] - g * expectedAt(i, c);
                err += d * d;
            }
        }
        if (err < best) {
            best = err;
            start = s;
            gain = g;
        }
    }
    EXPECT_GT(gain, 0.5);
    EXPECT_LT(gain, 1.0);
    double worst = 0;
    for (size_t i = 0; i < span; ++i) {
        for (int c = 0; c < 2; ++c) {
            worst = std::max(worst, std::abs(cap[2 * (start + i) + c] - gain * expectedAt(i, c)));
        }
    }
    EXPECT_LT(worst, 8.0) << "start " << start << " gain " << gain; // one continuous tone, no gap, no leap
    // It began with the first delivered frame, which waits two frame times (133 ms) on its own.
    EXPECT_NEAR(double(start) / 44100, 0.134, 0.01);
}

} // namespace
