// The window, its procedure chain, the message queue's order, WM_QUIT, painting and dialogs of the ui stand-in.
#include "PlatformFixture.h"

#include <gmock/gmock.h>

#include <algorithm>

using ::testing::ElementsAre;

namespace {

class UiMessagesTest : public PlatformTest
{
protected:
    void SetUp() override
    {
        PlatformTest::SetUp();
        // These globals outlive a test: a gKeepOnClose left on, for example, would keep the next
        // test's window from closing.
        gSeen.clear();
        gKeepOnClose = false;
        gValidateOnPaint = true;
    }

    // The ids in the order RecordingProc received them, whether they were sent directly or
    // dispatched from the queue.
    std::vector<UINT> SeenIds() const
    {
        std::vector<UINT> ids;
        for (const SeenMsg& m : gSeen) {
            ids.push_back(m.message);
        }
        return ids;
    }
};

TEST_F(UiMessagesTest, ApplicationBecomesActiveOnceTheWindowExists)
{
    MSG m;
    // No window yet: the host's events wait.
    EXPECT_FALSE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
    HWND hwnd = MakeWindow();
    ASSERT_NE(hwnd, nullptr);
    // Drops what the procedure received while the window was being made, so the first entry is the
    // first message that Pump dispatches.
    gSeen.clear();
    Pump();
    ASSERT_FALSE(gSeen.empty());
    EXPECT_EQ(gSeen[0].message, WM_ACTIVATEAPP);
    EXPECT_EQ(gSeen[0].wParam, 1u);
}

TEST_F(UiMessagesTest, PostedMessagesComeInOrderThenQuitThenPaint)
{
    HWND hwnd = MakeWindow();
    ASSERT_NE(hwnd, nullptr);
    Pump(); // activation and the first paint
    InvalidateRect(hwnd, nullptr, FALSE);
    // Asked for before the posts below but delivered after them: a quit request waits until the
    // posted messages are gone, and a paint comes after both.
    PostQuitMessage(3);
    PostMessageA(hwnd, WM_USER + 1, 1, 0);
    PostMessageA(hwnd, WM_USER + 2, 2, 0);
    // A thread message has no window, yet it shares the queue with the window's messages and keeps
    // its place among them.
    PostThreadMessageA(GetCurrentThreadId(), WM_USER + 3, 3, 0);

    MSG m;
    // Looking without removing shows the same first message again.
    ASSERT_TRUE(PeekMessageA(&m, nullptr, 0, 0, PM_NOREMOVE));
    EXPECT_EQ(m.message, WM_USER + 1);
    // A filter skips to the first message in range; WM_QUIT passes any filter.
    ASSERT_TRUE(PeekMessageA(&m, nullptr, WM_USER + 2, WM_USER + 2, PM_REMOVE));
    EXPECT_EQ(m.message, WM_USER + 2);

    std::vector<UINT> order;
    std::vector<WPARAM> params;
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
        order.push_back(m.message);
        params.push_back(m.wParam);
        // Stops at the quit, so the pending paint is left for the checks below.
        if (m.message == WM_QUIT) {
            break;
        }
        DispatchMessageA(&m);
    }
    EXPECT_THAT(order, ElementsAre(WM_USER + 1, WM_USER + 3, WM_QUIT));
    EXPECT_EQ(params.back(), 3u);
    // The quit is taken once; the paint still waits, and only until it is validated.
    ASSERT_TRUE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(m.message, WM_PAINT);
    // Taking WM_PAINT, even with PM_REMOVE, does not validate the window, so it comes again. Only
    // the dispatch below, through RecordingProc to DefWindowProcA, ends it.
    ASSERT_TRUE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(m.message, WM_PAINT);
    DispatchMessageA(&m);
    EXPECT_FALSE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
}

TEST_F(UiMessagesTest, AnUnvalidatedPaintKeepsComing)
{
    HWND hwnd = MakeWindow();
    ASSERT_NE(hwnd, nullptr);
    // RecordingProc now answers WM_PAINT itself, so DefWindowProcA never validates the window.
    gValidateOnPaint = false;
    int paints = 0;
    MSG m;
    // Without the limit this loop would not end. Twelve rounds leave room for two other messages,
    // such as the activation, beside the ten paints expected.
    for (int i = 0; i < 12 && PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE); ++i) {
        if (m.message == WM_PAINT) {
            ++paints;
        }
        DispatchMessageA(&m);
    }
    EXPECT_GE(paints, 10);
    PAINTSTRUCT ps;
    ASSERT_NE(BeginPaint(hwnd, &ps), nullptr);
    // The area to paint is in client coordinates: 640 less a frame of 3 on each side gives 634.
    EXPECT_EQ(ps.rcPaint.right, 640 - 6);
    EndPaint(hwnd, &ps);
    EXPECT_FALSE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
}

