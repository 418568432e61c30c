// Headless host: virtual clock, scripted input, dialog answers, drive table, frame and audio capture.
#include "platform/host/headless.h"

#include "platform/ErrorOutput.h"
#include "platform/winapi_kernel.h"
#include "platform/winapi_user.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace {

// Runs a program without display, sound device or real time: the clock moves only when it is read,
// polled or advanced, and input comes from a queue of timed items. Items wait in pending_ in their
// order and move, once due, to ready_ for NextEvent or to answers_ for ShowMessageBox. Shown
// frames are copied and hashed, and audio is mixed inline as the clock moves. State is guarded by
// mutex_; where both locks are needed, audioMutex_ is taken first. This per-thread depth stops a
// thread that holds the audio lock or is mixing from pulling audio again.
thread_local int tAudioDepth = 0;

struct KeyName
{
    const char* name;
    uint32_t vk;
};

constexpr KeyName kKeyNames[] = {
    {"ENTER", VK_RETURN},    {"RETURN", VK_RETURN},    {"ESC", VK_ESCAPE},      {"ESCAPE", VK_ESCAPE},
    {"BACKSPACE", VK_BACK},  {"BACK", VK_BACK},        {"TAB", VK_TAB},         {"SPACE", VK_SPACE},
    {"SHIFT", VK_SHIFT},     {"CTRL", VK_CONTROL},     {"CONTROL", VK_CONTROL}, {"ALT", VK_MENU},
    {"MENU", VK_MENU},       {"CAPSLOCK", VK_CAPITAL}, {"LEFT", VK_LEFT},       {"RIGHT", VK_RIGHT},
    {"UP", VK_UP},           {"DOWN", VK_DOWN},        {"HOME", VK_HOME},       {"END", VK_END},
    {"PGUP", VK_PRIOR},      {"PGDN", VK_NEXT},        {"INSERT", VK_INSERT},   {"DELETE", VK_DELETE},
    {"NUMLOCK", VK_NUMLOCK}, {"SCROLL", VK_SCROLL},    {"PAUSE", VK_PAUSE},
};

// Reads an unsigned decimal number, or hexadecimal after 0x, and accepts no sign, blank or
// trailing text. The limit is checked after each digit: "300" with limit 255 goes 3, 30, 300 and
// fails there. On failure out keeps its old value.
bool ParseNumber(std::string_view s, uint64_t limit, uint64_t& out)
{
    if (s.empty()) {
        return false;
    }
    int base = 10;
    // A bare "0x" is too short for this branch and then fails as a decimal number at the 'x'.
    if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
        base = 16;
        s.remove_prefix(2);
    }
    uint64_t v = 0;
    for (char c : s) {
        int d;
        if (c >= '0' && c <= '9') {
            d = c - '0';
        } else if (base == 16 && std::isxdigit(uint8_t(c))) {
            d = std::tolower(uint8_t(c)) - 'a' + 10;
        } else {
            return false;
        }
        v = v * uint64_t(base) + uint64_t(d);
        if (v > limit) {
            return false;
        }
    }
    out = v;
    return true;
}

// Takes off one leading minus and leaves the rest to ParseNumber, so "-0x10" gives -16 while "--5"
// and a lone "-" fail.
bool ParseSigned(std::string_view s, int64_t& out)
{
    bool neg = !s.empty() && s[0] == '-';
    if (neg) {
        s.remove_prefix(1);
    }
    uint64_t v = 0;
    if (!ParseNumber(s, 0x7FFFFFFFFFFFFFFFull, v)) {
        return false;
    }
    out = neg ? -int64_t(v) : int64_t(v);
    return true;
}

// Tries the forms in a fixed order: single letter or digit, key name, F1 to F24, NUM0 to NUM9,
// then a raw key code. The order decides the meaning of "5": it is the digit key, code 0x35, and
// key code 5 has to be written "0x05".
bool ParseKey(std::string_view s, uint32_t& vk)
{
    std::string up;
    for (char c : s) {
        up += char(std::toupper(uint8_t(c)));
    }
    if (up.size() == 1 && (std::isalnum(uint8_t(up[0])))) {
        vk = uint8_t(up[0]);
        return true;
    }
    for (const KeyName& k : kKeyNames) {
        if (up == k.name) {
            vk = k.vk;
            return true;
        }
    }
    uint64_t n = 0;
    // "F" alone was already taken as the letter, so at least one digit must follow; "F5" gives
    // VK_F1 + 4.
    if (up.size() >= 2 && up[0] == 'F' && ParseNumber(std::string_view(up).substr(1), 24, n) && n >= 1) {
        vk = uint32_t(VK_F1 + n - 1);
        return true;
    }
    if (up.size() == 4 && up.compare(0, 3, "NUM") == 0 && std::isdigit(uint8_t(up[3]))) {
        vk = uint32_t(VK_NUMPAD0 + (up[3] - '0'));
        return true;
    }
    if (ParseNumber(s, 255, n) && n > 0) {
        vk = uint32_t(n);
        return true;
    }
    return false;
}

// Accepts a button name in any letter case or a plain number as the button id. The id is not
// compared with the buttons a dialog offers.
bool ParseAnswer(std::string_view s, int& id)
{
    static constexpr struct
    {
        const char* name;
        int id;
    } kAnswers[] = {{"ok", IDOK},       {"cancel", IDCANCEL}, {"yes", IDYES},      {"no", IDNO},
                    {"abort", IDABORT}, {"retry", IDRETRY},   {"ignore", IDIGNORE}};
    std::string low;
    for (char c : s) {
        low += char(std::tolower(uint8_t(c)));
    }
    for (const auto& a : kAnswers) {
        if (low == a.name) {
            id = a.id;
            return true;
        }
    }
    uint64_t n = 0;
    if (ParseNumber(s, 0x7FFFFFFF, n)) {
        id = int(n);
        return true;
    }
    return false;
}

// The character a key types on its own (no Shift), or 0.
uint8_t KeyChar(uint32_t vk)
{
    if (vk >= 'A' && vk <= 'Z') {
        return uint8_t(vk - 'A' + 'a');
    }
    if ((vk >= '0' && vk <= '9') || vk == uint32_t(VK_SPACE)) {
        return uint8_t(vk);
    }
    switch (vk) {
    case VK_RETURN:
        return 13;
    case VK_ESCAPE:
        return 27;
    case VK_BACK:
        return 8;
    case VK_TAB:
        return 9;
    default:
        return 0;
    }
}

