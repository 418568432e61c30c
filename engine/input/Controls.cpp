// Controls: bindings of keys and pad buttons to pad bits, the controller reader, the settings file and the
// joystick reader over the multimedia joystick calls.
#include "engine/input/Controls.h"

#include "POS/SYS.h"
#include "PSXEmu/PSXEMU_pad.h"
#include "engine/input/PadBit.h"
#include "platform/ErrorOutput.h"
#include "platform/winapi_kernel.h"
#include "platform/winapi_mm.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <strings.h>

// Turns keys, pad buttons and stick positions into one 32-bit set of pad bits. Controls_Init fills
// in names and default bindings, lets the settings file override them and registers Controls_Poll
// as the pad reader; a poll merges the keyboard with the joystick when gControllerKind is 1. The
// binding arrays are indexed by key code or button number and hold the bits an entry produces, so
// rebinding clears an action's bits from the whole array and sets them on one entry. The display
// names are derived from these arrays and must be rebuilt after a change.
uint32_t gKeyBindings[256];
uint32_t gButtonBindings[kControlsButtonCount];
int32_t gControllerKind = 0;
const char* gKeyNames[256];
uint8_t gBindableKeys[256];
const char* const gButtonNames[kControlsButtonCount] = {"B1", "B2", "B3", "B4", "B5", "B6", "B7", "B8", "B9", "B0"};
char gKeyBindingNames[32][kControlsNameSize];
char gButtonBindingNames[32][kControlsNameSize];
int32_t gControllerChoiceCount = 2;
bool gControlsSettingsWarnings = true;

int32_t gJoystickPresent = 0;
uint32_t gJoystickId = 0;
JOYCAPSA gJoystickCaps;
int32_t gJoystickButtonCount = 0;
uint32_t gJoystickPollFlags = 0;
uint32_t gJoystickFeatures = 0;

