// Application shell: window procedure and hook protocol, message pump, key table, typed characters, pads.
#include "POS/SYS.h"
#include "PSXEmu/PSXEMU_pad.h"
#include "platform/host/headless.h"

#include <gtest/gtest.h>

namespace {

// Drives the application shell through a window on the headless host. Input comes in by three
// ways: direct calls of SYS_WindowProc, messages posted to the queue, and host events that
// SYS_PumpMessages turns into messages. The window hook is a plain function pointer, so it counts
// what it sees and takes its orders through the globals here, which SetUp resets. The key table
// outlives a window and is cleared in TearDown, while the pad test at the end needs neither window
// nor fixture.
int gDispatchedPaints = 0;
int gDispatchedChars = 0;
LONG gHookResult = 0;
// The one message that gets gHookResult as its answer. Other messages get 0, which leaves them to
// the shell.
UINT gHookFilter = 0;

LONG TestHook(HWND, UINT message, WPARAM, LPARAM)
{
    if (message == WM_PAINT) {
        ++gDispatchedPaints;
    }
    if (message == WM_CHAR) {
        ++gDispatchedChars;
    }
    return message == gHookFilter ? gHookResult : 0;
}

class ShellTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Host_Set(Host_CreateHeadless());
        gDispatchedPaints = 0;
        gDispatchedChars = 0;
        gHookResult = 0;
        gHookFilter = 0;
        ASSERT_EQ(SYS_CreateWindow("KIV_WINCLASS", "t", 32, 64, 640, 480), 0);
        SYS_SetWindowHook(TestHook);
        // One pump call may stop before the queue is empty, so it is repeated until the peek,
        // which removes nothing, finds no message. This gets rid of what creating the window left
        // behind.
        while (SYS_PumpMessages() == 0 && PeekMessageA(&msg_, nullptr, 0, 0, 0)) {
        }
    }
    void TearDown() override
    {
        // The hook goes first, so the messages sent while the window is destroyed do not reach it.
        SYS_SetWindowHook(nullptr);
        SYS_DestroyWindow();
        KEY_Clear();
        Host_Set(nullptr);
    }
    MSG msg_{};
};

// Builds the lParam of a key message: repeat count 1 in the low word and the scan code from bit 16
// up. Scan code 0x39 gives 0x00390001.
LPARAM KeyLParam(UINT scan) { return LPARAM(1 | (scan << 16)); }

} // namespace

TEST_F(ShellTest, HookResultsSelectDefaultOwnOrShellHandling)
{
    HWND w = SYS_GetWindow();
    gHookFilter = WM_SETCURSOR;
    gHookResult = -1;
    // A hook answer of -1 makes the window procedure return 0, and -2 makes it return 1, without
    // asking the shell.
    EXPECT_EQ(SYS_WindowProc(w, WM_SETCURSOR, 0, 0), 0);
    gHookResult = -2;
    EXPECT_EQ(SYS_WindowProc(w, WM_SETCURSOR, 0, 0), 1);
    gHookResult = 0;
    EXPECT_EQ(SYS_WindowProc(w, WM_SETCURSOR, 0, 0), 1); // the shell's own answer
    gHookFilter = WM_ACTIVATEAPP;
    gHookResult = 5; // handled, default processing: the shell does not store the flag
    SYS_WindowProc(w, WM_ACTIVATEAPP, 0, 0);
    gHookResult = 0;
    SYS_WindowProc(w, WM_ACTIVATEAPP, 1, 0);
    EXPECT_EQ(SYS_IsActive(), 1);
    SYS_WindowProc(w, WM_ACTIVATEAPP, 0, 0);
    EXPECT_EQ(SYS_IsActive(), 0);
}