// Cuts the next word off the front of s and leaves s just behind it, with the following blank
// still in place. At the end of the line the result is empty, which callers use to detect a
// missing argument. The result points into the caller's text and must not outlive it.
std::string_view NextToken(std::string_view& s)
{
    size_t b = 0;
    while (b < s.size() && (s[b] == ' ' || s[b] == '\t')) {
        ++b;
    }
    size_t e = b;
    while (e < s.size() && s[e] != ' ' && s[e] != '\t') {
        ++e;
    }
    std::string_view t = s.substr(b, e - b);
    s.remove_prefix(e);
    return t;
}

HostEvent KeyEvent(HostEvent::Kind kind, uint32_t vk, bool repeat, bool alt)
{
    HostEvent e;
    e.kind = kind;
    e.vk = vk;
    e.scan = Headless_ScanCode(vk);
    e.repeat = repeat;
    e.alt = alt;
    return e;
}

HostEvent CharEvent(uint8_t c)
{
    HostEvent e;
    e.kind = HostEvent::Kind::Char;
    e.ch = c;
    return e;
}

// The events of one typed CP850 character.
void TypeEvents(uint8_t c, std::vector<HostEvent>& out)
{
    // Characters without a case below, such as '?' or an umlaut, are sent on this key. The Char
    // event still carries the exact character, so the text arrives correctly.
    uint32_t vk = VK_OEM_102;
    bool shift = false;
    if (c >= 'a' && c <= 'z') {
        vk = c - 'a' + 'A';
    } else if (c >= 'A' && c <= 'Z') {
        vk = c;
        shift = true;
    } else if ((c >= '0' && c <= '9') || c == ' ') {
        vk = c;
    } else if (c == 13) {
        vk = VK_RETURN;
    } else if (c == 27) {
        vk = VK_ESCAPE;
    } else if (c == 8) {
        vk = VK_BACK;
    } else if (c == 9) {
        vk = VK_TAB;
    } else if (c == '.') {
        vk = VK_OEM_PERIOD;
    } else if (c == ',') {
        vk = VK_OEM_COMMA;
    } else if (c == '-') {
        vk = VK_OEM_MINUS;
    }
    // Shift is wrapped only around capital letters: 'A' gives Shift down, A down, the character, A
    // up, Shift up.
    if (shift) {
        out.push_back(KeyEvent(HostEvent::Kind::KeyDown, VK_SHIFT, false, false));
    }
    out.push_back(KeyEvent(HostEvent::Kind::KeyDown, vk, false, false));
    out.push_back(CharEvent(c));
    out.push_back(KeyEvent(HostEvent::Kind::KeyUp, vk, false, false));
    if (shift) {
        out.push_back(KeyEvent(HostEvent::Kind::KeyUp, VK_SHIFT, false, false));
    }
}

// One full key stroke. With alt the Alt key goes down first and up last and no character is
// produced, so F4 with alt gives Alt down, F4 down, F4 up, Alt up. Without alt a key known to
// KeyChar also types its character between down and up.
void PressEvents(uint32_t vk, bool alt, std::vector<HostEvent>& out)
{
    if (alt) {
        out.push_back(KeyEvent(HostEvent::Kind::KeyDown, VK_MENU, false, true));
    }
    out.push_back(KeyEvent(HostEvent::Kind::KeyDown, vk, false, alt));
    if (uint8_t c = alt ? 0 : KeyChar(vk)) {
        out.push_back(CharEvent(c));
    }
    out.push_back(KeyEvent(HostEvent::Kind::KeyUp, vk, false, alt));
    if (alt) {
        out.push_back(KeyEvent(HostEvent::Kind::KeyUp, VK_MENU, false, false));
    }
}

// Picks the button that Enter would press, used when no answer is queued. MB_YESNO with
// MB_DEFBUTTON2 gives row 4, column 1, which is IDNO. Rows with fewer than three buttons repeat
// the last one, and a fourth default button is treated as the third.
int DefaultButton(unsigned type)
{
    static constexpr int kButtons[6][3] = {
        {IDOK, IDOK, IDOK},      {IDOK, IDCANCEL, IDCANCEL}, {IDABORT, IDRETRY, IDIGNORE},
        {IDYES, IDNO, IDCANCEL}, {IDYES, IDNO, IDNO},        {IDRETRY, IDCANCEL, IDCANCEL},
    };
    unsigned kind = type & MB_TYPEMASK;
    unsigned def = (type & MB_DEFMASK) >> 8;
    if (kind > 5) {
        return IDOK;
    }
    return kButtons[kind][std::min(def, 2u)];
}

// 64-bit FNV-1a over both buffers as one run of bytes. The order of the two arguments matters.
uint64_t Fnv1a(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b)
{
    uint64_t h = 0xCBF29CE484222325ull;
    for (const auto* v : {&a, &b}) {
        for (uint8_t c : *v) {
            h = (h ^ c) * 0x100000001B3ull;
        }
    }
    return h;
}

// Scales a field to 0..255 by its own maximum: 16 in a 5-bit field gives 16 * 255 / 31 = 131. The
// mask must be nonzero before the shift loop, which would otherwise find no set bit to stop at.
uint8_t Channel(uint32_t v, uint32_t mask)
{
    if (!mask) {
        return 0;
    }
    int shift = 0;
    while (!((mask >> shift) & 1)) {
        ++shift;
    }
    uint32_t max = mask >> shift;
    return uint8_t(((v & mask) >> shift) * 255u / max);
}

// Writes the low byte first on any machine, as the BMP format requires; Put32 does the same for
// four bytes.
void Put16(std::FILE* f, uint16_t v)
{
    uint8_t b[2] = {uint8_t(v), uint8_t(v >> 8)};
    std::fwrite(b, 1, 2, f);
}

void Put32(std::FILE* f, uint32_t v)
{
    uint8_t b[4] = {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
    std::fwrite(b, 1, 4, f);
}

} // namespace

