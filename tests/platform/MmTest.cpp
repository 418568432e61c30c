// Clock, timers and joysticks of the mm stand-in over the headless host's virtual clock and devices.
#include "PlatformFixture.h"

#include <atomic>
#include <chrono>
#include <thread>

namespace {

class MmTest : public PlatformTest
{
};

TEST_F(MmTest, ReadsAdvanceATinyQuantumAndSleepItsTime)
{
    host.SetClock(1000);
    EXPECT_EQ(timeGetTime(), 1000u);
    EXPECT_EQ(GetTickCount(), 1000u);
    // The clock stands at 1000 ms = 1000000 us, plus the two reads above.
    EXPECT_EQ(host.ClockUs(), 1000002u); // 1 us a read
    Sleep(30);
    EXPECT_EQ(timeGetTime(), 1030u);
    Sleep(0); // a yield is a poll
    EXPECT_EQ(host.ClockUs(), 1030004u);
    host.SetQuantumUs(600);
    // A read advances the clock before it returns. From 1030004 us the first read moves to 1030604
    // and gives 1030, and the second to 1031204 and gives 1031.
    EXPECT_EQ(timeGetTime(), 1030u);
    EXPECT_EQ(timeGetTime(), 1031u);
    Sleep(1);
    EXPECT_EQ(host.ClockUs(), 1032204u);
    host.SetQuantum(0);
    EXPECT_EQ(timeGetTime(), 1032u);
    Sleep(0);
    EXPECT_EQ(host.ClockUs(), 1032204u);
    host.Advance(65);
    EXPECT_EQ(timeGetTime(), 1097u);
}

TEST_F(MmTest, ABusyWaitEndsAndTheClockWraps)
{
    // Sixteen milliseconds before the 32-bit counter wraps. The unsigned subtraction in the loop
    // still gives the time passed across the wrap.
    host.SetClock(0xFFFFFFF0u);
    DWORD start = timeGetTime();
    int polls = 0;
    while (timeGetTime() - start < 33) {
        ++polls;
    }
    // At 1 us a read, the start is taken at 1 us and the loop ends on the read at 33000 us, which
    // leaves 32998 between them.
    EXPECT_EQ(polls, 33 * 1000 - 2); // the reads before the first poll and of the last are not counted
    EXPECT_LT(timeGetTime(), 0x100u);
}

TEST_F(MmTest, PollingWithoutProgressIsCalledAHang)
{
    // Nothing in the loop below can end it, so the test relies on the host stopping the child with
    // this message.
    host.SetHangLimit(5000);
    EXPECT_DEATH(
        {
            for (;;) {
                timeGetTime();
            }
        },
        "without input, a shown frame or a dialog");
}

TEST_F(MmTest, ShownFramesAndEventsKeepAPollingLoopAlive)
{
    host.SetHangLimit(100);
    std::vector<const char*> hangs;
    // The handler only records the report, so the loop goes on and the reports can be counted.
    host.SetHangHandler([&](const char* m) { hangs.push_back(m); });
    uint16_t pixel = 0;
    HostFrame f;
    f.pixels = &pixel;
    f.width = 1;
    f.height = 1;
    f.pitch = 2;
    f.bitsPerPixel = 16;
    for (int i = 0; i < 1000; ++i) {
        // Fifty reads stay below the limit of 100. The 50000 in total would exceed it if a shown
        // frame did not start the count afresh.
        for (int k = 0; k < 50; ++k) {
            timeGetTime();
        }
        host.Show(f);
    }
    EXPECT_TRUE(hangs.empty());
    // Without a frame, 150 waits pass the limit once and are too few to pass it a second time.
    for (int k = 0; k < 150; ++k) {
        Sleep(1);
    }
    EXPECT_EQ(hangs.size(), 1u);
}

TEST_F(MmTest, TimerCapsAndPeriod)
{
    TIMECAPS tc{};
    ASSERT_EQ(timeGetDevCaps(&tc, sizeof tc), TIMERR_NOERROR);
    EXPECT_GE(tc.wPeriodMin, 1u);
    EXPECT_EQ(timeBeginPeriod(tc.wPeriodMin), TIMERR_NOERROR);
    // A size of one byte is too small for the structure and is refused.
    EXPECT_EQ(timeGetDevCaps(&tc, 1), TIMERR_NOCANDO);
    Fault_Arm("timeGetDevCaps", 0, 1, 1);
    EXPECT_EQ(timeGetDevCaps(&tc, sizeof tc), TIMERR_NOERROR);
    EXPECT_EQ(timeGetDevCaps(&tc, sizeof tc), TIMERR_NOCANDO);
    EXPECT_EQ(timeGetDevCaps(&tc, sizeof tc), TIMERR_NOERROR);
}

// Atomic because a timer outside lockstep calls Tick from its own thread.
std::atomic<int> gTicks{0};
void CALLBACK Tick(UINT, UINT, DWORD_PTR user, DWORD_PTR, DWORD_PTR)
{
    // Adds the user value given to timeSetEvent; with 1 it counts the calls.
    gTicks += int(user);
}

TEST_F(MmTest, LockstepTimersFireOncePerPeriodAtWaitPoints)
{
    gTicks = 0;
    MMRESULT id = timeSetEvent(20, 3, Tick, 1, TIME_PERIODIC);
    ASSERT_NE(id, 0u);
    Sleep(100); // the calls due are made at the next wait point
    Sleep(0);
    // 100 ms at a period of 20 ms make five calls.
    EXPECT_EQ(gTicks.load(), 5);
    EXPECT_EQ(timeKillEvent(id), TIMERR_NOERROR);
    Sleep(100);
    Sleep(0);
    EXPECT_EQ(gTicks.load(), 5);
    // The id is spent after the first kill, so a second one is refused.
    EXPECT_EQ(timeKillEvent(id), MMSYSERR_INVALPARAM);
    Fault_Arm("timeSetEvent", 0);
    EXPECT_EQ(timeSetEvent(20, 3, Tick, 1, TIME_PERIODIC), 0u);
}

TEST_F(MmTest, FreeTimersRunOnTheirThread)
{
    host.SetLockstep(false);
    gTicks = 0;
    MMRESULT id = timeSetEvent(1, 0, Tick, 1, TIME_PERIODIC);
    ASSERT_NE(id, 0u);
    // Waits in real time for three calls, but gives up after 2000 rounds, so a timer that does not
    // run fails the test instead of hanging it.
    for (int i = 0; i < 2000 && gTicks.load() < 3; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_GE(gTicks.load(), 3);
    EXPECT_EQ(timeKillEvent(id), TIMERR_NOERROR);
}

TEST_F(MmTest, JoystickCapsPositionsAndLossFromTheKthRead)
{
    HeadlessJoystick pad;
    pad.caps.numButtons = 10;
    pad.caps.hasZ = true;
    pad.caps.hasPov4 = true;
    HostJoyState s0, s1;
    s0.x = 0;
    s0.buttons = 0x5;
    s1.pov = 9000;
    pad.frames = {s0, s1};
    // The count starts at zero: three reads succeed and the fourth is the first to fail.
    pad.failFromRead = 3;
    HeadlessJoystick absent;
    absent.capsOk = false;
    host.SetJoysticks({absent, pad});
    // More slots than devices. Slot 5 is within the count but empty, so it is unplugged, while 16
    // is beyond the last slot and a bad parameter.
    host.SetJoyCount(16);

    ASSERT_EQ(joyGetNumDevs(), 16u);
    JOYCAPSA caps;
    EXPECT_NE(joyGetDevCapsA(0, &caps, sizeof caps), JOYERR_NOERROR);
    ASSERT_EQ(joyGetDevCapsA(1, &caps, sizeof caps), JOYERR_NOERROR);
    EXPECT_EQ(caps.wNumButtons, 10u);
    EXPECT_EQ(caps.wCaps & (JOYCAPS_HASZ | JOYCAPS_HASR | JOYCAPS_POV4DIR), JOYCAPS_HASZ | JOYCAPS_POV4DIR);
    EXPECT_EQ(caps.wXmax, 65535u);
    EXPECT_EQ(joyGetDevCapsA(5, &caps, sizeof caps), JOYERR_UNPLUGGED);
    EXPECT_EQ(joyGetDevCapsA(16, &caps, sizeof caps), JOYERR_PARMS);

    JOYINFOEX info{};
    info.dwSize = sizeof info;
    info.dwFlags = 0xC83 | JOY_RETURNZ | JOY_RETURNPOV;
    const uint64_t t0 = host.ClockUs();
    ASSERT_EQ(joyGetPosEx(1, &info), JOYERR_NOERROR);
    EXPECT_GT(host.ClockUs(), t0); // a read is a poll
    EXPECT_EQ(info.dwXpos, 0u);
    EXPECT_EQ(info.dwYpos, 32767u);
    EXPECT_EQ(info.dwButtons, 5u);
    // 0x5 has two bits set, so two buttons are down.
    EXPECT_EQ(info.dwButtonNumber, 2u);
    EXPECT_EQ(info.dwPOV, JOY_POVCENTERED);
    ASSERT_EQ(joyGetPosEx(1, &info), JOYERR_NOERROR);
    EXPECT_EQ(info.dwPOV, 9000u);
    ASSERT_EQ(joyGetPosEx(1, &info), JOYERR_NOERROR); // the last frame repeats
    EXPECT_EQ(info.dwPOV, 9000u);
    EXPECT_EQ(joyGetPosEx(1, &info), JOYERR_UNPLUGGED);
    EXPECT_EQ(joyGetPosEx(1, &info), JOYERR_UNPLUGGED);
    // Failed reads count too: three good ones and two failures.
    EXPECT_EQ(host.JoyReads(1), 5);

    Fault_Arm("joyGetPosEx", 0);
    HeadlessJoystick good;
    host.SetJoysticks({good});
    EXPECT_EQ(joyGetPosEx(0, &info), JOYERR_UNPLUGGED);
    EXPECT_EQ(joyGetPosEx(0, &info), JOYERR_NOERROR);
}

// A source that writes a running frame counter into the left channel.
class CounterSource : public HostAudioSource
{
public:
    // Fills interleaved stereo, two 16-bit samples a frame. The running counter makes next the
    // total of frames pulled so far.
    void Mix(void* out, uint32_t frames) override
    {
        auto* s = static_cast<int16_t*>(out);
        for (uint32_t i = 0; i < frames; ++i) {
            s[2 * i] = int16_t(next++);
            s[2 * i + 1] = 0;
        }
    }
    int next = 0;
};

TEST_F(MmTest, AudioIsPulledAsTheClockAdvances)
{
    CounterSource src;
    // With a quantum of 0 a clock read takes no time, so the frame counts below are exact.
    host.SetQuantum(0);
    HostAudioFormat fmt;
    fmt.sampleRate = 22050;
    ASSERT_TRUE(host.AudioOpen(fmt, &src));
    Sleep(1000);
    EXPECT_EQ(src.next, 22050);
    host.Advance(10);
    // 10 ms at 22050 Hz are 220.5 frames, of which only the whole ones are pulled.
    EXPECT_EQ(src.next, 22050 + 220);
    // While the mixer's state is locked the host does not pull; the frames come at the next advance.
    host.AudioLock();
    host.Advance(100);
    EXPECT_EQ(src.next, 22270);
    host.AudioUnlock();
    // This read moves no time but lets the host catch up. The 110 ms since the first second make
    // 2425.5 frames, so 2425 have been pulled.
    timeGetTime();
    EXPECT_EQ(src.next, 22050 + 2425);
    std::vector<uint8_t> cap = host.AudioCapture();
    ASSERT_EQ(cap.size(), size_t(src.next) * 4);
    // A captured frame is four bytes, left sample first and low byte first. The last frame must
    // hold the last number written.
    int16_t last = int16_t(cap[cap.size() - 4] | (cap[cap.size() - 3] << 8));
    EXPECT_EQ(last, int16_t(src.next - 1));
    // Closed while src still exists, as the host pulls from it for as long as the audio is open.
    host.AudioClose();
    Sleep(100);
    EXPECT_EQ(src.next, 22050 + 2425);
}

} // namespace