namespace {

struct ControlsDefaultKey
{
    // Windows virtual key code. 0 ends the table, so key code 0 can have no default here.
    uint16_t key;
    uint16_t zero;
    uint32_t bits;
};

// Codes 37 to 40 are the arrow keys and 96 to 104 the keypad digits 0 to 8, which repeat the words
// and the chant of the digit row. A row may carry a game bit and a menu bit together, as 13 and 88
// do.
constexpr ControlsDefaultKey kDefaultKeys[] = {
    {37, 0, PadBit::Left},
    {39, 0, PadBit::Right},
    {38, 0, PadBit::Up},
    {40, 0, PadBit::Down},
    {17, 0, PadBit::Action},
    {18, 0, PadBit::Sneak},
    {16, 0, PadBit::Run},
    {32, 0, PadBit::Jump},
    {90, 0, PadBit::Throw},
    {88, 0, PadBit::Fart | PadBit::MenuConfirm},
    {27, 0, PadBit::Pause | PadBit::MenuBack},
    {13, 0, PadBit::Fart | PadBit::MenuConfirm},
    {9, 0, PadBit::DevPage},
    {49, 0, PadBit::Word1},
    {50, 0, PadBit::Word2},
    {51, 0, PadBit::Word3},
    {52, 0, PadBit::Word4},
    {53, 0, PadBit::Word5},
    {54, 0, PadBit::Word6},
    {55, 0, PadBit::Word7},
    {56, 0, PadBit::Word8},
    {48, 0, PadBit::Chant},
    {97, 0, PadBit::Word1},
    {98, 0, PadBit::Word2},
    {99, 0, PadBit::Word3},
    {100, 0, PadBit::Word4},
    {101, 0, PadBit::Word5},
    {102, 0, PadBit::Word6},
    {103, 0, PadBit::Word7},
    {104, 0, PadBit::Word8},
    {96, 0, PadBit::Chant},
    {67, 0, PadBit::MenuConfigure},
    {33, 0, PadBit::MenuPageUp},
    {34, 0, PadBit::MenuPageDown},
    {46, 0, PadBit::MenuDelete},
    {0, 0, 0},
};

constexpr uint32_t kConfirm = PadBit::MenuConfirm;
constexpr uint32_t kBack = PadBit::MenuBack;

// Default pad layouts by button count: rows for 0-2, 3, 4, 5, 6-7, 8-9 and 10-31 buttons.
constexpr uint32_t kPadLayouts[7][kControlsButtonCount] = {
    {PadBit::Jump | kConfirm, PadBit::Action | kBack},
    {PadBit::Jump | kConfirm, PadBit::Action | kBack, PadBit::Run},
    {PadBit::Action | kConfirm, PadBit::Jump | kBack, PadBit::Sneak, PadBit::Throw},
    {PadBit::Action | kConfirm, PadBit::Jump | kBack, PadBit::Sneak, PadBit::Throw, PadBit::Run},
    {PadBit::Action | kConfirm, PadBit::Jump | kBack, PadBit::Fart, PadBit::Throw, PadBit::Sneak, PadBit::Run},
    {PadBit::Action | kConfirm, PadBit::Fart | kBack, PadBit::Throw, PadBit::Jump, PadBit::Speak1, PadBit::Run,
     PadBit::Speak2, PadBit::Sneak},
    {PadBit::Action, PadBit::Fart | kConfirm, PadBit::Throw, PadBit::Jump | kBack, PadBit::Speak1, PadBit::Run,
     PadBit::Speak2, PadBit::Sneak, 0, PadBit::Pause | kConfirm},
};

// Picks the kPadLayouts row. Counts of 3 to 5 have a row of their own, count minus 2, so 5 buttons
// give row 3; with no joystick the count is 0 and row 0 is used.
int PadLayoutRow(int32_t buttons)
{
    if (buttons > 31) {
        buttons = 31;
    }
    if (buttons <= 2) {
        return 0;
    }
    if (buttons <= 5) {
        return buttons - 2;
    }
    if (buttons <= 7) {
        return 4;
    }
    if (buttons <= 9) {
        return 5;
    }
    return 6;
}

// Settings keys that name actions, in the order the file lists them.
struct ActionName
{
    const char* name;
    uint32_t bits;
};
// The order matters: the first kKeyboardActionCount entries are the ones cleared and saved for the
// keyboard, while the pad uses the full list. An entry put in before speak1 would shift that
// split.
constexpr ActionName kActions[] = {
    {"run", PadBit::Run},     {"sneak", PadBit::Sneak}, {"jump", PadBit::Jump},     {"action", PadBit::Action},
    {"throw", PadBit::Throw}, {"fart", PadBit::Fart},   {"speak1", PadBit::Speak1}, {"speak2", PadBit::Speak2},
};
constexpr int kKeyboardActionCount = 6;
constexpr int kPadActionCount = 8;

uint32_t KeyboardActionBits()
{
    uint32_t bits = 0;
    for (int i = 0; i < kKeyboardActionCount; ++i) {
        bits |= kActions[i].bits;
    }
    return bits;
}

uint32_t PadActionBits()
{
    uint32_t bits = 0;
    for (int i = 0; i < kPadActionCount; ++i) {
        bits |= kActions[i].bits;
    }
    return bits;
}

// Only a value with exactly one bit set matches; 0 or a combination gives -1.
// Controls_SaveSettings adds 1 to the result, and code 0 then finds no name, but
// Controls_BuildBindingNames uses it directly as an index and so needs single-bit values.
int BitNumber(uint32_t bit)
{
    for (int i = 0; i < 32; ++i) {
        if (bit == (1u << i)) {
            return i;
        }
    }
    return -1;
}

// Extra-axis buttons of a 4-button pad.
struct ExtraAxis
{
    int mode = 0; // 0 off, 1 resting at one end, 2 resting in the middle
    // Set when the axis rested at its positive end. Flipping the sign puts the rest position on
    // the negative side, so that a press moves towards positive in either case.
    bool invert = false;
};
ExtraAxis gAxisZ;
ExtraAxis gAxisR;
JOYINFOEX gJoystickLast;
// Makes the first poll read the device, whatever the clock says.
bool gJoystickHasRead = false;
DWORD gJoystickLastReadTime = 0;

struct ControlsState
{
    bool started = false;
    // Result of the previous poll, kept so that the next one can tell when a sideways direction
    // starts, stops or changes.
    uint32_t lastResult = 0;
    // Run obtained by a double tap; it lasts until the sideways direction changes or is let go.
    bool runLatch = false;
    DWORD lastRelease = 0;
    DWORD lastPress = 0;
};
ControlsState gControls;

// While characters are being taken as text, the same key presses must not steer the game, so
// polling and rebinding both give up when this is true.
bool TypingOn()
{
    return !KEY_CharsSuspended();
}

void CopyName(char* out, const char* name)
{
    std::snprintf(out, kControlsNameSize, "%s", name ? name : "");
}

uint32_t JoystickHeldButtons()
{
    float x = 0, y = 0, z = 0, r = 0;
    uint32_t buttons = 0;
    Joystick_Poll(&x, &y, &z, &r, &buttons);
    return buttons;
}

// Scales a raw position to about -1 to 1 around the middle of its range, with a dead zone of a
// quarter of the half range. For 0 to 100 the middle is 50 and positions 37.5 to 62.5 give 0; 63
// gives 0.26 and 100 gives 1. The output is not stretched, so it jumps from 0 to just over 0.25 at
// the edge.
float Normalise(DWORD position, UINT minimum, UINT maximum)
{
    const double c = (double(minimum) + double(maximum)) / 2.0;
    const double half = c - double(minimum);
    // An empty or reversed range would lead to a division by zero or a flipped sign, so it reads
    // as centred.
    if (half <= 0.0) {
        return 0.0f;
    }
    const double p = double(position);
    if (p >= c - half / 4.0 && p <= c + half / 4.0) {
        return 0.0f;
    }
    return float((p - c) / half);
}

float Clamp1(float v)
{
    return v < -1.0f ? -1.0f : (v > 1.0f ? 1.0f : v);
}

// Moves both pointers inwards past spaces and control characters and writes a terminator at the
// new end, so the byte at end must be writable. The unsigned cast keeps bytes from 0x80 upwards
// from counting as blanks.
void StripInPlace(char*& begin, char*& end)
{
    while (begin < end && static_cast<unsigned char>(*begin) <= 0x20) {
        ++begin;
    }
    while (end > begin && static_cast<unsigned char>(end[-1]) <= 0x20) {
        --end;
    }
    *end = '\0';
}

bool ParseCount(const char* text, long* out)
{
    char* end = nullptr;
    const long v = std::strtol(text, &end, 10);
    // The whole text must be a number: an empty value or "10x" fails and leaves *out untouched.
    if (end == text || *end != '\0') {
        return false;
    }
    *out = v;
    return true;
}

// Reads one line of at most size - 2 characters; a longer line is read to its end and comes back empty,
// so that no part of it is taken as a setting. False at the end of the file.
// One line of at most size - 1 characters; a longer one is skipped whole and reads as empty, with *tooLong set.
bool ReadLine(FILE* file, char* line, size_t size, bool* tooLong)
{
    *tooLong = false;
    if (!std::fgets(line, int(size), file)) {
        return false;
    }
    const size_t length = std::strlen(line);
    // A full buffer without a newline means that the line did not fit. With 1026 bytes, 1024
    // characters plus the newline still pass.
    if (length + 1 == size && line[length - 1] != '\n') {
        // An int, so that the end-of-file value stays distinct from a byte of 0xFF.
        int c;
        while ((c = std::fgetc(file)) != EOF && c != '\n') {
        }
        line[0] = '\0';
        *tooLong = true;
    }
    return true;
}

void SettingsWarning(int lineNumber, const char* format, ...) __attribute__((format(printf, 2, 3)));

void SettingsWarning(int lineNumber, const char* format, ...)
{
    if (!gControlsSettingsWarnings) {
        return;
    }
    // Longer messages are cut to 255 characters, which bounds what a long value from the file can
    // print.
    char text[256];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    // The file's text is quoted in the line: bytes a terminal would act on are written as \xNN.
    std::string shown;
    for (const char* c = text; *c; ++c) {
        const auto byte = static_cast<unsigned char>(*c);
        if (byte < 0x20 || byte > 0x7E) {
            char hex[5];
            std::snprintf(hex, sizeof hex, "\\x%02X", byte);
            shown += hex;
        } else {
            shown += *c;
        }
    }
    ErrorOutput_Printf("%s:%d: %s\n", kSettingsFileName, lineNumber, shown.c_str());
}

} // namespace