// Gives the PC keyboard scan code for a virtual key, or 0 when there is none here. Letters follow
// their place in the keyboard row, so 'T', at index 4 of the first row, gives 0x14. Arrow and
// editing keys share their code with the matching number pad key, so the code alone cannot tell
// the two apart.
uint32_t Headless_ScanCode(uint32_t vk)
{
    static constexpr const char* kRow1 = "QWERTYUIOP";
    static constexpr const char* kRow2 = "ASDFGHJKL";
    static constexpr const char* kRow3 = "ZXCVBNM";
    if (vk >= '1' && vk <= '9') {
        return 0x02 + (vk - '1');
    }
    if (vk == '0') {
        return 0x0B;
    }
    for (uint32_t i = 0; kRow1[i]; ++i) {
        if (uint32_t(kRow1[i]) == vk) {
            return 0x10 + i;
        }
    }
    for (uint32_t i = 0; kRow2[i]; ++i) {
        if (uint32_t(kRow2[i]) == vk) {
            return 0x1E + i;
        }
    }
    for (uint32_t i = 0; kRow3[i]; ++i) {
        if (uint32_t(kRow3[i]) == vk) {
            return 0x2C + i;
        }
    }
    if (vk >= uint32_t(VK_F1) && vk <= uint32_t(VK_F10)) {
        return 0x3B + (vk - VK_F1);
    }
    switch (vk) {
    case VK_ESCAPE:
        return 0x01;
    case VK_OEM_MINUS:
        return 0x0C;
    case VK_BACK:
        return 0x0E;
    case VK_TAB:
        return 0x0F;
    case VK_RETURN:
        return 0x1C;
    case VK_CONTROL:
        return 0x1D;
    case VK_SHIFT:
        return 0x2A;
    case VK_OEM_COMMA:
        return 0x33;
    case VK_OEM_PERIOD:
        return 0x34;
    case VK_MULTIPLY:
        return 0x37;
    case VK_MENU:
        return 0x38;
    case VK_SPACE:
        return 0x39;
    case VK_CAPITAL:
        return 0x3A;
    case VK_NUMLOCK:
        return 0x45;
    case VK_SCROLL:
        return 0x46;
    case VK_HOME:
    case VK_NUMPAD7:
        return 0x47;
    case VK_UP:
    case VK_NUMPAD8:
        return 0x48;
    case VK_PRIOR:
    case VK_NUMPAD9:
        return 0x49;
    case VK_SUBTRACT:
        return 0x4A;
    case VK_LEFT:
    case VK_NUMPAD4:
        return 0x4B;
    case VK_NUMPAD5:
        return 0x4C;
    case VK_RIGHT:
    case VK_NUMPAD6:
        return 0x4D;
    case VK_ADD:
        return 0x4E;
    case VK_END:
    case VK_NUMPAD1:
        return 0x4F;
    case VK_DOWN:
    case VK_NUMPAD2:
        return 0x50;
    case VK_NEXT:
    case VK_NUMPAD3:
        return 0x51;
    case VK_INSERT:
    case VK_NUMPAD0:
        return 0x52;
    case VK_DELETE:
    case VK_DECIMAL:
        return 0x53;
    case VK_OEM_102:
        return 0x56;
    case VK_F11:
        return 0x57;
    case VK_F12:
        return 0x58;
    default:
        return 0;
    }
}

