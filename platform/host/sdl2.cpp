// SDL2 host: window and streaming texture, keys and typed characters, game controller, audio, message boxes.
#include "platform/host/sdl2.h"

#include "platform/ErrorOutput.h"
#include "platform/host/Host.h"
#include "platform/winapi_kernel.h"
#include "platform/winapi_user.h"

#include <SDL2/SDL.h>
#if __has_include(<X11/Xlib.h>)
#include <SDL2/SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
// Set where the X11 headers can be found at build time. The code under it still checks at run time
// that the window really belongs to an X11 display, so a program built with it also runs on other
// display systems.
#define KIV_SDL_X11 1
#endif

#include <algorithm>
#include <atomic>
#include <bit>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>
#include <new>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <cerrno>
#include <dlfcn.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

#if defined(KIV_SDL_X11)
// The few X calls that tell whether a window manager runs and how large a window really is. Loaded at run time
// from the library SDL itself loads, so the program needs no X library to start on another display system.
struct XCalls
{
    // True only when all five functions below were found. X11Of checks it before it hands out a
    // display, so code that got a display from X11Of may call the pointers without testing them.
    bool loaded = false;
    Atom (*internAtom)(Display*, const char*, Bool) = nullptr;
    int (*getWindowProperty)(Display*, Window, Atom, long, long, Bool, Atom, Atom*, int*, unsigned long*,
                             unsigned long*, unsigned char**) = nullptr;
    int (*free)(void*) = nullptr;
    Status (*getWindowAttributes)(Display*, Window, XWindowAttributes*) = nullptr;
    int (*sync)(Display*, Bool) = nullptr;
};

// Loads the functions on the first call and keeps them for the rest of the run; the initialisation
// of a local static runs once even when threads race for it. The library handle is never closed,
// since the pointers would dangle. A missing library leaves loaded false.
const XCalls& X()
{
    static XCalls calls = [] {
        XCalls c;
        void* lib = dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
        if (!lib) {
            return c;
        }
        c.internAtom = reinterpret_cast<decltype(c.internAtom)>(dlsym(lib, "XInternAtom"));
        c.getWindowProperty = reinterpret_cast<decltype(c.getWindowProperty)>(dlsym(lib, "XGetWindowProperty"));
        c.free = reinterpret_cast<decltype(c.free)>(dlsym(lib, "XFree"));
        c.getWindowAttributes = reinterpret_cast<decltype(c.getWindowAttributes)>(dlsym(lib, "XGetWindowAttributes"));
        c.sync = reinterpret_cast<decltype(c.sync)>(dlsym(lib, "XSync"));
        c.loaded = c.internAtom && c.getWindowProperty && c.free && c.getWindowAttributes && c.sync;
        return c;
    }();
    return calls;
}

// Fetches the X display and window behind an SDL window. On false the outputs are left alone, and
// the callers take that as "not an X11 window" and go on without X.
bool X11Of(SDL_Window* window, Display** display, Window* xwindow)
{
    SDL_SysWMinfo info;
    // SDL_GetWindowWMInfo reads the version the caller was built with from this field and refuses
    // to fill the structure without it, so it has to be set before the call.
    SDL_VERSION(&info.version);
    if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11 || !X().loaded) {
        return false;
    }
    *display = info.info.x11.display;
    *xwindow = info.info.x11.window;
    return true;
}
#endif

// Whether something carries out the window's full-screen and placement requests. Only an X server can be
// without one; elsewhere the system's own window handling is trusted.
bool WindowManagerRuns(SDL_Window* window)
{
#if defined(KIV_SDL_X11)
    Display* display = nullptr;
    Window xwindow = 0;
    if (!X11Of(window, &display, &xwindow)) {
        return true;
    }
    // True asks for the atom only if it already exists. None therefore means that no client ever
    // named this property on the server, so no window manager can have set it.
    const Atom check = X().internAtom(display, "_NET_SUPPORTING_WM_CHECK", True);
    if (check == None) {
        return false;
    }
    Atom type = None;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* value = nullptr;
    // Reads one item of the property on the root window, where a window manager following the
    // desktop conventions stores the id of a window of its own. A missing property comes back as
    // Success with type None and no items, hence the test of all three values below.
    const int got = X().getWindowProperty(display, DefaultRootWindow(display), check, 0, 1, False, XA_WINDOW, &type,
                                          &format, &items, &after, &value);
    const bool runs = got == Success && type == XA_WINDOW && items == 1;
    // Xlib allocates the value, and it may do so even when the type or count is not the expected
    // one, so it is freed whatever the verdict.
    if (value) {
        X().free(value);
    }
    return runs;
#else
    (void)window;
    return true;
#endif
}

// The window's size as the display server has it (SDL's own figure follows requests it believes carried out).
bool ServerWindowSize(SDL_Window* window, int* w, int* h)
{
#if defined(KIV_SDL_X11)
    Display* display = nullptr;
    Window xwindow = 0;
    if (X11Of(window, &display, &xwindow)) {
        // XSync sends the requests still buffered and waits until the server has handled them.
        // ToggleFullScreen reads the size straight after asking for a new one and must see the
        // result of that request.
        X().sync(display, False);
        XWindowAttributes a;
        if (X().getWindowAttributes(display, xwindow, &a)) {
            *w = a.width;
            *h = a.height;
            return true;
        }
    }
#endif
    // Reached without X11 or when the server query fails: SDL's own figure is the best one left.
    SDL_GetWindowSize(window, w, h);
    return true;
}

// Added to SDL's tick count so that the clock never starts near 0, as a desktop's does not.
constexpr uint32_t kClockOrigin = 0x00100000;
// Frames shown after the close request of KIV_FRAMES before the run is ended without the program's consent.
constexpr uint64_t kCloseGrace = 600;

