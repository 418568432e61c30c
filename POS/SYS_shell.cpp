// The application shell: the main window and its procedure, the message pumps, the key table, typed-character
// capture and the file dialogs.
#include "POS/SYS.h"

#include <cstring>
#include <string>

// Owns the application's one window and the state around it. SYS_CreateWindow registers
// SYS_WindowProc; SYS_MessageLoop and SYS_PumpMessages then feed it. The procedure offers a
// message to the hook first, then tracks activation and stores typed characters in gCharCapture,
// which KEY_CharReady and KEY_TakeChar read. KEY_Table is separate: KEY_Set fills it, not the
// window procedure. SYS_DestroyWindow undoes creation and empties the queue, so a new window can
// follow in the same process.
SYS_Shell_t gSysShell = {};
// Bit 7 means the key is held; bit 0 means it went down since the last query.
uint8_t KEY_Table[256] = {};

namespace {

struct CharCapture {
    uint8_t suspended;
    // Set by a key press even when the key yields no character, so KEY_CharReady can be true while
    // KEY_TakeChar returns 0.
    int32_t pending;
    // An OEM code page byte, sign-extended: 0x82 is stored as -126.
    int32_t character;
};
CharCapture gCharCapture = {};
// The class the main window was made of, taken down with it.
std::string gWindowClass;

} // namespace

LPSTR SYS_GetCommandLine() { return gSysShell.cmdLine; }
HWND SYS_GetWindow() { return gSysShell.window; }
uint8_t SYS_IsActive() { return uint8_t(gSysShell.active & 0xFF); }
void SYS_SetOption(int32_t value) { gSysShell.option = value; }

int SYS_CreateWindow(const char* className, const char* title, int x, int y, int width, int height)
{
    WNDCLASSA wc = {};
    wc.style = CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = SYS_WindowProc;
    wc.hInstance = gSysShell.instance;
    wc.hIcon = LoadIconA(gSysShell.instance, MAKEINTRESOURCEA(101));
    wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    wc.hbrBackground = nullptr;
    wc.lpszMenuName = className;
    wc.lpszClassName = className;
    // Registering a class name twice fails, which is why SYS_DestroyWindow has to unregister it.
    if (!RegisterClassA(&wc)) {
        SYS_ErrorPush("POS\\SYS", __LINE__, -1, "SYS_CreateWindow: RegisterClass() failed !");
        return -1;
    }
    // Kept before the window is made, so SYS_DestroyWindow can remove the class even if
    // CreateWindowExA fails.
    gWindowClass = className;
    HWND window = CreateWindowExA(0, className, title, WS_VISIBLE | WS_CAPTION, x, y, width, height, nullptr,
                                  nullptr, gSysShell.instance, nullptr);
    if (!window) {
        SYS_ErrorPush("POS\\SYS", __LINE__, -1, "SYS_CreateWindow: CreateWindowEx() failed !");
        return -1;
    }
    // Must be set before SYS_FitClientArea, which works on gSysShell.window.
    gSysShell.window = window;
    SYS_FitClientArea(width, height);
    ShowWindow(window, gSysShell.showCmd);
    UpdateWindow(window);
    ShowCursor(TRUE);
    return 0;
}

void SYS_DestroyWindow()
{
    if (gSysShell.window) {
        DestroyWindow(gSysShell.window);
        gSysShell.window = nullptr;
    }
    // A class cannot be unregistered while a window of it exists, so this follows DestroyWindow.
    if (!gWindowClass.empty()) {
        UnregisterClassA(gWindowClass.c_str(), gSysShell.instance);
        gWindowClass.clear();
    }
    // The quit message the window's end posts, and whatever else was still queued for it.
    MSG msg;
    // A WM_QUIT left in the queue would end the next message loop at once.
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    }
}

void SYS_FitClientArea(int width, int height)
{
    HWND window = gSysShell.window;
    SetWindowPos(window, nullptr, 0, 0, width, height, SWP_NOZORDER);
    RECT client = {};
    GetClientRect(window, &client);
    // With 640x480 asked for and a client area of 634x452, 6 and 28 are missing, so the window
    // becomes 646x508. A client area that is already large enough is not shrunk.
    const int missingW = width - (client.right - client.left);
    const int missingH = height - (client.bottom - client.top);
    if (missingW > 0 || missingH > 0) {
        SetWindowPos(window, nullptr, 0, 0, width + (missingW > 0 ? missingW : 0),
                     height + (missingH > 0 ? missingH : 0), SWP_NOZORDER);
    }
}