TEST_F(ShellTest, PumpStopsAtTenthPaintAndReportsQuit)
{
    HWND w = SYS_GetWindow();
    for (int i = 0; i < 12; ++i) {
        PostMessageA(w, WM_PAINT, 0, 0);
    }
    EXPECT_EQ(SYS_PumpMessages(), 0);
    // The tenth paint ends the pump without being dispatched, so the hook sees nine. Fewer than
    // ten are then left, and the next call gets as far as the quit message.
    EXPECT_EQ(gDispatchedPaints, 9);
    PostQuitMessage(0);
    EXPECT_EQ(SYS_PumpMessages(), 1);
}

TEST_F(ShellTest, AltSpaceIsDropped)
{
    HWND w = SYS_GetWindow();
    static int sysKeys = 0;
    sysKeys = 0;
    SYS_SetWindowHook([](HWND, UINT m, WPARAM, LPARAM) -> LONG {
        if (m == WM_SYSKEYDOWN) {
            ++sysKeys;
        }
        return 0;
    });
    // Bit 29 is the context code, set while Alt is held. The second message, Alt with A, must
    // still arrive and accounts for the count of 1.
    PostMessageA(w, WM_SYSKEYDOWN, VK_SPACE, KeyLParam(0x39) | (LPARAM(1) << 29));
    PostMessageA(w, WM_SYSKEYDOWN, 'A', KeyLParam(0x1E) | (LPARAM(1) << 29));
    SYS_PumpMessages();
    EXPECT_EQ(sysKeys, 1);
}

TEST_F(ShellTest, KeyPressedAndReleasedBetweenQueries)
{
    KEY_Clear();
    KEY_Set('A', true);
    // Bit 0x80 means the key is down now, and bit 0x01 that it was pressed since the last query.
    // Releasing clears the first and keeps the second, so a short tap between two queries is not
    // lost.
    EXPECT_EQ(KEY_Table['A'], 0x81);
    KEY_Set('A', false);
    EXPECT_EQ(KEY_Table['A'], 0x01);
    EXPECT_TRUE(KEY_WasPressed('A'));
    EXPECT_FALSE(KEY_WasPressed('A'));
    KEY_Set('B', true);
    KEY_Set('B', false);
    EXPECT_EQ(KEY_IsDown('B'), 0);
    EXPECT_FALSE(KEY_WasPressed('B')); // IsDown consumed the press
    KEY_Set('C', true);
    EXPECT_EQ(KEY_IsDown('C'), 0x80);
    // The call before consumed the press mark, so this answer rests on the key being down.
    EXPECT_TRUE(KEY_WasPressed('C')); // still held
}

TEST_F(ShellTest, TypedCharactersAreCapturedUnlessSuspended)
{
    auto* host = static_cast<HeadlessHost*>(Host_Get());
    // Plays one key as the host would: the key event, then the character the layout makes of it,
    // if there is one, and a pump to deliver both.
    auto key = [&](uint32_t vk, uint32_t scan, uint8_t ch, bool down) {
        HostEvent e;
        e.kind = down ? HostEvent::Kind::KeyDown : HostEvent::Kind::KeyUp;
        e.vk = vk;
        e.scan = scan;
        host->Queue(e);
        if (down && ch) {
            HostEvent c;
            c.kind = HostEvent::Kind::Char;
            c.ch = ch;
            host->Queue(c);
        }
        SYS_PumpMessages();
    };
    // Sets the starting state, as an earlier test may have left capturing suspended.
    KEY_ResumeChars();
    struct Case {
        uint32_t vk;
        uint32_t scan;
        uint8_t typed; // what the keyboard layout gives
        int32_t ch;    // what is captured
    };
    // Return, Escape and Backspace come without a typed character and are still captured as 13, 27
    // and 8. F1 and the arrow are captured as 0, so KEY_CharReady, not the value, tells them from
    // having nothing. 0x84 is expected as -124.
    const Case cases[] = {{'A', 0x1E, 'a', 'a'},         {VK_RETURN, 0x1C, 0, 13}, {VK_ESCAPE, 0x01, 0, 27},
                          {VK_BACK, 0x0E, 0, 8},         {VK_F1, 0x3B, 0, 0},      {VK_LEFT, 0x4B, 0, 0},
                          {0xDE, 0x28, 0x84, int8_t(0x84)}}; // a-umlaut in the OEM code page, signed
    for (const Case& c : cases) {
        SCOPED_TRACE(c.vk);
        key(c.vk, c.scan, c.typed, true);
        EXPECT_TRUE(KEY_CharReady());
        EXPECT_EQ(KEY_TakeChar(), c.ch);
        EXPECT_FALSE(KEY_CharReady());
        key(c.vk, c.scan, 0, false);
    }
    key('A', 0x1E, 'a', true);
    key('A', 0x1E, 0, false);
    // Releasing the key discards a character that was not taken in time.
    EXPECT_FALSE(KEY_CharReady());
    EXPECT_EQ(KEY_TakeChar(), 0);
    EXPECT_EQ(KEY_SuspendChars(), 0);
    EXPECT_TRUE(KEY_CharsSuspended());
    key('A', 0x1E, 'a', true);
    EXPECT_FALSE(KEY_CharReady());
    EXPECT_EQ(KEY_TakeChar(), 0);
}