// The order of the steps counts. Joystick_Init comes before the pad defaults because its button
// count selects the layout, the settings file comes after the defaults it overrides, and the
// reader is registered only once bindings and names are complete.
void Controls_Init()
{
    std::memset(gKeyNames, 0, sizeof gKeyNames);
    std::memset(gBindableKeys, 0, sizeof gBindableKeys);
    gKeyNames[0] = "\\";
    gKeyNames[8] = "bkspc";
    gKeyNames[9] = "tab";
    gKeyNames[13] = "enter";
    gKeyNames[16] = "shift";
    gKeyNames[17] = "strg";
    gKeyNames[18] = "alt";
    gKeyNames[27] = "esc";
    gKeyNames[32] = "leer";
    // The bytes 0x10 to 0x13 are the up, down, left and right arrows, as the entries for keys 37
    // to 40 show.
    gKeyNames[33] = "bild\x10";
    gKeyNames[34] = "bild\x11";
    gKeyNames[35] = "ende";
    gKeyNames[36] = "pos1";
    gKeyNames[37] = "\x12";
    gKeyNames[38] = "\x10";
    gKeyNames[39] = "\x13";
    gKeyNames[40] = "\x11";
    gKeyNames[45] = "einfg";
    gKeyNames[46] = "entf";
    static const char* const kDigits[10] = {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9"};
    static const char* const kLetters[26] = {"A", "B", "C", "D", "E", "F", "G", "H", "I", "J", "K", "L", "M",
                                             "N", "O", "P", "Q", "R", "S", "T", "U", "V", "W", "X", "Y", "Z"};
    for (int i = 0; i < 10; ++i) {
        gKeyNames[48 + i] = kDigits[i];
    }
    for (int i = 0; i < 26; ++i) {
        gKeyNames[65 + i] = kLetters[i];
        gBindableKeys[65 + i] = 1;
    }
    for (int i = 0; i <= 8; ++i) {
        gKeyNames[96 + i] = kDigits[i];
    }
    gKeyNames[108] = ",";
    gKeyNames[110] = ".";
    // These and the letters are the keys Controls_WaitForBinding accepts. The digits bound to
    // words and chant by default are left out, while 57, the digit 9, has no default and is
    // allowed. The settings file is not held to this list: it can bind any key that has a name.
    for (int key : {0, 8, 16, 17, 18, 32, 33, 34, 35, 36, 45, 46, 57, 108, 110}) {
        gBindableKeys[key] = 1;
    }

    Joystick_Init();

    std::memset(gKeyBindings, 0, sizeof gKeyBindings);
    for (const ControlsDefaultKey* row = kDefaultKeys; row->key != 0; ++row) {
        gKeyBindings[row->key] |= row->bits;
    }
    std::memcpy(gButtonBindings, kPadLayouts[PadLayoutRow(gJoystickButtonCount)], sizeof gButtonBindings);

    Controls_LoadSettings();
    gControllerChoiceCount = 2;
    // Done after loading, because the file may have chosen the pad; without buttons that choice is
    // taken back and only the keyboard remains on offer.
    if (gJoystickButtonCount <= 0) {
        gControllerKind = 0;
        gControllerChoiceCount = 1;
    }
    Controls_BuildBindingNames();
    PadSetReader(Controls_Poll);
}

// Gathers bits in stages: bound keys, then the joystick if selected, then run by double tap, and
// last the cancelling of opposite directions. The port argument is ignored. It returns nothing
// while text is typed or the program is inactive.
uint32_t Controls_Poll(int)
{
    if (TypingOn() || !SYS_IsActive()) {
        return 0;
    }
    const DWORD now = GetTickCount();
    if (!gControls.started) {
        gControls.started = true;
        gControls.lastRelease = now - 55;
        gControls.lastPress = now - 110;
    }

    uint32_t result = 0;
    for (int key = 0; key < 256; ++key) {
        if (gKeyBindings[key] && KEY_WasPressed(key)) {
            result |= gKeyBindings[key];
        }
    }

    if (gControllerKind == 1) {
        float x = 0, y = 0, z = 0, r = 0;
        uint32_t buttons = 0;
        Joystick_Poll(&x, &y, &z, &r, &buttons);
        // Joystick_Init gives StickRun to pads with at most two buttons, or with more than four
        // buttons and more than two axes. The button test here leaves the first group, for which
        // pushing the stick three quarters sideways runs.
        if ((gJoystickFeatures & JoystickFeature::StickRun) && gJoystickButtonCount <= 4 &&
            (x >= 0.75f || x <= -0.75f)) {
            result |= PadBit::Run;
        }
        // Normalise has already zeroed the middle quarter, so these small limits only tell the
        // sides from the centre.
        if (x < -0.05f) {
            result |= PadBit::Left;
        } else if (x > 0.05f) {
            result |= PadBit::Right;
        }
        if (y < -0.05f) {
            result |= PadBit::Up;
        } else if (y > 0.05f) {
            result |= PadBit::Down;
        }

        uint32_t consumed = 0;
        // Words are formed only while no direction is held, by keyboard or stick. During movement
        // the speak buttons just add their own bits in the loop further down.
        if (!(result & kPadDirections)) {
            bool speak1 = false;
            bool speak2 = false;
            for (int b = 0; b < kControlsButtonCount; ++b) {
                if (buttons & (1u << b)) {
                    speak1 = speak1 || (gButtonBindings[b] & PadBit::Speak1);
                    speak2 = speak2 || (gButtonBindings[b] & PadBit::Speak2);
                }
            }
            // Both speak buttons together chant. Nothing is marked as consumed here, so held
            // buttons also add their own bindings.
            if (speak1 && speak2) {
                result |= PadBit::Chant;
            } else if (speak1 || speak2) {
                // Indexed by button: speak1 with the first button, B1, gives Word2, and speak2
                // with it gives Word8. The face tables in Controls_BuildBindingNames state the
                // same pairs the other way round, so both must change together.
                static constexpr uint32_t kShift1Words[4] = {PadBit::Word2, PadBit::Word3, PadBit::Word4,
                                                             PadBit::Word1};
                static constexpr uint32_t kShift2Words[4] = {PadBit::Word8, PadBit::Word5, PadBit::Word7,
                                                             PadBit::Word6};
                for (int b = 0; b < 4; ++b) {
                    if (buttons & (1u << b)) {
                        result |= speak1 ? kShift1Words[b] : kShift2Words[b];
                    }
                }
                // The first four buttons were spent on choosing a word, so their own actions must
                // not fire as well. Buttons from the fifth on still add theirs.
                consumed = 0xF;
            }
        }
        for (int b = 0; b < kControlsButtonCount; ++b) {
            if ((buttons & ~consumed) & (1u << b)) {
                result |= gButtonBindings[b];
            }
        }
    }

    // Run by double tap, for pads with up to six buttons and for the keyboard alone. The first
    // press may last up to 220 ms and the pause after it another 220. Pressed at 0, released at
    // 100 and pressed again at 250 gives 100 and 150, so run is latched.
    if (gJoystickButtonCount <= 6 && !(gJoystickFeatures & JoystickFeature::StickRun)) {
        constexpr uint32_t kHorizontal = PadBit::Left | PadBit::Right;
        const uint32_t horizontal = result & kHorizontal;
        const uint32_t lastHorizontal = gControls.lastResult & kHorizontal;
        if (horizontal != lastHorizontal) {
            gControls.runLatch = false;
            if (horizontal && !lastHorizontal) {
                // Tested before lastPress is overwritten, since it needs the time of the earlier
                // press. The unsigned differences stay right when the tick count wraps round to 0.
                if (gControls.lastRelease - gControls.lastPress <= 220 && now - gControls.lastRelease <= 220) {
                    gControls.runLatch = true;
                }
                gControls.lastPress = now;
            }
            if (!horizontal) {
                gControls.lastRelease = now;
            }
        }
        if (gControls.runLatch) {
            result |= PadBit::Run;
        }
    }

    // Opposite directions cancel out, for instance the left key held against a stick pushed right.
    if ((result & (PadBit::Up | PadBit::Down)) == (PadBit::Up | PadBit::Down)) {
        result &= ~(PadBit::Up | PadBit::Down);
    }
    if ((result & (PadBit::Left | PadBit::Right)) == (PadBit::Left | PadBit::Right)) {
        result &= ~(PadBit::Left | PadBit::Right);
    }
    gControls.lastResult = result;
    return result;
}

// Applies the file line by line to the live bindings. Without a file it returns 0 and the defaults
// stand; otherwise it returns 1, even if single lines were refused with a warning.
int16_t Controls_LoadSettings()
{
    FILE* file = kiv_fopen(kSettingsFileName, "r");
    if (!file) {
        return 0;
    }
    // IgnoredPad drops action lines until the next heading. Reading starts in Keyboard, so action
    // lines before any heading bind keys.
    enum class Section { Keyboard, Pad, IgnoredPad };
    Section section = Section::Keyboard;
    // Bindings as they were when the current section began: an action whose line names no key or button
    // keeps what it had, while an action without a line stays unbound as the file says.
    uint32_t keysBefore[256];
    uint32_t buttonsBefore[kControlsButtonCount];
    std::memcpy(keysBefore, gKeyBindings, sizeof keysBefore);
    std::memcpy(buttonsBefore, gButtonBindings, sizeof buttonsBefore);

    char line[1026]; // 1024 characters, the line end and the terminator
    int lineNumber = 0;
    bool tooLong = false;
    while (ReadLine(file, line, sizeof line, &tooLong)) {
        ++lineNumber;
        if (tooLong) {
            SettingsWarning(lineNumber, "line longer than 1024 characters ignored");
            continue;
        }
        size_t length = std::strlen(line);
        // Cuts the newline that fgets leaves; the last line of a file may have none.
        if (length > 0 && static_cast<unsigned char>(line[length - 1]) < 0x20) {
            line[--length] = '\0';
        }
        if (line[0] == '[') {
            char* end = line + length;
            while (end > line + 1 && (end[-1] == ' ' || end[-1] == ']')) {
                --end;
            }
            *end = '\0';
            // Any other heading counts as the pad section, [Control Layout] included. It clears
            // nothing by itself: the pad's actions are unbound only when a fitting "buttons" line
            // is read.
            if (strcasecmp(line + 1, "Keyboard") == 0) {
                section = Section::Keyboard;
                // The copy has to be taken before the unbinding, or a refused line would have
                // nothing to restore. Arrows, words and menu bits are not among the cleared
                // actions and stay bound.
                std::memcpy(keysBefore, gKeyBindings, sizeof keysBefore);
                Controls_Unbind(KeyboardActionBits(), 0);
            } else {
                section = Section::Pad;
                std::memcpy(buttonsBefore, gButtonBindings, sizeof buttonsBefore);
            }
            continue;
        }
        char* equals = std::strchr(line, '=');
        if (!equals) {
            const char* at = line;
            while (*at && static_cast<unsigned char>(*at) <= 0x20) {
                ++at;
            }
            if (*at && *at != ';' && *at != '#') {
                SettingsWarning(lineNumber, "neither a [section] nor a \"name = value\" line: ignored");
            }
            continue;
        }
        char* keyBegin = line;
        char* keyEnd = equals;
        char* valueBegin = equals + 1;
        char* valueEnd = line + length;
        // The terminator for the name lands on the equals sign or before it, so trimming the name
        // cannot touch the value.
        StripInPlace(valueBegin, valueEnd);
        StripInPlace(keyBegin, keyEnd);
        if (*keyBegin == '\0') {
            continue;
        }
        const uint32_t action = Controls_ActionFromName(keyBegin);
        if (action) {
            if (section == Section::Keyboard) {
                if (!Controls_BindKeyByName(valueBegin, action)) {
                    SettingsWarning(lineNumber, "\"%s\" is no key name: %s keeps its key", valueBegin, keyBegin);
                    // Puts back this action's bits alone, on every key that had them, and leaves
                    // what earlier lines of the section have bound. A bad "run" line, for example,
                    // returns Run to the shift key if it was there before.
                    for (int k = 0; k < 256; ++k) {
                        gKeyBindings[k] = (gKeyBindings[k] & ~action) | (keysBefore[k] & action);
                    }
                }
            } else if (section == Section::Pad) {
                // The name is checked first because Controls_BindButtonByName unbinds the action
                // before it looks the name up.
                if (Controls_ButtonFromName(valueBegin) >= 0) {
                    Controls_BindButtonByName(valueBegin, action);
                } else {
                    SettingsWarning(lineNumber, "\"%s\" is no button name (B1 to B9, B0): %s keeps its button",
                                    valueBegin, keyBegin);
                    for (int b = 0; b < kControlsButtonCount; ++b) {
                        gButtonBindings[b] = (gButtonBindings[b] & ~action) | (buttonsBefore[b] & action);
                    }
                }
            }
        } else if (strcasecmp(keyBegin, "controller") == 0) {
            const bool pad = strcasecmp(valueBegin, "Game Pad") == 0 || strcasecmp(valueBegin, "Joystick") == 0 ||
                             strcasecmp(valueBegin, "GamePad") == 0 || strcasecmp(valueBegin, "Joy stick") == 0;
            gControllerKind = pad ? 1 : 0;
            if (!pad && strcasecmp(valueBegin, "Keyboard") != 0) {
                SettingsWarning(lineNumber, "unknown controller \"%s\": the keyboard is used", valueBegin);
            }
        } else if (strcasecmp(keyBegin, "buttons") == 0 && section != Section::Keyboard) {
            long count = 0;
            const bool number = ParseCount(valueBegin, &count);
            if (!number) {
                SettingsWarning(lineNumber, "\"%s\" is no button count", valueBegin);
            }
            // A layout saved for another number of buttons is not applied to the attached pad:
            // with "buttons = 10" and a pad of 4, the defaults stay and the following action lines
            // are skipped. Without a joystick there is nothing to compare, so the layout is taken.
            if (gJoystickPresent && (!number || count != gJoystickButtonCount)) {
                section = Section::IgnoredPad;
            } else {
                std::memcpy(buttonsBefore, gButtonBindings, sizeof buttonsBefore);
                Controls_Unbind(PadActionBits(), 1);
            }
        } else if (strcasecmp(keyBegin, "buttons") == 0) {
            SettingsWarning(lineNumber, "\"buttons\" belongs in the [Game Pad] section: ignored");
        } else {
            SettingsWarning(lineNumber, "unknown setting \"%s\" ignored", keyBegin);
        }
    }
    std::fclose(file);
    return 1;
}

// Writes the format that Controls_LoadSettings reads, from the display names and not from the
// binding arrays. An action held by several keys is therefore saved with a single one.
int16_t Controls_SaveSettings()
{
    FILE* file = kiv_fopen(kSettingsFileName, "w");
    if (!file) {
        return 0;
    }
    Controls_BuildBindingNames();
    // The global is changed while the sections are written, so the user's choice is kept here and
    // put back before the return.
    const int32_t kind = gControllerKind;
    std::fprintf(file, "[Control Layout]\n");
    std::fprintf(file, "%s\n", kind == 1 ? "controller = Game Pad" : "controller = Keyboard");
    std::fprintf(file, "\n[Keyboard]\n");
    gControllerKind = 0;
    for (int i = 0; i < kKeyboardActionCount; ++i) {
        // Binding codes are the bit number plus 1. An action without a name gets no line, and the
        // loader then leaves it unbound.
        if (const char* name = Controls_GetBindingName(BitNumber(kActions[i].bits) + 1, 0)) {
            std::fprintf(file, "%s = %s\n", kActions[i].name, name);
        }
    }
    std::fprintf(file, "\n[Game Pad]\n");
    std::fprintf(file, "buttons = %d\n", int(gJoystickButtonCount));
    gControllerKind = 1;
    for (int i = 0; i < kPadActionCount; ++i) {
        if (const char* name = Controls_GetBindingName(BitNumber(kActions[i].bits) + 1, 1)) {
            std::fprintf(file, "%s = %s\n", kActions[i].name, name);
        }
    }
    gControllerKind = kind;
    // Buffered text may fail to reach the disk only at closing, so both results count. They are
    // taken separately so that the file is closed even after a write error.
    const bool ok = std::ferror(file) == 0;
    const bool closed = std::fclose(file) == 0;
    Controls_BuildBindingNames();
    return ok && closed ? 1 : 0;
}

// Checks once what is held and returns straight away, so the caller has to repeat it. The result
// is 2 for a bound button, 1 for a bound key, -1 for a binding cleared with backspace, -2 for
// escape and 0 if nothing was settled.
int32_t Controls_WaitForBinding(uint32_t bits)
{
    if (TypingOn()) {
        return 0;
    }
    if (gControllerKind == 1) {
        uint32_t held = JoystickHeldButtons();
        // Drops bits above the button count: 4 buttons leave the mask 0xF. With 32 buttons the
        // shift would be undefined, and no mask is needed.
        if (gJoystickButtonCount < 32) {
            held &= (1u << gJoystickButtonCount) - 1;
        }
        for (int b = 0; b < kControlsButtonCount; ++b) {
            if (held & (1u << b)) {
                // The first four buttons choose the word while a speak button is held, so they
                // cannot be speak buttons themselves.
                if ((bits & (PadBit::Speak1 | PadBit::Speak2)) && b < 4) {
                    return 0;
                }
                Controls_Unbind(bits, 1);
                gButtonBindings[b] |= bits;
                Controls_BuildBindingNames();
                return 2;
            }
        }
    }
    int key = -1;
    for (int k = 0; k < 256; ++k) {
        // Escape is no bindable key but is let through so that it can cancel. If several keys are
        // down, the lowest code wins.
        if ((gBindableKeys[k] || k == 27) && KEY_IsDown(k)) {
            key = k;
            break;
        }
    }
    if (key < 0) {
        return 0;
    }
    // Backspace is in the bindable list, yet here it clears the action on the current device
    // instead of being bound.
    if (key == 8) {
        Controls_Unbind(bits, gControllerKind);
        Controls_BuildBindingNames();
        return -1;
    }
    if (key == 27) {
        return -2;
    }
    // With the pad selected, keys serve only to clear or cancel; other keys bind nothing.
    if (gControllerKind == 1) {
        return 0;
    }
    Controls_Unbind(bits, 0);
    gKeyBindings[key] |= bits;
    Controls_BuildBindingNames();
    return 1;
}

// Removes just the given bits, so an entry keeps its others: taking Fart from key 13 leaves
// MenuConfirm there. A device other than 0 or 1 changes nothing.
void Controls_Unbind(uint32_t bits, int32_t device)
{
    if (device == 0) {
        for (uint32_t& binding : gKeyBindings) {
            binding &= ~bits;
        }
    } else if (device == 1) {
        for (uint32_t& binding : gButtonBindings) {
            binding &= ~bits;
        }
    }
}

uint32_t Controls_ActionFromName(const char* name)
{
    for (const ActionName& action : kActions) {
        if (strcasecmp(name, action.name) == 0) {
            return action.bits;
        }
    }
    // 0 means that the name is no action; the loader then tries its other setting names.
    return 0;
}

// Ignores case and takes the lowest code when a name occurs twice: "1" gives 49 from the digit
// row, not the keypad's 97.
int32_t Controls_KeyFromName(const char* name)
{
    for (int k = 0; k < 256; ++k) {
        if (gKeyNames[k] && strcasecmp(gKeyNames[k], name) == 0) {
            return k;
        }
    }
    return -1;
}

int32_t Controls_ButtonFromName(const char* name)
{
    for (int b = 0; b < kControlsButtonCount; ++b) {
        if (strcasecmp(gButtonNames[b], name) == 0) {
            return b;
        }
    }
    return -1;
}

// Looks the name up before unbinding, so an unknown name returns 0 and leaves the bindings as they
// were.
int16_t Controls_BindKeyByName(const char* name, uint32_t bits)
{
    const int32_t key = Controls_KeyFromName(name);
    if (key < 0) {
        return 0;
    }
    Controls_Unbind(bits, 0);
    gKeyBindings[key] |= bits;
    return 1;
}

void Controls_BindButtonByName(const char* name, uint32_t bits)
{
    // Unbinds first, so an unknown name leaves the action without a button.
    Controls_Unbind(bits, 1);
    const int32_t button = Controls_ButtonFromName(name);
    if (button >= 0) {
        gButtonBindings[button] |= bits;
    }
}

// Codes 1 to 32 stand for bits 0 to 31. Device 2 prefers the button's name and falls back to the
// key's; an empty name comes back as null. The pointer leads into the name arrays, so its text
// changes with the next Controls_BuildBindingNames.
const char* Controls_GetBindingName(int32_t code, int32_t device)
{
    if (code < 1 || code > 32) {
        return nullptr;
    }
    const char* key = gKeyBindingNames[code - 1];
    const char* button = gButtonBindingNames[code - 1];
    switch (device) {
    case 0:
        return key[0] ? key : nullptr;
    case 1:
        return button[0] ? button : nullptr;
    case 2:
        return button[0] ? button : (key[0] ? key : nullptr);
    default:
        return nullptr;
    }
}

// Rebuilds both name tables from the bindings. The first four bits have fixed arrow names on the
// keyboard side, whatever keys they are bound to.
void Controls_BuildBindingNames()
{
    static const char* const kArrows[4] = {"\x10", "\x11", "\x12", "\x13"};
    for (int bit = 0; bit < 32; ++bit) {
        const char* name = bit < 4 ? kArrows[bit] : nullptr;
        if (bit >= 4) {
            // Searches downwards, so the highest code names the action: with the defaults Fart
            // sits on 88 and 13 and is shown as "X", not "enter".
            for (int k = 255; k >= 0; --k) {
                if (gKeyBindings[k] & (1u << bit)) {
                    name = gKeyNames[k];
                    break;
                }
            }
        }
        CopyName(gKeyBindingNames[bit], name);
    }

    std::memset(gButtonBindingNames, 0, sizeof gButtonBindingNames);
    static constexpr uint32_t kShift1Words[4] = {PadBit::Word1, PadBit::Word2, PadBit::Word3, PadBit::Word4};
    static const char* const kShift1Faces[4] = {"B4", "B1", "B2", "B3"};
    static constexpr uint32_t kShift2Words[4] = {PadBit::Word5, PadBit::Word6, PadBit::Word7, PadBit::Word8};
    static const char* const kShift2Faces[4] = {"B2", "B4", "B3", "B1"};
    int speak1 = -1;
    int speak2 = -1;
    for (int b = 0; b < kControlsButtonCount; ++b) {
        const uint32_t binding = gButtonBindings[b];
        // A speak button also names the four words it can form, such as "B5+B4" for Word1 when
        // speak1 is on B5. A button with both speak bits counts as speak1 only.
        if (binding & PadBit::Speak1) {
            speak1 = b;
            for (int i = 0; i < 4; ++i) {
                std::snprintf(gButtonBindingNames[BitNumber(kShift1Words[i])], kControlsNameSize, "%s+%s",
                              gButtonNames[b], kShift1Faces[i]);
            }
        } else if (binding & PadBit::Speak2) {
            speak2 = b;
            for (int i = 0; i < 4; ++i) {
                std::snprintf(gButtonBindingNames[BitNumber(kShift2Words[i])], kControlsNameSize, "%s+%s",
                              gButtonNames[b], kShift2Faces[i]);
            }
        }
        // Runs after the word names, so a bit bound directly to this button replaces a combination
        // written before. If several buttons share a bit, the last one gives the name.
        for (int bit = 0; bit < 32; ++bit) {
            if (binding & (1u << bit)) {
                CopyName(gButtonBindingNames[bit], gButtonNames[b]);
            }
        }
    }
    if (speak1 >= 0 && speak2 >= 0) {
        std::snprintf(gButtonBindingNames[BitNumber(PadBit::Chant)], kControlsNameSize, "%s+%s", gButtonNames[speak1],
                      gButtonNames[speak2]);
    }
}

int32_t Controls_ReadTypedChar()
{
    return KEY_CharReady() ? KEY_TakeChar() : 0;
}

void Controls_ResumeTyping()
{
    // From here on Controls_Poll returns 0, as TypingOn tests this same state.
    KEY_ResumeChars();
}

void Controls_StopTyping()
{
    // Suspending the characters is what lets Controls_Poll report input again.
    KEY_SuspendChars();
    KEY_Clear();
}

// Expands control bytes in a text. Bytes 1 to 25 become the name bound to that code, or nothing if
// it is unbound, and inserted names are not scanned again, so an arrow byte in a name stays as it
// is. The output is cut to fit and terminated; the return value is the length written.
size_t Controls_FormatText(const char* source, char* destination, size_t destinationSize, uint8_t padFallback)
{
    if (!destination || destinationSize == 0) {
        return 0;
    }
    size_t out = 0;
    const size_t limit = destinationSize - 1;
    auto put = [&](char c) {
        if (out < limit) {
            destination[out++] = c;
        }
    };
    // With a pad selected, padFallback lets the key's name stand in for an action that has no
    // button.
    const int32_t device = gControllerKind == 0 ? 0 : (padFallback ? 2 : 1);
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(source ? source : ""); *p; ++p) {
        const unsigned char c = *p;
        if (c >= 1 && c <= 25) {
            if (const char* name = Controls_GetBindingName(c, device)) {
                for (const char* n = name; *n; ++n) {
                    put(*n);
                }
            }
        } else if (c == 26) {
            put(char(21));
        } else if (c == 27) {
            put(char(20));
        } else if (c >= 0xE0) {
            // A way to write byte values that would otherwise be taken as binding codes: 0xF0
            // comes out as 0x10, the up arrow.
            put(char(c - 0xE0));
        } else {
            put(char(c));
        }
    }
    destination[out] = '\0';
    return out;
}

