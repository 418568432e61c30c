// Window, message, keyboard, cursor and dialog calls of our Windows stand-in (the user32 subset the port layer uses).
#pragma once

#include "platform/winapi_base.h"

using LONG_PTR = intptr_t;
using UINT_PTR = uintptr_t;
using DWORD_PTR = uintptr_t;

using WNDPROC = LRESULT(CALLBACK*)(HWND, UINT, WPARAM, LPARAM);

// One queue entry. PeekMessageA or GetMessageA fills it, and the loop then passes the same struct
// to TranslateMessage and DispatchMessageA. What wParam and lParam hold depends on message.
struct MSG
{
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    DWORD time;
    POINT pt;
};
using LPMSG = MSG*;

// Input to RegisterClassA. lpszClassName is the key that CreateWindowExA and UnregisterClassA use
// later, and lpfnWndProc receives the messages of windows made from the class.
struct WNDCLASSA
{
    UINT style;
    WNDPROC lpfnWndProc;
    int cbClsExtra;
    int cbWndExtra;
    HINSTANCE hInstance;
    HICON hIcon;
    HCURSOR hCursor;
    HBRUSH hbrBackground;
    LPCSTR lpszMenuName;
    LPCSTR lpszClassName;
};

// Filled by BeginPaint. Hand the same struct back to EndPaint, and draw through hdc only between
// the two calls.
struct PAINTSTRUCT
{
    HDC hdc;
    BOOL fErase;
    RECT rcPaint;
    BOOL fRestore;
    BOOL fIncUpdate;
    BYTE rgbReserved[32];
};

// The members mirror CreateWindowExA's parameters in exactly the reverse order, so cy comes before
// cx and y before x. A positional initialiser written in the usual x, y, width, height order would
// swap them.
struct CREATESTRUCTA
{
    // The last argument of CreateWindowExA. It lets a window procedure receive a pointer to its
    // own object during WM_NCCREATE or WM_CREATE and keep it under GWL_USERDATA.
    LPVOID lpCreateParams;
    HINSTANCE hInstance;
    HMENU hMenu;
    HWND hwndParent;
    int cy;
    int cx;
    int y;
    int x;
    LONG style;
    LPCSTR lpszName;
    LPCSTR lpszClass;
    DWORD dwExStyle;
};

// Both input and output of GetOpenFileNameA. The caller owns the string buffers, and each writable
// one has its capacity in the nMax... member next to it.
struct OPENFILENAMEA
{
    // The caller sets this to sizeof(OPENFILENAMEA), as the Windows interface asks.
    DWORD lStructSize;
    HWND hwndOwner;
    HINSTANCE hInstance;
    LPCSTR lpstrFilter; // pairs of NUL-terminated strings, ended by an empty one
    LPSTR lpstrCustomFilter;
    DWORD nMaxCustFilter;
    // Counts filter pairs from 1, not 0: the first pair of lpstrFilter has index 1.
    DWORD nFilterIndex;
    LPSTR lpstrFile; // in: initial name; out: the chosen path
    // Capacity of lpstrFile in characters, with the terminating NUL counted.
    DWORD nMaxFile;
    LPSTR lpstrFileTitle;
    DWORD nMaxFileTitle;
    LPCSTR lpstrInitialDir;
    LPCSTR lpstrTitle;
    DWORD Flags;
    // Index into lpstrFile where the file name starts; nFileExtension is the index just after the
    // dot. For "C:\dir\a.txt" they are 7 and 9.
    WORD nFileOffset;
    WORD nFileExtension;
    LPCSTR lpstrDefExt;
    LPARAM lCustData;
    LPVOID lpfnHook;
    LPCSTR lpTemplateName;
};