// Reads one item per line: a time, a command and its arguments, as in "500 press ENTER", "f120
// close" or "now answer yes". Blank lines and lines starting with '#' are skipped but still
// counted for error messages. The result is all or nothing: any error empties out, so a caller
// never gets half a script.
bool Headless_ParseScript(std::string_view text, std::vector<HeadlessScriptItem>& out, std::string* error)
{
    constexpr size_t kMaxLine = 4096;
    constexpr size_t kMaxItems = 200000;
    out.clear();
    size_t lineNo = 0;
    // Fills in the message if the caller wants one, empties the result and returns false, so each
    // error exit is a single return.
    auto fail = [&](const char* what) {
        if (error) {
            *error = "input script line " + std::to_string(lineNo) + ": " + what;
        }
        out.clear();
        return false;
    };
    while (!text.empty()) {
        ++lineNo;
        size_t nl = text.find('\n');
        std::string_view line = text.substr(0, nl);
        // The last line may lack a newline; the whole rest is then consumed, which ends the loop.
        text.remove_prefix(nl == std::string_view::npos ? text.size() : nl + 1);
        if (line.size() > kMaxLine) {
            return fail("line too long");
        }
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        std::string_view rest = line;
        std::string_view whenTok = NextToken(rest);
        if (whenTok.empty() || whenTok[0] == '#') {
            continue;
        }
        HeadlessWhen when;
        uint64_t n = 0;
        if (whenTok == "now") {
            when = HeadlessWhen{};
        } else if (whenTok[0] == 'f' || whenTok[0] == 'F') {
            if (!ParseNumber(whenTok.substr(1), 0xFFFFFFFFu, n)) {
                return fail("bad frame number");
            }
            when = HeadlessWhen::AtFrame(uint32_t(n));
        } else if (ParseNumber(whenTok, 0xFFFFFFFFu, n)) {
            when = HeadlessWhen::AtMs(uint32_t(n));
        } else {
            return fail("expected a time, f<frames> or now");
        }
        std::string cmd;
        for (char c : NextToken(rest)) {
            cmd += char(std::tolower(uint8_t(c)));
        }
        std::vector<HostEvent> events;
        HeadlessScriptItem item;
        item.when = when;
        if (cmd == "down" || cmd == "up" || cmd == "repeat" || cmd == "press" || cmd == "alt") {
            uint32_t vk = 0;
            if (!ParseKey(NextToken(rest), vk)) {
                return fail("unknown key");
            }
            if (cmd == "press" || cmd == "alt") {
                PressEvents(vk, cmd == "alt", events);
            } else {
                // A repeat is sent as a KeyDown with the repeat flag set; there is no event kind
                // of its own for it.
                events.push_back(KeyEvent(cmd == "up" ? HostEvent::Kind::KeyUp : HostEvent::Kind::KeyDown, vk,
                                          cmd == "repeat", false));
                if (cmd != "up") {
                    // Enter, Esc and Backspace always come with their typed character.
                    uint8_t c = KeyChar(vk);
                    if (c == 13 || c == 27 || c == 8) {
                        events.push_back(CharEvent(c));
                    }
                }
            }
        } else if (cmd == "type") {
            // Only the blanks before the text are dropped. Blanks inside and after it are typed,
            // so trailing spaces in the script count.
            size_t b = 0;
            while (b < rest.size() && (rest[b] == ' ' || rest[b] == '\t')) {
                ++b;
            }
            std::string cp = Kernel_Utf8ToCp850(std::string(rest.substr(b)).c_str());
            if (cp.empty()) {
                return fail("nothing to type");
            }
            for (char c : cp) {
                TypeEvents(uint8_t(c), events);
            }
        } else if (cmd == "activate" || cmd == "deactivate") {
            HostEvent e;
            e.kind = HostEvent::Kind::Activate;
            e.active = cmd == "activate";
            events.push_back(e);
        } else if (cmd == "close") {
            HostEvent e;
            e.kind = HostEvent::Kind::Close;
            events.push_back(e);
        } else if (cmd == "paint") {
            HostEvent e;
            e.kind = HostEvent::Kind::Paint;
            events.push_back(e);
        } else if (cmd == "answer") {
            item.kind = HeadlessScriptItem::Kind::Answer;
            if (!ParseAnswer(NextToken(rest), item.answer)) {
                return fail("unknown answer");
            }
        } else if (cmd == "message") {
            uint64_t msg = 0, w = 0;
            int64_t l = 0;
            // The three arguments are taken from the line by these calls in turn; the
            // left-to-right order of || keeps message, wParam and lParam in their places.
            if (!ParseNumber(NextToken(rest), 0xFFFFFFFFu, msg) ||
                !ParseNumber(NextToken(rest), 0xFFFFFFFFFFFFFFFFull, w) || !ParseSigned(NextToken(rest), l)) {
                return fail("message needs three numbers");
            }
            HostEvent e;
            e.kind = HostEvent::Kind::Message;
            e.message = uint32_t(msg);
            e.wParam = uintptr_t(w);
            e.lParam = intptr_t(l);
            events.push_back(e);
        } else {
            return fail("unknown command");
        }
        // The type command used the rest of the line without cutting it off, so text is still
        // there and must not be reported as extra.
        if (!NextToken(rest).empty() && cmd != "type") {
            return fail("unexpected text after the command");
        }
        if (item.kind == HeadlessScriptItem::Kind::Answer) {
            out.push_back(item);
        }
        // "500 type ab" gives six items: key down, character and key up for each letter. The first
        // waits for 500 ms and the other five follow it without a wait.
        for (const HostEvent& e : events) {
            item.event = e;
            out.push_back(item);
            // Only the first event of a group waits; the rest follow at once.
            item.when = HeadlessWhen{};
        }
        if (out.size() > kMaxItems) {
            return fail("too many entries");
        }
    }
    return true;
}

// Reads one pixel of the stored copy, whose rows lie close together without the pitch of the
// original. Points outside the frame, missing pixel data and a missing palette all give black.
void HeadlessFrame::Rgb(int x, int y, uint8_t& r, uint8_t& g, uint8_t& b) const
{
    r = g = b = 0;
    if (x < 0 || y < 0 || x >= width || y >= height) {
        return;
    }
    size_t bpp = size_t(bitsPerPixel / 8);
    size_t at = (size_t(y) * size_t(width) + size_t(x)) * bpp;
    if (at + bpp > pixels.size()) {
        return;
    }
    const uint8_t* p = &pixels[at];
    if (bitsPerPixel == 8) {
        // 256 entries of four bytes; the fourth byte of each is not used for the colour.
        if (palette.size() >= 1024) {
            r = palette[p[0] * 4];
            g = palette[p[0] * 4 + 1];
            b = palette[p[0] * 4 + 2];
        }
        return;
    }
    uint32_t v = 0;
    for (size_t i = 0; i < bpp; ++i) {
        v |= uint32_t(p[i]) << (8 * i);
    }
    uint32_t rm = redMask, gm = greenMask, bm = blueMask;
    // A frame that names no masks is read as 5-6-5 at 16 bits and as 8-8-8 with red in the high
    // byte at greater depths.
    if (!rm && !gm && !bm) {
        if (bitsPerPixel == 16) {
            rm = 0xF800, gm = 0x07E0, bm = 0x001F;
        } else {
            rm = 0xFF0000, gm = 0x00FF00, bm = 0x0000FF;
        }
    }
    r = Channel(v, rm);
    g = Channel(v, gm);
    b = Channel(v, bm);
}

// ---- HeadlessHost ----------------------------------------------------------------------------------------------

HeadlessHost::HeadlessHost()
{
    for (int i = 0; i < 26; ++i) {
        drives_[i] = Host_DefaultDrive(char('A' + i));
    }
    // The program first sees its window gain the focus. This is queued here, so it stands ahead of
    // any script loaded later.
    HostEvent e;
    e.kind = HostEvent::Kind::Activate;
    e.active = true;
    Queue(e);
}

void HeadlessHost::AdvanceLocked(uint64_t us)
{
    clockUs_ += us;
}

// Counts clock reads and polls in a row and gives up when they pass the limit: with a limit of 3
// the fourth call triggers the handler. Without a handler the process aborts. The lock is released
// meanwhile and taken again before returning, so callers must not rely on values they read before
// the call.
void HeadlessHost::PollLocked(std::unique_lock<std::mutex>& lock)
{
    if (++idleReads_ <= hangLimit_) {
        return;
    }
    idleReads_ = 0;
    char msg[256];
    std::snprintf(msg, sizeof msg,
                  "headless host: the clock was read or polled %llu times in a row without input, a shown frame "
                  "or a dialog; the program hangs (virtual time %u ms)",
                  static_cast<unsigned long long>(hangLimit_), unsigned((clockUs_ - originUs_) / 1000));
    // The handler is copied while the lock is held and called without it, so it may use the host's
    // own methods; mutex_ is not recursive and would deadlock otherwise.
    auto handler = hangHandler_;
    lock.unlock();
    if (handler) {
        handler(msg);
    } else {
        ErrorOutput_Printf("%s\n", msg);
        std::abort();
    }
    lock.lock();
}