// Maps the layout's keycode to a Windows virtual key, 0 when there is none; Key drops such a key
// altogether. SDL's letter keycodes are lower-case ASCII while virtual keys use the capitals, so
// SDLK_d becomes 'D' (0x44).
uint32_t VirtualKey(SDL_Keycode k)
{
    if (k >= SDLK_a && k <= SDLK_z) {
        return uint32_t('A' + (k - SDLK_a));
    }
    if (k >= SDLK_0 && k <= SDLK_9) {
        return uint32_t('0' + (k - SDLK_0));
    }
    if (k >= SDLK_F1 && k <= SDLK_F12) {
        return uint32_t(VK_F1 + (k - SDLK_F1));
    }
    // The keypad digits keep their own codes whatever the state of Num Lock. SDL numbers keypad 0
    // after keypad 9, so it lies outside this range and has its own case below.
    if (k >= SDLK_KP_1 && k <= SDLK_KP_9) {
        return uint32_t(VK_NUMPAD1 + (k - SDLK_KP_1));
    }
    switch (k) {
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
        return VK_RETURN;
    case SDLK_ESCAPE:
        return VK_ESCAPE;
    case SDLK_BACKSPACE:
        return VK_BACK;
    case SDLK_TAB:
        return VK_TAB;
    case SDLK_SPACE:
        return VK_SPACE;
    case SDLK_LEFT:
        return VK_LEFT;
    case SDLK_RIGHT:
        return VK_RIGHT;
    case SDLK_UP:
        return VK_UP;
    case SDLK_DOWN:
        return VK_DOWN;
    case SDLK_HOME:
        return VK_HOME;
    case SDLK_END:
        return VK_END;
    case SDLK_PAGEUP:
        return VK_PRIOR;
    case SDLK_PAGEDOWN:
        return VK_NEXT;
    case SDLK_INSERT:
        return VK_INSERT;
    case SDLK_DELETE:
        return VK_DELETE;
    // Left and right keys share the general code, as in Windows key messages. For Shift the side
    // survives in the scan code: ScanCode gives 0x2A for the left key and 0x36 for the right.
    case SDLK_LSHIFT:
    case SDLK_RSHIFT:
        return VK_SHIFT;
    case SDLK_LCTRL:
    case SDLK_RCTRL:
        return VK_CONTROL;
    case SDLK_LALT:
    case SDLK_RALT:
        return VK_MENU;
    case SDLK_CAPSLOCK:
        return VK_CAPITAL;
    case SDLK_NUMLOCKCLEAR:
        return VK_NUMLOCK;
    case SDLK_SCROLLLOCK:
        return VK_SCROLL;
    case SDLK_PAUSE:
        return VK_PAUSE;
    case SDLK_PRINTSCREEN:
        return VK_SNAPSHOT;
    case SDLK_LGUI:
        return VK_LWIN;
    case SDLK_RGUI:
        return VK_RWIN;
    case SDLK_APPLICATION:
        return VK_APPS;
    case SDLK_KP_0:
        return VK_NUMPAD0;
    case SDLK_KP_PERIOD:
        return VK_DECIMAL;
    case SDLK_KP_PLUS:
        return VK_ADD;
    case SDLK_KP_MINUS:
        return VK_SUBTRACT;
    case SDLK_KP_MULTIPLY:
        return VK_MULTIPLY;
    case SDLK_KP_DIVIDE:
        return VK_DIVIDE;
    // Punctuation keys follow the layout: the keycode is the character the key types.
    case ';':
    // The paired labels below join the US character and the German one that Windows gives the same
    // code. A key is therefore recognised by what it types on either layout, not by its place on
    // the keyboard.
    case 0xFC: // u with diaeresis
        return VK_OEM_1;
    case '=':
    case '+':
        return VK_OEM_PLUS;
    case ',':
        return VK_OEM_COMMA;
    case '-':
        return VK_OEM_MINUS;
    case '.':
        return VK_OEM_PERIOD;
    case '/':
    case '#':
        return VK_OEM_2;
    case '`':
    case 0xF6: // o with diaeresis
        return VK_OEM_3;
    case '[':
    case 0xDF: // sharp s
        return VK_OEM_4;
    case '\\':
    case '^':
        return VK_OEM_5;
    case ']':
    case 0xB4: // acute accent
        return VK_OEM_6;
    case '\'':
    case 0xE4: // a with diaeresis
        return VK_OEM_7;
    case '<':
        return VK_OEM_102;
    default:
        return 0;
    }
}

// Set-1 scan codes of the physical keys (the position, whatever the layout).
uint32_t ScanCode(SDL_Scancode s, uint32_t vk)
{
    // Indexed by letter, A first. Set-1 codes run along the keyboard rows instead of the alphabet,
    // so they can't be computed: Q is entry 16 and gives 0x10, its neighbour W is entry 22 and
    // gives 0x11.
    static const uint8_t kLetters[26] = {0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17, 0x24, 0x25, 0x26, 0x32,
                                         0x31, 0x18, 0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C};
    if (s >= SDL_SCANCODE_A && s <= SDL_SCANCODE_Z) {
        return kLetters[s - SDL_SCANCODE_A];
    }
    // SDL orders these scancodes 1 to 9 and then 0, just as the keys lie on the keyboard. Key 1
    // gives 0x02, key 9 gives 0x0A and key 0 gives 0x0B.
    if (s >= SDL_SCANCODE_1 && s <= SDL_SCANCODE_0) {
        return uint32_t(0x02 + (s - SDL_SCANCODE_1));
    }
    // F1 to F10 are consecutive, 0x3B to 0x44. F11 and F12 were added to the set later, at 0x57
    // and 0x58, and are handled in the switch.
    if (s >= SDL_SCANCODE_F1 && s <= SDL_SCANCODE_F10) {
        return uint32_t(0x3B + (s - SDL_SCANCODE_F1));
    }
    switch (s) {
    case SDL_SCANCODE_RETURN:
        return 0x1C;
    case SDL_SCANCODE_ESCAPE:
        return 0x01;
    case SDL_SCANCODE_BACKSPACE:
        return 0x0E;
    case SDL_SCANCODE_TAB:
        return 0x0F;
    case SDL_SCANCODE_SPACE:
        return 0x39;
    case SDL_SCANCODE_MINUS:
        return 0x0C;
    case SDL_SCANCODE_EQUALS:
        return 0x0D;
    case SDL_SCANCODE_LEFTBRACKET:
        return 0x1A;
    case SDL_SCANCODE_RIGHTBRACKET:
        return 0x1B;
    case SDL_SCANCODE_BACKSLASH:
        return 0x2B;
    case SDL_SCANCODE_SEMICOLON:
        return 0x27;
    case SDL_SCANCODE_APOSTROPHE:
        return 0x28;
    case SDL_SCANCODE_GRAVE:
        return 0x29;
    case SDL_SCANCODE_COMMA:
        return 0x33;
    case SDL_SCANCODE_PERIOD:
        return 0x34;
    case SDL_SCANCODE_SLASH:
        return 0x35;
    case SDL_SCANCODE_NONUSBACKSLASH:
        return 0x56;
    case SDL_SCANCODE_CAPSLOCK:
        return 0x3A;
    case SDL_SCANCODE_F11:
        return 0x57;
    case SDL_SCANCODE_F12:
        return 0x58;
    case SDL_SCANCODE_LSHIFT:
        return 0x2A;
    case SDL_SCANCODE_RSHIFT:
        return 0x36;
    case SDL_SCANCODE_LCTRL:
    case SDL_SCANCODE_RCTRL:
        return 0x1D;
    case SDL_SCANCODE_LALT:
    case SDL_SCANCODE_RALT:
        return 0x38;
    // The separate cursor keys carry the same base code as the keypad keys. On a real keyboard an
    // extra prefix byte tells them apart; it is not part of the value returned here, so a reader
    // needs the virtual key to distinguish them.
    case SDL_SCANCODE_UP:
    case SDL_SCANCODE_KP_8:
        return 0x48;
    case SDL_SCANCODE_LEFT:
    case SDL_SCANCODE_KP_4:
        return 0x4B;
    case SDL_SCANCODE_RIGHT:
    case SDL_SCANCODE_KP_6:
        return 0x4D;
    case SDL_SCANCODE_DOWN:
    case SDL_SCANCODE_KP_2:
        return 0x50;
    case SDL_SCANCODE_INSERT:
    case SDL_SCANCODE_KP_0:
        return 0x52;
    case SDL_SCANCODE_DELETE:
    case SDL_SCANCODE_KP_PERIOD:
        return 0x53;
    case SDL_SCANCODE_HOME:
    case SDL_SCANCODE_KP_7:
        return 0x47;
    case SDL_SCANCODE_END:
    case SDL_SCANCODE_KP_1:
        return 0x4F;
    case SDL_SCANCODE_PAGEUP:
    case SDL_SCANCODE_KP_9:
        return 0x49;
    case SDL_SCANCODE_PAGEDOWN:
    case SDL_SCANCODE_KP_3:
        return 0x51;
    case SDL_SCANCODE_KP_5:
        return 0x4C;
    case SDL_SCANCODE_KP_MINUS:
        return 0x4A;
    case SDL_SCANCODE_KP_PLUS:
        return 0x4E;
    case SDL_SCANCODE_KP_MULTIPLY:
        return 0x37;
    case SDL_SCANCODE_NUMLOCKCLEAR:
        return 0x45;
    case SDL_SCANCODE_SCROLLLOCK:
        return 0x46;
    // Keys not listed, such as keypad Enter or Divide, get the code that belongs to their virtual
    // key. Without a virtual key there is nothing to look up and the result is 0.
    default:
        return vk ? MapVirtualKeyA(vk, 0) : 0;
    }
}