// Takes the first device that reports its capabilities and resets what an earlier call found, so
// it can be run again. The button count it leaves decides the default layout and the run method.
void Joystick_Init()
{
    gJoystickPresent = 0;
    gJoystickButtonCount = 0;
    gJoystickFeatures = 0;
    gJoystickPollFlags = 0;
    gAxisZ = ExtraAxis{};
    gAxisR = ExtraAxis{};
    gJoystickHasRead = false;
    const UINT devices = joyGetNumDevs();
    for (UINT id = 0; id < devices; ++id) {
        if (joyGetDevCapsA(id, &gJoystickCaps, sizeof gJoystickCaps) == JOYERR_NOERROR) {
            gJoystickId = id;
            gJoystickPresent = 1;
            break;
        }
    }
    if (!gJoystickPresent) {
        return;
    }
    gJoystickPollFlags = JOY_RETURNX | JOY_RETURNY | JOY_RETURNBUTTONS | JOY_RETURNCENTERED | JOY_USEDEADZONE; // 0xC83
    const bool hasZ = gJoystickCaps.wCaps & JOYCAPS_HASZ;
    const bool hasR = gJoystickCaps.wCaps & JOYCAPS_HASR;
    if (hasZ) {
        gJoystickPollFlags |= JOY_RETURNZ;
        gJoystickFeatures |= JoystickFeature::ZAxis;
    }
    if (hasR) {
        gJoystickPollFlags |= JOY_RETURNR;
        gJoystickFeatures |= JoystickFeature::RAxis;
    }
    if (gJoystickCaps.wCaps & JOYCAPS_POV4DIR) {
        gJoystickPollFlags |= JOY_RETURNPOV;
        gJoystickFeatures |= JoystickFeature::PovHat;
    }
    // Limited to the 32 bits of the button mask.
    gJoystickButtonCount = int32_t(gJoystickCaps.wNumButtons > 32 ? 32 : gJoystickCaps.wNumButtons);
    if (gJoystickButtonCount <= 2 || (gJoystickButtonCount > 4 && gJoystickCaps.wNumAxes > 2)) {
        gJoystickFeatures |= JoystickFeature::StickRun;
    }
    // The reading taken here is treated as the rest position of the extra axes. Their modes are
    // still off at this point, so the poll adds no buttons made from axes.
    if (gJoystickButtonCount == 4 && (hasZ || hasR)) {
        float x = 0, y = 0, z = 0, r = 0;
        uint32_t buttons = 0;
        Joystick_Poll(&x, &y, &z, &r, &buttons);
        Joystick_ConfigureExtraAxes(z, r, hasZ, hasR);
    }
}