// Mixes the audio that has become due since the last pull and appends it to the capture. It is
// entered and left with mutex_ held but releases it on the way, both to take audioMutex_ first and
// to let Mix run without it.
void HeadlessHost::PullAudio(std::unique_lock<std::mutex>& lock)
{
    if (!audioSource_ || tAudioDepth > 0) {
        return;
    }
    lock.unlock();
    {
        std::lock_guard<std::recursive_mutex> audio(audioMutex_);
        lock.lock();
        // Read again because AudioClose or AudioOpen may have run while mutex_ was free.
        HostAudioSource* source = audioSource_;
        if (!source) {
            return;
        }
        // The total is computed from the start of the stream and not added up step by step, so
        // rounding does not build up. At 22050 Hz, 10 ms after opening gives 220 frames and 20 ms
        // gives 441, so the second pull mixes 221.
        uint64_t due = (clockUs_ - audioStartUs_) * audioFormat_.sampleRate / 1000000;
        uint64_t n = due > audioPulled_ ? due - audioPulled_ : 0;
        // Set to the full amount even when the next step cuts n down, so skipped audio is dropped
        // and not mixed later.
        audioPulled_ = due;
        size_t frameBytes = size_t(audioFormat_.channels) * (audioFormat_.bitsPerSample / 8);
        // A big jump of the clock mixes at most a minute.
        n = std::min<uint64_t>(n, uint64_t(audioFormat_.sampleRate) * 60);
        if (n == 0 || frameBytes == 0) {
            return;
        }
        // The mix buffer is kept, and only this thread touches it while the audio lock is held.
        std::vector<uint8_t>& buf = audioMix_;
        buf.assign(size_t(n) * frameBytes, 0);
        lock.unlock();
        // If the source reads the clock while mixing, NowMs comes back to PullAudio; the raised
        // depth makes that inner call return at once.
        ++tAudioDepth;
        source->Mix(buf.data(), uint32_t(n));
        --tAudioDepth;
        lock.lock();
        if (!captureAudio_) {
            return;
        }
        size_t cap = size_t(audioFormat_.sampleRate) * frameBytes * 120;
        // The capture holds up to two minutes in the current format. When the new block would not
        // fit, the oldest minute goes, which makes room for the largest block a single pull can
        // mix.
        if (audioCapture_.size() + buf.size() > cap) {
            audioCapture_.erase(audioCapture_.begin(), audioCapture_.begin() + std::min(audioCapture_.size(), cap / 2));
        }
        audioCapture_.insert(audioCapture_.end(), buf.begin(), buf.end());
    }
}

// Each read moves the clock by one quantum, so a program that loops until some time has passed
// does get there.
uint32_t HeadlessHost::NowMs()
{
    std::unique_lock<std::mutex> lock(mutex_);
    AdvanceLocked(quantumUs_);
    PollLocked(lock);
    // Taken before the audio is pulled, because PullAudio releases the lock and another thread
    // could move the clock.
    uint32_t now = NowMsLocked();
    PullAudio(lock);
    return now;
}

void HeadlessHost::Idle(uint32_t sleepMs)
{
    {
        std::unique_lock<std::mutex> lock(mutex_);
        // A sleep shorter than the quantum still costs one quantum: with 1 ms, Idle(0) advances by
        // 1 ms and Idle(20) by 20 ms.
        AdvanceLocked(std::max(uint64_t(sleepMs) * 1000, quantumUs_));
        PollLocked(lock);
        PullAudio(lock);
    }
    std::this_thread::yield();
}

// Times count from the last SetClock, frames from the frame count or from the script's own frame
// clock if one is set. That clock is called with mutex_ held, so it must not call back into the
// host's locking methods.
bool HeadlessHost::DueLocked(const HeadlessWhen& w) const
{
    switch (w.kind) {
    case HeadlessWhen::Kind::Now:
        return true;
    case HeadlessWhen::Kind::Time:
        return (clockUs_ - originUs_) / 1000 >= w.value;
    case HeadlessWhen::Kind::Frame: {
        // A program waiting without showing frames (for a key to be let go before a movie, say) would never
        // reach a frame-timed item: after a long stall the wait counts as paced frames.
        const uint64_t stalledUs = clockUs_ - shownAtUs_;
        // The first extra frame counts as soon as the stall limit is passed, then one more per
        // paced interval. An item three frames ahead is due after the limit plus two intervals.
        const uint64_t extra = stalledUs > kStallUs ? (stalledUs - kStallUs) / kPacedFrameUs + 1 : 0;
        return (scriptFrameClock_ ? scriptFrameClock_() : frameCount_) + extra >= w.value;
    }
    }
    return true;
}

void HeadlessHost::ReleaseDueLocked()
{
    // Only the front item is tested, which keeps the script in order: an item whose time has come
    // still waits behind an earlier one that is not due.
    while (!pending_.empty() && DueLocked(pending_.front().when)) {
        const HeadlessScriptItem& it = pending_.front();
        if (it.kind == HeadlessScriptItem::Kind::Answer) {
            answers_.push_back(it.answer);
        } else {
            ready_.push_back(it.event);
        }
        pending_.pop_front();
    }
}

// Hands out one event per call and does not move the clock itself; that is left to NowMs, Idle,
// JoyRead and Advance.
bool HeadlessHost::NextEvent(HostEvent& e)
{
    std::lock_guard<std::mutex> lock(mutex_);
    ReleaseDueLocked();
    if (ready_.empty()) {
        return false;
    }
    e = ready_.front();
    ready_.pop_front();
    ProgressLocked();
    return true;
}