// Checks the pattern of lead and continuation bytes up to the terminating zero. DialogText uses it
// to choose between passing a text on and converting it.
bool ValidUtf8(const char* s)
{
    const auto* p = reinterpret_cast<const unsigned char*>(s);
    while (*p) {
        // Number of continuation bytes the lead byte announces, -1 for a byte that can't start a
        // character. For example 0xC3 shifted right by 5 is 6, so one byte must follow; 0xE4
        // shifted by 4 is 14, so two must.
        int n = *p < 0x80 ? 0 : (*p >> 5) == 6 ? 1 : (*p >> 4) == 14 ? 2 : (*p >> 3) == 30 ? 3 : -1;
        if (n < 0) {
            return false;
        }
        ++p;
        for (int i = 0; i < n; ++i, ++p) {
            // The terminating zero is no continuation byte either, so a sequence cut off by the
            // end of the string fails here and the loop never reads past the terminator.
            if ((*p & 0xC0) != 0x80) {
                return false;
            }
        }
    }
    return true;
}

// Dialog texts are UTF-8 already, or single bytes of the ANSI code page (taken as Latin-1).
std::string DialogText(const char* s)
{
    // A null text or caption becomes an empty string, so the message box code needs no check of
    // its own.
    if (!s) {
        return {};
    }
    if (ValidUtf8(s)) {
        return s;
    }
    std::string out;
    for (const auto* p = reinterpret_cast<const unsigned char*>(s); *p; ++p) {
        if (*p < 0x80) {
            out += char(*p);
        } else {
            // Latin-1 values equal the Unicode code points, so two UTF-8 bytes are enough for the
            // upper half. 0xE4 (a with diaeresis) becomes 0xC3 0xA4: 0xC0 | 3, then 0x80 | 0x24.
            out += char(0xC0 | (*p >> 6));
            out += char(0x80 | (*p & 0x3F));
        }
    }
    return out;
}

// ---- Ending by signal, and what the libraries under SDL print ----

// The signal that asked the program to end, 0 while none did.
std::atomic<int> gEndSignal{0};
// Seconds a signalled program has to end by itself before the signal's default action ends it.
constexpr unsigned kEndGraceSeconds = 5;

// Runs in signal context, so it does no more than note the signal, restore the default action and
// start a timer. Poll later turns the note into a Quit event, and ShowBoxInChild looks at it while
// a box is open.
extern "C" void OnEndSignal(int sig)
{
    gEndSignal.store(sig);
    // A second signal, or a program stuck where it does not pump (a dialog), ends the process as usual.
    std::signal(sig, SIG_DFL);
    // The default action of SIGALRM ends the process. This is what stops a program that never gets
    // back to its event loop.
    alarm(kEndGraceSeconds);
}