// Messages.
inline constexpr UINT WM_NULL = 0x0000;
inline constexpr UINT WM_CREATE = 0x0001;
inline constexpr UINT WM_DESTROY = 0x0002;
inline constexpr UINT WM_MOVE = 0x0003;
inline constexpr UINT WM_SIZE = 0x0005;
inline constexpr UINT WM_ACTIVATE = 0x0006;
inline constexpr UINT WM_SETFOCUS = 0x0007;
inline constexpr UINT WM_KILLFOCUS = 0x0008;
inline constexpr UINT WM_PAINT = 0x000F;
inline constexpr UINT WM_CLOSE = 0x0010;
// Ends the message loop: GetMessageA returns 0 for it. PostQuitMessage is the usual way to raise
// it, with the exit code in wParam.
inline constexpr UINT WM_QUIT = 0x0012;
inline constexpr UINT WM_ERASEBKGND = 0x0014;
inline constexpr UINT WM_SHOWWINDOW = 0x0018;
inline constexpr UINT WM_ACTIVATEAPP = 0x001C;
inline constexpr UINT WM_SETCURSOR = 0x0020;
inline constexpr UINT WM_NCCREATE = 0x0081;
inline constexpr UINT WM_NCDESTROY = 0x0082;
inline constexpr UINT WM_NCLBUTTONDOWN = 0x00A1;
// Lower bound for a message filter, deliberately equal to WM_KEYDOWN. Passing WM_KEYFIRST and
// WM_KEYLAST to PeekMessageA covers 0x0100 to 0x0109, so the character and system key messages are
// included.
inline constexpr UINT WM_KEYFIRST = 0x0100;
inline constexpr UINT WM_KEYDOWN = 0x0100;
inline constexpr UINT WM_KEYUP = 0x0101;
inline constexpr UINT WM_CHAR = 0x0102;
inline constexpr UINT WM_DEADCHAR = 0x0103;
inline constexpr UINT WM_SYSKEYDOWN = 0x0104;
inline constexpr UINT WM_SYSKEYUP = 0x0105;
inline constexpr UINT WM_SYSCHAR = 0x0106;
inline constexpr UINT WM_KEYLAST = 0x0109;
inline constexpr UINT WM_SYSCOMMAND = 0x0112;
inline constexpr UINT WM_TIMER = 0x0113;
inline constexpr UINT WM_INITMENUPOPUP = 0x0117;
inline constexpr UINT WM_MOUSEFIRST = 0x0200;
// Same value as WM_MOUSEFIRST, so one switch cannot have a case for both.
inline constexpr UINT WM_MOUSEMOVE = 0x0200;
inline constexpr UINT WM_MOUSELAST = 0x020E;
inline constexpr UINT WM_ENTERMENULOOP = 0x0211;
inline constexpr UINT WM_EXITMENULOOP = 0x0212;
inline constexpr UINT WM_ENTERSIZEMOVE = 0x0231;
inline constexpr UINT WM_EXITSIZEMOVE = 0x0232;
inline constexpr UINT WM_QUERYNEWPALETTE = 0x030F;
inline constexpr UINT WM_PALETTECHANGED = 0x0311;
// Start of the range a window class may use for its own messages; values below it belong to the
// system.
inline constexpr UINT WM_USER = 0x0400;

// Arrives in the wParam of WM_SYSCOMMAND. Windows uses the low four bits itself, so mask before
// comparing: 0xF063 & 0xFFF0 gives 0xF060.
inline constexpr WPARAM SC_CLOSE = 0xF060;

// PeekMessage options.
inline constexpr UINT PM_NOREMOVE = 0x0000;
// Takes the message off the queue. Without this bit the same message stays there and the next peek
// can find it again.
inline constexpr UINT PM_REMOVE = 0x0001;
inline constexpr UINT PM_NOYIELD = 0x0002;

