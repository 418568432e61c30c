// Threads, thread messages, events, waits (lockstep and free) and the exit path of the kernel stand-in.
#include "PlatformFixture.h"

#include <atomic>
#include <chrono>
#include <thread>

namespace {

// A reader worker as the port layer writes one: waits for WM_USER, does the job, reports through `busy`.
std::atomic<int> gBusy{0};
// Raised before gBusy is cleared, so a thread that sees gBusy at 0 through an acquire load also
// sees the new count.
std::atomic<int> gJobs{0};
std::atomic<int> gGetFailures{0};

// Takes WM_USER only. wParam 0 ends the worker with exit code 7; a message with values other than
// 4444 and 5555 is dropped and leaves gBusy as it was.
DWORD WINAPI ReaderThread(LPVOID)
{
    MSG m;
    for (;;) {
        BOOL r = GetMessageA(&m, nullptr, WM_USER, WM_USER);
        // Tested before m is read, because a failed retrieval need not have filled it.
        if (r == -1) {
            ++gGetFailures;
            continue;
        }
        if (r == 0 || m.wParam == 0) {
            return 7;
        }
        if (m.wParam == 4444 && m.lParam == 5555) {
            ++gJobs;
            gBusy.store(0, std::memory_order_release);
        }
    }
}

class ThreadsTest : public PlatformTest
{
protected:
    void SetUp() override
    {
        // The base goes first, to install the host and disarm faults. The counters are globals
        // that outlive a test, so each test starts them from zero.
        PlatformTest::SetUp();
        gBusy = 0;
        gJobs = 0;
        gGetFailures = 0;
    }