void SYS_SetWindowHook(SYS_WindowHook hook) { gSysShell.hook = hook; }

LRESULT CALLBACK SYS_WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    // The hook's result chooses the path: positive goes straight to the default procedure, zero
    // continues below, negative ends here with an answer.
    if (gSysShell.hook) {
        const LONG r = gSysShell.hook(window, message, wParam, lParam);
        if (r > 0) {
            return DefWindowProcA(window, message, wParam, lParam);
        }
        if (r < 0) {
            // The complement lets a negative value carry any answer from 0 up: -1 returns 0, -2
            // returns 1.
            return LRESULT(~r);
        }
    }
    switch (message) {
    case WM_SETCURSOR:
        return 1;
    case WM_DESTROY:
        PostQuitMessage(0);
        break;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        // BeginPaint validates the window; without it Windows would keep producing WM_PAINT.
        BeginPaint(window, &ps);
        EndPaint(window, &ps);
        break;
    }
    case WM_ACTIVATEAPP:
        gSysShell.active = int32_t(wParam);
        break;
    case WM_KEYDOWN:
        if (!gCharCapture.suspended) {
            gCharCapture.pending = 1;
            BYTE state[256];
            GetKeyboardState(state);
            WORD chars[2] = {0, 0};
            const int n = ToAscii(UINT(wParam), UINT((lParam >> 16) & 0xFF), state, chars, 0);
            int32_t c = 0;
            // A dead key gives a negative count and is also taken, with its accent character.
            if (n != 0) {
                char ansi[2] = {char(chars[0] & 0xFF), 0};
                char oem[2] = {0, 0};
                CharToOemBuffA(ansi, oem, 1);
                c = int32_t(int8_t(oem[0]));
            }
            gCharCapture.character = c;
        }
        break;
    case WM_KEYUP:
        // Releasing any key drops an unread character, so it must be taken while the key is still
        // down.
        gCharCapture.pending = 0;
        gCharCapture.character = 0;
        break;
    default:
        break;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

int SYS_PumpMessages()
{
    MSG msg;
    int paints = 0;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_QUIT) {
            // The quit message is now gone from the queue, so the caller must act on the 1.
            return 1;
        }
        // PeekMessageA does not remove WM_PAINT, so a window that stays invalid could hold this
        // loop forever; the tenth paint in one call ends it.
        if (msg.message == WM_PAINT && ++paints == 10) {
            return 0;
        }
        // Alt+Space is dropped before translation, so it does not open the system menu.
        if (msg.message == WM_SYSKEYDOWN && msg.wParam == WPARAM(VK_SPACE)) {
            continue;
        }
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
    return 0;
}

void SYS_SetIdleCallback(SYS_IdleCallback callback) { gSysShell.idleCallback = callback; }

int SYS_IdlePump()
{
    if (gSysShell.idleCallback) {
        gSysShell.idleCallback();
    }
    return SYS_PumpMessages();
}

void SYS_SetIdleWait(uint8_t flag) { gSysShell.idleWait = flag; }

int SYS_MessageLoop()
{
    MSG msg;
    for (;;) {
        // Blocks while the application is inactive or idle waiting is on; otherwise the loop runs
        // freely.
        if (gSysShell.idleWait || !SYS_IsActive()) {
            WaitMessage();
        }
        if (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (msg.message == WM_QUIT) {
                gSysShell.exitCode = int32_t(msg.wParam);
                return gSysShell.exitCode;
            }
            if (msg.message == WM_SYSKEYDOWN && msg.wParam == WPARAM(VK_SPACE)) {
                continue;
            }
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        } else {
            // With the queue empty the procedure is called directly, which gives the hook a
            // WM_TIMER turn without any system timer.
            SYS_WindowProc(gSysShell.window, WM_TIMER, 0, 0);
        }
    }
}