// Window styles.
inline constexpr DWORD WS_OVERLAPPED = 0x00000000;
// Sets the top bit, so the style reads as negative once it is held in a signed 32-bit LONG such as
// CREATESTRUCTA::style. Test it with a mask rather than by comparing sizes.
inline constexpr DWORD WS_POPUP = 0x80000000;
inline constexpr DWORD WS_CHILD = 0x40000000;
inline constexpr DWORD WS_MINIMIZE = 0x20000000;
inline constexpr DWORD WS_VISIBLE = 0x10000000;
inline constexpr DWORD WS_DISABLED = 0x08000000;
inline constexpr DWORD WS_CLIPSIBLINGS = 0x04000000;
inline constexpr DWORD WS_CLIPCHILDREN = 0x02000000;
inline constexpr DWORD WS_MAXIMIZE = 0x01000000;
// Two bits, so a plain non-zero test also succeeds for a window with only WS_BORDER. Compare
// (style & WS_CAPTION) with WS_CAPTION to detect a title bar.
inline constexpr DWORD WS_CAPTION = 0x00C00000; // WS_BORDER | WS_DLGFRAME
inline constexpr DWORD WS_BORDER = 0x00800000;
inline constexpr DWORD WS_DLGFRAME = 0x00400000;
inline constexpr DWORD WS_VSCROLL = 0x00200000;
inline constexpr DWORD WS_HSCROLL = 0x00100000;
inline constexpr DWORD WS_SYSMENU = 0x00080000;
inline constexpr DWORD WS_THICKFRAME = 0x00040000;
inline constexpr DWORD WS_MINIMIZEBOX = 0x00020000;
inline constexpr DWORD WS_MAXIMIZEBOX = 0x00010000;
// Comes to 0x00CF0000. WS_VISIBLE is not part of it, so a window made with this style alone needs
// ShowWindow.
inline constexpr DWORD WS_OVERLAPPEDWINDOW =
    WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX;
inline constexpr DWORD WS_EX_TOPMOST = 0x00000008;
inline constexpr DWORD WS_EX_APPWINDOW = 0x00040000;

// A marker, not a coordinate: the cast yields the smallest 32-bit int, -2147483648. Check for it
// before doing arithmetic on a position or size.
inline constexpr int CW_USEDEFAULT = int(0x80000000u);

// Class styles.
inline constexpr UINT CS_VREDRAW = 0x0001;
inline constexpr UINT CS_HREDRAW = 0x0002;
inline constexpr UINT CS_OWNDC = 0x0020;

// GetWindowLong/SetWindowLong indices.
inline constexpr int GWL_WNDPROC = -4;
// These indices are negative because zero and up address the extra bytes reserved by
// WNDCLASSA::cbWndExtra.
inline constexpr int GWL_HINSTANCE = -6;
inline constexpr int GWL_STYLE = -16;
inline constexpr int GWL_EXSTYLE = -20;
inline constexpr int GWL_USERDATA = -21;

// ShowWindow commands.
inline constexpr int SW_HIDE = 0;
inline constexpr int SW_SHOWNORMAL = 1;
inline constexpr int SW_SHOWMINIMIZED = 2;
inline constexpr int SW_SHOWMAXIMIZED = 3;
inline constexpr int SW_SHOW = 5;
inline constexpr int SW_MINIMIZE = 6;
inline constexpr int SW_RESTORE = 9;

// SetWindowPos.
inline const HWND HWND_TOP = nullptr;
// Marker values for SetWindowPos's insertAfter, not real windows. They are const rather than
// constexpr because reinterpret_cast is not allowed in a constant expression.
inline const HWND HWND_BOTTOM = reinterpret_cast<HWND>(intptr_t(1));
inline const HWND HWND_TOPMOST = reinterpret_cast<HWND>(intptr_t(-1));
inline const HWND HWND_NOTOPMOST = reinterpret_cast<HWND>(intptr_t(-2));
// The SWP_NO... bits switch parts off, so flags of 0 ask for a move, a resize and a new stacking
// order together. To change only the size, pass SWP_NOMOVE | SWP_NOZORDER.
inline constexpr UINT SWP_NOSIZE = 0x0001;
inline constexpr UINT SWP_NOMOVE = 0x0002;
inline constexpr UINT SWP_NOZORDER = 0x0004;
inline constexpr UINT SWP_NOREDRAW = 0x0008;
inline constexpr UINT SWP_NOACTIVATE = 0x0010;
// Asks for the frame to be worked out again, which Windows needs after SetWindowLongA changes
// GWL_STYLE. Joined with SWP_NOSIZE, SWP_NOMOVE and SWP_NOZORDER it gives 0x0027.
inline constexpr UINT SWP_FRAMECHANGED = 0x0020;
inline constexpr UINT SWP_SHOWWINDOW = 0x0040;