// Turns the spare axes of a 4-button pad into extra buttons, one for an axis resting at an end and
// two for one resting in the middle. A centred z gives 6 buttons, and a centred r besides makes 8.
// The count is then no longer 4, so a second call does nothing.
void Joystick_ConfigureExtraAxes(float z, float r, int16_t hasZ, int16_t hasR)
{
    if (gJoystickButtonCount != 4 || (!hasZ && !hasR)) {
        return;
    }
    if (hasZ) {
        if (z > -0.25f && z < 0.25f) {
            gAxisZ.mode = 2;
            gJoystickButtonCount = 6;
        } else {
            gAxisZ.mode = 1;
            gJoystickButtonCount = 5;
            gAxisZ.invert = z > 0.0f;
        }
    }
    if (hasR) {
        gJoystickButtonCount += 1;
        if (r > -0.25f && r < 0.25f) {
            gAxisR.mode = 2;
            gJoystickButtonCount += 1;
        } else {
            gAxisR.mode = 1;
            gAxisR.invert = r > 0.0f;
        }
    }
}

// Adds axis buttons to the mask: z supplies the fifth and seventh, r the sixth and eighth. With
// mode 0 an axis adds nothing.
void Joystick_AxesToButtons(float z, float r, uint32_t* buttons)
{
    if (gAxisZ.invert) {
        z = -z;
    }
    // An axis resting at an end reads near -1 after the sign flip, so it must travel past the
    // middle, to 0.3, before it counts as pressed.
    if (gAxisZ.mode == 1 && z > 0.3f) {
        *buttons |= 0x10;
    } else if (gAxisZ.mode == 2) {
        // Readings within a quarter of the centre arrive as 0 from Normalise, so for an axis both
        // sides respond just beyond 0.25.
        if (z > 0.15f) {
            *buttons |= 0x40;
        } else if (z < -0.25f) {
            *buttons |= 0x10;
        }
    }
    if (gAxisR.invert) {
        r = -r;
    }
    if (gAxisR.mode == 1 && r > 0.3f) {
        *buttons |= 0x20;
    } else if (gAxisR.mode == 2) {
        if (r > 0.15f) {
            *buttons |= 0x80;
        } else if (r < -0.25f) {
            *buttons |= 0x20;
        }
    }
}

