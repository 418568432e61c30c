// Key messages, key state and typed characters of the ui stand-in, fed by the headless keyboard.
#include "PlatformFixture.h"

namespace {

// What a window procedure sees of a key press: the message and the character ToAscii gives for it.
struct KeySeen
{
    UINT message;
    // For WM_CHAR this holds the character code, as that is what wParam carries there.
    WPARAM vk;
    LPARAM lParam;
    // ToAscii's return value; stays 0 for messages other than a key going down.
    int chars;
    WORD ch;
    // The high bit of the key's state at the time its message was handled, not when the key was
    // fed in. Meaningful only for key messages, as WM_CHAR's wParam is no key.
    bool downInState;
};

// Outlives the single test, so the fixture clears it.
std::vector<KeySeen> gKeys;

LRESULT CALLBACK KeyProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    // The range takes in WM_CHAR too, so presses and typed characters share one list in order of
    // arrival, and Of separates them.
    if (msg >= WM_KEYFIRST && msg <= WM_KEYLAST) {
        BYTE state[256];
        GetKeyboardState(state);
        WORD ch = 0;
        int n = 0;
        if (msg == WM_KEYDOWN || msg == WM_SYSKEYDOWN) {
            n = ToAscii(UINT(wParam), UINT((lParam >> 16) & 0xFF), state, &ch, 0);
        }
        gKeys.push_back({msg, wParam, lParam, n, ch, (state[wParam & 0xFF] & 0x80) != 0});
        // Handled here, so the default treatment of Alt and F10 does not run.
        return 0;
    }
    return DefWindowProcA(hwnd, msg, wParam, lParam);
}

