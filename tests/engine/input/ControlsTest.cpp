// Controls: default key and pad tables, the controller reader (keys, stick, shift buttons, double-tap run),
// the joystick reader, the assignment page, display texts and the settings file "kiv2.ini".
#include "engine/input/Controls.h"

#include "POS/SYS.h"
#include "engine/input/PadBit.h"
#include "frontend/FrontEndMenu.h"
#include "platform/faults.h"
#include "platform/host/headless.h"
#include "platform/winapi_kernel.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

namespace {

// Drives the controls with simulated keys and a headless joystick and checks the action bits, the
// binding tables, the display names and the settings file. Each test works in its own temporary
// directory, because the settings file is opened relative to the current one. A test sets up its
// pad or file first and then calls Controls_Init, which fills in the defaults and applies the
// file; bindings changed afterwards go into the global tables. Polls then turn keys and pad states
// into PadBit values, with the headless clock deciding when the pad is read again and what counts
// as a double tap.
class ControlsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Host_Set(&host_);
        Fault_DisarmAll();
        // A writable array, because mkdtemp replaces the six X characters in place.
        char pattern[] = "/tmp/kiv_controls_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
        ASSERT_EQ(chdir(dir_.c_str()), 0);
        // Polling reads nothing in an inactive window or while characters are being typed, so both
        // are ruled out before each test.
        gSysShell.active = 1;
        KEY_SuspendChars();
        KEY_Clear();
        // The chosen controller is a global that outlives a test.
        gControllerKind = 0;
    }
    void TearDown() override
    {
        // rmdir removes only an empty directory, so the settings file has to go first. The process
        // also leaves the directory, so that the next test does not start in a deleted one.
        std::remove((dir_ + "/kiv2.ini").c_str());
        ASSERT_EQ(chdir("/"), 0);
        rmdir(dir_.c_str());
    }
    // A pad with the given buttons (and axes, Z, R, hat) made current before the controls start.
    void UsePad(uint32_t buttons, uint32_t axes = 2, std::vector<HostJoyState> frames = {}, bool hasZ = false,
                bool hasR = false, bool hat = false)
    {
        HeadlessJoystick pad;
        pad.caps.numButtons = buttons;
        pad.caps.numAxes = axes;
        pad.caps.hasZ = hasZ;
        pad.caps.hasR = hasR;
        pad.caps.hasPov4 = hat;
        pad.frames = std::move(frames);
        // Replaces the list of pads on the host. The controls take notice of it at the next
        // Controls_Init.
        host_.SetJoysticks({pad});
    }
    void WriteIni(const std::string& text) { std::ofstream(dir_ + "/kiv2.ini", std::ios::binary) << text; }
    std::string ReadIni()
    {
        std::ifstream in(dir_ + "/kiv2.ini", std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // Holds all the given keys down for a single poll and then releases them. The clock does not
    // move, so with the pad chosen the bits of its last read are returned as well.
    uint32_t PollKeys(std::initializer_list<int> keys)
    {
        for (int k : keys) {
            KEY_Set(k, true);
        }
        const uint32_t bits = Controls_Poll(0);
        for (int k : keys) {
            KEY_Set(k, false);
        }
        KEY_Clear();
        return bits;
    }
    // The next joystick state is read after the 30 ms the reader waits between reads.
    uint32_t PollPad()
    {
        host_.Advance(31);
        return Controls_Poll(0);
    }
    static int Key(const char* name) { return Controls_KeyFromName(name); }
    HeadlessHost host_;
    std::string dir_;
};

TEST_F(ControlsTest, DefaultKeys)
{
    Controls_Init();
    Controls_Poll(0); // the double-tap clock starts at the first poll
    host_.Advance(1000);
    struct Case
    {
        const char* name;
        std::initializer_list<int> keys;
        uint32_t bits;
    };
    // The numbers are Windows virtual key codes: 49 is the 1 of the main row and 104 the 8 of the
    // numeric pad, 37 to 40 are the arrows. Opposite directions cancel out, so left, right and up
    // together leave just up.
    const Case cases[] = {
        {"shift and space", {16, 32}, PadBit::Run | PadBit::Jump},
        {"left and right cancel", {37, 39, 38}, PadBit::Up},
        {"up and down cancel", {38, 40}, 0},
        {"X", {88}, PadBit::Fart | PadBit::MenuConfirm},
        {"enter", {13}, PadBit::Fart | PadBit::MenuConfirm},
        {"esc", {27}, PadBit::Pause | PadBit::MenuBack},
        {"ctrl alt", {17, 18}, PadBit::Action | PadBit::Sneak},
        {"digits and numeric pad", {49, 104}, PadBit::Word1 | PadBit::Word8},
        {"zero and numeric zero", {48, 96}, PadBit::Chant},
        {"menu keys",
         {67, 33, 34, 46, 9},
         PadBit::MenuConfigure | PadBit::MenuPageUp | PadBit::MenuPageDown | PadBit::MenuDelete | PadBit::DevPage},
        {"unbound F1", {VK_F1}, 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        EXPECT_EQ(PollKeys(k.keys), k.bits);
    }
    // Typing and an inactive window read nothing.
    KEY_ResumeChars();
    // The same key gives Jump in the table above, so the 0 comes from the typing mode alone.
    EXPECT_EQ(PollKeys({32}), 0u);
    KEY_SuspendChars();
    gSysShell.active = 0;
    EXPECT_EQ(PollKeys({32}), 0u);
    gSysShell.active = 1;
}

// The second argument of Controls_GetBindingName picks the source: 0 the key, 1 the pad button, 2
// the button with the key as a fallback. Action numbers outside the range, such as 0 and 33, give
// null.
TEST_F(ControlsTest, DefaultNamesAndLayoutWithoutPad)
{
    Controls_Init();
    EXPECT_EQ(gControllerChoiceCount, 1);
    EXPECT_EQ(gControllerKind, 0);
    EXPECT_STREQ(Controls_GetBindingName(10, 0), "X") << "the key bound last in key order is shown";
    EXPECT_STREQ(Controls_GetBindingName(9, 0), "leer");
    EXPECT_STREQ(Controls_GetBindingName(5, 0), "shift");
    EXPECT_STREQ(Controls_GetBindingName(1, 0), "\x10");
    EXPECT_STREQ(Controls_GetBindingName(4, 0), "\x13");
    EXPECT_STREQ(Controls_GetBindingName(9, 1), "B1") << "0-2 buttons: jump on button 1";
    EXPECT_EQ(Controls_GetBindingName(5, 1), nullptr);
    EXPECT_STREQ(Controls_GetBindingName(5, 2), "shift") << "falls back to the key";
    EXPECT_EQ(Controls_GetBindingName(0, 0), nullptr);
    EXPECT_EQ(Controls_GetBindingName(33, 2), nullptr);
    EXPECT_EQ(Controls_KeyFromName("LEER"), 32);
    EXPECT_EQ(Controls_KeyFromName("5"), 53) << "the lowest key of a name";
    EXPECT_EQ(Controls_KeyFromName("nichts"), -1);
    // Buttons are named B1 to B9 and then B0, so B0 is the tenth, with index 9. Key and button
    // names ignore case.
    EXPECT_EQ(Controls_ButtonFromName("b0"), 9);
    EXPECT_EQ(Controls_ActionFromName("Speak2"), PadBit::Speak2);
    EXPECT_EQ(Controls_ActionFromName("chant"), 0u);
}

// The layout goes by ranges of button counts: 2 and 3 share one, and 40 buttons get the same as
// 12.
TEST_F(ControlsTest, DefaultPadLayoutsByButtonCount)
{
    const uint32_t C = PadBit::MenuConfirm, B = PadBit::MenuBack;
    struct Case
    {
        uint32_t buttons;
        // The names count buttons from 1, the table from 0: b10 is gButtonBindings[9].
        uint32_t b1, b2, b4, b5, b10;
    };
    const Case cases[] = {
        {2, PadBit::Jump | C, PadBit::Action | B, 0, 0, 0},
        {3, PadBit::Jump | C, PadBit::Action | B, 0, 0, 0},
        {4, PadBit::Action | C, PadBit::Jump | B, PadBit::Throw, 0, 0},
        {5, PadBit::Action | C, PadBit::Jump | B, PadBit::Throw, PadBit::Run, 0},
        {7, PadBit::Action | C, PadBit::Jump | B, PadBit::Throw, PadBit::Sneak, 0},
        {9, PadBit::Action | C, PadBit::Fart | B, PadBit::Jump, PadBit::Speak1, 0},
        {12, PadBit::Action, PadBit::Fart | C, PadBit::Jump | B, PadBit::Speak1, PadBit::Pause | C},
        {40, PadBit::Action, PadBit::Fart | C, PadBit::Jump | B, PadBit::Speak1, PadBit::Pause | C},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.buttons);
        UsePad(k.buttons, 2);
        // The directory holds no settings file, so each start gives the plain defaults for the pad
        // just set.
        Controls_Init();
        EXPECT_EQ(gJoystickPresent, 1);
        EXPECT_EQ(gControllerChoiceCount, 2);
        EXPECT_EQ(gButtonBindings[0], k.b1);
        EXPECT_EQ(gButtonBindings[1], k.b2);
        EXPECT_EQ(gButtonBindings[3], k.b4);
        EXPECT_EQ(gButtonBindings[4], k.b5);
        EXPECT_EQ(gButtonBindings[9], k.b10);
    }
    // Looks at what the last case, the pad with 40 buttons, has left in the table.
    EXPECT_EQ(gButtonBindings[2], PadBit::Throw);
    EXPECT_EQ(gButtonBindings[6], PadBit::Speak2);
}

// Button n is bit n - 1, so 0x10 is button 5 (Speak1) and 0x40 button 7 (Speak2). Held with the
// stick at rest, they turn the first four buttons into words.
TEST_F(ControlsTest, StickShiftsAndButtons)
{
    HostJoyState c, fullRight, slightLeft, deadZone, word1, chant, shiftWithStick, jumpAndSpeak;
    fullRight.x = 65535;
    slightLeft.x = 32767 - 9000; // outside the quarter dead zone
    // The dead zone is a quarter of 32767, about 8192: 9000 off the centre counts as left, 8000 on
    // either axis does not count.
    deadZone.x = 32767 - 8000;
    deadZone.y = 32767 + 8000;
    word1.buttons = 0x10 | 0x08;          // Speak1 + button 4
    chant.buttons = 0x10 | 0x40;          // Speak1 + Speak2
    shiftWithStick.buttons = 0x10 | 0x08; // the stick pushed: the shift does not apply
    shiftWithStick.y = 0;
    jumpAndSpeak.buttons = 0x40 | 0x01 | 0x80; // Speak2 + button 1 and button 8 (sneak)
    UsePad(8, 2, {c, fullRight, slightLeft, deadZone, word1, chant, shiftWithStick, jumpAndSpeak});
    Controls_Init();
    gControllerKind = 1;
    EXPECT_EQ(PollPad(), 0u);
    EXPECT_EQ(PollPad(), PadBit::Right) << "no stick run with 8 buttons and 2 axes";
    EXPECT_EQ(PollPad(), PadBit::Left);
    EXPECT_EQ(PollPad(), 0u);
    // Button 4 under the shift gives only its word; the shift buttons keep their own bits.
    EXPECT_EQ(PollPad(), PadBit::Word1 | PadBit::Speak1);
    EXPECT_EQ(PollPad(), PadBit::Chant | PadBit::Speak1 | PadBit::Speak2);
    // With the stick pushed up, button 4 keeps its own meaning, Jump, instead of giving Word1.
    EXPECT_EQ(PollPad(), PadBit::Up | PadBit::Speak1 | PadBit::Jump);
    // Button 1 becomes Word8 under Speak2, while button 8 is not among the shifted ones and still
    // gives Sneak.
    const uint32_t word8 = PadBit::Word8 | PadBit::Sneak | PadBit::Speak2;
    EXPECT_EQ(PollPad(), word8);
    // Read again within 30 ms: the last position is used.
    EXPECT_EQ(Controls_Poll(0), word8);
    // Keys still work in pad mode.
    EXPECT_EQ(PollKeys({32}), PadBit::Jump | word8);
}

// A stick pushed all the way runs. One pushed by 20000 of 32767, about 61 percent, only walks.
TEST_F(ControlsTest, StickRunOnSmallPads)
{
    HostJoyState far, near;
    far.x = 0;
    near.x = 32767 - 20000;
    UsePad(2, 2, {far, near});
    Controls_Init();
    EXPECT_TRUE(gJoystickFeatures & JoystickFeature::StickRun);
    gControllerKind = 1;
    EXPECT_EQ(PollPad(), PadBit::Left | PadBit::Run);
    EXPECT_EQ(PollPad(), PadBit::Left);
}

// A run needs a short press, a short pause and a second press in the same direction. The first try
// has 100 ms for each and succeeds; the later ones fail on the length of the press or of the
// pause.
TEST_F(ControlsTest, DoubleTapRunsUntilTheDirectionChanges)
{
    UsePad(4, 2);
    Controls_Init();
    ASSERT_FALSE(gJoystickFeatures & JoystickFeature::StickRun);
    Controls_Poll(0); // the double-tap clock starts at the first poll
    // The time passes before the keys are polled, so ms is the distance from the previous poll.
    auto poll = [&](std::initializer_list<int> keys, uint32_t ms) {
        host_.Advance(ms);
        return PollKeys(keys);
    };
    EXPECT_EQ(poll({39}, 1000), PadBit::Right);
    EXPECT_EQ(poll({}, 100), 0u);
    EXPECT_EQ(poll({39}, 100), PadBit::Right | PadBit::Run);
    EXPECT_EQ(poll({39}, 500), PadBit::Right | PadBit::Run) << "held: the latch stays";
    EXPECT_EQ(poll({37}, 30), PadBit::Left) << "another direction ends it";
    EXPECT_EQ(poll({}, 30), 0u);
    // The 560 ms are 500 + 30 + 30: the press counts from the second press of right to the
    // release, and changing over to left without letting go does not restart it.
    EXPECT_EQ(poll({37}, 300), PadBit::Left) << "the last press lasted 560 ms";
    EXPECT_EQ(poll({}, 300), 0u);
    // The pause of 50 ms would do, so only the long press stands in the way.
    EXPECT_EQ(poll({37}, 50), PadBit::Left) << "the last press lasted 300 ms";
    EXPECT_EQ(poll({}, 100), 0u);
    // Here the press of 100 ms is short enough, and only the pause is too long.
    EXPECT_EQ(poll({37}, 221), PadBit::Left) << "221 ms after the release";

    // Not on larger pads.
    UsePad(8, 2);
    Controls_Init();
    // The same taps, with just 50 ms between polls, would run on the 4-button pad.
    EXPECT_EQ(poll({39}, 1000), PadBit::Right);
    EXPECT_EQ(poll({}, 50), 0u);
    EXPECT_EQ(poll({39}, 50), PadBit::Right);
}

// Covers axes that act as buttons, a hat that acts as axes, and a pad that stops answering.
TEST_F(ControlsTest, JoystickExtraAxesHatAndLoss)
{
    // A 4-button pad whose Z rests in the middle and whose R rests at one end: 4 + 2 + 1 buttons.
    HostJoyState rest;
    rest.z = 32767;
    rest.r = 65535;
    HostJoyState zUp = rest, zDown = rest, rPressed = rest;
    zUp.z = 65535;
    zDown.z = 0;
    rPressed.r = 0; // inverted: pressing moves it away from its rest
    UsePad(4, 4, {rest, zUp, zDown, rPressed, rest}, true, true);
    Controls_Init();
    // The Z axis counts as two buttons, one for each direction from its middle, and the R axis as
    // one, as it can only move away from its end.
    EXPECT_EQ(gJoystickButtonCount, 7);
    EXPECT_EQ(gJoystickPollFlags, 0xC83u | 0x4 | 0x8);
    EXPECT_EQ(gJoystickFeatures, JoystickFeature::ZAxis | JoystickFeature::RAxis);
    float x, y, z, r;
    uint32_t buttons;
    // Without the 31 ms the reader would hand back the previous state instead of taking the next
    // one.
    auto read = [&]() {
        host_.Advance(31);
        Joystick_Poll(&x, &y, &z, &r, &buttons);
        return buttons;
    };
    EXPECT_EQ(read(), 0x40u);
    EXPECT_EQ(read(), 0x10u);
    EXPECT_EQ(read(), 0x20u);
    EXPECT_EQ(read(), 0u);

    // The hat turns into Z and R.
    HostJoyState forward, left;
    // The hat is given in hundredths of a degree clockwise from forward: 27000 is 270 degrees,
    // which is left and comes out as -1 on R.
    forward.pov = 0;
    left.pov = 27000;
    UsePad(8, 2, {forward, left}, false, false, true);
    Controls_Init();
    EXPECT_EQ(gJoystickPollFlags, 0xC83u | 0x40);
    host_.Advance(31);
    Joystick_Poll(&x, &y, &z, &r, &buttons);
    EXPECT_EQ(z, 1.0f);
    host_.Advance(31);
    Joystick_Poll(&x, &y, &z, &r, &buttons);
    EXPECT_EQ(r, -1.0f);

    // A failed read drops the pad for good; the keys keep working.
    HeadlessJoystick lost;
    lost.caps.numButtons = 6;
    lost.frames = {HostJoyState{}};
    lost.failFromRead = 1;
    host_.SetJoysticks({lost});
    Controls_Init();
    gControllerKind = 1;
    // Both polls return 0 whether the pad answers or not, so the loss shows only in
    // gJoystickPresent.
    EXPECT_EQ(PollPad(), 0u);
    EXPECT_EQ(PollPad(), 0u);
    EXPECT_EQ(gJoystickPresent, 0);
    EXPECT_EQ(PollKeys({16}), PadBit::Run);
}

// Controls_WaitForBinding is called once per frame and does not block. It returns 0 while nothing
// was bound, 1 for a key, 2 for a button, -1 when Backspace removed the binding and -2 for Escape.
TEST_F(ControlsTest, AssignmentPage)
{
    UsePad(8, 2, {HostJoyState{}});
    Controls_Init();
    EXPECT_EQ(Controls_WaitForBinding(PadBit::Run), 0);
    KEY_Set('Q', true);
    EXPECT_EQ(Controls_WaitForBinding(PadBit::Run), 1);
    KEY_Set('Q', false);
    // An action moves to the newly pressed key, so the next check finds shift without it.
    EXPECT_EQ(PollKeys({'Q'}), PadBit::Run);
    EXPECT_EQ(PollKeys({16}), 0u) << "taken from shift";
    EXPECT_STREQ(Controls_GetBindingName(5, 0), "Q");
    KEY_Set(VK_F1, true); // not bindable
    EXPECT_EQ(Controls_WaitForBinding(PadBit::Run), 0);
    KEY_Set(VK_F1, false);
    KEY_Set(VK_BACK, true);
    EXPECT_EQ(Controls_WaitForBinding(PadBit::Run), -1);
    KEY_Set(VK_BACK, false);
    // Backspace clears the action and leaves it on no key; it does not go back to shift.
    EXPECT_EQ(PollKeys({'Q'}), 0u);
    EXPECT_EQ(Controls_GetBindingName(5, 0), nullptr);
    KEY_Set(VK_ESCAPE, true);
    EXPECT_EQ(Controls_WaitForBinding(PadBit::Run), -2);
    KEY_Set(VK_ESCAPE, false);

    // Pad kind: buttons are bound, the shifts never on the four face buttons, other keys do nothing.
    HostJoyState b2, b6;
    b2.buttons = 0x2;
    b6.buttons = 0x20;
    UsePad(8, 2, {b2, b6});
    Controls_Init();
    gControllerKind = 1;
    host_.Advance(31);
    // Speak1 is refused because button 2 is a face button. The clock stands still, so the next
    // call sees the same press and can bind Run to it.
    EXPECT_EQ(Controls_WaitForBinding(PadBit::Speak1), 0);
    EXPECT_EQ(Controls_WaitForBinding(PadBit::Run), 2);
    // The new action is added to what button 2 already does, while button 6, which held Run, is
    // left empty.
    EXPECT_EQ(gButtonBindings[1], PadBit::Fart | PadBit::MenuBack | PadBit::Run);
    EXPECT_EQ(gButtonBindings[5], 0u);
    host_.Advance(31);
    // Button 6 is no face button, so it can take a shift. Speak2 leaves button 7.
    EXPECT_EQ(Controls_WaitForBinding(PadBit::Speak2), 2);
    EXPECT_EQ(gButtonBindings[5], PadBit::Speak2);
    EXPECT_EQ(gButtonBindings[6], 0u);
    EXPECT_STREQ(Controls_GetBindingName(19, 1), "B5+B6"); // chant: speak1 button + speak2 button
    KEY_ResumeChars();
    EXPECT_EQ(Controls_WaitForBinding(PadBit::Run), 0) << "nothing while typing";
    KEY_SuspendChars();
}

// A character whose value is an action number is replaced by the name of the key or button for
// that action: 9 is jump, 5 run, 19 chant.
TEST_F(ControlsTest, FormatTextExpandsCodesWithinTheDestination)
{
    UsePad(8, 2);
    Controls_Init();
    char out[64];
    // The length returned leaves out the terminator: 4 for the name plus 11 for the rest makes 15.
    EXPECT_EQ(Controls_FormatText("\x09 = springen", out, sizeof out, 0), 15u);
    EXPECT_STREQ(out, "leer = springen");
    gControllerKind = 1;
    Controls_FormatText("\x09", out, sizeof out, 0);
    EXPECT_STREQ(out, "B4");
    Controls_FormatText("\x0b|\x13", out, sizeof out, 0);
    EXPECT_STREQ(out, "B5+B4|B5+B7") << "words through the shift buttons, chant through both";
    Controls_Unbind(PadBit::Jump, 1);
    // The names are built ahead of use, so they are rebuilt after a binding has changed.
    Controls_BuildBindingNames();
    Controls_FormatText("\x09", out, sizeof out, 0);
    EXPECT_STREQ(out, "");
    // With a last argument of 1 the key's name stands in when the action has no button.
    Controls_FormatText("\x09", out, sizeof out, 1);
    EXPECT_STREQ(out, "leer");
    gControllerKind = 0;
    Controls_FormatText("a\x1a\x1b\xe1z", out, sizeof out, 0);
    EXPECT_STREQ(out, "a\x15\x14\x01z");

    // Many codes: the text is cut at the destination's end and always terminated.
    std::string many(40, '\x05'); // run: "shift" each
    char small[16];
    // The filler makes any write past the given size visible.
    std::memset(small, 'Q', sizeof small);
    // 40 names of 5 letters need 200 bytes. A size of 10 leaves room for 9 letters and the
    // terminator, so the second name is cut after four.
    EXPECT_EQ(Controls_FormatText(many.c_str(), small, 10, 0), 9u);
    EXPECT_EQ(std::string(small), "shiftshif");
    EXPECT_EQ(small[10], 'Q') << "nothing written past the size";
    // A size of 1 holds just the terminator; with 0 there is no room even for that.
    EXPECT_EQ(Controls_FormatText("abc", small, 1, 0), 0u);
    EXPECT_EQ(small[0], '\0');
    EXPECT_EQ(Controls_FormatText("abc", small, 0, 0), 0u);
}

// Throw is taken off the keyboard but stays on the pad, so it has no line under [Keyboard] and
// throw = B3 under [Game Pad].
TEST_F(ControlsTest, SettingsFileIsWrittenInItsLayout)
{
    UsePad(8, 2);
    Controls_Init();
    EXPECT_EQ(Controls_LoadSettings(), 0) << "no file yet";
    gControllerKind = 1;
    Controls_Unbind(PadBit::Throw, 0);
    ASSERT_EQ(Controls_SaveSettings(), 1);
    EXPECT_EQ(gControllerKind, 1);
    EXPECT_EQ(ReadIni(), "[Control Layout]\n"
                         "controller = Game Pad\n"
                         "\n"
                         "[Keyboard]\n"
                         "run = shift\n"
                         "sneak = alt\n"
                         "jump = leer\n"
                         "action = strg\n"
                         "fart = X\n"
                         "\n"
                         "[Game Pad]\n"
                         "buttons = 8\n"
                         "run = B6\n"
                         "sneak = B8\n"
                         "jump = B4\n"
                         "action = B1\n"
                         "throw = B3\n"
                         "fart = B2\n"
                         "speak1 = B5\n"
                         "speak2 = B7\n");
}

TEST_F(ControlsTest, SettingsRoundTrip)
{
    UsePad(8, 2);
    Controls_Init();
    // The file names one key per action: Fart, on X and Enter by default, comes back on X alone.
    Controls_BindKeyByName("X", PadBit::Fart);
    Controls_BindKeyByName("Q", PadBit::Run);
    Controls_BindKeyByName("entf", PadBit::Jump);
    // An action without a key is written by leaving its line out. When the section is read back,
    // the missing line unbinds the action, so the default key does not return.
    Controls_Unbind(PadBit::Sneak, 0);
    Controls_BindButtonByName("B0", PadBit::Speak1);
    Controls_Unbind(PadBit::Throw, 1);
    gControllerKind = 1;
    // Copies are needed because Controls_Init overwrites both tables.
    uint32_t keys[256];
    uint32_t buttons[kControlsButtonCount];
    std::memcpy(keys, gKeyBindings, sizeof keys);
    std::memcpy(buttons, gButtonBindings, sizeof buttons);
    ASSERT_EQ(Controls_SaveSettings(), 1);

    Controls_Init(); // defaults, then the file
    EXPECT_EQ(gControllerKind, 1);
    for (int k = 0; k < 256; ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(gKeyBindings[k], keys[k]);
    }
    for (int b = 0; b < kControlsButtonCount; ++b) {
        SCOPED_TRACE(b);
        EXPECT_EQ(gButtonBindings[b], buttons[b]);
    }
}

// A section that is present replaces the bindings of its device: an action it does not name loses
// its key. A line that names the action with an unknown key or button keeps the old binding and is
// reported on stderr.
TEST_F(ControlsTest, SettingsLinesRebindOrAreIgnored)
{
    UsePad(8, 2);
    struct Case
    {
        const char* name;
        const char* text;
        int runKey;  // key holding Run afterwards (-1 none)
        uint32_t b6; // button 6 binding afterwards
        int32_t kind;
        const char* warning; // what stderr says, with the line number (null: nothing)
    };
    const uint32_t defaultB6 = PadBit::Run;
    // A [Game Pad] section applies only if its button count equals that of the pad in use: with 8
    // buttons run moves to B9 and button 6 is left empty, with 6 the whole section is skipped
    // without a message. Bytes outside printable ASCII are quoted in warnings as hex, so a file
    // cannot send control codes to the terminal.
    const Case cases[] = {
        {"rebinds run", "[Keyboard]\nrun = Q\n", 'Q', defaultB6, 0, nullptr},
        {"blanks and case", "[keyboard]  \n  RUN\t=   q  \r\n", 'Q', defaultB6, 0, nullptr},
        {"unknown key keeps run", "[Keyboard]\nrun = Space\n", 16, defaultB6, 0,
         "kiv2: kiv2.ini:2: \"Space\" is no key name: run keeps its key\n"},
        {"section without run unbinds it", "[Keyboard]\njump = leer\n", -1, defaultB6, 0, nullptr},
        {"first section is the keyboard", "run = A\n", 'A', defaultB6, 0, nullptr},
        {"pad kind", "[Control Layout]\ncontroller = joy stick\n", 16, defaultB6, 1, nullptr},
        {"other kind", "controller = Maus\n", 16, defaultB6, 0,
         "kiv2: kiv2.ini:1: unknown controller \"Maus\": the keyboard is used\n"},
        {"pad section binds buttons", "[Game Pad]\nbuttons = 8\nrun = B9\n", 16, 0, 0, nullptr},
        {"other button count ignores the section", "[Game Pad]\nbuttons = 6\nrun = B9\nsneak = B1\n", 16, defaultB6, 0,
         nullptr},
        {"bad button count", "[Game Pad]\nbuttons = acht\nrun = B9\n", 16, defaultB6, 0,
         "kiv2: kiv2.ini:2: \"acht\" is no button count\n"},
        {"unknown button keeps the action", "[Game Pad]\nbuttons = 8\nrun = B11\n", 16, defaultB6, 0,
         "kiv2: kiv2.ini:3: \"B11\" is no button name (B1 to B9, B0): run keeps its button\n"},
        {"empty key and no equals", "[Keyboard]\n = Q\nrun Q\nrun = shift\n", 16, defaultB6, 0,
         "kiv2: kiv2.ini:3: neither a [section] nor a \"name = value\" line: ignored\n"},
        {"unknown setting", "[Keyboard]\njmup = leer\nbuttons = 8\n", -1, defaultB6, 0,
         "kiv2: kiv2.ini:2: unknown setting \"jmup\" ignored\nkiv2: kiv2.ini:3: \"buttons\" belongs in the [Game Pad] "
         "section: "
         "ignored\n"},
        {"the file's bytes quoted", "[Keyboard]\nr\x1b[31mot = 1\nrun = \xc3\xa4\n", 16, defaultB6, 0,
         "kiv2: kiv2.ini:2: unknown setting \"r\\x1B[31mot\" ignored\nkiv2: kiv2.ini:3: \"\\xC3\\xA4\" is no key name: "
         "run keeps its key\n"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        WriteIni(k.text);
        ::testing::internal::CaptureStderr();
        Controls_Init();
        // The whole output is compared, so an extra warning fails the case as much as a missing
        // one.
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), k.warning ? k.warning : "");
        // Goes through all 256 keys, which also shows that the old key has lost Run when a new one
        // takes it.
        int runKey = -1;
        for (int key = 0; key < 256; ++key) {
            if (gKeyBindings[key] & PadBit::Run) {
                EXPECT_EQ(runKey, -1) << "run on one key only";
                runKey = key;
            }
        }
        EXPECT_EQ(runKey, k.runKey);
        EXPECT_EQ(gButtonBindings[5], k.b6);
        EXPECT_EQ(gControllerKind, k.kind);
        EXPECT_EQ(gKeyBindings[27], PadBit::Pause | PadBit::MenuBack) << "keys of other actions stay";
    }
    gControllerKind = 0;
}