// SystemParametersInfo / GetSystemMetrics.
inline constexpr UINT SPI_GETWORKAREA = 0x0030;
inline constexpr int SM_CXSCREEN = 0;
inline constexpr int SM_CYSCREEN = 1;
inline constexpr int SM_CYCAPTION = 4;
inline constexpr int SM_CXBORDER = 5;
inline constexpr int SM_CYBORDER = 6;
inline constexpr int SM_CXDLGFRAME = 7;
inline constexpr int SM_CYDLGFRAME = 8;
inline constexpr int SM_CXFRAME = 32;
inline constexpr int SM_CYFRAME = 33;

// Message boxes.
inline constexpr UINT MB_OK = 0x00000000;
inline constexpr UINT MB_OKCANCEL = 0x00000001;
inline constexpr UINT MB_ABORTRETRYIGNORE = 0x00000002;
inline constexpr UINT MB_YESNOCANCEL = 0x00000003;
inline constexpr UINT MB_YESNO = 0x00000004;
inline constexpr UINT MB_RETRYCANCEL = 0x00000005;
// The button set is a number in the low four bits, not separate flags: MB_YESNOCANCEL (3) equals
// MB_OKCANCEL | MB_ABORTRETRYIGNORE. Mask first, then compare. A type of 0x0134 splits into
// MB_YESNO (4), MB_ICONEXCLAMATION (0x30) and MB_DEFBUTTON2 (0x100).
inline constexpr UINT MB_TYPEMASK = 0x0000000F;
inline constexpr UINT MB_ICONHAND = 0x00000010;
inline constexpr UINT MB_ICONERROR = MB_ICONHAND;
inline constexpr UINT MB_ICONSTOP = MB_ICONHAND;
inline constexpr UINT MB_ICONQUESTION = 0x00000020;
inline constexpr UINT MB_ICONEXCLAMATION = 0x00000030;
inline constexpr UINT MB_ICONWARNING = MB_ICONEXCLAMATION;
inline constexpr UINT MB_ICONASTERISK = 0x00000040;
inline constexpr UINT MB_ICONINFORMATION = MB_ICONASTERISK;
inline constexpr UINT MB_DEFBUTTON1 = 0x00000000;
inline constexpr UINT MB_DEFBUTTON2 = 0x00000100;
inline constexpr UINT MB_DEFBUTTON3 = 0x00000200;
inline constexpr UINT MB_DEFMASK = 0x00000F00;
inline constexpr UINT MB_APPLMODAL = 0x00000000;
inline constexpr UINT MB_SYSTEMMODAL = 0x00001000;
inline constexpr UINT MB_TASKMODAL = 0x00002000;
inline constexpr UINT MB_SETFOREGROUND = 0x00010000;
inline constexpr UINT MB_TOPMOST = 0x00040000;

// Button results of MessageBoxA start at 1, which leaves 0 free to report failure.
inline constexpr int IDOK = 1;
inline constexpr int IDCANCEL = 2;
inline constexpr int IDABORT = 3;
inline constexpr int IDRETRY = 4;
inline constexpr int IDIGNORE = 5;
inline constexpr int IDYES = 6;
inline constexpr int IDNO = 7;

// Open-file dialog flags.
inline constexpr DWORD OFN_READONLY = 0x00000001;
inline constexpr DWORD OFN_OVERWRITEPROMPT = 0x00000002;
inline constexpr DWORD OFN_HIDEREADONLY = 0x00000004;
inline constexpr DWORD OFN_NOCHANGEDIR = 0x00000008;
inline constexpr DWORD OFN_PATHMUSTEXIST = 0x00000800;
inline constexpr DWORD OFN_FILEMUSTEXIST = 0x00001000;

// Cursors and icons: resource ids passed as pointers, as Windows does.
inline LPCSTR MAKEINTRESOURCEA(uintptr_t id)
{
    // The number itself becomes the pointer value, so the result must not be read as a string. A
    // function that accepts either form has to tell small values from real addresses before
    // touching the memory.
    return reinterpret_cast<LPCSTR>(id);
}
inline const LPCSTR IDC_ARROW = reinterpret_cast<LPCSTR>(uintptr_t(32512));
inline const LPCSTR IDC_WAIT = reinterpret_cast<LPCSTR>(uintptr_t(32514));
// Same number as IDC_ARROW. Only the call tells them apart: LoadIconA looks for an icon,
// LoadCursorA for a cursor.
inline const LPCSTR IDI_APPLICATION = reinterpret_cast<LPCSTR>(uintptr_t(32512));