// The outputs are zeroed first, so a missing or failing joystick reads as centred with no buttons
// held.
void Joystick_Poll(float* x, float* y, float* z, float* r, uint32_t* buttons)
{
    *x = *y = *z = *r = 0.0f;
    *buttons = 0;
    if (!gJoystickPresent) {
        return;
    }
    const DWORD now = GetTickCount();
    // The device is read at most once in 30 ms; calls in between work from the stored reading.
    // Several calls within one frame therefore see the same state.
    if (!gJoystickHasRead || now - gJoystickLastReadTime >= 30) {
        JOYINFOEX info{};
        info.dwSize = sizeof info;
        info.dwFlags = gJoystickPollFlags;
        if (joyGetPosEx(gJoystickId, &info) != JOYERR_NOERROR) {
            // A failed read switches the joystick off; in this code only Joystick_Init turns it on
            // again.
            gJoystickPresent = 0;
            return;
        }
        gJoystickLast = info;
        gJoystickHasRead = true;
        gJoystickLastReadTime = now;
    }
    const JOYINFOEX& info = gJoystickLast;
    const JOYCAPSA& caps = gJoystickCaps;
    float fx = Normalise(info.dwXpos, caps.wXmin, caps.wXmax);
    float fy = Normalise(info.dwYpos, caps.wYmin, caps.wYmax);
    // An axis that was not requested holds no position, so it is taken as centred.
    float fz = (gJoystickPollFlags & JOY_RETURNZ) ? Normalise(info.dwZpos, caps.wZmin, caps.wZmax) : 0.0f;
    float fr = (gJoystickPollFlags & JOY_RETURNR) ? Normalise(info.dwRpos, caps.wRmin, caps.wRmax) : 0.0f;
    if (gJoystickFeatures & JoystickFeature::PovHat) {
        // The hat overrides z with its up and down and r with its left and right. Diagonals and
        // the centre match no case and leave the axis values in place.
        switch (info.dwPOV) {
        case JOY_POVFORWARD:
            fz = 1.0f;
            break;
        case JOY_POVBACKWARD:
            fz = -1.0f;
            break;
        case JOY_POVLEFT:
            fr = -1.0f;
            break;
        case JOY_POVRIGHT:
            fr = 1.0f;
            break;
        default:
            break;
        }
    }
    *x = Clamp1(fx);
    *y = Clamp1(fy);
    *z = Clamp1(fz);
    *r = Clamp1(fr);
    // Works on a copy, so that axis buttons are not added to the stored reading and cannot stick
    // until the next read.
    uint32_t bits = info.dwButtons;
    Joystick_AxesToButtons(*z, *r, &bits);
    *buttons = bits;
}

void Joystick_PollUnused()
{
    float x, y, z, r;
    uint32_t buttons;
    Joystick_Poll(&x, &y, &z, &r, &buttons);
}