// Copies the frame at once, since its pixels are valid only during this call, and does the copying
// and hashing before it takes the lock. A frame with unusable geometry is stored without pixels
// but still counts as shown and still gets a hash.
void HeadlessHost::Show(const HostFrame& frame)
{
    HeadlessFrame f;
    f.width = std::max(0, frame.width);
    f.height = std::max(0, frame.height);
    f.bitsPerPixel = frame.bitsPerPixel;
    f.redMask = frame.redMask;
    f.greenMask = frame.greenMask;
    f.blueMask = frame.blueMask;
    size_t rowBytes = size_t(f.width) * size_t(std::max(0, frame.bitsPerPixel) / 8);
    // The pitch may be negative for a bottom-up buffer; then pixels points at the top row and each
    // step goes back in memory. Its size must cover a full row of pixels.
    if (frame.pixels && rowBytes && f.height && size_t(std::abs(frame.pitch)) >= rowBytes) {
        f.pixels.resize(rowBytes * size_t(f.height));
        const auto* src = static_cast<const uint8_t*>(frame.pixels);
        for (int y = 0; y < f.height; ++y) {
            std::memcpy(&f.pixels[size_t(y) * rowBytes], src + std::ptrdiff_t(y) * frame.pitch, rowBytes);
        }
    }
    if (frame.bitsPerPixel == 8 && frame.palette) {
        f.palette.assign(frame.palette, frame.palette + 1024);
    }
    f.hash = Fnv1a(f.pixels, f.palette);
    std::function<void(uint64_t)> hook;
    uint64_t count;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        ++frameCount_;
        // Restarts the stall measurement that DueLocked uses for items waiting on a frame.
        shownAtUs_ = clockUs_;
        count = frameCount_;
        frameHashes_.push_back(f.hash);
        if (keepFrames_ > 0) {
            frames_.push_back(std::move(f));
            while (frames_.size() > keepFrames_) {
                frames_.pop_front();
            }
        }
        ProgressLocked();
        hook = frameHook_;
    }
    // Runs without the lock because hooks call back into the host; the one set by
    // Headless_EndRunAt writes a picture, queues an answer and closes. It gets the count of this
    // very frame, even if another thread shows one meanwhile.
    if (hook) {
        hook(count);
    }
}

void HeadlessHost::SetCursorVisible(bool visible)
{
    std::lock_guard<std::mutex> lock(mutex_);
    cursorVisible_ = visible;
}

// Never waits: it takes the oldest released answer, or the default button when there is none. Due
// script items are released first, so an answer timed for this moment is used. Each box is
// recorded together with the answer it got.
int HeadlessHost::ShowMessageBox(const char* text, const char* caption, unsigned type)
{
    std::lock_guard<std::mutex> lock(mutex_);
    ReleaseDueLocked();
    int answer = DefaultButton(type);
    if (!answers_.empty()) {
        answer = answers_.front();
        answers_.pop_front();
    }
    boxes_.push_back(HeadlessMessageBox{text ? text : "", caption ? caption : "", type, answer});
    ProgressLocked();
    return answer;
}

// Uses up one queued choice per call, even when that call fails. An empty queue, a queued cancel
// and a path that does not fit with its terminator all return false and leave out as it was.
bool HeadlessHost::ChooseFile(const char*, const char*, const char*, char* out, size_t outSize)
{
    std::lock_guard<std::mutex> lock(mutex_);
    ProgressLocked();
    if (fileChoices_.empty()) {
        return false;
    }
    std::optional<std::string> c = fileChoices_.front();
    fileChoices_.pop_front();
    if (!c || !out || c->size() + 1 > outSize) {
        return false;
    }
    std::memcpy(out, c->c_str(), c->size() + 1);
    return true;
}

// Accepts one or two channels of 8 or 16 bits. A refused format leaves an already open stream as
// it is, while a good one replaces it and starts counting frames from the present clock. The
// source is borrowed and must stay alive until it is closed or replaced.
bool HeadlessHost::AudioOpen(const HostAudioFormat& format, HostAudioSource* source)
{
    std::lock_guard<std::recursive_mutex> audio(audioMutex_);
    std::lock_guard<std::mutex> lock(mutex_);
    if (!source || format.sampleRate == 0 || format.channels == 0 || format.channels > 2 ||
        (format.bitsPerSample != 8 && format.bitsPerSample != 16)) {
        return false;
    }
    audioSource_ = source;
    audioFormat_ = format;
    audioStartUs_ = clockUs_;
    audioPulled_ = 0;
    return true;
}

// Taking audioMutex_ first waits for a Mix running on another thread, so once this returns no
// other thread is still using the source.
void HeadlessHost::AudioClose()
{
    std::lock_guard<std::recursive_mutex> audio(audioMutex_);
    std::lock_guard<std::mutex> lock(mutex_);
    audioSource_ = nullptr;
}

// Must be paired with AudioUnlock on the same thread, as both the mutex and the depth belong to
// it. While it is held this thread mixes nothing even if it moves the clock; the missed audio
// becomes part of the next pull.
void HeadlessHost::AudioLock()
{
    audioMutex_.lock();
    ++tAudioDepth;
}

void HeadlessHost::AudioUnlock()
{
    --tAudioDepth;
    audioMutex_.unlock();
}

int HeadlessHost::JoyCount()
{
    std::lock_guard<std::mutex> lock(mutex_);
    // May report more ids than there are described devices: a count of 16 with one device gives
    // 16, and JoyCaps and JoyRead then fail for ids 1 to 15.
    return std::max(joyCount_, int(joys_.size()));
}

bool HeadlessHost::JoyCaps(int id, HostJoyCaps& caps)
{
    std::lock_guard<std::mutex> lock(mutex_);
    if (id < 0 || size_t(id) >= joys_.size() || !joys_[size_t(id)].capsOk) {
        return false;
    }
    caps = joys_[size_t(id)].caps;
    return true;
}

// Counts as a poll like a clock read, so a loop that only watches the stick also moves time and
// can reach the hang limit.
bool HeadlessHost::JoyRead(int id, HostJoyState& state)
{
    std::unique_lock<std::mutex> lock(mutex_);
    AdvanceLocked(quantumUs_);
    PollLocked(lock);
    if (id < 0 || size_t(id) >= joys_.size()) {
        return false;
    }
    HeadlessJoystick& j = joys_[size_t(id)];
    // Counts failed reads too. With failFromRead at 3, reads 0, 1 and 2 succeed and all later ones
    // fail until the devices are set anew.
    int k = joyReads_[size_t(id)]++;
    if (j.failFromRead >= 0 && k >= j.failFromRead) {
        return false;
    }
    // Reads step through the listed states and then stay on the last one; a device without states
    // reports the centred default.
    state = j.frames.empty() ? HostJoyState{} : j.frames[std::min(size_t(k), j.frames.size() - 1)];
    return true;
}