TEST_F(ShellTest, ClientAreaIsFittedToTheAskedSize)
{
    RECT client{};
    GetClientRect(SYS_GetWindow(), &client);
    EXPECT_EQ(client.right - client.left, 640);
    EXPECT_EQ(client.bottom - client.top, 480);
    RECT outer{};
    GetWindowRect(SYS_GetWindow(), &outer);
    // The 32 and 64 passed to SYS_CreateWindow do not show up in the window's place.
    EXPECT_EQ(outer.left, 0);
    EXPECT_EQ(outer.top, 0);
}

TEST(PadEmulationTest, PortsFollowF2AndBufferLayout)
{
    static int lastPort = -1;
    PadSetReader([](int port) -> uint32_t {
        lastPort = port;
        return 0x1234;
    });
    EXPECT_EQ(PadReadPort(0), 0u);
    // The value -1 can't come from a port number, so it proves that the reader was not called.
    EXPECT_EQ(lastPort, -1); // not enabled: the reader is not called
    PadEnable(0);
    EXPECT_EQ(PadReadPort(0), 0x1234u);
    EXPECT_EQ(lastPort, 0);
    EXPECT_EQ(PadReadPort(1), 0u);
    // There is one reader for two ports. F2 held moves it from port 0 to port 1, and the port
    // without it reads 0.
    KEY_Set(VK_F2, true);
    EXPECT_EQ(PadReadPort(0), 0u);
    EXPECT_EQ(PadReadPort(1), 0x1234u);
    EXPECT_EQ(lastPort, 1);
    KEY_Set(VK_F2, false);
    EXPECT_EQ(PadReadPort(0), 0x1234u);
    // Buttons are active low in the buffer: 0x0001 inverted is 0xFFFE, split into 0xFF and 0xFE.
    const PadBuffer b = Pad_MakeBuffer(0x0001);
    EXPECT_EQ(b.status, 0);
    EXPECT_EQ(b.type, 4);
    EXPECT_EQ(b.buttonsHigh, 0xFF);
    EXPECT_EQ(b.buttonsLow, 0xFE);
    EXPECT_EQ(EventSetHandler(kEventClassVBlank, 2, 0x1000, [] { return 0L; }), 1);
    EXPECT_NE(gPadEmu.vblankHandler, nullptr);
    // Another event class is accepted with the same answer but not stored, so the null handler
    // does not wipe the one for the vertical blank.
    EXPECT_EQ(EventSetHandler(1, 2, 0x1000, nullptr), 1);
    EXPECT_NE(gPadEmu.vblankHandler, nullptr);
    EXPECT_EQ(EventClearHandler(kEventClassVBlank), 1);
    EXPECT_EQ(gPadEmu.vblankHandler, nullptr);
}