    // Posts until the worker has its queue, as the game's reader does (every 200 ms).
    int PostUntilAccepted(DWORD id, WPARAM w, LPARAM l)
    {
        int tries = 0;
        // Counts refused posts. Sleep gives a lockstep worker its turn to make a queue, so one
        // refusal, one sleep and an accepted post return 1. After 100 refusals it gives up and
        // returns 100.
        while (!PostThreadMessageA(id, WM_USER, w, l) && ++tries < 100) {
            Sleep(200);
        }
        return tries;
    }
    // The same with free workers, which need real time to start.
    void PostUntilAcceptedFree(DWORD id, WPARAM w, LPARAM l)
    {
        // Gives up after 5000 tries, at least five seconds, without telling the caller; the
        // asserted posts that follow would then fail.
        for (int i = 0; i < 5000 && !PostThreadMessageA(id, WM_USER, w, l); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
};

TEST_F(ThreadsTest, LockstepWorkerRunsOnlyWhileTheGameThreadWaits)
{
    DWORD id = 0;
    HANDLE t = CreateThread(nullptr, 16384, ReaderThread, nullptr, 0, &id);
    ASSERT_NE(t, nullptr);
    ASSERT_NE(id, 0u);
    // The worker has not run yet, so it has no queue and posting fails.
    EXPECT_FALSE(PostThreadMessageA(id, WM_USER, 4444, 5555));
    // The first post is refused, the sleep lets the worker block in GetMessageA, and the second
    // post is accepted. That job stays queued, because the game thread does not wait again before
    // the next post.
    EXPECT_EQ(PostUntilAccepted(id, 4444, 5555), 1);

    gBusy = 1;
    ASSERT_TRUE(PostThreadMessageA(id, WM_USER, 4444, 5555));
    // Nothing runs behind the game thread's back: the request stays pending until it waits.
    for (int i = 0; i < 1000; ++i) {
        timeGetTime();
    }
    EXPECT_EQ(gBusy.load(), 1);
    int polls = 0;
    while (gBusy.load(std::memory_order_acquire) != 0 && polls < 10) {
        // Even a sleep of 0 hands the turn to the worker. It takes both queued jobs before it
        // blocks again, hence one poll and two jobs.
        Sleep(0);
        ++polls;
    }
    EXPECT_EQ(polls, 1);
    EXPECT_EQ(gJobs.load(), 2);

    ASSERT_TRUE(PostThreadMessageA(id, WM_USER, 0, 0));
    EXPECT_EQ(WaitForSingleObject(t, INFINITE), WAIT_OBJECT_0);
    DWORD code = 0;
    EXPECT_TRUE(GetExitCodeThread(t, &code));
    EXPECT_EQ(code, 7u);
    EXPECT_TRUE(CloseHandle(t));
    EXPECT_FALSE(CloseHandle(t));
    // Its queue went with it.
    EXPECT_FALSE(PostThreadMessageA(id, WM_USER, 4444, 5555));
}

TEST_F(ThreadsTest, FreeWorkersRunOnTheirOwn)
{
    // Switched before the thread is created, so this worker never depends on the game thread's
    // waits.
    host.SetLockstep(false);
    DWORD id = 0;
    HANDLE t = CreateThread(nullptr, 0x4000, ReaderThread, nullptr, 0, &id);
    ASSERT_NE(t, nullptr);
    PostUntilAcceptedFree(id, 4444, 5555);
    for (int i = 0; i < 5; ++i) {
        ASSERT_TRUE(PostThreadMessageA(id, WM_USER, 4444, 5555));
    }
    // Posted last, so the worker takes the one job from the retry loop and the five after it
    // before it stops: 1 + 5 = 6.
    ASSERT_TRUE(PostThreadMessageA(id, WM_USER, 0, 0));
    EXPECT_EQ(WaitForSingleObject(t, INFINITE), WAIT_OBJECT_0);
    EXPECT_EQ(gJobs.load(), 6);
    CloseHandle(t);
}

TEST_F(ThreadsTest, FailedRetrievalIsReportedAndTheWorkerGoesOn)
{
    DWORD id = 0;
    HANDLE t = CreateThread(nullptr, 0, ReaderThread, nullptr, 0, &id);
    // The next two GetMessageA calls return -1. Only the worker calls it here, so both failures
    // land in gGetFailures.
    Fault_Arm("GetMessageA", -1, 2);
    Kernel_RunWorkers();
    PostUntilAccepted(id, 4444, 5555);
    ASSERT_TRUE(PostThreadMessageA(id, WM_USER, 0, 0));
    EXPECT_EQ(WaitForSingleObject(t, INFINITE), WAIT_OBJECT_0);
    EXPECT_EQ(gGetFailures.load(), 2);
    EXPECT_EQ(gJobs.load(), 1);
    CloseHandle(t);
}

TEST_F(ThreadsTest, PostThreadMessageFaultFailsNTimes)
{
    DWORD id = 0;
    HANDLE t = CreateThread(nullptr, 0, ReaderThread, nullptr, 0, &id);
    // Lets the worker make its queue before the fault is armed, so the three refusals below come
    // from the fault alone.
    Kernel_RunWorkers();
    Fault_Arm("PostThreadMessageA", 0, 3);
    uint32_t before = host.Clock();
    EXPECT_EQ(PostUntilAccepted(id, 4444, 5555), 3);
    // Three refusals, each followed by Sleep(200), move the host's clock by at least 600 ms.
    EXPECT_GE(host.Clock() - before, 600u);
    PostThreadMessageA(id, WM_USER, 0, 0);
    WaitForSingleObject(t, INFINITE);
    CloseHandle(t);
}

// Shared by the logging and napping workers without a lock; this relies on lockstep, where one
// thread runs at a time.
std::vector<std::string> gLog;

// Logs each message it takes; ends on wParam 0.
DWORD WINAPI LoggingThread(LPVOID name)
{
    MSG m;
    // Unlike ReaderThread, this loop also ends when the retrieval fails, since -1 is not above 0.
    while (GetMessageA(&m, nullptr, WM_USER, WM_USER) > 0 && m.wParam != 0) {
        gLog.push_back(std::string(static_cast<const char*>(name)) + std::to_string(m.wParam));
    }
    return 0;
}

// Sleeps in a loop, as a retrying worker does.
std::atomic<int> gNaps{0};
DWORD WINAPI NappingThread(LPVOID)
{
    for (int i = 0; i < 3; ++i) {
        gLog.push_back("nap");
        ++gNaps;
        // Ends this worker's turn, so each turn adds one "nap" to the log.
        Sleep(0);
    }
    return 0;
}

TEST_F(ThreadsTest, LockstepWorkersRunInCreationOrderUntilEachBlocks)
{
    DWORD a = 0, b = 0;
    HANDLE ta = CreateThread(nullptr, 0, LoggingThread, const_cast<char*>("a"), 0, &a);
    HANDLE tn = CreateThread(nullptr, 0, NappingThread, nullptr, 0, nullptr);
    HANDLE tb = CreateThread(nullptr, 0, LoggingThread, const_cast<char*>("b"), 0, &b);
    Kernel_RunWorkers();
    // Each ran once: the loggers made their queues and blocked, the napper napped once.
    EXPECT_EQ(gLog, (std::vector<std::string>{"nap"}));
    // Posted as b, a, b, but turns follow creation order: a logs 2, the napper naps, then b takes
    // 1 and 3 in the order they were posted.
    PostThreadMessageA(b, WM_USER, 1, 0);
    PostThreadMessageA(a, WM_USER, 2, 0);
    PostThreadMessageA(b, WM_USER, 3, 0);
    EXPECT_EQ(gLog.size(), 1u);
    Sleep(0);
    EXPECT_EQ(gLog, (std::vector<std::string>{"nap", "a2", "nap", "b1", "b3"}));
    Sleep(0);
    EXPECT_EQ(gNaps.load(), 3);
    PostThreadMessageA(a, WM_USER, 0, 0);
    PostThreadMessageA(b, WM_USER, 0, 0);
    for (HANDLE t : {ta, tn, tb}) {
        EXPECT_EQ(WaitForSingleObject(t, INFINITE), WAIT_OBJECT_0);
        CloseHandle(t);
    }
}

std::atomic<HANDLE> gEvent{nullptr};

DWORD WINAPI SetterThread(LPVOID)
{
    // Longer than one wait of 1000 ms and shorter than two, so the waiting test sees one timeout
    // and then the event.
    Sleep(1500);
    SetEvent(gEvent.load());
    return 0;
}

TEST_F(ThreadsTest, EventWaitsTimeOutThenSucceedInVirtualTime)
{
    // Manual reset, initially set: the movie reader's "idle" event.
    HANDLE e = CreateEventA(nullptr, TRUE, TRUE, nullptr);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(WaitForSingleObject(e, 1000), WAIT_OBJECT_0);
    // A manual-reset event stays set after a successful wait, so a second one succeeds until
    // ResetEvent.
    EXPECT_EQ(WaitForSingleObject(e, 0), WAIT_OBJECT_0);
    ResetEvent(e);
    uint32_t t0 = host.Clock();
    EXPECT_EQ(WaitForSingleObject(e, 1000), WAIT_TIMEOUT);
    EXPECT_GE(host.Clock() - t0, 1000u);

    // Stored before the thread is created, because SetterThread reads the handle from here.
    gEvent = e;
    HANDLE t = CreateThread(nullptr, 0, SetterThread, nullptr, 0, nullptr);
    ASSERT_NE(t, nullptr);
    int timeouts = 0;
    DWORD r;
    // The first wait covers 0 to 1000 ms and times out; the second covers 1000 to 2000 and ends
    // when the event is set at 1500. The limit of 10 keeps a lost event from hanging the test.
    while ((r = WaitForSingleObject(e, 1000)) == WAIT_TIMEOUT && timeouts < 10) {
        ++timeouts;
    }
    EXPECT_EQ(r, WAIT_OBJECT_0);
    EXPECT_EQ(timeouts, 1);
    EXPECT_EQ(WaitForSingleObject(t, INFINITE), WAIT_OBJECT_0);
    CloseHandle(t);
    CloseHandle(e);
    EXPECT_EQ(WaitForSingleObject(e, 0), WAIT_FAILED);
}

TEST_F(ThreadsTest, AutoResetEventWakesOneWait)
{
    HANDLE e = CreateEventA(nullptr, FALSE, TRUE, nullptr);
    EXPECT_EQ(WaitForSingleObject(e, 10), WAIT_OBJECT_0);
    // The wait before this one consumed the initial signal; an auto-reset event lets one wait
    // through for each time it is set.
    EXPECT_EQ(WaitForSingleObject(e, 10), WAIT_TIMEOUT);
    SetEvent(e);
    EXPECT_EQ(WaitForSingleObject(e, 10), WAIT_OBJECT_0);
    CloseHandle(e);
}

TEST_F(ThreadsTest, KernelFaultPointsFailTheArmedCalls)
{
    Fault_Arm("CreateThread", 0);
    EXPECT_EQ(CreateThread(nullptr, 0, ReaderThread, nullptr, 0, nullptr), nullptr);
    Fault_Arm("CreateEventA", 0);
    EXPECT_EQ(CreateEventA(nullptr, TRUE, TRUE, nullptr), nullptr);
    // A fault armed without a count is used up by one call, so this creation succeeds.
    HANDLE e = CreateEventA(nullptr, TRUE, TRUE, nullptr);
    // The event is set, so these two timeouts can come only from the fault; the third wait sees
    // the event's real state.
    Fault_Arm("WaitForSingleObject", int32_t(WAIT_TIMEOUT), 2);
    EXPECT_EQ(WaitForSingleObject(e, 1000), WAIT_TIMEOUT);
    EXPECT_EQ(WaitForSingleObject(e, 1000), WAIT_TIMEOUT);
    EXPECT_EQ(WaitForSingleObject(e, 1000), WAIT_OBJECT_0);
    Fault_Arm("WaitForSingleObject", int32_t(WAIT_FAILED));
    EXPECT_EQ(WaitForSingleObject(e, 1000), WAIT_FAILED);
    CloseHandle(e);
}

DWORD WINAPI StuckThread(LPVOID)
{
    MSG m;
    // Nobody posts to this thread, so it never gets past this call.
    GetMessageA(&m, nullptr, 0, 0);
    return 0;
}

TEST_F(ThreadsTest, WaitingForeverOnABlockedWorkerIsReported)
{
    // The threadsafe style runs the statement in a freshly started process, which suits a test
    // that creates threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            HANDLE t = CreateThread(nullptr, 0, StuckThread, nullptr, 0, nullptr);
            WaitForSingleObject(t, INFINITE);
        },
        "waits for ever");
}

std::vector<int> gExitOrder;

void FirstHandler()
{
    gExitOrder.push_back(1);
}
void SecondHandler()
{
    gExitOrder.push_back(2);
}

TEST_F(ThreadsTest, ExitRunsHandlersLastFirstThenThrowsInTests)
{
    // Makes kiv_exit throw ProcessExit, so the test can look at the exit code and the handler
    // order and still go on.
    Kernel_SetExitThrows(true);
    kiv_atexit(FirstHandler);
    kiv_atexit(SecondHandler);
    try {
        kiv_exit(4);
        FAIL() << "kiv_exit returned";
    } catch (const ProcessExit& e) {
        EXPECT_EQ(e.code, 4);
    }
    EXPECT_EQ(gExitOrder, (std::vector<int>{2, 1}));
    // Each handler runs once, even when the program exits again.
    EXPECT_THROW(kiv_exit(0), ProcessExit);
    EXPECT_EQ(gExitOrder.size(), 2u);
}

void WriteMarker()
{
    std::fputs("handler ran\n", stderr);
}

TEST(ExitTest, HandlersRunWhenTheProcessEnds)
{
    // The setting is global and an earlier test may have left it on; here the child process has to
    // end for real.
    Kernel_SetExitThrows(false);
    EXPECT_EXIT(
        {
            kiv_atexit(WriteMarker);
            kiv_exit(3);
        },
        ::testing::ExitedWithCode(3), "handler ran");
    // Handlers registered with kiv_atexit must also run when the program leaves through std::exit.
    EXPECT_EXIT(
        {
            kiv_atexit(WriteMarker);
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "handler ran");
}

std::vector<std::string> gDebug;
void DebugSink(const char* text)
{
    gDebug.push_back(text);
}

TEST(DebugOutputTest, GoesToTheSink)
{
    Kernel_SetDebugSink(DebugSink);
    OutputDebugStringA("trace\n");
    // A null text must not reach the sink, which builds a std::string from it.
    OutputDebugStringA(nullptr);
    EXPECT_EQ(gDebug, (std::vector<std::string>{"trace\n"}));
}

} // namespace