HostDrive HeadlessHost::Drive(char letter)
{
    std::lock_guard<std::mutex> lock(mutex_);
    int i = std::toupper(uint8_t(letter)) - 'A';
    if (i < 0 || i >= 26) {
        return HostDrive{};
    }
    return drives_[i];
}

bool HeadlessHost::LockstepThreads()
{
    std::lock_guard<std::mutex> lock(mutex_);
    return lockstep_;
}

// Moves the origin along with the clock, so script times start again from 0. The audio start moves
// as well; otherwise the jump would be mixed as if that much sound had become due.
void HeadlessHost::SetClock(uint32_t ms)
{
    std::lock_guard<std::mutex> lock(mutex_);
    clockUs_ = uint64_t(ms) * 1000;
    originUs_ = clockUs_;
    shownAtUs_ = clockUs_;
    audioStartUs_ = clockUs_;
    audioPulled_ = 0;
}

uint32_t HeadlessHost::Clock() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return NowMsLocked();
}

uint64_t HeadlessHost::ClockUs() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return clockUs_;
}

// Moves time without counting as a poll, so a test can step as often as it likes without nearing
// the hang limit. Script items that become due stay queued until NextEvent or ShowMessageBox
// releases them.
void HeadlessHost::Advance(uint32_t ms)
{
    std::unique_lock<std::mutex> lock(mutex_);
    AdvanceLocked(uint64_t(ms) * 1000);
    PullAudio(lock);
}

// The time one clock read or stick read costs. With 0 such reads no longer move the clock.
void HeadlessHost::SetQuantum(uint32_t ms)
{
    std::lock_guard<std::mutex> lock(mutex_);
    quantumUs_ = uint64_t(ms) * 1000;
}

void HeadlessHost::SetQuantumUs(uint32_t us)
{
    std::lock_guard<std::mutex> lock(mutex_);
    quantumUs_ = us;
}

void HeadlessHost::SetHangLimit(uint64_t reads)
{
    std::lock_guard<std::mutex> lock(mutex_);
    hangLimit_ = std::max<uint64_t>(1, reads);
}

void HeadlessHost::SetHangHandler(std::function<void(const char*)> handler)
{
    std::lock_guard<std::mutex> lock(mutex_);
    hangHandler_ = std::move(handler);
}

void HeadlessHost::QueueItem(HeadlessScriptItem item)
{
    std::lock_guard<std::mutex> lock(mutex_);
    pending_.push_back(std::move(item));
}

void HeadlessHost::Queue(const HostEvent& e, HeadlessWhen when)
{
    HeadlessScriptItem item;
    item.when = when;
    item.event = e;
    QueueItem(item);
}

// Adds the typed character only for Enter, Esc and Backspace. Letters and digits sent this way
// produce no Char event; Press and Type do that.
void HeadlessHost::KeyDown(uint32_t vk, HeadlessWhen when, bool repeat, bool alt)
{
    Queue(KeyEvent(HostEvent::Kind::KeyDown, vk, repeat, alt), when);
    uint8_t c = KeyChar(vk);
    if (!alt && (c == 13 || c == 27 || c == 8)) {
        Queue(CharEvent(c));
    }
}

void HeadlessHost::KeyUp(uint32_t vk, HeadlessWhen when, bool alt)
{
    Queue(KeyEvent(HostEvent::Kind::KeyUp, vk, false, alt), when);
}

// Only the first event carries the time. The rest are due at once but stay behind it in the queue,
// so the stroke is not torn apart by its own timing.
void HeadlessHost::Press(uint32_t vk, HeadlessWhen when, bool alt)
{
    std::vector<HostEvent> events;
    PressEvents(vk, alt, events);
    for (const HostEvent& e : events) {
        Queue(e, when);
        when = HeadlessWhen{};
    }
}

void HeadlessHost::Type(std::string_view cp850, HeadlessWhen when)
{
    std::vector<HostEvent> events;
    for (char c : cp850) {
        TypeEvents(uint8_t(c), events);
    }
    for (const HostEvent& e : events) {
        Queue(e, when);
        when = HeadlessWhen{};
    }
}

void HeadlessHost::Activate(bool active, HeadlessWhen when)
{
    HostEvent e;
    e.kind = HostEvent::Kind::Activate;
    e.active = active;
    Queue(e, when);
}

void HeadlessHost::Close(HeadlessWhen when)
{
    HostEvent e;
    e.kind = HostEvent::Kind::Close;
    Queue(e, when);
}

// Unlike Close, this drops all scripted items that are still waiting, timed answers included, and
// skips the queue. Events already released are still delivered before the close, and answers
// already released stay usable.
void HeadlessHost::CloseNow()
{
    HostEvent e;
    e.kind = HostEvent::Kind::Close;
    std::lock_guard<std::mutex> lock(mutex_);
    pending_.clear();
    ready_.push_back(e);
}

void HeadlessHost::SetScriptFrameClock(std::function<uint64_t()> clock)
{
    std::lock_guard<std::mutex> lock(mutex_);
    scriptFrameClock_ = std::move(clock);
}

void HeadlessHost::Paint(HeadlessWhen when)
{
    HostEvent e;
    e.kind = HostEvent::Kind::Paint;
    Queue(e, when);
}

void HeadlessHost::Message(uint32_t message, uintptr_t wParam, intptr_t lParam, HeadlessWhen when)
{
    HostEvent e;
    e.kind = HostEvent::Kind::Message;
    e.message = message;
    e.wParam = wParam;
    e.lParam = lParam;
    Queue(e, when);
}

// Parses the whole text before taking the lock, so a faulty script adds nothing. The items go
// behind those already waiting.
bool HeadlessHost::LoadScript(std::string_view text, std::string* error)
{
    std::vector<HeadlessScriptItem> items;
    if (!Headless_ParseScript(text, items, error)) {
        return false;
    }
    std::lock_guard<std::mutex> lock(mutex_);
    for (auto& it : items) {
        pending_.push_back(std::move(it));
    }
    return true;
}