TEST_F(UiMessagesTest, CloseDestroysThroughDefWindowProcAndGetMessageEndsOnQuit)
{
    HWND hwnd = MakeWindow();
    ASSERT_NE(hwnd, nullptr);
    host.Close();
    MSG m;
    int got = 0;
    int r;
    // WM_CLOSE reaches DefWindowProcA, which destroys the window; WM_DESTROY then posts the quit,
    // for which GetMessageA returns 0. If the limit of 50 ended the loop instead, r would still be
    // positive and the next check would fail.
    while ((r = GetMessageA(&m, nullptr, 0, 0)) > 0 && ++got < 50) {
        TranslateMessage(&m);
        DispatchMessageA(&m);
    }
    EXPECT_EQ(r, 0);
    EXPECT_EQ(m.message, WM_QUIT);
    std::vector<UINT> ids = SeenIds();
    auto close = std::find(ids.begin(), ids.end(), WM_CLOSE);
    ASSERT_NE(close, ids.end());
    // Searching from the WM_CLOSE onwards also proves the order of the two.
    EXPECT_NE(std::find(close, ids.end(), WM_DESTROY), ids.end());
    EXPECT_FALSE(IsWindow(hwnd));
}

TEST_F(UiMessagesTest, AWindowKeptOnCloseStays)
{
    HWND hwnd = MakeWindow();
    // RecordingProc now returns 0 for WM_CLOSE without calling DefWindowProcA, so nothing destroys
    // the window until TearDown does.
    gKeepOnClose = true;
    host.Close();
    Pump();
    EXPECT_TRUE(IsWindow(hwnd));
}

// The procedure FrontProc passes messages on to. It has to be set before FrontProc is installed,
// since the next message would already use it.
WNDPROC gPrev = nullptr;
int gFrontCalls = 0;

LRESULT CALLBACK FrontProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    ++gFrontCalls;
    if (msg == WM_USER + 9) {
        return 99;
    }
    return CallWindowProcA(gPrev, hwnd, msg, wParam, lParam);
}

TEST_F(UiMessagesTest, SubclassingPutsAProcedureInFront)
{
    HWND hwnd = MakeWindow();
    ASSERT_NE(hwnd, nullptr);
    gPrev = reinterpret_cast<WNDPROC>(GetWindowLongA(hwnd, GWL_WNDPROC));
    EXPECT_EQ(gPrev, &RecordingProc);
    EXPECT_EQ(SetWindowLongA(hwnd, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(&FrontProc)),
              reinterpret_cast<LONG_PTR>(&RecordingProc));
    // FrontProc answers this one itself, so it never reaches RecordingProc; the next message is
    // passed on and is the one entry in gSeen. Both count in gFrontCalls.
    EXPECT_EQ(SendMessageA(hwnd, WM_USER + 9, 0, 0), 99);
    gSeen.clear();
    SendMessageA(hwnd, WM_USER + 10, 0, 0);
    EXPECT_EQ(gFrontCalls, 2);
    ASSERT_EQ(gSeen.size(), 1u);
    EXPECT_EQ(gSeen[0].message, WM_USER + 10);
}

TEST_F(UiMessagesTest, StyleDecidesTheNonClientArea)
{
    HWND hwnd = MakeWindow(WS_VISIBLE | WS_CAPTION);
    ASSERT_NE(hwnd, nullptr);
    RECT r;
    ASSERT_TRUE(GetClientRect(hwnd, &r));
    EXPECT_EQ(r.right, 640 - 2 * 3);
    // The frame takes 3 at top and bottom and the caption 19: 480 - 6 - 19 = 455.
    EXPECT_EQ(r.bottom, 480 - 2 * 3 - 19);
    RECT want{0, 0, 640, 480};
    // The reverse sum: a client area of 640 by 480 needs a window of 646 by 505.
    AdjustWindowRectEx(&want, WS_CAPTION, FALSE, 0);
    EXPECT_EQ(want.right - want.left, 646);
    EXPECT_EQ(want.bottom - want.top, 480 + 25);

    // Full screen drops the caption; the client area is then the whole window.
    LONG_PTR style = GetWindowLongA(hwnd, GWL_STYLE);
    SetWindowLongA(hwnd, GWL_STYLE, style & ~LONG_PTR(WS_CAPTION));
    SetWindowPos(hwnd, nullptr, 0, 0, 640, 480, SWP_NOZORDER);
    ASSERT_TRUE(GetClientRect(hwnd, &r));
    EXPECT_EQ(r.right, 640);
    EXPECT_EQ(r.bottom, 480);
    GetWindowRect(hwnd, &r);
    EXPECT_EQ(r.left, 0);
    SetWindowLongA(hwnd, GWL_STYLE, style);
    MoveWindow(hwnd, 10, 20, 700, 500, TRUE);
    GetWindowRect(hwnd, &r);
    EXPECT_EQ(r.left, 10);
    // The rectangle holds edges, not sizes: top 20 plus height 500 gives 520.
    EXPECT_EQ(r.bottom, 520);
    POINT p{0, 0};
    ClientToScreen(hwnd, &p);
    EXPECT_EQ(p.x, 13);
    // The client origin lies inside the frame and below the caption, so y is 20 + 3 + 19 = 42.
    EXPECT_EQ(p.y, 20 + 3 + 19);
}