// Virtual keys (the generic Shift/Ctrl/Alt codes are what key messages carry).
inline constexpr int VK_LBUTTON = 0x01;
inline constexpr int VK_BACK = 0x08;
inline constexpr int VK_TAB = 0x09;
inline constexpr int VK_CLEAR = 0x0C;
inline constexpr int VK_RETURN = 0x0D;
inline constexpr int VK_SHIFT = 0x10;
inline constexpr int VK_CONTROL = 0x11;
inline constexpr int VK_MENU = 0x12;
inline constexpr int VK_PAUSE = 0x13;
inline constexpr int VK_CAPITAL = 0x14;
inline constexpr int VK_ESCAPE = 0x1B;
inline constexpr int VK_SPACE = 0x20;
inline constexpr int VK_PRIOR = 0x21;
inline constexpr int VK_NEXT = 0x22;
inline constexpr int VK_END = 0x23;
inline constexpr int VK_HOME = 0x24;
inline constexpr int VK_LEFT = 0x25;
inline constexpr int VK_UP = 0x26;
inline constexpr int VK_RIGHT = 0x27;
inline constexpr int VK_DOWN = 0x28;
inline constexpr int VK_SNAPSHOT = 0x2C;
inline constexpr int VK_INSERT = 0x2D;
inline constexpr int VK_DELETE = 0x2E;
inline constexpr int VK_LWIN = 0x5B;
inline constexpr int VK_RWIN = 0x5C;
inline constexpr int VK_APPS = 0x5D;
// The ten keypad digits are consecutive, so vk - VK_NUMPAD0 gives the digit: 0x67 - 0x60 is 7.
// Keys of the main digit row and the letters have no constants here because their codes equal
// ASCII '0'-'9' and 'A'-'Z'.
inline constexpr int VK_NUMPAD0 = 0x60;
inline constexpr int VK_NUMPAD1 = 0x61;
inline constexpr int VK_NUMPAD2 = 0x62;
inline constexpr int VK_NUMPAD3 = 0x63;
inline constexpr int VK_NUMPAD4 = 0x64;
inline constexpr int VK_NUMPAD5 = 0x65;
inline constexpr int VK_NUMPAD6 = 0x66;
inline constexpr int VK_NUMPAD7 = 0x67;
inline constexpr int VK_NUMPAD8 = 0x68;
inline constexpr int VK_NUMPAD9 = 0x69;
inline constexpr int VK_MULTIPLY = 0x6A;
inline constexpr int VK_ADD = 0x6B;
inline constexpr int VK_SEPARATOR = 0x6C;
inline constexpr int VK_SUBTRACT = 0x6D;
inline constexpr int VK_DECIMAL = 0x6E;
inline constexpr int VK_DIVIDE = 0x6F;
// Function keys are consecutive: key n is VK_F1 + n - 1, so n = 12 gives 0x7B.
inline constexpr int VK_F1 = 0x70;
inline constexpr int VK_F2 = 0x71;
inline constexpr int VK_F3 = 0x72;
inline constexpr int VK_F4 = 0x73;
inline constexpr int VK_F5 = 0x74;
inline constexpr int VK_F6 = 0x75;
inline constexpr int VK_F7 = 0x76;
inline constexpr int VK_F8 = 0x77;
inline constexpr int VK_F9 = 0x78;
// Windows reports this key through WM_SYSKEYDOWN even without Alt, so a handler for WM_KEYDOWN
// alone does not see it.
inline constexpr int VK_F10 = 0x79;
inline constexpr int VK_F11 = 0x7A;
inline constexpr int VK_F12 = 0x7B;
inline constexpr int VK_NUMLOCK = 0x90;
inline constexpr int VK_SCROLL = 0x91;
inline constexpr int VK_LSHIFT = 0xA0;
inline constexpr int VK_RSHIFT = 0xA1;
inline constexpr int VK_LCONTROL = 0xA2;
inline constexpr int VK_RCONTROL = 0xA3;
inline constexpr int VK_LMENU = 0xA4;
inline constexpr int VK_RMENU = 0xA5;
// The character on most VK_OEM_ keys depends on the keyboard layout. Take text from WM_CHAR or
// ToAscii, not from these codes.
inline constexpr int VK_OEM_1 = 0xBA;
inline constexpr int VK_OEM_PLUS = 0xBB;
inline constexpr int VK_OEM_COMMA = 0xBC;
inline constexpr int VK_OEM_MINUS = 0xBD;
inline constexpr int VK_OEM_PERIOD = 0xBE;
inline constexpr int VK_OEM_2 = 0xBF;
inline constexpr int VK_OEM_3 = 0xC0;
inline constexpr int VK_OEM_4 = 0xDB;
inline constexpr int VK_OEM_5 = 0xDC;
inline constexpr int VK_OEM_6 = 0xDD;
inline constexpr int VK_OEM_7 = 0xDE;
inline constexpr int VK_OEM_102 = 0xE2;