class KeyboardTest : public PlatformTest
{
protected:
    void SetUp() override
    {
        PlatformTest::SetUp();
        gKeys.clear();
        WNDCLASSA wc{};
        wc.lpfnWndProc = KeyProc;
        wc.lpszClassName = "KEYS";
        ASSERT_NE(RegisterClassA(&wc), 0);
        hwnd = CreateWindowExA(0, "KEYS", "k", WS_VISIBLE, 0, 0, 640, 480, nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(hwnd, nullptr);
        Pump();
        // Drops what the window's creation may have brought, so that gKeys[0] is the test's own
        // first key.
        gKeys.clear();
    }

    std::vector<KeySeen> Of(UINT message) const
    {
        std::vector<KeySeen> r;
        for (const KeySeen& k : gKeys) {
            if (k.message == message) {
                r.push_back(k);
            }
        }
        return r;
    }

    HWND hwnd = nullptr;
};

TEST_F(KeyboardTest, KeyMessagesCarryScanCodeRepeatAndTransitionBits)
{
    host.KeyDown(VK_LEFT);
    // The third argument marks a repeat, which shows up as bit 30: the key was already down.
    host.KeyDown(VK_LEFT, {}, true);
    host.KeyUp(VK_LEFT);
    Pump();
    ASSERT_EQ(gKeys.size(), 3u);
    EXPECT_EQ(gKeys[0].message, WM_KEYDOWN);
    EXPECT_EQ(gKeys[0].vk, WPARAM(VK_LEFT));
    EXPECT_EQ((gKeys[0].lParam >> 16) & 0xFF, 0x4B);
    EXPECT_EQ((gKeys[0].lParam >> 30) & 1, 0);
    EXPECT_EQ(gKeys[0].lParam & 0xFFFF, 1);
    EXPECT_TRUE(gKeys[0].downInState);
    EXPECT_EQ((gKeys[1].lParam >> 30) & 1, 1);
    EXPECT_EQ(gKeys[2].message, WM_KEYUP);
    // On release bits 30 and 31 are both set, previously down and now going up, which gives 3. The
    // cast cuts a 64-bit lParam to its low half first.
    EXPECT_EQ(uint32_t(gKeys[2].lParam) >> 30, 3u);
    EXPECT_FALSE(gKeys[2].downInState);
    BYTE state[256];
    GetKeyboardState(state);
    EXPECT_EQ(state[VK_LEFT] & 0x80, 0);
}

TEST_F(KeyboardTest, AltMakesSystemKeys)
{
    // Holding Alt adds its own press and release, so X gives four messages. F10 adds two more and
    // is a system key even without Alt.
    host.Press('X', {}, true);
    host.Press(VK_F10);
    Pump();
    std::vector<UINT> ids;
    for (const KeySeen& k : gKeys) {
        ids.push_back(k.message);
    }
    EXPECT_EQ(ids,
              (std::vector<UINT>{WM_SYSKEYDOWN, WM_SYSKEYDOWN, WM_SYSKEYUP, WM_SYSKEYUP, WM_SYSKEYDOWN, WM_SYSKEYUP}));
    EXPECT_EQ(gKeys[0].vk, WPARAM(VK_MENU));
    // Bit 29 says that Alt was held while X went down.
    EXPECT_EQ((gKeys[1].lParam >> 29) & 1, 1);
}

TEST_F(KeyboardTest, EnterEscapeAndBackspaceTypeTheirControlCharacters)
{
    host.Press(VK_RETURN);
    host.Press(VK_ESCAPE);
    host.Press(VK_BACK);
    host.Press(VK_LEFT);
    Pump();
    auto downs = Of(WM_KEYDOWN);
    ASSERT_EQ(downs.size(), 4u);
    EXPECT_EQ(downs[0].ch, 13);
    EXPECT_EQ(downs[1].ch, 27);
    EXPECT_EQ(downs[2].ch, 8);
    // An arrow key has no character, so four presses lead to only three WM_CHAR messages below.
    EXPECT_EQ(downs[3].chars, 0);
    // TranslateMessage made the same characters as WM_CHAR.
    auto chars = Of(WM_CHAR);
    ASSERT_EQ(chars.size(), 3u);
    EXPECT_EQ(chars[0].vk, 13u);
    EXPECT_EQ(chars[2].vk, 8u);
}

TEST_F(KeyboardTest, TypedTextGivesCharactersThatConvertBackToTheOemCodePage)
{
    // The text is CP850. Its last byte, 0x84, comes out of ToAscii as 0xE4 and is turned back into
    // 0x84 by CharToOemBuffA, the round trip checked here.
    host.Type("Ab\x84");
    Pump();
    auto downs = Of(WM_KEYDOWN);
    std::string typed;
    for (const KeySeen& k : downs) {
        // Leaves out keys that give no character, such as Shift.
        if (k.chars == 1) {
            char ansi = char(k.ch);
            char oem = 0;
            CharToOemBuffA(&ansi, &oem, 1);
            typed += oem;
        }
    }
    // Shift comes with the capital and types nothing itself.
    EXPECT_EQ(downs[0].vk, WPARAM(VK_SHIFT));
    EXPECT_EQ(downs[0].chars, 0);
    EXPECT_EQ(typed, "Ab\x84");
    // ToAscii speaks the ANSI code page: CP850 0x84 is "ä", 0xE4 there.
    EXPECT_EQ(downs.back().ch, 0xE4);
    auto chars = Of(WM_CHAR);
    ASSERT_EQ(chars.size(), 3u);
    EXPECT_EQ(chars[0].vk, WPARAM('A'));
}

TEST_F(KeyboardTest, LockKeysToggleAndAsyncStateFollowsTheHost)
{
    host.Press(VK_CAPITAL);
    host.KeyDown('Q');
    Pump();
    // The low bit is the toggle, which outlasts the key's release; a second press clears it.
    EXPECT_EQ(GetKeyState(VK_CAPITAL) & 1, 1);
    // The high bit means down and is the sign bit of the SHORT, so a held key reads as negative.
    EXPECT_LT(GetKeyState('Q'), 0);
    EXPECT_NE(GetAsyncKeyState('Q') & 0x8000, 0);
    host.Press(VK_CAPITAL);
    host.KeyUp('Q');
    Pump();
    EXPECT_EQ(GetKeyState(VK_CAPITAL) & 1, 0);
    EXPECT_EQ(GetAsyncKeyState('Q'), 0);
}

TEST(OemConversionTest, AnsiToOemAndBack)
{
    const char ansi[] = "a\xE4\xF6\xFC\xDF\x80";
    char oem[sizeof ansi];
    // The length counts the terminator, so it is converted along and oem is a complete string.
    ASSERT_TRUE(CharToOemBuffA(ansi, oem, sizeof ansi));
    EXPECT_STREQ(oem, "a\x84\x94\x81\xE1?");
    char back[sizeof ansi];
    OemToCharBuffA(oem, back, sizeof oem);
    // The conversion loses what CP850 lacks: 0x80 became a question mark and stays one on the way
    // back.
    EXPECT_STREQ(back, "a\xE4\xF6\xFC\xDF?");
}

} // namespace