TEST_F(UiMessagesTest, WindowFaultPointsFailTheirCalls)
{
    Fault_Arm("RegisterClassA", 0);
    EXPECT_EQ(MakeWindow(), nullptr);
    // Registration succeeds this time and only the creation fails, which leaves the class in place
    // for the call below.
    Fault_Arm("CreateWindowExA", 0);
    EXPECT_EQ(MakeWindow(), nullptr);
    // The class exists now; names of classes ignore case.
    HWND hwnd = CreateWindowExA(0, "kiv_winclass", "t", 0, 0, 0, 640, 480, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(hwnd, nullptr);
    // One window at a time.
    EXPECT_EQ(CreateWindowExA(0, "KIV_WINCLASS", "t", 0, 0, 0, 640, 480, nullptr, nullptr, nullptr, nullptr), nullptr);
    Fault_Arm("GetWindowLongA", 0);
    EXPECT_EQ(GetWindowLongA(hwnd, GWL_WNDPROC), 0);
    Fault_Arm("SetWindowLongA", 0);
    EXPECT_EQ(SetWindowLongA(hwnd, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(&FrontProc)), 0);
    // The failed call must leave the old procedure installed.
    EXPECT_EQ(GetWindowLongA(hwnd, GWL_WNDPROC), reinterpret_cast<LONG_PTR>(&RecordingProc));
}

TEST_F(UiMessagesTest, MessageBoxesTakeQueuedAnswersThenTheDefaultButton)
{
    host.QueueAnswer(IDYES);
    EXPECT_EQ(MessageBoxA(nullptr, "Wollen Sie wirklich aufh\xC3\xB6ren?", "Kiv's Vessanth 1.0",
                          MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2),
              IDYES);
    // The queued answer was used up by the first box, so this one returns its default, the second
    // button.
    EXPECT_EQ(MessageBoxA(nullptr, "again", "c", MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2), IDNO);
    EXPECT_EQ(MessageBoxA(nullptr, "ok", "Warning", MB_OK), IDOK);
    // With no default named in the type, the first button is the default.
    EXPECT_EQ(MessageBoxA(nullptr, "y", "c", MB_YESNO), IDYES);
    auto boxes = host.MessageBoxes();
    ASSERT_EQ(boxes.size(), 4u);
    EXPECT_EQ(boxes[0].caption, "Kiv's Vessanth 1.0");
    EXPECT_EQ(boxes[2].type, MB_OK);
}

TEST_F(UiMessagesTest, OpenFileDialogGivesAPathOrCancels)
{
    char file[260] = "";
    OPENFILENAMEA ofn{};
    ofn.lStructSize = sizeof ofn;
    ofn.lpstrFilter = "Data\0*.dat\0\0";
    ofn.nFilterIndex = 1;
    ofn.lpstrFile = file;
    ofn.nMaxFile = sizeof file;
    ofn.Flags = OFN_READONLY | OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST;
    // No choice is queued, which counts as a cancelled dialog.
    EXPECT_FALSE(GetOpenFileNameA(&ofn));
    // The path need not match the *.dat filter; its slashes come back as backslashes.
    host.QueueFileChoice(std::string("/tmp/dir/st.lvl"));
    ASSERT_TRUE(GetOpenFileNameA(&ofn));
    EXPECT_STREQ(file, "\\tmp\\dir\\st.lvl");
    // "\tmp\dir\" is 9 characters long, so the name starts at 9 and its extension at 12.
    EXPECT_EQ(ofn.nFileOffset, 9);
    EXPECT_STREQ(file + ofn.nFileExtension, "lvl");
    host.QueueFileChoice(std::nullopt);
    EXPECT_FALSE(GetOpenFileNameA(&ofn));
}

TEST_F(UiMessagesTest, CursorFollowsTheShowCounterAndTheCurrentCursor)
{
    HCURSOR arrow = LoadCursorA(nullptr, IDC_ARROW);
    SetCursor(arrow);
    EXPECT_TRUE(host.CursorVisible());
    EXPECT_EQ(SetCursor(nullptr), arrow);
    // The cursor shows only while one is set and the counter is not negative. Here the counter is
    // still 0 but no cursor is set; below, the counter alone hides it.
    EXPECT_FALSE(host.CursorVisible());
    SetCursor(arrow);
    EXPECT_EQ(ShowCursor(FALSE), -1);
    EXPECT_FALSE(host.CursorVisible());
    EXPECT_EQ(ShowCursor(TRUE), 0);
    EXPECT_TRUE(host.CursorVisible());
}

} // namespace