// Window class and window. One top-level window exists at a time; a second CreateWindowExA fails.
ATOM WINAPI RegisterClassA(const WNDCLASSA* wc);
BOOL WINAPI UnregisterClassA(LPCSTR className, HINSTANCE instance);
// By the Windows contract the window procedure already runs for WM_NCCREATE and WM_CREATE before
// this returns, so it cannot rely on a handle the caller stores afterwards.
HWND WINAPI CreateWindowExA(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x, int y, int width,
                            int height, HWND parent, HMENU menu, HINSTANCE instance, LPVOID param);
BOOL WINAPI DestroyWindow(HWND hwnd);
BOOL WINAPI IsWindow(HWND hwnd);
BOOL WINAPI ShowWindow(HWND hwnd, int cmdShow);
BOOL WINAPI UpdateWindow(HWND hwnd);
HWND WINAPI GetDesktopWindow();
HWND WINAPI GetActiveWindow();
HWND WINAPI GetForegroundWindow();
BOOL WINAPI SetForegroundWindow(HWND hwnd);
HWND WINAPI SetFocus(HWND hwnd);
HWND WINAPI GetFocus();

// Window data. On a 64-bit build the values are pointer-sized (a window procedure fits in them).
LONG_PTR WINAPI GetWindowLongA(HWND hwnd, int index);
// Returns the previous value. An old value of 0 looks like failure, so call SetLastError(0) first
// and check GetLastError when the difference matters.
LONG_PTR WINAPI SetWindowLongA(HWND hwnd, int index, LONG_PTR value);
// Used when replacing a window procedure: keep the old GWL_WNDPROC value from SetWindowLongA and
// pass unhandled messages on to it through this call.
LRESULT WINAPI CallWindowProcA(WNDPROC proc, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
LRESULT WINAPI DefWindowProcA(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

// Geometry: a minimal desktop of fixed size; the window's frame follows its style.
BOOL WINAPI SetWindowPos(HWND hwnd, HWND insertAfter, int x, int y, int cx, int cy, UINT flags);
BOOL WINAPI MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL repaint);
BOOL WINAPI GetClientRect(HWND hwnd, LPRECT rect);
BOOL WINAPI GetWindowRect(HWND hwnd, LPRECT rect);
// Grows the given client rectangle in place to the window rectangle that encloses it. Left and top
// can become negative, so take the size as right - left and bottom - top.
BOOL WINAPI AdjustWindowRect(LPRECT rect, DWORD style, BOOL menu);
BOOL WINAPI AdjustWindowRectEx(LPRECT rect, DWORD style, BOOL menu, DWORD exStyle);
BOOL WINAPI ClientToScreen(HWND hwnd, POINT* point);
BOOL WINAPI ScreenToClient(HWND hwnd, POINT* point);
BOOL WINAPI SystemParametersInfoA(UINT action, UINT param, LPVOID data, UINT winIni);
int WINAPI GetSystemMetrics(int index);

// Painting.
BOOL WINAPI InvalidateRect(HWND hwnd, const RECT* rect, BOOL erase);
BOOL WINAPI ValidateRect(HWND hwnd, const RECT* rect);
BOOL WINAPI GetUpdateRect(HWND hwnd, LPRECT rect, BOOL erase);
// Marks the update area as valid. A WM_PAINT handler that skips both this and ValidateRect keeps
// getting WM_PAINT, because the area stays pending.
HDC WINAPI BeginPaint(HWND hwnd, PAINTSTRUCT* paint);
BOOL WINAPI EndPaint(HWND hwnd, const PAINTSTRUCT* paint);

// Messages.
BOOL WINAPI PeekMessageA(LPMSG msg, HWND hwnd, UINT filterMin, UINT filterMax, UINT removeMsg);
// Blocks; returns 0 for WM_QUIT, -1 on failure, otherwise non-zero.
BOOL WINAPI GetMessageA(LPMSG msg, HWND hwnd, UINT filterMin, UINT filterMax);
// Returns when new input arrives. Messages an earlier peek saw but left queued do not count as
// new, so empty the queue before waiting.
BOOL WINAPI WaitMessage();
// Turns key presses into WM_CHAR messages on the queue and leaves msg itself unchanged. Call it
// before DispatchMessageA.
BOOL WINAPI TranslateMessage(const MSG* msg);
LRESULT WINAPI DispatchMessageA(const MSG* msg);
BOOL WINAPI PostMessageA(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
// Waits for the window procedure and returns its result, whereas PostMessageA only queues the
// message and returns at once.
LRESULT WINAPI SendMessageA(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
// Fails until the target thread has made its message queue (its first PeekMessageA/GetMessageA).
BOOL WINAPI PostThreadMessageA(DWORD threadId, UINT msg, WPARAM wParam, LPARAM lParam);
void WINAPI PostQuitMessage(int exitCode);
DWORD WINAPI GetMessageTime();

// Keyboard.
BOOL WINAPI GetKeyboardState(BYTE* keyState);
BOOL WINAPI SetKeyboardState(BYTE* keyState);
// The high bit means the key is down, which makes the SHORT negative; the low bit is the toggle
// state of keys such as VK_CAPITAL. It follows the messages read so far, while GetAsyncKeyState
// asks for the state now.
SHORT WINAPI GetKeyState(int vk);
SHORT WINAPI GetAsyncKeyState(int vk);
// The character of the key press being handled, in the ANSI code page (1252); 0 when it has none.
int WINAPI ToAscii(UINT vk, UINT scanCode, const BYTE* keyState, WORD* out, UINT flags);
// Converts exactly length characters and does not stop at a NUL; CharToOemA converts a whole
// terminated string. ToAscii yields code page 1252 but TextOutA draws OEM text, so typed
// characters need this step: e-acute is 0xE9 in 1252 and 0x82 in CP850.
BOOL WINAPI CharToOemBuffA(LPCSTR src, LPSTR dst, DWORD length);
BOOL WINAPI OemToCharBuffA(LPCSTR src, LPSTR dst, DWORD length);
BOOL WINAPI CharToOemA(LPCSTR src, LPSTR dst);
UINT WINAPI MapVirtualKeyA(UINT code, UINT mapType);

// Cursor and icons.
HCURSOR WINAPI LoadCursorA(HINSTANCE instance, LPCSTR name);
HICON WINAPI LoadIconA(HINSTANCE instance, LPCSTR name);
HCURSOR WINAPI SetCursor(HCURSOR cursor);
// Adjusts a counter rather than a switch, and returns the new count. The cursor shows while the
// count is 0 or more, so two hides need two shows.
int WINAPI ShowCursor(BOOL show);

// Dialogs, answered by the host.
int WINAPI MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type);
// A zero result also covers the user cancelling, so it is not by itself an error.
BOOL WINAPI GetOpenFileNameA(OPENFILENAMEA* ofn);

// Stand-in extras (no Windows counterpart). Frame thickness and caption height of windows with a frame or a
// caption, and the desktop's size (the display mode sets it in full screen).
void Ui_SetFrameMetrics(int border, int caption);
void Ui_SetDesktopSize(int width, int height);
// The window that exists, or null.
HWND Ui_MainWindow();

// Fault points (platform/faults.h): "RegisterClassA", "CreateWindowExA", "GetWindowLongA", "SetWindowLongA",
// "GetMessageA" (result -1), "PostThreadMessageA".