// Ctrl+C and a system's end request close the game without its quit question. A signal the program was
// started to ignore stays ignored.
void InstallEndSignals()
{
    for (int sig : {SIGINT, SIGTERM}) {
        struct sigaction old = {};
        // Passing no new action only asks for the current one. A shell or nohup may have set the
        // signal to be ignored, and that choice is inherited across exec.
        if (sigaction(sig, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) {
            continue;
        }
        struct sigaction sa = {};
        sa.sa_handler = OnEndSignal;
        sigemptyset(&sa.sa_mask);
        sigaction(sig, &sa, nullptr);
    }
}

// Unset, empty and exactly "0" mean quiet; any other value, "no" included, turns the messages on.
bool Verbose()
{
    const char* v = std::getenv("KIV_VERBOSE");
    return v && *v && std::strcmp(v, "0") != 0;
}

// An empty variable counts as unset, so DISPLAY= behaves like having no display.
bool HasEnv(const char* name)
{
    const char* v = std::getenv(name);
    return v && *v;
}

void QuietSdlLog(void*, int, SDL_LogPriority, const char*) {}

extern "C" void QuietAlsaError(const char*, int, const char*, int, const char*, ...) {}

// The sound library SDL loads reports a machine without a sound card in eight lines on stderr; its handler is
// replaced before SDL opens it (the same loaded library is shared).
void QuietAlsa()
{
    // The handle stays open on purpose: closing it could unload the library and lose the handler
    // before SDL opens the same copy. If the library is missing, there is nothing to silence.
    void* lib = dlopen("libasound.so.2", RTLD_NOW | RTLD_GLOBAL);
    if (!lib) {
        return;
    }
    using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
    using SetHandler = int (*)(Handler);
    if (auto set = reinterpret_cast<SetHandler>(dlsym(lib, "snd_lib_error_set_handler"))) {
        set(&QuietAlsaError);
    }
}

class Sdl2Host;
// The one host of the process, set by Host_CreateSdl2 once its start succeeded. It is never
// deleted here, so the handler that runs at exit can still use it.
Sdl2Host* gSdlHost = nullptr;

// Events, frames and dialogs pass through queue_, texture_ and the other plain members without
// locking, so those methods belong to one thread. The audio source is the exception: it is mixed
// on SDL's audio thread or on nullThread_, and AudioLock keeps that thread out. Start has to
// succeed before the other methods are used, since they expect a window and a renderer.
class Sdl2Host final : public Host
{
public:
    // False leaves SDL shut down, and the caller deletes the object. A missing game controller is
    // no failure; a missing display, window or renderer is.
    bool Start()
    {
        // No display to talk to: SDL is not started at all (its video drivers would complain on stderr).
        const bool asked = HasEnv("SDL_VIDEODRIVER");
        // An explicitly chosen driver overrules the test, so a run can ask for "dummy" or
        // "offscreen" on a machine without a display.
        if (!asked && !HasEnv("DISPLAY") && !HasEnv("WAYLAND_DISPLAY")) {
            return false;
        }
        verbose_ = Verbose();
        if (!verbose_) {
            SDL_LogSetOutputFunction(&QuietSdlLog, nullptr);
        }
        // Has to come before SDL_Init. SDL would otherwise catch SIGINT and SIGTERM itself and
        // report them as SDL_QUIT, which Poll turns into Close, and the program would ask its quit
        // question.
        SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
        if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
            if (verbose_) {
                ErrorOutput_Printf("SDL: %s\n", SDL_GetError());
            }
            return false;
        }
        // Without a display SDL falls back to drivers that show nothing; those count only when asked for.
        const char* driver = SDL_GetCurrentVideoDriver();
        if (verbose_) {
            ErrorOutput_Printf("SDL: video driver %s\n", driver ? driver : "none");
        }
        if (driver && (!std::strcmp(driver, "offscreen") || !std::strcmp(driver, "dummy")) && !asked) {
            SDL_Quit();
            return false;
        }
        // Linear filtering when the picture is scaled to the window. SDL reads the hint when a
        // texture is created, so it must be set before the first Upload.
        SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "1");
        window_ = SDL_CreateWindow("Kiv's Vessanth", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 640, 480,
                                   SDL_WINDOW_RESIZABLE);
        if (window_) {
            renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED);
            if (!renderer_) {
                // Second try for machines without usable graphics acceleration.
                renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
            }
        }
        if (!renderer_) {
            if (window_) {
                SDL_DestroyWindow(window_);
            }
            SDL_Quit();
            return false;
        }
        // SDL scales this size to the window and keeps its aspect ratio, with bars where the
        // shapes differ. Upload replaces it when a frame of another size arrives.
        SDL_RenderSetLogicalSize(renderer_, 640, 480);
        SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
        SDL_RenderClear(renderer_);
        SDL_RenderPresent(renderer_);
        if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0) {
            // Opens the first controller found at start and no further one. One plugged in later
            // is picked up by Poll, provided none is open then.
            for (int i = 0; i < SDL_NumJoysticks() && !pad_; ++i) {
                if (SDL_IsGameController(i)) {
                    pad_ = SDL_GameControllerOpen(i);
                }
            }
        }
        // Turns on the SDL_TEXTINPUT events from which Text makes the typed characters.
        SDL_StartTextInput();
        // Done only after everything that can fail, so an unsuccessful start leaves the process's
        // signal handling as it was.
        InstallEndSignals();
        // The stand-in takes events once the window exists; a desktop without a window manager never sends a
        // focus event, so the application starts active.
        queue_.push_back(Event(HostEvent::Kind::Activate, true));
        ReadRunOptions();
        return true;
    }

    // Unsigned, so the sum wraps at 2^32 and the difference of two readings stays right across the
    // wrap.
    uint32_t NowMs() override { return kClockOrigin + SDL_GetTicks(); }

    void Idle(uint32_t sleepMs) override
    {
        if (sleepMs) {
            SDL_Delay(sleepMs);
        } else {
            // A wait of 0 gives up the rest of the time slice without sleeping, so a polling
            // program doesn't starve other threads.
            std::this_thread::yield();
        }
    }

    bool NextEvent(HostEvent& e) override
    {
        // SDL is asked only once the queue has run dry. One SDL event can queue several host
        // events (Enter gives KeyDown and then the character 13), and these are handed out one a
        // call in the order they were queued.
        if (queue_.empty()) {
            Poll();
        }
        if (queue_.empty()) {
            return false;
        }
        e = queue_.front();
        queue_.pop_front();
        return true;
    }

    void Show(const HostFrame& frame) override
    {
        if (Upload(frame)) {
            Present();
        }
        // Counts calls, including those whose frame could not be uploaded, so a run with
        // KIV_FRAMES reaches its end even when nothing can be drawn.
        ++shown_;
        // A limit of 0 means none. With KIV_FRAMES=100 the close request is queued at the 100th
        // frame; a program still showing frames is ended at the 700th.
        if (frameLimit_ && shown_ == frameLimit_) {
            // The shot keeps this frame, not one the program shows while it closes.
            shotKept_ = true;
            // Close the window as a user would, and confirm the question the program asks.
            autoAnswer_ = IDYES;
            queue_.push_back(Event(HostEvent::Kind::Close, false));
        } else if (frameLimit_ && shown_ == frameLimit_ + kCloseGrace) {
            ErrorOutput_Printf("KIV_FRAMES: the program did not close %llu frames after the request; ending the run\n",
                               static_cast<unsigned long long>(kCloseGrace));
            kiv_exit(0);
        }
    }

    void SetCursorVisible(bool visible) override { SDL_ShowCursor(visible ? SDL_ENABLE : SDL_DISABLE); }

    int ShowMessageBox(const char* text, const char* caption, unsigned type) override
    {
        // One row of buttons: the ids returned to the program, and the labels in the same order
        // from left to right.
        struct Layout
        {
            int count;
            int ids[3];
            const char* names[3];
        };
        // Indexed by the button type in the low bits of type, so the order is fixed by the Windows
        // values: MB_OK is 0, MB_OKCANCEL 1, MB_ABORTRETRYIGNORE 2, MB_YESNOCANCEL 3, MB_YESNO 4
        // and MB_RETRYCANCEL 5.
        static const Layout kLayouts[] = {
            {1, {IDOK}, {"OK"}},
            {2, {IDOK, IDCANCEL}, {"OK", "Abbrechen"}},
            {3, {IDABORT, IDRETRY, IDIGNORE}, {"Abbrechen", "Wiederholen", "Ignorieren"}},
            {3, {IDYES, IDNO, IDCANCEL}, {"Ja", "Nein", "Abbrechen"}},
            {2, {IDYES, IDNO}, {"Ja", "Nein"}},
            {2, {IDRETRY, IDCANCEL}, {"Wiederholen", "Abbrechen"}},
        };
        const unsigned kind = type & MB_TYPEMASK;
        // A type beyond the table gets the single OK button.
        const Layout& l = kLayouts[kind < 6 ? kind : 0];
        // MB_DEFBUTTON2 is 0x100, so the shift gives the button's index counted from 0. The limit
        // covers a default the box doesn't have: MB_DEFBUTTON3 (index 2) on a Yes/No box picks No,
        // index 1.
        const int def = std::min(int((type & MB_DEFMASK) >> 8), l.count - 1);
        if (autoAnswer_) {
            // The prepared answer is used up by the first box, whether it fits or not. If the box
            // has no such button, its default is returned; later boxes appear on the screen again.
            const int a = std::exchange(autoAnswer_, 0);
            for (int i = 0; i < l.count; ++i) {
                if (l.ids[i] == a) {
                    return a;
                }
            }
            return l.ids[def];
        }
        SDL_MessageBoxButtonData buttons[3] = {};
        for (int i = 0; i < l.count; ++i) {
            buttons[i].buttonid = l.ids[i];
            buttons[i].text = l.names[i];
            if (i == def) {
                buttons[i].flags |= SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT;
            }
            // Esc picks the last button, which is Cancel or No in the rows that have one. A lone
            // OK button gets no Esc flag.
            if (i == l.count - 1 && l.count > 1) {
                buttons[i].flags |= SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT;
            }
        }
        const unsigned icon = type & 0xF0;
        // data holds plain pointers into these two strings, so they have to live until the box is
        // closed.
        const std::string t = DialogText(text), c = DialogText(caption);
        SDL_MessageBoxData data = {};
        data.flags = icon == MB_ICONERROR         ? SDL_MESSAGEBOX_ERROR
                     : icon == MB_ICONEXCLAMATION ? SDL_MESSAGEBOX_WARNING
                                                  : SDL_MESSAGEBOX_INFORMATION;
        // Without a window manager the library centres a box on its window from the window's position counted
        // twice; the game's window stands centred on the display (or covers it), so the display's centre is its.
        data.window = WindowManagerRuns(window_) ? window_ : nullptr;
        data.title = c.c_str();
        data.message = t.c_str();
        data.numbuttons = l.count;
        data.buttons = buttons;
        int hit = -1;
        // A box that could not be forked is shown directly in this process. If neither way brings
        // an answer, the text goes to the error output and the default button counts as pressed,
        // so the program carries on.
        const bool inChild = ShowBoxInChild(data, &hit);
        if ((!inChild && SDL_ShowMessageBox(&data, &hit) != 0) || hit < 0) {
            ErrorOutput_Printf("%s: %s\n", c.c_str(), t.c_str());
            return l.ids[def];
        }
        return hit;
    }

    // The library's box waits in a call that no signal ends, and draws from a process of its own that would outlive
    // the game. So the box is shown by a child in a process group of its own: an end signal while it is open takes
    // the whole group down and ends the game with status 1, its question unanswered. False when no child could be
    // started; *hit -1 when the child could not show the box.
    bool ShowBoxInChild(const SDL_MessageBoxData& data, int* hit)
    {
        // Empties the output buffers first; the child would otherwise own a copy of the pending
        // text and could print it a second time.
        std::fflush(nullptr);
        const pid_t child = fork();
        if (child < 0) {
            return false;
        }
        if (child == 0) {
            // Out of the game's process group, a Ctrl+C in the terminal doesn't reach the child
            // directly. The parent receives it and ends the whole group, including the helper
            // process of the box.
            setpgid(0, 0);
            // The child inherited the game's handler, which would only note the signal. With the
            // default action the SIGTERM from EndBoxGroup really ends it.
            std::signal(SIGINT, SIG_DFL);
            std::signal(SIGTERM, SIG_DFL);
            int answer = -1;
            // The answer travels back as the exit status, which has 8 bits. 255 is reserved for
            // "no answer", so just 0 to 254 count as a button; the Windows ids used here lie well
            // below that.
            const bool shown = SDL_ShowMessageBox(&data, &answer) == 0 && answer >= 0 && answer < 255;
            // _exit skips the handlers registered with atexit. A plain exit in the child would run
            // WriteShotAtExit and other cleanup that belongs to the parent.
            _exit(shown ? answer : 255);
        }
        setpgid(child, child); // also here, so that the group exists before the parent may signal it
        for (;;) {
            int status = 0;
            // WNOHANG returns at once, so the loop can look at gEndSignal between checks. With the
            // pause below, an answer or a signal is noticed after about 20 ms.
            const pid_t done = waitpid(child, &status, WNOHANG);
            if (done == child) {
                *hit = WIFEXITED(status) && WEXITSTATUS(status) != 255 ? WEXITSTATUS(status) : -1;
                return true;
            }
            // The child can't be waited for, so its answer is lost. Returning true keeps the
            // caller from showing the same box again; it takes the default button instead.
            if (done < 0 && errno != EINTR) {
                *hit = -1;
                return true;
            }
            if (gEndSignal.load() != 0) {
                EndBoxGroup(child);
                kiv_exit(1);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }

    static void EndBoxGroup(pid_t child)
    {
        // A negative pid addresses the whole process group, so the box's helper process gets the
        // signal too.
        kill(-child, SIGTERM);
        // 50 rounds of 20 ms give the child about one second to end. That fits into the 5 seconds
        // the alarm of OnEndSignal allows the game itself.
        for (int i = 0; i < 50; ++i) {
            if (waitpid(child, nullptr, WNOHANG) == child) {
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        kill(-child, SIGKILL);
        // SIGKILL can't be caught, so this blocking wait ends soon; it also keeps the child from
        // staying behind as a zombie.
        waitpid(child, nullptr, 0);
    }

    // SDL2 has no file dialog. The program gets the result of a cancelled one, and the output
    // buffer is left untouched.
    bool ChooseFile(const char*, const char*, const char*, char*, size_t) override { return false; }

    // Starts pulling sound from source, which stays the caller's and must live until AudioClose.
    // False comes only from a missing source or an unsupported format; a machine without a sound
    // device still succeeds through NullDevice.
    bool AudioOpen(const HostAudioFormat& format, HostAudioSource* source) override
    {
        // Stops the old device or thread first, since the fields below are read from the mixing
        // thread and must not change under it.
        AudioClose();
        if (!source || format.sampleRate == 0 || format.channels == 0 || format.channels > 2 ||
            (format.bitsPerSample != 8 && format.bitsPerSample != 16)) {
            return false;
        }
        source_ = source;
        format_ = format;
        // Bytes of one sample for all channels: 16-bit stereo gives 2 * 16 / 8 = 4. The mixing
        // code divides buffer sizes by it to get frames.
        frameBytes_ = uint32_t(format.channels) * format.bitsPerSample / 8;
        if (!audioInit_) {
            if (!verbose_) {
                QuietAlsa();
            }
            audioInit_ = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
            if (verbose_) {
                const char* audio = audioInit_ ? SDL_GetCurrentAudioDriver() : nullptr;
                ErrorOutput_Printf("SDL: audio driver %s\n", audio ? audio : SDL_GetError());
            }
        }
        if (audioInit_) {
            SDL_AudioSpec want = {};
            want.freq = int(format.sampleRate);
            want.format = format.bitsPerSample == 16 ? AUDIO_S16SYS : AUDIO_U8;
            want.channels = uint8_t(format.channels);
            want.samples = 512;
            want.callback = &Sdl2Host::AudioCallback;
            want.userdata = this;
            SDL_AudioSpec have = {};
            // The last argument allows no deviation from the wanted format. SDL converts where the
            // hardware differs, so the callback gets buffers laid out as format_ says and have
            // needn't be looked at.
            device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
        }
        if (device_) {
            // SDL opens a device paused; this starts the callbacks.
            SDL_PauseAudioDevice(device_, 0);
        } else {
            if (verbose_) {
                ErrorOutput_Printf("SDL: no audio device (%s); mixing into nothing\n", SDL_GetError());
            }
            // No sound hardware: the mix runs at its rate into nothing, so the program's cursors still move.
            nullRunning_ = true;
            nullThread_ = std::thread([this] { NullDevice(); });
        }
        return true;
    }

    // Does nothing harmful when no audio is open, so AudioOpen can call it unconditionally. Don't
    // call it between AudioLock and AudioUnlock: the mixing thread may be waiting for that lock,
    // and this waits for the mixing thread.
    void AudioClose() override
    {
        if (device_) {
            SDL_CloseAudioDevice(device_);
            device_ = 0;
        }
        if (nullThread_.joinable()) {
            nullRunning_ = false;
            nullThread_.join();
        }
        // Cleared last: once the device is closed or the thread joined, nothing mixes from the
        // source and the caller may destroy it.
        source_ = nullptr;
    }

    // Keeps Mix from running until AudioUnlock. Both choose their lock by device_, so audio must
    // not be opened or closed in between, and the calls must not be nested, because nullMutex_
    // isn't recursive.
    void AudioLock() override
    {
        if (device_) {
            SDL_LockAudioDevice(device_);
        } else {
            nullMutex_.lock();
        }
    }

    void AudioUnlock() override
    {
        if (device_) {
            SDL_UnlockAudioDevice(device_);
        } else {
            nullMutex_.unlock();
        }
    }

    // The controller as a 10-button, 2-axis joystick: A, B, X, Y, LB, RB, LT, RT, Back, Start; the D-pad folds
    // into the stick.
    int JoyCount() override { return 2; }

    bool JoyCaps(int id, HostJoyCaps& caps) override
    {
        // Two positions are reported by JoyCount, but a controller can only stand at position 0,
        // and there only while one is open.
        if (id != 0 || !pad_) {
            return false;
        }
        caps = HostJoyCaps{};
        caps.numButtons = 10;
        caps.numAxes = 2;
        return true;
    }

    bool JoyRead(int id, HostJoyState& state) override
    {
        if (id != 0 || !pad_ || !SDL_GameControllerGetAttached(pad_)) {
            return false;
        }
        // Fetches the current state here, so a reading is fresh even if the program hasn't asked
        // for events lately.
        SDL_GameControllerUpdate();
        auto axis = [this](SDL_GameControllerAxis a) {
            // Shifts SDL's range of -32768 to 32767 to 0 to 65535, with the centre at 32768. SDL's
            // vertical axis grows downwards, so up is 0, as the D-pad code below assumes.
            return uint32_t(int32_t(SDL_GameControllerGetAxis(pad_, a)) + 32768);
        };
        auto button = [this](SDL_GameControllerButton b) { return SDL_GameControllerGetButton(pad_, b) != 0; };
        state = HostJoyState{};
        state.x = axis(SDL_CONTROLLER_AXIS_LEFTX);
        state.y = axis(SDL_CONTROLLER_AXIS_LEFTY);
        if (button(SDL_CONTROLLER_BUTTON_DPAD_LEFT)) {
            state.x = 0;
        } else if (button(SDL_CONTROLLER_BUTTON_DPAD_RIGHT)) {
            state.x = 65535;
        }
        if (button(SDL_CONTROLLER_BUTTON_DPAD_UP)) {
            state.y = 0;
        } else if (button(SDL_CONTROLLER_BUTTON_DPAD_DOWN)) {
            state.y = 65535;
        }
        // The position in this array is the bit number in state.buttons: A is bit 0 and Start is
        // bit 9 (0x200). The triggers are axes from 0 to 32767 and count as pressed beyond about
        // half way.
        const bool pressed[10] = {
            button(SDL_CONTROLLER_BUTTON_A),
            button(SDL_CONTROLLER_BUTTON_B),
            button(SDL_CONTROLLER_BUTTON_X),
            button(SDL_CONTROLLER_BUTTON_Y),
            button(SDL_CONTROLLER_BUTTON_LEFTSHOULDER),
            button(SDL_CONTROLLER_BUTTON_RIGHTSHOULDER),
            SDL_GameControllerGetAxis(pad_, SDL_CONTROLLER_AXIS_TRIGGERLEFT) > 16384,
            SDL_GameControllerGetAxis(pad_, SDL_CONTROLLER_AXIS_TRIGGERRIGHT) > 16384,
            button(SDL_CONTROLLER_BUTTON_BACK),
            button(SDL_CONTROLLER_BUTTON_START),
        };
        for (int i = 0; i < 10; ++i) {
            state.buttons |= pressed[i] ? 1u << i : 0u;
        }
        return true;
    }

    HostDrive Drive(char letter) override { return Host_DefaultDrive(letter); }
    // Threads run freely on the real clock here; the lockstep mode belongs to the headless host
    // with its virtual time.
    bool LockstepThreads() override { return false; }

    // The last presented picture, read back from the renderer (kept only while a shot was asked for).
    bool WriteShot(const std::string& path) const
    {
        // Without any picture read back there is nothing to save, and no file is created.
        if (path.empty() || shotPixels_.empty()) {
            return false;
        }
        // The surface only borrows the pixels: three bytes each, rows packed. SDL wants a
        // non-const pointer, but saving just reads from it, and freeing the surface leaves the
        // vector intact.
        SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint8_t*>(shotPixels_.data()), shotW_, shotH_,
                                                            24, shotW_ * 3, SDL_PIXELFORMAT_RGB24);
        if (!s) {
            return false;
        }
        const bool ok = SDL_SaveBMP(s, path.c_str()) == 0;
        SDL_FreeSurface(s);
        return ok;
    }

    const std::string& ShotPath() const { return shotPath_; }

private:
    // Builds an event that carries no key or character. active matters for Activate; the other
    // callers pass false.
    static HostEvent Event(HostEvent::Kind kind, bool active)
    {
        HostEvent e;
        e.kind = kind;
        e.active = active;
        return e;
    }

    // Takes KIV_SHOT and KIV_FRAMES from the environment. A frame count that can't be parsed ends
    // the program with status 2 rather than starting a run that would never stop by itself.
    void ReadRunOptions()
    {
        if (const char* shot = std::getenv("KIV_SHOT"); shot && *shot) {
            shotPath_ = shot;
        }
        if (const char* frames = std::getenv("KIV_FRAMES"); frames && *frames) {
            uint64_t n = 0;
            if (!Host_ParseFrameCount(frames, &n)) {
                ErrorOutput_Printf("KIV_FRAMES: expected a number of shown frames from 1 to 4294967295, got \"%s\"\n",
                                   frames);
                std::exit(2);
            }
            frameLimit_ = n;
        }
    }

    void Poll()
    {
        // Taking the value and clearing it in one step gives one Quit event for a signal. Quit is
        // a kind of its own, apart from the Close of the window's button, which leads to the
        // program's question.
        if (gEndSignal.exchange(0) != 0) {
            queue_.push_back(Event(HostEvent::Kind::Quit, false));
        }
        SDL_Event ev;
        while (SDL_PollEvent(&ev)) {
            switch (ev.type) {
            case SDL_QUIT:
                queue_.push_back(Event(HostEvent::Kind::Close, false));
                break;
            case SDL_WINDOWEVENT:
                switch (ev.window.event) {
                case SDL_WINDOWEVENT_FOCUS_GAINED:
                    queue_.push_back(Event(HostEvent::Kind::Activate, true));
                    break;
                case SDL_WINDOWEVENT_FOCUS_LOST:
                    queue_.push_back(Event(HostEvent::Kind::Activate, false));
                    break;
                case SDL_WINDOWEVENT_EXPOSED:
                case SDL_WINDOWEVENT_SIZE_CHANGED:
                    // Draws the last frame again at once, so the window isn't left blank or
                    // wrongly scaled until the program reacts to the Paint event. Before the first
                    // frame there is no texture to draw.
                    if (texture_) {
                        Present();
                    }
                    queue_.push_back(Event(HostEvent::Kind::Paint, false));
                    break;
                default:
                    break;
                }
                break;
            case SDL_KEYDOWN:
            case SDL_KEYUP:
                Key(ev.key);
                break;
            case SDL_TEXTINPUT:
                Text(ev.text.text);
                break;
            case SDL_CONTROLLERDEVICEADDED:
                if (!pad_) {
                    // In this event which is a device index, the value SDL_GameControllerOpen
                    // expects. In the removal event below it is an instance id, so that one is
                    // compared with the id of the open controller.
                    pad_ = SDL_GameControllerOpen(ev.cdevice.which);
                }
                break;
            case SDL_CONTROLLERDEVICEREMOVED:
                if (pad_ && SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(pad_)) == ev.cdevice.which) {
                    SDL_GameControllerClose(pad_);
                    pad_ = nullptr;
                }
                break;
            default:
                break;
            }
        }
    }

    // With a window manager the window asks it for the whole display. Without one nobody would carry that request
    // out (SDL would still draw at the display's size into the small window: a zoomed, cropped picture), so the
    // window is placed over the display itself, and kept as it was when the server does not follow.
    void ToggleFullScreen()
    {
        if (fullscreen_) {
            fullscreen_ = false;
            // Leaves by the way it was entered. byManager_ was stored on entry, so a window
            // manager started or stopped in the meantime doesn't mix the two methods.
            if (byManager_) {
                SDL_SetWindowFullscreen(window_, 0);
            } else {
                SDL_SetWindowSize(window_, windowed_.w, windowed_.h);
                SDL_SetWindowPosition(window_, windowed_.x, windowed_.y);
                SDL_SetWindowBordered(window_, SDL_TRUE);
            }
            return;
        }
        byManager_ = WindowManagerRuns(window_);
        if (byManager_) {
            // If the request is refused, fullscreen_ stays false and the next key press tries
            // again.
            fullscreen_ = SDL_SetWindowFullscreen(window_, SDL_WINDOW_FULLSCREEN_DESKTOP) == 0;
            return;
        }
        SDL_Rect display;
        // SDL returns a negative index when it can't tell the window's display; display 0 is used
        // then.
        if (SDL_GetDisplayBounds(std::max(SDL_GetWindowDisplayIndex(window_), 0), &display) != 0) {
            return;
        }
        // Position and size are saved before the first change, because both leaving full screen
        // and the failed attempt below restore them.
        SDL_GetWindowPosition(window_, &windowed_.x, &windowed_.y);
        SDL_GetWindowSize(window_, &windowed_.w, &windowed_.h);
        SDL_SetWindowBordered(window_, SDL_FALSE);
        SDL_SetWindowPosition(window_, display.x, display.y);
        SDL_SetWindowSize(window_, display.w, display.h);
        int w = 0, h = 0;
        ServerWindowSize(window_, &w, &h);
        // The server didn't follow. Everything is put back in place, and fullscreen_ stays false.
        if (w != display.w || h != display.h) {
            SDL_SetWindowSize(window_, windowed_.w, windowed_.h);
            SDL_SetWindowPosition(window_, windowed_.x, windowed_.y);
            SDL_SetWindowBordered(window_, SDL_TRUE);
            ErrorOutput_Printf("full screen: the display kept the window at %dx%d; it stays a window\n", w, h);
            return;
        }
        fullscreen_ = true;
    }

    // Turns one SDL key event into a KeyDown or KeyUp, followed by a Char event for the few keys
    // whose character SDL doesn't send as text. An auto-repeated key down goes through the same
    // path, so a held Backspace keeps typing.
    void Key(const SDL_KeyboardEvent& k)
    {
        const bool down = k.type == SDL_KEYDOWN;
        const bool alt = (k.keysym.mod & KMOD_ALT) != 0;
        // Full screen toggles with F11 or Alt+Enter; the program never sees those keys.
        if (k.keysym.sym == SDLK_F11 || (alt && k.keysym.sym == SDLK_RETURN)) {
            // Holding the key down sends repeats, which would switch back and forth; releases and
            // repeats are swallowed without effect.
            if (down && !k.repeat) {
                ToggleFullScreen();
            }
            return;
        }
        const uint32_t vk = VirtualKey(k.keysym.sym);
        if (!vk) {
            return;
        }
        HostEvent e;
        e.kind = down ? HostEvent::Kind::KeyDown : HostEvent::Kind::KeyUp;
        e.vk = vk;
        e.scan = ScanCode(k.keysym.scancode, vk);
        e.repeat = down && k.repeat;
        // The Alt key itself counts as pressed with Alt. On its release the modifier state may
        // already be cleared, and the event would look like that of an ordinary key.
        e.alt = alt || vk == VK_MENU;
        queue_.push_back(e);
        // Keys whose characters SDL does not deliver as text.
        if (down) {
            uint8_t ch = 0;
            switch (vk) {
            case VK_RETURN:
                ch = 13;
                break;
            case VK_ESCAPE:
                ch = 27;
                break;
            case VK_BACK:
                ch = 8;
                break;
            case VK_TAB:
                ch = 9;
                break;
            default:
                break;
            }
            if (ch) {
                HostEvent c;
                c.kind = HostEvent::Kind::Char;
                c.ch = ch;
                queue_.push_back(c);
            }
        }
    }

    // Queues one Char event for each CP850 byte of the text SDL delivers, so a composed or pasted
    // piece of several characters arrives in order. A letter such as a with diaeresis becomes the
    // single value 0x84.
    void Text(const char* utf8)
    {
        const std::string cp850 = Kernel_Utf8ToCp850(utf8);
        for (char c : cp850) {
            // The conversion puts a question mark where CP850 has no such character. It is told
            // from a typed one by looking for a question mark in the original text.
            if (c == '?' && !std::strchr(utf8, '?')) {
                continue; // no CP850 character for it
            }
            HostEvent e;
            e.kind = HostEvent::Kind::Char;
            // Through uint8_t, as char may be signed: 0x84 has to arrive as 132, not as a negative
            // number.
            e.ch = uint8_t(c);
            queue_.push_back(e);
        }
    }

    // Field of a pixel scaled to 8 bits.
    static uint32_t Level(uint32_t v, uint32_t mask)
    {
        // A frame without this colour field gives 0, and the bit functions below aren't asked to
        // work on an empty mask.
        if (!mask) {
            return 0;
        }
        const int bits = std::popcount(mask);
        const uint32_t f = (v & mask) >> std::countr_zero(mask);
        // Narrow fields repeat their top bits in the free low ones, so full brightness stays full.
        // With 5 bits, 31 gives (31 << 3) | (31 >> 2) = 248 | 7 = 255 and 16 gives 128 | 4 = 132.
        // Fields wider than 8 bits lose their low bits.
        return bits >= 8 ? f >> (bits - 8) : (f << (8 - bits)) | (f >> std::max(0, 2 * bits - 8));
    }

    // Copies the frame into the streaming texture, and the caller presents it only on success.
    // Layouts SDL knows are passed on as they are; palette frames and unknown masks are converted
    // to ARGB first.
    bool Upload(const HostFrame& f)
    {
        if (!f.pixels || f.width <= 0 || f.height <= 0) {
            return false;
        }
        Uint32 format = SDL_PIXELFORMAT_UNKNOWN;
        if (f.bitsPerPixel >= 16) {
            format = SDL_MasksToPixelFormatEnum(f.bitsPerPixel, f.redMask, f.greenMask, f.blueMask, 0);
        }
        const bool convert = format == SDL_PIXELFORMAT_UNKNOWN;
        if (convert) {
            format = SDL_PIXELFORMAT_ARGB8888;
        }
        // The texture is reused as long as format and size stay the same and rebuilt on a mode
        // change. After a failed creation texture_ is null, so the next frame tries again.
        if (!texture_ || format != texFormat_ || f.width != texW_ || f.height != texH_) {
            if (texture_) {
                SDL_DestroyTexture(texture_);
            }
            texture_ = SDL_CreateTexture(renderer_, format, SDL_TEXTUREACCESS_STREAMING, f.width, f.height);
            if (!texture_) {
                return false;
            }
            texFormat_ = format;
            texW_ = f.width;
            texH_ = f.height;
            // Scaling follows the new frame size; a picture drawn with the old logical size would
            // be stretched or cropped.
            SDL_RenderSetLogicalSize(renderer_, f.width, f.height);
        }
        if (!convert) {
            return SDL_UpdateTexture(texture_, nullptr, f.pixels, f.pitch) == 0;
        }
        // Palette screens and unusual layouts go through 32-bit pixels.
        converted_.resize(size_t(f.width) * size_t(f.height));
        const int bpp = std::max(1, f.bitsPerPixel / 8);
        for (int y = 0; y < f.height; ++y) {
            // Rows are found through the source pitch, which may include padding, while the
            // converted rows are packed. The row number is widened first so the product isn't
            // limited to int.
            const auto* row = static_cast<const uint8_t*>(f.pixels) + ptrdiff_t(y) * f.pitch;
            uint32_t* out = &converted_[size_t(y) * size_t(f.width)];
            for (int x = 0; x < f.width; ++x) {
                uint32_t v = 0;
                // memcpy reads pixels of one to four bytes without needing alignment. The unused
                // upper bytes of v stay 0 from its initialisation.
                std::memcpy(&v, row + x * bpp, size_t(bpp));
                if (f.bitsPerPixel == 8) {
                    // A palette entry has four bytes, of which the first three are red, green and
                    // blue: index 5 reads bytes 20, 21 and 22. Without a palette the pixel becomes
                    // opaque black.
                    const uint8_t* e = f.palette ? f.palette + 4 * (v & 0xFF) : nullptr;
                    out[x] = e ? 0xFF000000u | (uint32_t(e[0]) << 16) | (uint32_t(e[1]) << 8) | e[2] : 0xFF000000u;
                } else {
                    out[x] =
                        0xFF000000u | (Level(v, f.redMask) << 16) | (Level(v, f.greenMask) << 8) | Level(v, f.blueMask);
                }
            }
        }
        return SDL_UpdateTexture(texture_, nullptr, converted_.data(), f.width * 4) == 0;
    }

    // Draws texture_ into the window, so the callers make sure that it exists: Show after a
    // successful Upload, Poll by testing it.
    void Present()
    {
        // Clears the whole output, which also blackens the bars beside a picture whose shape
        // differs from the window's.
        SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
        SDL_RenderClear(renderer_);
        SDL_RenderCopy(renderer_, texture_, nullptr, nullptr);
        // Reading back costs time, so it is done only when KIV_SHOT names a file. It has to happen
        // before SDL_RenderPresent, after which the back buffer's contents are undefined. Once
        // shotKept_ is set, later frames no longer replace the picture.
        if (!shotPath_.empty() && !shotKept_) {
            int w = 0, h = 0;
            if (SDL_GetRendererOutputSize(renderer_, &w, &h) == 0 && w > 0 && h > 0) {
                shotPixels_.resize(size_t(w) * size_t(h) * 3);
                if (SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_RGB24, shotPixels_.data(), w * 3) == 0) {
                    shotW_ = w;
                    shotH_ = h;
                } else {
                    shotPixels_.clear();
                }
            }
        }
        SDL_RenderPresent(renderer_);
    }

    // Called by SDL on its audio thread with the device lock held, which is why AudioLock is
    // enough to protect the source. len is in bytes: 2048 bytes of 16-bit stereo ask for 512
    // frames.
    static void AudioCallback(void* user, Uint8* stream, int len)
    {
        auto* self = static_cast<Sdl2Host*>(user);
        if (self->source_ && self->frameBytes_) {
            self->source_->Mix(stream, uint32_t(len) / self->frameBytes_);
        } else {
            // Silence is the middle of the value range: 0x80 for unsigned 8-bit samples, 0 for
            // signed 16-bit ones.
            std::memset(stream, self->format_.bitsPerSample == 8 ? 0x80 : 0, size_t(len));
        }
    }

    // Stands in for the sound card on nullThread_: wakes about every 10 ms, works out how many
    // frames should have been played by now and mixes the missing ones into a scratch buffer.
    void NullDevice()
    {
        // Room for a little more than 20 ms of sound, 442 frames at 22050 Hz. The added 1 keeps
        // the buffer from being empty at very low rates, where the loop below would never advance.
        std::vector<uint8_t> scratch(size_t(format_.sampleRate / 50 + 1) * frameBytes_);
        const auto start = std::chrono::steady_clock::now();
        uint64_t pulled = 0;
        while (nullRunning_) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            const auto ms =
                std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
            // Computed from the total time since the start, so rounding and late wake-ups don't
            // add up: 10 ms at 22050 Hz gives 220 frames, 1000 ms exactly 22050.
            const uint64_t due = uint64_t(ms) * format_.sampleRate / 1000;
            // Taken after the sleep, so the program's AudioLock waits for a mix at most and not
            // for the pause.
            std::lock_guard<std::mutex> lock(nullMutex_);
            while (pulled < due && source_) {
                // After a long delay the backlog is worked off in pieces that fit the scratch
                // buffer.
                const uint32_t n = uint32_t(std::min<uint64_t>(due - pulled, scratch.size() / frameBytes_));
                source_->Mix(scratch.data(), n);
                pulled += n;
            }
        }
    }

    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    SDL_Texture* texture_ = nullptr;
    Uint32 texFormat_ = 0;
    int texW_ = 0, texH_ = 0;
    // Kept between frames so that converting doesn't allocate memory for each one.
    std::vector<uint32_t> converted_;
    bool fullscreen_ = false;
    bool byManager_ = false; // the window manager carries the full screen out
    SDL_Rect windowed_ = {}; // the window's place before a full screen made without one
    SDL_GameController* pad_ = nullptr;
    // Filled by Poll and by Start and Show, emptied from the front by NextEvent.
    std::deque<HostEvent> queue_;

    bool audioInit_ = false;
    SDL_AudioDeviceID device_ = 0;
    // Not owned; null while no audio is open.
    HostAudioSource* source_ = nullptr;
    HostAudioFormat format_;
    uint32_t frameBytes_ = 0;
    std::thread nullThread_;
    // Atomic because AudioClose clears it on the program's thread while NullDevice reads it on its
    // own.
    std::atomic<bool> nullRunning_{false};
    std::mutex nullMutex_;

    bool verbose_ = false;
    uint64_t shown_ = 0;
    uint64_t frameLimit_ = 0;
    // Button id for the next message box, 0 for none; set when KIV_FRAMES closes the window.
    int autoAnswer_ = 0;
    std::string shotPath_;
    std::vector<uint8_t> shotPixels_;
    int shotW_ = 0, shotH_ = 0;
    bool shotKept_ = false; // the frame KIV_FRAMES asked for is in shotPixels_
};