void KEY_Set(int vk, bool down)
{
    uint8_t& e = KEY_Table[vk & 0xFF];
    // Release keeps bit 0, so a quick tap leaves 0x01 and KEY_WasPressed still reports it once.
    e = down ? 0x81 : uint8_t(e & 0x01);
}

uint8_t KEY_IsDown(int vk)
{
    uint8_t& e = KEY_Table[vk & 0xFF];
    const uint8_t down = e & 0x80;
    // Asking here also uses up the press mark; a tap already released is then lost to
    // KEY_WasPressed.
    e &= uint8_t(~0x01);
    return down;
}

bool KEY_WasPressed(int vk)
{
    uint8_t& e = KEY_Table[vk & 0xFF];
    if (e == 0) {
        return false;
    }
    e &= uint8_t(~0x01);
    return true;
}

void KEY_Clear() { std::memset(KEY_Table, 0, sizeof KEY_Table); }
void KEY_Poll() {}

int KEY_SuspendChars()
{
    gCharCapture.suspended = 1;
    return 0;
}

void KEY_ResumeChars() { gCharCapture.suspended = 0; }
bool KEY_CharsSuspended() { return gCharCapture.suspended != 0; }
bool KEY_CharReady() { return gCharCapture.pending != 0; }

int32_t KEY_TakeChar()
{
    const int32_t c = gCharCapture.character;
    gCharCapture.character = 0;
    gCharCapture.pending = 0;
    return c;
}

namespace {

void CopyOut(char* out, int length, const std::string& s)
{
    // A null buffer is skipped, so SYS_LocateFile's callers may leave out parts they don't need.
    // Longer text is cut to length - 1 characters plus the terminator.
    if (!out || length <= 0) {
        return;
    }
    const size_t n = std::min(s.size(), size_t(length - 1));
    std::memcpy(out, s.data(), n);
    out[n] = 0;
}

} // namespace

int SYS_ChooseFile(const char* initialDir, const char* filter, char* outPath, int outLength)
{
    if (!outPath || outLength <= 0) {
        return 0;
    }
    // The dialog reads this buffer as the initial file name, so it must start empty.
    outPath[0] = 0;
    OPENFILENAMEA ofn = {};
    ofn.lStructSize = sizeof ofn;
    ofn.hwndOwner = GetDesktopWindow();
    ofn.lpstrFilter = filter;
    ofn.nFilterIndex = 1;
    ofn.lpstrFile = outPath;
    ofn.nMaxFile = DWORD(outLength);
    ofn.lpstrInitialDir = initialDir;
    ofn.Flags = OFN_READONLY | OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST;
    if (GetOpenFileNameA(&ofn)) {
        return 1;
    }
    outPath[0] = 0;
    return 0;
}

int SYS_LocateFile(const char* title, const char* initialDir, const char* filter, char* outDir, char* outName,
                   char* outPath, int outLength)
{
    char path[4096] = {};
    OPENFILENAMEA ofn = {};
    ofn.lStructSize = sizeof ofn;
    ofn.hwndOwner = gSysShell.window ? gSysShell.window : GetDesktopWindow();
    ofn.lpstrTitle = title;
    ofn.lpstrFilter = filter;
    ofn.nFilterIndex = 1;
    ofn.lpstrFile = path;
    ofn.nMaxFile = DWORD(sizeof path);
    ofn.lpstrInitialDir = initialDir;
    ofn.Flags = OFN_READONLY | OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST;
    if (!GetOpenFileNameA(&ofn)) {
        CopyOut(outDir, outLength, "");
        CopyOut(outName, outLength, "");
        CopyOut(outPath, outLength, "");
        return 0;
    }
    const std::string whole(path);
    // C:\disc\game.bin splits into C:\disc and game.bin; the separator goes to neither part.
    const size_t slash = whole.find_last_of('\\');
    const std::string dir = slash == std::string::npos ? std::string() : whole.substr(0, slash);
    const std::string name = slash == std::string::npos ? whole : whole.substr(slash + 1);
    CopyOut(outDir, outLength, dir);
    CopyOut(outName, outLength, name);
    CopyOut(outPath, outLength, whole);
    return 1;
}
