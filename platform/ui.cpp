// Window, message queues, keyboard, cursor and dialogs of the Windows stand-in, fed by the host's events.
#include "platform/faults.h"
#include "platform/host/Host.h"
#include "platform/kernel_internal.h"
#include "platform/winapi.h"
#include "platform/ddraw.h"

#include <algorithm>
#include <cstring>
#include <deque>
#include <map>
#include <string>
#include <strings.h>
#include <vector>

namespace {

// Models one top-level window, with per-thread message queues in front of it and the host's events
// behind it. PeekMessageA pumps host events into the queues, then TakeMessage picks one;
// GetMessageA and WaitMessage repeat that until something arrives. TranslateMessage turns the last
// key-down taken into a character message, and DispatchMessageA hands messages to the window
// procedure, which SendMessageA calls directly. Kernel_Mutex() is not recursive, so it is held
// around queue access and released before a window procedure runs.
constexpr DWORD ERROR_INVALID_WINDOW_HANDLE = 1400;
constexpr DWORD ERROR_CLASS_ALREADY_EXISTS = 1410;
constexpr DWORD ERROR_CANNOT_FIND_WND_CLASS = 1407;

struct WindowClass
{
    std::string name;
    WNDCLASSA wc{};
};

struct Window
{
    // DestroyWindow clears just this flag and leaves the other fields stale, so check it before
    // using them.
    bool exists = false;
    uintptr_t handle = 0;
    WNDPROC proc = nullptr;
    DWORD style = 0;
    DWORD exStyle = 0;
    LONG_PTR userData = 0;
    HINSTANCE instance = nullptr;
    RECT rect{}; // outer rectangle in screen coordinates
    bool visible = false;
    // A paint request is this flag and not a queue entry, so several requests before a paint give
    // one WM_PAINT.
    bool needsPaint = false;
    DWORD owner = 0;
};

// The character travels beside the MSG because the program sees just the key-down;
// TakeInputEffects hands it on when the message is removed.
struct QueuedMsg
{
    MSG msg{};
    uint8_t ch = 0; // typed character (CP850) that came with a key-down
};

// quit is a flag rather than an entry, so that WM_QUIT comes after the matching messages in both
// lists.
struct ThreadQueue
{
    std::deque<QueuedMsg> posted;
    std::deque<QueuedMsg> input;
    bool quit = false;
    int quitCode = 0;
};

// Guarded by Kernel_Mutex(): queues. The window, classes and key state belong to the window's thread.
std::map<DWORD, ThreadQueue> gQueues;

std::vector<WindowClass> gClasses;
Window gWindow;
// Handles go up by 0x10 for each window and are not reused, so a handle kept from a destroyed
// window does not match the next one. They start above kDesktopHandle.
uintptr_t gNextHandle = 0x10010;
const uintptr_t kDesktopHandle = 0x10000;
int gDesktopW = 1024, gDesktopH = 768;
int gFrameBorder = 3, gCaptionHeight = 19;

// Key state as the program has seen it: it changes when a key message is removed from the queue.
// Bit 0x80 means down, bit 0x01 is the lock toggle.
BYTE gKeyState[256];
// Key state as the host reports it: it changes when the event is pumped, which can be well before
// the program takes the message.
BYTE gAsyncState[256];
// Key and character of the last key-down taken, read by TranslateMessage and ToAscii.
UINT gCurrentVk = 0;
uint8_t gCurrentChar = 0;
DWORD gMessageTime = 0;

int gCursorCount = 0;
HCURSOR gCursor = nullptr;
bool gCursorShown = true;

HWND ToHwnd(uintptr_t h)
{
    return reinterpret_cast<HWND>(h);
}

bool IsOurWindow(HWND hwnd)
{
    return gWindow.exists && hwnd && reinterpret_cast<uintptr_t>(hwnd) == gWindow.handle;
}

bool IsDesktop(HWND hwnd)
{
    return reinterpret_cast<uintptr_t>(hwnd) == kDesktopHandle;
}

// Gives the frame thickness of one side and the caption height for a style; the geometry functions
// share it, so client and outer sizes agree. With the default metrics a thick frame with a caption
// gives 4 and 19.
void NonClient(DWORD style, int& border, int& caption)
{
    border = 0;
    caption = 0;
    if (style & WS_THICKFRAME) {
        border = gFrameBorder + 1;
    } else if (style & WS_DLGFRAME) {
        border = gFrameBorder;
    } else if (style & WS_BORDER) {
        border = 1;
    }
    // WS_CAPTION is made of two bits, WS_BORDER and WS_DLGFRAME, so both must be set; a plain
    // border alone is no caption.
    if ((style & WS_CAPTION) == WS_CAPTION) {
        caption = gCaptionHeight;
    }
}

// The pointer shows when the count is zero or more and a cursor is set. The host is told just when
// that result changes.
void UpdateHostCursor()
{
    Host* host = Host_Get();
    bool shown = gCursorCount >= 0 && gCursor != nullptr;
    if (host && shown != gCursorShown) {
        host->SetCursorVisible(shown);
    }
    gCursorShown = shown;
}

// Creates an empty queue on first use. Having an entry is what lets PostThreadMessageA reach a
// thread, so call this for a thread that should receive messages.
ThreadQueue& QueueLocked(DWORD tid)
{
    return gQueues[tid];
}

// A filter of 0 to 0 means no filter; otherwise both ends are included.
bool InRange(UINT m, UINT lo, UINT hi)
{
    return (lo == 0 && hi == 0) || (m >= lo && m <= hi);
}

// No window matches everything, and -1 matches just the thread messages that carry no window.
bool MatchesWindow(const MSG& m, HWND hwnd)
{
    if (!hwnd) {
        return true;
    }
    if (reinterpret_cast<intptr_t>(hwnd) == -1) {
        return m.hwnd == nullptr;
    }
    return m.hwnd == hwnd;
}

// Packs a key message's lParam: repeat count 1, scan code in bits 16 to 23, Alt in bit 29,
// previously down in bit 30, release in bit 31. Scan code 0x1E gives 0x001E0001 when pressed and
// 0xC01E0001 when released.
LPARAM KeyLParam(uint32_t scan, bool repeat, bool up, bool alt)
{
    uint32_t lp = 1u | ((scan & 0xFF) << 16);
    if (alt) {
        lp |= 1u << 29;
    }
    if (repeat || up) {
        lp |= 1u << 30;
    }
    if (up) {
        lp |= 1u << 31;
    }
    return LPARAM(int32_t(lp));
}

// Characters that the keys give whatever the host reports, so typing always ends and corrects.
uint8_t FixedKeyChar(UINT vk)
{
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

// Codes below 0x80 are the same in both code pages; a character with no counterpart becomes a
// question mark, so 0 is not returned for a typed character.
uint8_t Cp850ToAnsi(uint8_t c)
{
    if (c < 0x80) {
        return c;
    }
    uint8_t a = Kernel_UnicodeToCp1252(Kernel_Cp850ToUnicode(c));
    return a ? a : uint8_t('?');
}

// Turns the host's pending events into messages; runs on the window's thread only.
void PumpHostEvents()
{
    Host* host = Host_Get();
    // The window's state has no lock of its own, so other threads leave without touching it.
    if (!host || !gWindow.exists || gWindow.owner != GetCurrentThreadId()) {
        return;
    }
    // Changes written straight into the visible surface reach the host once per pump round.
    DDraw_PresentPending();
    HostEvent e;
    // Checked again each round, because a message sent below can make the program destroy the
    // window.
    while (gWindow.exists && host->NextEvent(e)) {
        HWND hwnd = ToHwnd(gWindow.handle);
        switch (e.kind) {
        case HostEvent::Kind::KeyDown:
        case HostEvent::Kind::KeyUp: {
            bool up = e.kind == HostEvent::Kind::KeyUp;
            UINT vk = e.vk & 0xFF;
            // Alt held, Alt itself or F10 makes a system key message, as in Windows.
            bool sys = e.alt || vk == UINT(VK_MENU) || vk == UINT(VK_F10);
            QueuedMsg q;
            q.msg.hwnd = hwnd;
            q.msg.message = up ? (sys ? WM_SYSKEYUP : WM_KEYUP) : (sys ? WM_SYSKEYDOWN : WM_KEYDOWN);
            q.msg.wParam = vk;
            // The Alt key's own message does not carry the Alt bit.
            q.msg.lParam = KeyLParam(e.scan, e.repeat, up, e.alt && vk != UINT(VK_MENU));
            if (up) {
                gAsyncState[vk] &= BYTE(~0x80);
            } else {
                gAsyncState[vk] |= 0x80;
            }
            std::lock_guard<std::mutex> lock(Kernel_Mutex());
            // No waiter has to be woken: the queue belongs to the thread that is running this
            // code.
            QueueLocked(gWindow.owner).input.push_back(q);
            break;
        }
        case HostEvent::Kind::Char: {
            std::lock_guard<std::mutex> lock(Kernel_Mutex());
            auto& in = QueueLocked(gWindow.owner).input;
            // The character belongs to the key press just before it.
            if (!in.empty() && (in.back().msg.message == WM_KEYDOWN || in.back().msg.message == WM_SYSKEYDOWN) &&
                in.back().ch == 0) {
                // Kept with the key-down until the program takes it; TranslateMessage then makes
                // the WM_CHAR.
                in.back().ch = e.ch;
            } else {
                // With no key-down waiting for a character, it goes in as a ready WM_CHAR, already
                // converted to the Windows code page.
                QueuedMsg q;
                q.msg.hwnd = hwnd;
                q.msg.message = WM_CHAR;
                q.msg.wParam = Cp850ToAnsi(e.ch);
                q.msg.lParam = 1;
                in.push_back(q);
            }
            break;
        }
        case HostEvent::Kind::Activate:
            // Sent and not queued, so the procedure runs inside the pump, and therefore inside
            // PeekMessageA. No lock is held here, since the procedure may post messages.
            SendMessageA(hwnd, WM_ACTIVATEAPP, e.active ? 1 : 0, 0);
            break;
        case HostEvent::Kind::Close:
            // Posted, so the program meets it in its own loop and can still ask or refuse.
            PostMessageA(hwnd, WM_CLOSE, 0, 0);
            break;
        case HostEvent::Kind::Paint:
            InvalidateRect(hwnd, nullptr, TRUE);
            break;
        case HostEvent::Kind::Message:
            SendMessageA(hwnd, e.message, e.wParam, e.lParam);
            break;
        case HostEvent::Kind::Quit:
            // As if the window had been closed and the question answered: the program's pump sees the end.
            PostQuitMessage(0);
            break;
        case HostEvent::Kind::None:
            break;
        }
    }
}

// Applies a removed key message to the state that GetKeyState, TranslateMessage and ToAscii read.
// It follows the program's place in the queue, not the host's.
void TakeInputEffects(const QueuedMsg& q)
{
    const MSG& m = q.msg;
    UINT vk = UINT(m.wParam & 0xFF);
    if (m.message == WM_KEYDOWN || m.message == WM_SYSKEYDOWN) {
        bool repeat = (m.lParam >> 30) & 1;
        // A lock key flips its toggle on the first press alone; auto-repeat would otherwise flip
        // it again and again while the key is held.
        if (!repeat && (vk == UINT(VK_CAPITAL) || vk == UINT(VK_NUMLOCK) || vk == UINT(VK_SCROLL))) {
            gKeyState[vk] ^= 0x01;
        }
        gKeyState[vk] |= 0x80;
        gCurrentVk = vk;
        // Also set when there is no character, so that one from an earlier press of the same key
        // does not linger.
        gCurrentChar = q.ch;
    } else if (m.message == WM_KEYUP || m.message == WM_SYSKEYUP) {
        gKeyState[vk] &= BYTE(~0x80);
    }
}

// Takes the next message for this thread in Windows' order: posted, input, quit, paint.
bool TakeMessage(MSG* out, HWND hwnd, UINT lo, UINT hi, bool remove)
{
    DWORD tid = GetCurrentThreadId();
    QueuedMsg taken;
    bool fromInput = false;
    bool found = false;
    {
        std::lock_guard<std::mutex> lock(Kernel_Mutex());
        ThreadQueue& q = QueueLocked(tid);
        // The posted list comes first, which also puts the WM_CHAR that TranslateMessage adds
        // ahead of the next key.
        for (auto* list : {&q.posted, &q.input}) {
            auto it = std::find_if(list->begin(), list->end(), [&](const QueuedMsg& m) {
                return InRange(m.msg.message, lo, hi) && MatchesWindow(m.msg, hwnd);
            });
            if (it != list->end()) {
                taken = *it;
                fromInput = list == &q.input;
                if (remove) {
                    list->erase(it);
                }
                found = true;
                break;
            }
        }
        // WM_QUIT ignores both filters, so a loop that asks for a narrow range still gets to see
        // the end.
        if (!found && q.quit) {
            taken = QueuedMsg{};
            taken.msg.message = WM_QUIT;
            taken.msg.wParam = WPARAM(q.quitCode);
            if (remove) {
                // Cleared on removal, so one PostQuitMessage gives one WM_QUIT; a peek without
                // removal leaves it.
                q.quit = false;
            }
            found = true;
        }
    }
    if (!found && gWindow.exists && gWindow.owner == tid && gWindow.needsPaint && InRange(WM_PAINT, lo, hi) &&
        (!hwnd || IsOurWindow(hwnd))) {
        // WM_PAINT stays until the window is validated.
        taken = QueuedMsg{};
        taken.msg.hwnd = ToHwnd(gWindow.handle);
        taken.msg.message = WM_PAINT;
        found = true;
    }
    if (!found) {
        return false;
    }
    // A message that is just looked at must not change the key state, or it would be applied twice
    // once it is really taken.
    if (fromInput && remove) {
        TakeInputEffects(taken);
    }
    taken.msg.time = gMessageTime;
    *out = taken.msg;
    return true;
}

// The wake-up test for threads without the window. It has to agree with TakeMessage on lists,
// filters and the unfiltered quit; if it were true for something TakeMessage does not return,
// WaitForMessage would spin.
bool HasMessageLocked(DWORD tid, HWND hwnd, UINT lo, UINT hi)
{
    ThreadQueue& q = QueueLocked(tid);
    if (q.quit) {
        return true;
    }
    for (auto* list : {&q.posted, &q.input}) {
        for (const auto& m : *list) {
            if (InRange(m.msg.message, lo, hi) && MatchesWindow(m.msg, hwnd)) {
                return true;
            }
        }
    }
    return false;
}

bool OwnsWindow()
{
    return gWindow.exists && gWindow.owner == GetCurrentThreadId();
}

// Blocks until a message for this thread is there; the window's thread keeps pumping the host meanwhile.
void WaitForMessage(HWND hwnd, UINT lo, UINT hi, bool remove, MSG* out, bool& got)
{
    got = false;
    for (;;) {
        MSG m;
        // Pumps the host as well, so for the window's thread each round sees new events.
        if (PeekMessageA(&m, hwnd, lo, hi, remove ? PM_REMOVE : PM_NOREMOVE)) {
            if (out) {
                *out = m;
            }
            got = true;
            return;
        }
        Host* host = Host_Get();
        if (OwnsWindow() && host) {
            // The window's thread cannot sleep on the lock, because host events come to it through
            // polling. It lets the workers run, then idles briefly in the host.
            std::unique_lock<std::mutex> lock(Kernel_Mutex());
            Kernel_RunWorkersLocked(lock);
            // Released before idling, so that other threads can post meanwhile.
            lock.unlock();
            host->Idle(1);
            continue;
        }
        DWORD tid = GetCurrentThreadId();
        std::unique_lock<std::mutex> lock(Kernel_Mutex());
        // Reads the queue under the lock that Kernel_WaitLocked requires. After waking, the loop
        // peeks again to fetch the message itself.
        std::function<bool()> ready = [&] { return HasMessageLocked(tid, hwnd, lo, hi); };
        Kernel_WaitLocked(lock, ready, INFINITE);
    }
}

} // namespace

// From then on PostThreadMessageA fails for this id, since it does not create queues.
void Ui_DropThreadQueueLocked(DWORD threadId)
{
    gQueues.erase(threadId);
}

// The outer rectangle of an existing window stays as it is; its client area follows the new values
// at the next query.
void Ui_SetFrameMetrics(int border, int caption)
{
    gFrameBorder = std::max(0, border);
    gCaptionHeight = std::max(0, caption);
}

// At least 1 by 1, so the desktop is never empty.
void Ui_SetDesktopSize(int width, int height)
{
    gDesktopW = std::max(1, width);
    gDesktopH = std::max(1, height);
}

HWND Ui_MainWindow()
{
    return gWindow.exists ? ToHwnd(gWindow.handle) : nullptr;
}

// ---- Classes and the window ------------------------------------------------------------------------------------

ATOM WINAPI RegisterClassA(const WNDCLASSA* wc)
{
    // A null procedure is refused here and in SetWindowLongA, which is why the calls through
    // gWindow.proc need no null check.
    if (Fault_Hit("RegisterClassA") || !wc || !wc->lpszClassName || !wc->lpfnWndProc) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    for (const auto& c : gClasses) {
        // Class names are compared without regard to case, here and in each later lookup.
        if (strcasecmp(c.name.c_str(), wc->lpszClassName) == 0) {
            SetLastError(ERROR_CLASS_ALREADY_EXISTS);
            return 0;
        }
    }
    WindowClass c;
    c.name = wc->lpszClassName;
    c.wc = *wc;
    // The caller's strings may not outlive this call; the name was copied above and the raw
    // pointers are dropped.
    c.wc.lpszClassName = nullptr;
    c.wc.lpszMenuName = nullptr;
    gClasses.push_back(std::move(c));
    // With no class removed before, the first class gets 0xC000 and the third 0xC002.
    return ATOM(0xC000 + gClasses.size() - 1);
}

BOOL WINAPI UnregisterClassA(LPCSTR className, HINSTANCE)
{
    if (!className) {
        return FALSE;
    }
    auto it = std::find_if(gClasses.begin(), gClasses.end(),
                           [&](const WindowClass& c) { return strcasecmp(c.name.c_str(), className) == 0; });
    if (it == gClasses.end()) {
        return FALSE;
    }
    gClasses.erase(it);
    return TRUE;
}

HWND WINAPI CreateWindowExA(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x, int y, int width,
                            int height, HWND parent, HMENU menu, HINSTANCE instance, LPVOID param)
{
    if (Fault_Hit("CreateWindowExA") || !className) {
        return nullptr;
    }
    auto it = std::find_if(gClasses.begin(), gClasses.end(),
                           [&](const WindowClass& c) { return strcasecmp(c.name.c_str(), className) == 0; });
    if (it == gClasses.end()) {
        SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
        return nullptr;
    }
    if (gWindow.exists) {
        // The stand-in models one top-level window.
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    // A default x sets y as well, and a default width sets the height; what was passed for the
    // second value is then ignored.
    if (x == CW_USEDEFAULT) {
        x = 0;
        y = 0;
    }
    if (width == CW_USEDEFAULT) {
        width = 640;
        height = 480;
    }
    // Starting from a fresh record clears user data and flags left by an earlier window. The
    // fields are filled in before WM_CREATE, as the procedure may already query its window.
    gWindow = Window{};
    gWindow.exists = true;
    gWindow.handle = gNextHandle;
    gNextHandle += 0x10;
    gWindow.proc = it->wc.lpfnWndProc;
    gWindow.style = style;
    gWindow.exStyle = exStyle;
    gWindow.instance = instance;
    // The size given is the outer size, frame and caption included; a negative one becomes 0.
    gWindow.rect = RECT{x, y, x + std::max(0, width), y + std::max(0, height)};
    gWindow.visible = (style & WS_VISIBLE) != 0;
    gWindow.needsPaint = true;
    gWindow.owner = GetCurrentThreadId();
    {
        // Makes the queue exist at once, so that other threads can post to this thread before it
        // first peeks.
        std::lock_guard<std::mutex> lock(Kernel_Mutex());
        QueueLocked(gWindow.owner);
    }
    HWND hwnd = ToHwnd(gWindow.handle);
    CREATESTRUCTA cs{param, instance, menu, parent, height, width, y, x, LONG(style), windowName, className, exStyle};
    // A result of -1 is the program's refusal: the window is taken down again, with its destroy
    // messages, and the caller gets null.
    if (gWindow.proc(hwnd, WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs)) == -1) {
        DestroyWindow(hwnd);
        return nullptr;
    }
    return hwnd;
}

BOOL WINAPI DestroyWindow(HWND hwnd)
{
    if (!IsOurWindow(hwnd)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    // Copied first, so both messages go to the same procedure even if the WM_DESTROY handler
    // replaces it.
    WNDPROC proc = gWindow.proc;
    proc(hwnd, WM_DESTROY, 0, 0);
    proc(hwnd, WM_NCDESTROY, 0, 0);
    // Set after both messages, so the handle still works inside the handlers. Messages left in the
    // queue can still be taken, but DispatchMessageA drops them.
    gWindow.exists = false;
    return TRUE;
}

BOOL WINAPI IsWindow(HWND hwnd)
{
    return IsOurWindow(hwnd) ? TRUE : FALSE;
}

BOOL WINAPI ShowWindow(HWND hwnd, int cmdShow)
{
    if (!IsOurWindow(hwnd)) {
        return FALSE;
    }
    // The result is the earlier visibility, not success, so showing a hidden window returns FALSE.
    BOOL was = gWindow.visible ? TRUE : FALSE;
    gWindow.visible = cmdShow != SW_HIDE;
    if (gWindow.visible) {
        // The style bit and the visible flag are kept equal; SetWindowLongA does the same from the
        // other side.
        gWindow.style |= WS_VISIBLE;
    } else {
        gWindow.style &= ~WS_VISIBLE;
    }
    return was;
}

BOOL WINAPI UpdateWindow(HWND hwnd)
{
    if (!IsOurWindow(hwnd)) {
        return FALSE;
    }
    // Paints at once, past the queue. The flag stays set unless the handler calls BeginPaint or
    // ValidateRect, or passes the message to DefWindowProcA.
    if (gWindow.needsPaint) {
        SendMessageA(hwnd, WM_PAINT, 0, 0);
    }
    return TRUE;
}

HWND WINAPI GetDesktopWindow()
{
    return ToHwnd(kDesktopHandle);
}
// With a single window, active, foreground and focus are all the same window, whichever thread
// asks; null when there is none.
HWND WINAPI GetActiveWindow()
{
    return Ui_MainWindow();
}
HWND WINAPI GetForegroundWindow()
{
    return Ui_MainWindow();
}
BOOL WINAPI SetForegroundWindow(HWND hwnd)
{
    return IsOurWindow(hwnd) ? TRUE : FALSE;
}
// The requested window is ignored, and the result is the current window instead of the one that
// had the focus before.
HWND WINAPI SetFocus(HWND)
{
    return Ui_MainWindow();
}
HWND WINAPI GetFocus()
{
    return Ui_MainWindow();
}

LONG_PTR WINAPI GetWindowLongA(HWND hwnd, int index)
{
    if (Fault_Hit("GetWindowLongA") || !IsOurWindow(hwnd)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    switch (index) {
    case GWL_WNDPROC:
        return reinterpret_cast<LONG_PTR>(gWindow.proc);
    case GWL_STYLE:
        // Going through LONG extends the sign as a 32-bit value would: a style with the top bit
        // set comes back negative on a 64-bit build too.
        return LONG_PTR(LONG(gWindow.style));
    case GWL_EXSTYLE:
        return LONG_PTR(LONG(gWindow.exStyle));
    case GWL_USERDATA:
        return gWindow.userData;
    case GWL_HINSTANCE:
        return reinterpret_cast<LONG_PTR>(gWindow.instance);
    default:
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
}

LONG_PTR WINAPI SetWindowLongA(HWND hwnd, int index, LONG_PTR value)
{
    if (Fault_Hit("SetWindowLongA") || !IsOurWindow(hwnd)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    // Each case returns the old value. An old value of 0 looks the same as a failure.
    LONG_PTR old = 0;
    switch (index) {
    case GWL_WNDPROC:
        if (!value) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return 0;
        }
        old = reinterpret_cast<LONG_PTR>(gWindow.proc);
        // Takes effect with the next message. The old procedure is returned so that the new one
        // can pass messages on through CallWindowProcA.
        gWindow.proc = reinterpret_cast<WNDPROC>(value);
        return old;
    case GWL_STYLE:
        old = LONG_PTR(LONG(gWindow.style));
        gWindow.style = DWORD(value);
        // Changing the style bits can therefore show or hide the window without a ShowWindow call.
        gWindow.visible = (gWindow.style & WS_VISIBLE) != 0;
        return old;
    case GWL_EXSTYLE:
        old = LONG_PTR(LONG(gWindow.exStyle));
        gWindow.exStyle = DWORD(value);
        return old;
    case GWL_USERDATA:
        old = gWindow.userData;
        gWindow.userData = value;
        return old;
    default:
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
}

LRESULT WINAPI CallWindowProcA(WNDPROC proc, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    return proc ? proc(hwnd, msg, wParam, lParam) : 0;
}

// Closing goes step by step: Alt+F4 becomes WM_SYSCOMMAND, that becomes WM_CLOSE, and that
// destroys the window. Each step is sent through the window's own procedure, so a program can stop
// it at any point.
LRESULT WINAPI DefWindowProcA(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg) {
    case WM_NCCREATE:
        return TRUE;
    case WM_CLOSE:
        DestroyWindow(hwnd);
        return 0;
    case WM_PAINT:
        // Without this, a program that does not handle WM_PAINT would get it again on each peek.
        ValidateRect(hwnd, nullptr);
        return 0;
    case WM_ERASEBKGND:
        return 1;
    case WM_SYSKEYDOWN:
        // Bit 29 is the Alt bit that KeyLParam sets.
        if (wParam == WPARAM(VK_F4) && ((lParam >> 29) & 1)) {
            SendMessageA(hwnd, WM_SYSCOMMAND, SC_CLOSE, 0);
        }
        return 0;
    case WM_SYSCOMMAND:
        // The low four bits of a system command are reserved by Windows and have to be masked off
        // before comparing.
        if ((wParam & 0xFFF0) == SC_CLOSE) {
            SendMessageA(hwnd, WM_CLOSE, 0, 0);
        }
        return 0;
    case WM_SETCURSOR:
        return FALSE;
    default:
        return 0;
    }
}

// ---- Geometry --------------------------------------------------------------------------------------------------

BOOL WINAPI SetWindowPos(HWND hwnd, HWND, int x, int y, int cx, int cy, UINT flags)
{
    if (!IsOurWindow(hwnd)) {
        return FALSE;
    }
    RECT& r = gWindow.rect;
    // Moving keeps the size and comes before sizing, which measures from the new corner. A
    // rectangle 10,10,110,60 moved to 50,50 with size 200 by 100 passes through 50,50,150,100 and
    // ends as 50,50,250,150.
    if (!(flags & SWP_NOMOVE)) {
        LONG w = r.right - r.left, h = r.bottom - r.top;
        r = RECT{x, y, x + w, y + h};
    }
    if (!(flags & SWP_NOSIZE)) {
        r.right = r.left + std::max(0, cx);
        r.bottom = r.top + std::max(0, cy);
    }
    if (flags & SWP_SHOWWINDOW) {
        ShowWindow(hwnd, SW_SHOW);
    }
    // Asks for a repaint even when neither position nor size changed. No size or move message is
    // sent to the procedure.
    if (!(flags & SWP_NOREDRAW)) {
        gWindow.needsPaint = true;
    }
    return TRUE;
}

BOOL WINAPI MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL repaint)
{
    return SetWindowPos(hwnd, nullptr, x, y, width, height, SWP_NOZORDER | (repaint ? 0 : SWP_NOREDRAW));
}

BOOL WINAPI GetClientRect(HWND hwnd, LPRECT rect)
{
    if (!rect) {
        return FALSE;
    }
    if (IsDesktop(hwnd)) {
        *rect = RECT{0, 0, gDesktopW, gDesktopH};
        return TRUE;
    }
    if (!IsOurWindow(hwnd)) {
        return FALSE;
    }
    int border, caption;
    NonClient(gWindow.style, border, caption);
    // Both sides lose a border and the top also loses the caption: an outer 640 by 480 with a
    // thick frame and caption leaves 632 by 453 with the default metrics. A window smaller than
    // its frame gives 0, not a negative size.
    LONG w = gWindow.rect.right - gWindow.rect.left - 2 * border;
    LONG h = gWindow.rect.bottom - gWindow.rect.top - 2 * border - caption;
    *rect = RECT{0, 0, std::max<LONG>(0, w), std::max<LONG>(0, h)};
    return TRUE;
}

BOOL WINAPI GetWindowRect(HWND hwnd, LPRECT rect)
{
    if (!rect) {
        return FALSE;
    }
    if (IsDesktop(hwnd)) {
        *rect = RECT{0, 0, gDesktopW, gDesktopH};
        return TRUE;
    }
    if (!IsOurWindow(hwnd)) {
        return FALSE;
    }
    *rect = gWindow.rect;
    return TRUE;
}

// The reverse of GetClientRect: grows a client rectangle to the outer one. For 0,0,640,480 with a
// caption and a dialog frame the result is -3,-22,643,483 with the default metrics. A menu adds
// one more row of caption height.
BOOL WINAPI AdjustWindowRectEx(LPRECT rect, DWORD style, BOOL menu, DWORD)
{
    if (!rect) {
        return FALSE;
    }
    int border, caption;
    NonClient(style, border, caption);
    rect->left -= border;
    rect->right += border;
    rect->top -= border + caption + (menu ? gCaptionHeight : 0);
    rect->bottom += border;
    return TRUE;
}

BOOL WINAPI AdjustWindowRect(LPRECT rect, DWORD style, BOOL menu)
{
    return AdjustWindowRectEx(rect, style, menu, 0);
}

BOOL WINAPI ClientToScreen(HWND hwnd, POINT* point)
{
    if (!IsOurWindow(hwnd) || !point) {
        return FALSE;
    }
    int border, caption;
    NonClient(gWindow.style, border, caption);
    // Steps over the frame to the client origin; ScreenToClient subtracts exactly the same
    // amounts, so the two undo each other.
    point->x += gWindow.rect.left + border;
    point->y += gWindow.rect.top + border + caption;
    return TRUE;
}

BOOL WINAPI ScreenToClient(HWND hwnd, POINT* point)
{
    if (!IsOurWindow(hwnd) || !point) {
        return FALSE;
    }
    int border, caption;
    NonClient(gWindow.style, border, caption);
    point->x -= gWindow.rect.left + border;
    point->y -= gWindow.rect.top + border + caption;
    return TRUE;
}

BOOL WINAPI SystemParametersInfoA(UINT action, UINT, LPVOID data, UINT)
{
    // The work area is the whole desktop, with nothing set aside for a task bar. Other queries
    // report failure.
    if (action == SPI_GETWORKAREA && data) {
        *static_cast<RECT*>(data) = RECT{0, 0, gDesktopW, gDesktopH};
        return TRUE;
    }
    return FALSE;
}

// The frame values must stay in step with NonClient, because programs add them up to work out
// window sizes. An unknown index gives 0.
int WINAPI GetSystemMetrics(int index)
{
    switch (index) {
    case SM_CXSCREEN:
        return gDesktopW;
    case SM_CYSCREEN:
        return gDesktopH;
    case SM_CYCAPTION:
        return gCaptionHeight;
    case SM_CXBORDER:
    case SM_CYBORDER:
        return 1;
    case SM_CXDLGFRAME:
    case SM_CYDLGFRAME:
        return gFrameBorder;
    case SM_CXFRAME:
    case SM_CYFRAME:
        return gFrameBorder + 1;
    default:
        return 0;
    }
}

// ---- Painting --------------------------------------------------------------------------------------------------

BOOL WINAPI InvalidateRect(HWND hwnd, const RECT*, BOOL)
{
    // No window stands for the one window here. The rectangle is ignored, so the whole client area
    // counts as dirty.
    if (!hwnd && gWindow.exists) {
        hwnd = ToHwnd(gWindow.handle);
    }
    if (!IsOurWindow(hwnd)) {
        return FALSE;
    }
    gWindow.needsPaint = true;
    return TRUE;
}

BOOL WINAPI ValidateRect(HWND hwnd, const RECT*)
{
    if (!IsOurWindow(hwnd)) {
        return FALSE;
    }
    // Clears the whole request even if a smaller rectangle was named.
    gWindow.needsPaint = false;
    return TRUE;
}

BOOL WINAPI GetUpdateRect(HWND hwnd, LPRECT rect, BOOL)
{
    if (!IsOurWindow(hwnd)) {
        return FALSE;
    }
    if (rect) {
        // The area is either the full client area or empty, as no partial region is tracked.
        if (gWindow.needsPaint) {
            GetClientRect(hwnd, rect);
        } else {
            *rect = RECT{0, 0, 0, 0};
        }
    }
    return gWindow.needsPaint ? TRUE : FALSE;
}

HDC WINAPI BeginPaint(HWND hwnd, PAINTSTRUCT* paint)
{
    if (!IsOurWindow(hwnd) || !paint) {
        return nullptr;
    }
    std::memset(paint, 0, sizeof *paint);
    GetClientRect(hwnd, &paint->rcPaint);
    // Cleared before drawing starts, so an InvalidateRect made while painting leads to another
    // WM_PAINT.
    gWindow.needsPaint = false;
    paint->hdc = GetDC(hwnd);
    return paint->hdc;
}

BOOL WINAPI EndPaint(HWND hwnd, const PAINTSTRUCT* paint)
{
    if (paint && paint->hdc) {
        ReleaseDC(hwnd, paint->hdc);
    }
    return TRUE;
}

// ---- Messages --------------------------------------------------------------------------------------------------

BOOL WINAPI PeekMessageA(LPMSG msg, HWND hwnd, UINT filterMin, UINT filterMax, UINT removeMsg)
{
    if (!msg) {
        return FALSE;
    }
    Host* host = Host_Get();
    if (host) {
        // One time stamp per peek: TakeMessage gives it to the message it returns, whenever that
        // was queued.
        gMessageTime = host->NowMs();
    }
    {
        std::lock_guard<std::mutex> lock(Kernel_Mutex());
        // A thread gains its queue with its first peek, even if it finds no message; from then on
        // others can post to it.
        QueueLocked(GetCurrentThreadId());
    }
    // Runs with no lock held, since it locks for itself and may call the window procedure.
    PumpHostEvents();
    return TakeMessage(msg, hwnd, filterMin, filterMax, (removeMsg & PM_REMOVE) != 0) ? TRUE : FALSE;
}

BOOL WINAPI GetMessageA(LPMSG msg, HWND hwnd, UINT filterMin, UINT filterMax)
{
    if (!msg || Fault_Hit("GetMessageA")) {
        // The error value is neither 0 nor 1, and a loop that tests for non-zero goes on with it.
        return -1;
    }
    bool got = false;
    WaitForMessage(hwnd, filterMin, filterMax, true, msg, got);
    // WaitForMessage returns once it has stored a message, so msg is filled here. The 0 for
    // WM_QUIT is what ends a message loop.
    return msg->message == WM_QUIT ? 0 : 1;
}

BOOL WINAPI WaitMessage()
{
    bool got = false;
    // Leaves the message in place for the next peek or get, so key state stays untouched too.
    WaitForMessage(nullptr, 0, 0, false, nullptr, got);
    return TRUE;
}

BOOL WINAPI TranslateMessage(const MSG* msg)
{
    if (!msg || (msg->message != WM_KEYDOWN && msg->message != WM_SYSKEYDOWN)) {
        return FALSE;
    }
    UINT vk = UINT(msg->wParam & 0xFF);
    // The stored character counts only for the key it came with; for another key the fixed
    // characters are tried, so Enter still gives 13.
    uint8_t ch = vk == gCurrentVk ? gCurrentChar : 0;
    uint8_t ansi = ch ? Cp850ToAnsi(ch) : FixedKeyChar(vk);
    if (!ansi) {
        return FALSE;
    }
    QueuedMsg q;
    q.msg.hwnd = msg->hwnd;
    q.msg.message = msg->message == WM_KEYDOWN ? WM_CHAR : WM_SYSCHAR;
    q.msg.wParam = ansi;
    q.msg.lParam = msg->lParam;
    std::lock_guard<std::mutex> lock(Kernel_Mutex());
    // Put at the front so that the character is the next message taken, before others already
    // posted. No wake-up is needed, since the thread posts to itself.
    QueueLocked(GetCurrentThreadId()).posted.push_front(q);
    return TRUE;
}

LRESULT WINAPI DispatchMessageA(const MSG* msg)
{
    // Messages without a window and those for a destroyed one are dropped here.
    if (!msg || !IsOurWindow(msg->hwnd)) {
        return 0;
    }
    return gWindow.proc(msg->hwnd, msg->message, msg->wParam, msg->lParam);
}

BOOL WINAPI PostMessageA(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (!hwnd) {
        // A message without a window goes to the calling thread, which must already have a queue.
        return PostThreadMessageA(GetCurrentThreadId(), msg, wParam, lParam);
    }
    if (!IsOurWindow(hwnd)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    QueuedMsg q;
    q.msg.hwnd = hwnd;
    q.msg.message = msg;
    q.msg.wParam = wParam;
    q.msg.lParam = lParam;
    std::lock_guard<std::mutex> lock(Kernel_Mutex());
    // Goes to the thread that created the window, whichever thread posts.
    QueueLocked(gWindow.owner).posted.push_back(q);
    // Must come after the push and under the same lock, as a waiting thread tests its queue again
    // on this signal.
    Kernel_NotifyLocked();
    return TRUE;
}

// Runs the procedure at once on the calling thread, even if another thread owns the window, and
// does not touch the queues.
LRESULT WINAPI SendMessageA(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (!IsOurWindow(hwnd)) {
        return 0;
    }
    return gWindow.proc(hwnd, msg, wParam, lParam);
}

BOOL WINAPI PostThreadMessageA(DWORD threadId, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (Fault_Hit("PostThreadMessageA")) {
        SetLastError(ERROR_INVALID_THREAD_ID);
        return FALSE;
    }
    std::lock_guard<std::mutex> lock(Kernel_Mutex());
    // Uses find rather than QueueLocked, so a post to an unknown or ended thread fails instead of
    // creating a queue that nobody reads.
    auto it = gQueues.find(threadId);
    if (it == gQueues.end()) {
        SetLastError(ERROR_INVALID_THREAD_ID);
        return FALSE;
    }
    QueuedMsg q;
    q.msg.message = msg;
    q.msg.wParam = wParam;
    q.msg.lParam = lParam;
    it->second.posted.push_back(q);
    Kernel_NotifyLocked();
    return TRUE;
}

// Sets the flag for the calling thread. A second call before WM_QUIT is taken replaces the exit
// code and still gives a single message.
void WINAPI PostQuitMessage(int exitCode)
{
    std::lock_guard<std::mutex> lock(Kernel_Mutex());
    ThreadQueue& q = QueueLocked(GetCurrentThreadId());
    q.quit = true;
    q.quitCode = exitCode;
    Kernel_NotifyLocked();
}

DWORD WINAPI GetMessageTime()
{
    return gMessageTime;
}

// ---- Keyboard --------------------------------------------------------------------------------------------------

BOOL WINAPI GetKeyboardState(BYTE* keyState)
{
    if (!keyState) {
        return FALSE;
    }
    // Copies all 256 bytes, so the caller's buffer has to be that large; SetKeyboardState reads as
    // many.
    std::memcpy(keyState, gKeyState, sizeof gKeyState);
    return TRUE;
}

BOOL WINAPI SetKeyboardState(BYTE* keyState)
{
    if (!keyState) {
        return FALSE;
    }
    std::memcpy(gKeyState, keyState, sizeof gKeyState);
    return TRUE;
}

SHORT WINAPI GetKeyState(int vk)
{
    BYTE s = gKeyState[vk & 0xFF];
    // Down goes to the top bit, which makes the result negative, and the toggle to the lowest:
    // Caps Lock held and switched on is 0x81 here and 0x8001 as the result.
    return SHORT(((s & 0x80) ? 0x8000 : 0) | (s & 1));
}

SHORT WINAPI GetAsyncKeyState(int vk)
{
    // Reports just whether the key is down now; the low bit for a press since the last call is not
    // set.
    return SHORT((gAsyncState[vk & 0xFF] & 0x80) ? 0x8000 : 0);
}

int WINAPI ToAscii(UINT vk, UINT scanCode, const BYTE*, WORD* out, UINT)
{
    // The top bit of the scan code marks a release, which gives no character.
    if (!out || (scanCode & 0x8000)) {
        return 0;
    }
    vk &= 0xFF;
    // The same lookup as TranslateMessage, so both agree on a key's character. The caller's key
    // state is not used; the host has already applied layout and shift.
    uint8_t ch = vk == gCurrentVk ? gCurrentChar : 0;
    uint8_t ansi = ch ? Cp850ToAnsi(ch) : FixedKeyChar(vk);
    if (!ansi) {
        return 0;
    }
    *out = ansi;
    return 1;
}

BOOL WINAPI CharToOemBuffA(LPCSTR src, LPSTR dst, DWORD length)
{
    if (!src || !dst) {
        return FALSE;
    }
    for (DWORD i = 0; i < length; ++i) {
        // Each byte is read before its place is written, so source and target may be the same
        // buffer.
        uint8_t c = uint8_t(src[i]);
        if (c >= 0x80) {
            uint8_t o = Kernel_UnicodeToCp850(Kernel_Cp1252ToUnicode(c));
            c = o ? o : uint8_t('?');
        }
        dst[i] = char(c);
    }
    return TRUE;
}

BOOL WINAPI OemToCharBuffA(LPCSTR src, LPSTR dst, DWORD length)
{
    if (!src || !dst) {
        return FALSE;
    }
    for (DWORD i = 0; i < length; ++i) {
        dst[i] = char(Cp850ToAnsi(uint8_t(src[i])));
    }
    return TRUE;
}

BOOL WINAPI CharToOemA(LPCSTR src, LPSTR dst)
{
    if (!src || !dst) {
        return FALSE;
    }
    // The count includes the closing zero, which passes through unchanged and ends the result.
    return CharToOemBuffA(src, dst, DWORD(std::strlen(src) + 1));
}

UINT WINAPI MapVirtualKeyA(UINT code, UINT)
{
    // Only the identity that the game's key names need: printable keys map to their upper-case character.
    if ((code >= '0' && code <= '9') || (code >= 'A' && code <= 'Z') || code == UINT(VK_SPACE)) {
        return code;
    }
    return 0;
}

// ---- Cursor and icons ------------------------------------------------------------------------------------------

HCURSOR WINAPI LoadCursorA(HINSTANCE, LPCSTR name)
{
    // Makes up a handle from the low 16 bits of the name and loads nothing. It is never null, and
    // icons use a separate range starting at 0x30000, so the two kinds cannot be mixed up.
    return reinterpret_cast<HCURSOR>(0x20000 + (reinterpret_cast<uintptr_t>(name) & 0xFFFF));
}

HICON WINAPI LoadIconA(HINSTANCE, LPCSTR name)
{
    return reinterpret_cast<HICON>(0x30000 + (reinterpret_cast<uintptr_t>(name) & 0xFFFF));
}

HCURSOR WINAPI SetCursor(HCURSOR cursor)
{
    // A null cursor hides the pointer even when the ShowCursor count is zero or more.
    HCURSOR old = gCursor;
    gCursor = cursor;
    UpdateHostCursor();
    return old;
}

// Calls add up: two hides need two shows before the pointer can come back. The result is the new
// count.
int WINAPI ShowCursor(BOOL show)
{
    gCursorCount += show ? 1 : -1;
    UpdateHostCursor();
    return gCursorCount;
}

// ---- Dialogs ---------------------------------------------------------------------------------------------------

int WINAPI MessageBoxA(HWND, LPCSTR text, LPCSTR caption, UINT type)
{
    Host* host = Host_Get();
    // With nobody to ask, the answer is OK, so the program carries on.
    if (!host) {
        return IDOK;
    }
    return host->ShowMessageBox(text ? text : "", caption ? caption : "Error", type);
}

BOOL WINAPI GetOpenFileNameA(OPENFILENAMEA* ofn)
{
    Host* host = Host_Get();
    if (!host || !ofn || !ofn->lpstrFile || ofn->nMaxFile == 0) {
        return FALSE;
    }
    std::string filter;
    // The filter is a run of zero-ended strings closed by an empty one. The host gets it as one
    // text with each string ended by a line break, so two strings "Text" and "*.txt" become
    // "Text\n*.txt\n".
    for (const char* f = ofn->lpstrFilter; f && *f; f += std::strlen(f) + 1) {
        filter += f;
        filter += '\n';
    }
    char chosen[4096] = {};
    std::string dir = ofn->lpstrInitialDir ? Kernel_Cp850ToUtf8(ofn->lpstrInitialDir) : std::string();
    if (!host->ChooseFile(ofn->lpstrTitle ? ofn->lpstrTitle : "", dir.c_str(), filter.c_str(), chosen, sizeof chosen)) {
        return FALSE;
    }
    // The host names a host path; it reaches the same file through the stand-in's rooted paths.
    std::string win = Kernel_Utf8ToCp850(chosen);
    std::replace(win.begin(), win.end(), '/', '\\');
    // The closing zero has to fit as well. A path that is too long fails before the caller's
    // buffer is changed.
    if (win.size() + 1 > ofn->nMaxFile) {
        return FALSE;
    }
    std::memcpy(ofn->lpstrFile, win.c_str(), win.size() + 1);
    size_t slash = win.find_last_of('\\');
    // Offsets count from the start of the path. For "\data\a.txt" the last backslash is at 5 and
    // the dot at 7, so the name starts at 6 and the extension at 8.
    ofn->nFileOffset = WORD(slash == std::string::npos ? 0 : slash + 1);
    size_t dot = win.find_last_of('.');
    // A dot that belongs to a folder name does not count; without an extension the offset points
    // at the closing zero.
    ofn->nFileExtension = WORD(dot == std::string::npos || dot < ofn->nFileOffset ? win.size() : dot + 1);
    if (ofn->lpstrFileTitle && ofn->nMaxFileTitle) {
        // The title is the bare file name, cut short if the caller's buffer is too small.
        std::snprintf(ofn->lpstrFileTitle, ofn->nMaxFileTitle, "%s", win.c_str() + ofn->nFileOffset);
    }
    return TRUE;
}