// Includes scripted answers that are not yet due, but not answers already released for a dialog.
size_t HeadlessHost::PendingInput() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return pending_.size() + ready_.size();
}

void HeadlessHost::QueueAnswer(int button, HeadlessWhen when)
{
    HeadlessScriptItem item;
    item.kind = HeadlessScriptItem::Kind::Answer;
    item.when = when;
    item.answer = button;
    if (when.kind == HeadlessWhen::Kind::Now) {
        // An answer for now does not wait behind scripted input.
        std::lock_guard<std::mutex> lock(mutex_);
        answers_.push_back(button);
        return;
    }
    QueueItem(item);
}

// An empty optional stands for the user cancelling the dialog.
void HeadlessHost::QueueFileChoice(std::optional<std::string> hostPath)
{
    std::lock_guard<std::mutex> lock(mutex_);
    fileChoices_.push_back(std::move(hostPath));
}

std::vector<HeadlessMessageBox> HeadlessHost::MessageBoxes() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return boxes_;
}

void HeadlessHost::SetDrive(char letter, unsigned type, std::string root)
{
    std::lock_guard<std::mutex> lock(mutex_);
    int i = std::toupper(uint8_t(letter)) - 'A';
    if (i >= 0 && i < 26) {
        drives_[i] = HostDrive{type, std::move(root)};
    }
}

void HeadlessHost::SetLockstep(bool lockstep)
{
    std::lock_guard<std::mutex> lock(mutex_);
    lockstep_ = lockstep;
}

uint64_t HeadlessHost::FrameCount() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return frameCount_;
}

// Covers each frame shown so far, including those whose pixels were dropped because of the limit
// set by SetKeepFrames.
std::vector<uint64_t> HeadlessHost::FrameHashes() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return frameHashes_;
}

void HeadlessHost::SetKeepFrames(size_t n)
{
    std::lock_guard<std::mutex> lock(mutex_);
    // At least one frame stays, since LastFrame and WriteBmp depend on it.
    keepFrames_ = std::max<size_t>(1, n);
    while (frames_.size() > keepFrames_) {
        frames_.pop_front();
    }
}

std::vector<HeadlessFrame> HeadlessHost::Frames() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return std::vector<HeadlessFrame>(frames_.begin(), frames_.end());
}

std::optional<HeadlessFrame> HeadlessHost::LastFrame() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    if (frames_.empty()) {
        return std::nullopt;
    }
    return frames_.back();
}

void HeadlessHost::SetFrameHook(std::function<void(uint64_t)> hook)
{
    std::lock_guard<std::mutex> lock(mutex_);
    frameHook_ = std::move(hook);
}

// Writes the last shown frame as an uncompressed 24-bit BMP. It works on a copy, so no lock is
// held during the file access. Returns false when there is no frame with pixels or the file cannot
// be opened.
bool HeadlessHost::WriteBmp(const char* path) const
{
    std::optional<HeadlessFrame> f = LastFrame();
    if (!f || f->width <= 0 || f->height <= 0 || f->pixels.empty()) {
        return false;
    }
    std::FILE* out = std::fopen(path, "wb");
    if (!out) {
        return false;
    }
    // BMP rows are padded to a multiple of four bytes: a width of 5 needs 15 bytes and takes 16.
    // The buffer starts zeroed and only pixel bytes are overwritten, so the padding stays zero.
    uint32_t row = (uint32_t(f->width) * 3 + 3) & ~3u;
    uint32_t dataSize = row * uint32_t(f->height);
    std::fwrite("BM", 1, 2, out);
    Put32(out, 54 + dataSize);
    Put32(out, 0);
    Put32(out, 54);
    Put32(out, 40);
    Put32(out, uint32_t(f->width));
    Put32(out, uint32_t(f->height));
    Put16(out, 1);
    Put16(out, 24);
    Put32(out, 0);
    Put32(out, dataSize);
    Put32(out, 2835);
    Put32(out, 2835);
    Put32(out, 0);
    Put32(out, 0);
    std::vector<uint8_t> line(row, 0);
    // A positive height in the header means that the bottom row comes first; within a pixel the
    // order is blue, green, red.
    for (int y = f->height - 1; y >= 0; --y) {
        for (int x = 0; x < f->width; ++x) {
            uint8_t r, g, b;
            f->Rgb(x, y, r, g, b);
            line[size_t(x) * 3] = b;
            line[size_t(x) * 3 + 1] = g;
            line[size_t(x) * 3 + 2] = r;
        }
        std::fwrite(line.data(), 1, line.size(), out);
    }
    return std::fclose(out) == 0;
}

bool HeadlessHost::CursorVisible() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return cursorVisible_;
}

bool HeadlessHost::AudioIsOpen() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return audioSource_ != nullptr;
}

HostAudioFormat HeadlessHost::AudioFormatOpened() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return audioFormat_;
}

std::vector<uint8_t> HeadlessHost::AudioCapture() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return audioCapture_;
}

void HeadlessHost::ClearAudioCapture()
{
    std::lock_guard<std::mutex> lock(mutex_);
    audioCapture_.clear();
}

// Switching it off also discards what was recorded. The source is still asked to mix, so the
// program's sound code runs the same either way.
void HeadlessHost::SetAudioCapture(bool keep)
{
    std::lock_guard<std::mutex> lock(mutex_);
    captureAudio_ = keep;
    if (!keep) {
        audioCapture_.clear();
    }
}

// The read counters are sized to match the new devices and start at 0, so each device begins with
// its first state again.
void HeadlessHost::SetJoysticks(std::vector<HeadlessJoystick> devices)
{
    std::lock_guard<std::mutex> lock(mutex_);
    joys_ = std::move(devices);
    joyReads_.assign(joys_.size(), 0);
}

void HeadlessHost::SetJoyCount(int count)
{
    std::lock_guard<std::mutex> lock(mutex_);
    joyCount_ = std::max(0, count);
}

int HeadlessHost::JoyReads(int id) const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return id >= 0 && size_t(id) < joyReads_.size() ? joyReads_[size_t(id)] : 0;
}

// Gives a host with the default drives and the first focus event only; script, picture and frame
// limit from the environment are added by Host_CreateFromEnvironment.
Host* Host_CreateHeadless()
{
    return new HeadlessHost();
}