// Runs from std::exit, when the window may no longer be usable; it needs only the pixels Present
// already copied into memory.
void WriteShotAtExit()
{
    if (gSdlHost && !gSdlHost->ShotPath().empty() && !gSdlHost->WriteShot(gSdlHost->ShotPath())) {
        ErrorOutput_Printf("KIV_SHOT: no frame was shown, or %s cannot be written\n", gSdlHost->ShotPath().c_str());
    }
}

} // namespace

// Returns the existing host on a further call. Null means that no window could be opened, and the
// caller may then choose another host. The host is published in gSdlHost only after a successful
// start, so the exit handler never meets a half-built one.
Host* Host_CreateSdl2()
{
    if (gSdlHost) {
        return gSdlHost;
    }
    auto* host = new (std::nothrow) Sdl2Host();
    if (!host) {
        return nullptr;
    }
    if (!host->Start()) {
        delete host;
        return nullptr;
    }
    gSdlHost = host;
    if (!host->ShotPath().empty()) {
        // Registered once at most, as this point is reached only when the host is first created.
        std::atexit(WriteShotAtExit);
    }
    return host;
}

// Saves the same picture under another name. Present reads pixels back only when KIV_SHOT is set,
// so without it this returns false.
bool Host_Sdl2WriteShot(const char* path)
{
    return gSdlHost && path && gSdlHost->WriteShot(path);
}