// The controls pages write the file as they are left, and the next start reads the same bindings back.
TEST_F(ControlsTest, ControlsPagesWriteTheFileTheNextStartReads)
{
    UsePad(8, 2);
    WriteIni("[Keyboard]\njump = A\nrun = shift\n");
    Controls_Init();
    // The key has to be down before the call, which looks at the keys once and returns.
    KEY_Set('Q', true); // the key assignment page takes Q for Throw
    EXPECT_EQ(Controls_WaitForBinding(PadBit::Throw), 1);
    KEY_Set('Q', false);
    KEY_Clear();
    FrontEnd_LeaveKeyAssignment();
    FrontEnd_ConfirmControllerChoice(1);
    EXPECT_NE(ReadIni().find("controller = Game Pad\n"), std::string::npos) << ReadIni();
    EXPECT_NE(ReadIni().find("throw = Q\n"), std::string::npos) << ReadIni();
    uint32_t keys[256];
    uint32_t buttons[kControlsButtonCount];
    std::memcpy(keys, gKeyBindings, sizeof keys);
    std::memcpy(buttons, gButtonBindings, sizeof buttons);

    // Set back to the keyboard, so that the 1 found after the start can only come from the file.
    gControllerKind = 0;
    Controls_Init();
    EXPECT_EQ(gControllerKind, 1);
    EXPECT_EQ(std::memcmp(keys, gKeyBindings, sizeof keys), 0);
    EXPECT_EQ(std::memcmp(buttons, gButtonBindings, sizeof buttons), 0);
    // Came from the file written at the beginning and has survived both the rewrite and the second
    // start.
    EXPECT_EQ(gKeyBindings['A'], PadBit::Jump);
    gControllerKind = 0;
}

TEST_F(ControlsTest, MalformedSettingsFilesKeepTheDefaults)
{
    UsePad(8, 2);
    // Runs before a settings file exists, so the copies below hold the plain defaults.
    Controls_Init();
    uint32_t keys[256];
    uint32_t buttons[kControlsButtonCount];
    std::memcpy(keys, gKeyBindings, sizeof keys);
    std::memcpy(buttons, gButtonBindings, sizeof buttons);
    std::string junk;
    for (int i = 0; i < 5000; ++i) {
        // Yields bytes from 1 to 251. As 251 is prime and does not divide 7919, each value turns
        // up, line breaks included, and the sequence repeats every 251 bytes.
        junk += char((i * 7919) % 251 + 1);
    }
    // The first text is given with its length, since it contains zero bytes that would otherwise
    // end it. The two long ones hold a valid binding of Run that must not take effect, because the
    // line as a whole is too long.
    const std::string cases[] = {
        std::string("\0\0\0=\0[", 6),
        std::string(3000, 'x') + "run = Q", // the rest of an over-long line is not a line of its own
        "run = Q" + std::string(2000, ' ') + "X",
        junk,
        "=\n==\n[\n]\n[]\n",
        "run = ",
    };
    for (const std::string& text : cases) {
        SCOPED_TRACE(text.substr(0, 20));
        WriteIni(text);
        Controls_Init();
        for (int k = 0; k < 256; ++k) {
            if (gKeyBindings[k] != keys[k]) {
                ADD_FAILURE() << "key " << k;
            }
        }
        for (int b = 0; b < kControlsButtonCount; ++b) {
            EXPECT_EQ(gButtonBindings[b], buttons[b]) << "button " << b;
        }
    }
}

// Files cannot be created in /proc, not even by root, so the save fails whoever runs the tests.
TEST_F(ControlsTest, SaveFailureIsReported)
{
    Controls_Init();
    ASSERT_EQ(chdir("/proc"), 0);
    EXPECT_EQ(Controls_SaveSettings(), 0);
    ASSERT_EQ(chdir(dir_.c_str()), 0);
}

} // namespace
