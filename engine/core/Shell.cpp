// Program start-up and shell: options, display check, hooks, message pump, frame pacing and developer keys.
#include "engine/core/Shell.h"

#include "POS/BMP.h"
#include "POS/MYDDRAW.h"
#include "POS/SYS.h"
#include "POS/VGA.h"
#include "PSXEmu/LIBCD.h"
#include "PSXEmu/LIBGPU.h"
#include "PSXEmu/LIBGPU_raster.h"
#include "PSXEmu/PSXEMU.h"
#include "PSXEmu/PSXEMU_pad.h"
#include "PSXEmu/PSXEMU_seams.h"
#include "engine/core/Engine.h"
#include "engine/core/ShellCalls.h"
#include "engine/render/CameraImage.h"
#include "platform/ErrorOutput.h"

#include <cstdio>
#include <cstring>

ShellState gShellState = {};
int32_t gFrameIntervals[kShellIntervalCount] = {};
// Set to 0 by Shell_FramePacing for a frame that should be skipped to catch up.
int32_t gDrawThisFrame = 1;
int32_t gPresentedFrames = 0;
float gFpsValue = 4.0f;
int32_t gRenderModeToggle = 2;
int16_t gInGame = 0;
ShellDebugRect gShellDebugRects[kShellDebugRectCapacity] = {};
int32_t gShellDebugRectCount = 0;

namespace {

// Reference time of the frame-rate measurement.
uint32_t gFpsReference = 0;
uint32_t gProfileStart[2] = {};
uint32_t gProfileStop[2] = {};
int32_t gProfileTotal = 0;

// A plain substring search without word boundaries; commandLine must not be null.
bool HasOption(const char* commandLine, const char* option)
{
    return std::strstr(commandLine, option) != nullptr;
}

void SetCopyModes(int mode)
{
    VGA_SetCopyMode(mode);
    PSXEMU_SetCopyMode(uint8_t(mode));
}

// Ends the process when the pump saw the quit message; otherwise the pads are read.
void PumpOrQuit()
{
    if (SYS_PumpMessages() != 0) {
        kiv_exit(0);
    }
    PadUpdateBuffers();
}

// The processor's cycle counter on x86. Elsewhere it is constantly 0, so the profile differences
// come out as 0.
uint64_t ReadTimeStamp()
{
#if defined(__x86_64__) || defined(__i386__)
    return __builtin_ia32_rdtsc();
#else
    return 0;
#endif
}

} // namespace

void Shell_Nop() {}

int Shell_Main()
{
    SYS_Init(0);
    KEY_ResumeChars();
    const char* commandLine = SYS_GetCommandLine();
    Shell_Init(commandLine, commandLine);
    // The callback and the window hook are set only after Shell_Init, so its failure exits happen
    // before Shell_OnExit is registered.
    SYS_SetExitCallback(Shell_OnExit);
    SYS_SetWindowHook(Shell_WindowProc);
    const int32_t status = Engine_Main();
    if (status != 0) {
        // Errors are shown before the shutdown call, while the system layer is still up.
        Shell_ReportErrors();
    }
    SYS_Shutdown();
    return status;
}

void Shell_ReportErrors()
{
    // On the terminal oldest first, as they happened; the box shows them newest first.
    for (int32_t i = 0; i < SYS_ErrorStack.count; ++i) {
        const SYS_Error_t& e = SYS_ErrorStack.entries[i];
        const char* source = e.sourceFile ? e.sourceFile : "?";
        if (i > 0) {
            // A retried step leaves the same entry many times: once is enough here.
            const SYS_Error_t& before = SYS_ErrorStack.entries[i - 1];
            // Only neighbours are compared, so the sequence A, A, B, A prints A, B, A. An entry
            // following one without a source file is always printed.
            if (std::strcmp(before.text, e.text) == 0 && before.sourceFile &&
                std::strcmp(before.sourceFile, source) == 0) {
                continue;
            }
        }
        ErrorOutput_Printf("%s: %s\n", source, e.text);
    }
    std::fflush(stderr);
    SYS_ErrorShow(1);
}

SYS_File_t* Shell_FileOpen(const char* name)
{
    return SYS_FileOpen(name, kSysFileRead | kSysFileAsync);
}

void Shell_FileClose(SYS_File_t* file)
{
    if (file) {
        SYS_FileClose(file);
    }
}

// Turns the system layer's 0 for success into the 1 that the movie callbacks return;
// Shell_FileWait does the same.
int Shell_FileRead(SYS_File_t* file, void* buffer, uint32_t size)
{
    return SYS_FileRead(file, buffer, size) == 0 ? 1 : 0;
}

int Shell_FileWait(SYS_File_t* file)
{
    SYS_FileWait(file);
    // The file was opened for asynchronous use, so its status is read only after the wait.
    return file->status.load() == 0 ? 1 : 0;
}

void Shell_InstallFileCallbacks()
{
    ShellCall_SetMovieFileCallbacks({Shell_FileOpen, Shell_FileClose, Shell_FileRead, Shell_FileWait});
    ShellCall_SelectMovieFileBackEnd(1);
}

bool Shell_IsCdDrive(char letter)
{
    char root[] = "C:\\";
    root[0] = letter;
    return GetDriveTypeA(root) == DRIVE_CDROM;
}

void Shell_Init(const char* ignored, const char* commandLine)
{
    (void)ignored;
    Shell_Nop();
    Shell_InstallFileCallbacks();

    int drives = 0;
    // D to Z is 23 letters, so cdDrives needs room for 24 characters with the terminator.
    for (char letter = 'D'; letter <= 'Z'; ++letter) {
        if (Shell_IsCdDrive(letter)) {
            gShellState.cdDrives[drives++] = letter;
        }
    }
    gShellState.cdDrives[drives] = 0;

    // Stays "C:" when no CD drive was found; otherwise the first one found is used for both root
    // arguments.
    char root[] = "C:";
    if (gShellState.cdDrives[0]) {
        root[0] = gShellState.cdDrives[0];
    }
    CdSetDataDirs(".", root, root);

    // Without a window neither the display nor the sound can start: stop with the reason.
    if (SYS_CreateWindow("KIV_WINCLASS", "Varnholt Kiv's Vessanth", 32, 64, 640, 480) != 0) {
        SYS_ErrorShow(0);
        kiv_exit(1);
    }
    SYS_SetOutputDevice(SYS_GetWindow());

    gShellState.fastFills = 0;
    ShellCall_SetSpriteSemiTransparency(1);
    ShellCall_SetMoviePictureQuality(1);
    if (commandLine) {
        if (HasOption(commandLine, "-qvfps")) {
            gShellState.showFps = 1;
        }
        if (HasOption(commandLine, "-qvnoskip")) {
            gShellState.noSkip = 1;
        }
        // Also found inside "-qvfastest", which therefore does all of this too.
        if (HasOption(commandLine, "-qvfast")) {
            gShellState.fastMode = 1;
            gShellState.fastFills = 1;
            ShellCall_SetMoviePictureQuality(0);
            gShellState.copyMode = 2;
        }
        // Must follow the "-qvfast" block, which has already set copyMode to 2 for this option and
        // is overridden here.
        if (HasOption(commandLine, "-qvfastest")) {
            gShellState.copyMode = 1;
        }
        if (HasOption(commandLine, "-qvcheat")) {
            gShellState.debugKeys = 1;
        }
    }
    gPsxSeamFastFills = gShellState.fastFills;

    // The stored option is not the mode number itself: no option (0) gives mode 2, "-qvfast" (2)
    // gives mode 0 and "-qvfastest" (1) gives mode 1.
    const int copyMode = gShellState.copyMode == 1 ? 1 : gShellState.copyMode == 2 ? 0 : 2;
    SetCopyModes(copyMode);

    Shell_SetDisplayMode();

    PSXEMU_Init(0);
    PSXEMU_VideoAlloc();
    PSXEMU_SetHook(1, Shell_OnPresent);
    PSXEMU_SetWindow(SYS_GetWindow());

    CameraImage_BuildTables();
}

void Shell_SetDisplayMode()
{
    VGA_FullScreenSet(1);
    VGA_DisplaySet(640, 480, 16, 2, nullptr);
    const RECT screen = {0, 0, 640, 480};
    BMP_FillRect(VGA_GetScreen(), &screen, 0);

    // 0 means that no known layout matched. In the codes below, 100 more than 15 or 16 marks the
    // same depth with blue and red exchanged.
    DispType type = 0;
    switch (VGA_GetPixelType()) {
    case 8:
        type = DISPTYPE_PAL8;
        break;
    case 15:
        type = DISPTYPE_RGB555;
        break;
    case 16:
        type = DISPTYPE_RGB565;
        break;
    case 115:
        type = DISPTYPE_BGR555;
        break;
    case 116:
        type = DISPTYPE_BGR565;
        break;
    default:
        break;
    }
    // A layout the emulation has no pixel routines for is refused like an unusable screen.
    if (type == 0 || PSXEMU_SetDispType(type) != 0) {
        SYS_WarningBox("%s", kShellDisplayMessage);
        SYS_ErrorShow(0);
        kiv_exit(0);
    }
}

float Shell_MeasureFps(int32_t frameCount)
{
    const uint32_t now = timeGetTime();
    if (!(gShellState.flags & 1)) {
        gShellState.flags |= 1;
        // Placing the reference 500 ms back lets the first call measure at once instead of
        // returning the initial gFpsValue.
        gFpsReference = now - 500;
    }
    // Unsigned subtraction stays right when the millisecond timer wraps to 0.
    const uint32_t elapsed = now - gFpsReference;
    if (elapsed < 500) {
        return gFpsValue;
    }
    gFpsReference = now;
    // Elapsed is at least 500 here, so the division can't be by zero. 15 frames in 500 ms give
    // 30.0.
    gFpsValue = float(double(frameCount - gShellState.fpsFrameMark) * 1000.0 / double(elapsed));
    gShellState.fpsFrameMark = frameCount;
    return gFpsValue;
}

void Shell_DrawFps(uint16_t* vram, int x, int y, float fps)
{
    char text[128] = {};
    std::snprintf(text, sizeof text, "%02.1f fps ", double(fps));
    GpuPrimCount = 0;
    if (vram) {
        // The video memory is no surface of its own: a device context is laid over its pixels.
        GdiTarget target;
        target.pixels = reinterpret_cast<uint8_t*>(vram);
        target.width = kVramWidth;
        target.height = kVramHeight;
        target.pitch = kVramPitch;
        target.bitsPerPixel = 16;
        // Five bits per component, placed by the emulation's current shifts, so the text colour
        // comes out right in either component order.
        target.redMask = 31u << PSXEMU_ComponentShifts[0];
        target.greenMask = 31u << PSXEMU_ComponentShifts[1];
        target.blueMask = 31u << PSXEMU_ComponentShifts[2];
        if (HDC dc = Gdi_CreateSurfaceDC(target)) {
            const uint32_t colour = 0xFF80FF;
            // Exchanges red and blue, since COLORREF keeps red in the low byte. The present colour
            // has equal red and blue, so the swap shows only with another value.
            SetTextColor(dc, COLORREF(((colour & 0xFF) << 16) | (colour & 0xFF00) | ((colour >> 16) & 0xFF)));
            SetBkColor(dc, 0);
            // The opaque black background covers the previous digits, and the trailing space in
            // the text clears a little beyond them.
            SetBkMode(dc, OPAQUE);
            TextOutA(dc, x, y, text, int(std::strlen(text)));
            Gdi_DeleteSurfaceDC(dc);
        }
    }
    VGA_MarkDirty(0, 0, 97, 32);
}

void Shell_ToggleCopyMode()
{
    if (!gShellState.debugKeys || !KEY_WasPressed(VK_CAPITAL) || !KEY_WasPressed(VK_SHIFT)) {
        return;
    }
    // Waits for the key's release, so that one press makes one switch. Messages are pumped
    // meanwhile because key releases arrive through Shell_WindowProc; a quit message can end the
    // process in here.
    while (KEY_IsDown(VK_CAPITAL)) {
        KEY_Poll();
        Shell_PumpMessages();
    }
    gRenderModeToggle = gRenderModeToggle != 0 ? 0 : 2;
    SetCopyModes(gRenderModeToggle);
    VGA_MarkDirty(0, 0, 640, 240);
}

int Shell_OnPresent(int phase)
{
    // A phase with bit 0 set only lifts the suppression that Display_MarkFramePending put on; the
    // per-frame work below belongs to the other phase.
    if (phase & 1) {
        PSXEMU_SuppressPresent = 0;
        return 0;
    }
    const uint8_t wasShowingVram = PSXEMU_ShowVram;
    if (gShellState.debugKeys && KEY_WasPressed(VK_SCROLL)) {
        PSXEMU_ShowVram = PSXEMU_ShowVram ? 0 : 1;
        while (KEY_IsDown(VK_SCROLL)) {
            KEY_Poll();
            Shell_PumpMessages();
        }
    }
    // On leaving the video memory view, the area is marked dirty so that the normal picture covers
    // it again.
    if (wasShowingVram && !PSXEMU_ShowVram) {
        VGA_MarkDirty(0, 0, 640, 240);
    }
    const float fps = Shell_MeasureFps(gPresentedFrames);
    Shell_ToggleCopyMode();
    if (gShellState.showFps) {
        uint16_t* target = GpuDrawTarget;
        bool locked = false;
        // Video memory is locked only when there is no current draw target, and unlocked only if
        // this call locked it, so a lock held elsewhere is left in place.
        if (!target) {
            target = PSXEMU_VramLock();
            locked = target != nullptr;
        }
        Shell_DrawFps(target, gGpuDrawEnv.clipX + 4, gGpuDrawEnv.clipY + 4, fps);
        if (locked) {
            PSXEMU_VramUnlock();
        }
    }
    SYS_DrawDebugText();
    ++gPresentedFrames;
    PumpOrQuit();
    return 0;
}

LONG Shell_WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_ACTIVATE:
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
    case WM_ENTERMENULOOP:
    case WM_EXITMENULOOP:
    case WM_ENTERSIZEMOVE:
    case WM_EXITSIZEMOVE:
        // Releases that happen while the window has no focus or a menu is open may never arrive
        // here, and the keys would stay down.
        KEY_Clear();
        return 0;
    case WM_PAINT: {
        PAINTSTRUCT paint;
        // BeginPaint and EndPaint must both run even if nothing is drawn: they validate the
        // window, and without that Windows keeps sending WM_PAINT.
        HDC dc = BeginPaint(window, &paint);
        RECT client = {};
        GetClientRect(window, &client);
        if (dc) {
            PatBlt(dc, client.left, client.top, client.right - client.left, client.bottom - client.top, BLACKNESS);
        }
        EndPaint(window, &paint);
        VGA_MarkDirty(0, 0, 640, 240);
        return 1;
    }
    case WM_CLOSE: {
        if (gDD.dd) {
            // Brings the surface GDI draws on to the front, as the message box would otherwise be
            // hidden behind a flipped full-screen picture.
            gDD.dd->FlipToGDISurface();
        }
        // Remembers what was really playing, so that after the question only sound stopped here is
        // started again.
        const bool movieSound = ShellCall_StopMovieSound();
        const bool sequences = ShellCall_SoundHasSequences();
        if (sequences) {
            ShellCall_SoundStopAll();
        }
        const int answer = MessageBoxA(SYS_GetOutputDevice(), kShellQuitQuestion, kShellQuitTitle,
                                       MB_YESNO | MB_DEFBUTTON2 | MB_ICONQUESTION);
        if (sequences) {
            ShellCall_SoundResumeAll();
        }
        if (movieSound) {
            ShellCall_RestartMovieSound();
        }
        // Yes returns 0, as for messages that get no special treatment; No returns -1, as for the
        // cursor and title-bar messages above and below.
        return answer == IDYES ? 0 : -1;
    }
    case WM_SETCURSOR:
        SetCursor(nullptr);
        return -1;
    case WM_NCLBUTTONDOWN:
        return -1;
    case WM_KEYDOWN:
        // Only leaves a request in gShellState; nothing is saved or loaded inside the window
        // procedure. The key is still recorded below.
        if (wParam == VK_F5) {
            gShellState.quickSaveRequest = 1;
        } else if (wParam == VK_F6) {
            gShellState.quickLoadRequest = 1;
        }
        KEY_Set(int(wParam), true);
        return 0;
    case WM_KEYUP:
        KEY_Set(int(wParam), false);
        return 1;
    case WM_SYSKEYDOWN:
    case WM_SYSKEYUP:
        KEY_Set(int(wParam), message == WM_SYSKEYDOWN);
        // Alt and Alt+Space would open the window menu, so these two get -1 while other Alt
        // combinations get 0.
        return (wParam == VK_MENU || wParam == VK_SPACE) ? -1 : 0;
    case WM_TIMER:
        return 1;
    case WM_INITMENUPOPUP:
        // The high word of lParam is nonzero when the menu is the window's system menu.
        return ((uint32_t(lParam) >> 16) & 0xFFFF) != 0 ? -1 : 0;
    default:
        return 0;
    }
}

void Shell_OnExit()
{
    PSXEMU_VideoRelease();
}

void Shell_PumpMessages()
{
    PumpOrQuit();
}

void Shell_FramePacing()
{
    const uint32_t now = timeGetTime();
    const int32_t interval = int32_t(now - gShellState.lastFrameTime);
    // Adds the newest interval and takes off the one about to leave, so the window needn't be
    // summed again. This must come before the shift, which overwrites entry 0. With 30 leaving and
    // 50 arriving the sum grows by 20.
    gShellState.frameTimeSum += interval - gFrameIntervals[0];
    std::memmove(gFrameIntervals, gFrameIntervals + 1, sizeof gFrameIntervals - sizeof gFrameIntervals[0]);
    gFrameIntervals[kShellIntervalCount - 1] = interval;
    if (gShellState.frameTimeSum > 400) {
        // While the window totals over 400 ms, drawing alternates, so two frames in a row are
        // never skipped.
        gDrawThisFrame = gDrawThisFrame ? 0 : 1;
    } else {
        gDrawThisFrame = 1;
    }
    gShellState.lastFrameTime = now;
    // Overrides the decision only at the end, so the interval history stays current with skipping
    // disabled too.
    if (gShellState.noSkip) {
        gDrawThisFrame = 1;
    }
}

void Shell_ResetFramePacing()
{
    // The intervals and their sum must be cleared together or the running sum drifts. Restarting
    // the clock keeps a long pause from counting as one slow frame.
    std::memset(gFrameIntervals, 0, sizeof gFrameIntervals);
    gShellState.frameTimeSum = 0;
    gShellState.lastFrameTime = timeGetTime();
    gDrawThisFrame = 1;
}

void Display_MarkFramePending()
{
    PSXEMU_SuppressPresent = 1;
}

void Shell_DrawDebugRects()
{
    // The count is checked against the capacity as well, so a count that ran past the array does
    // not read beyond it.
    for (int32_t i = 0; i < gShellDebugRectCount && i < kShellDebugRectCapacity; ++i) {
        const ShellDebugRect& r = gShellDebugRects[i];
        const int16_t w = int16_t(r.right - r.left), h = int16_t(r.bottom - r.top);
        FillImage(VramRect{r.left, r.top, w, 1}, 255, 0, 255);
        FillImage(VramRect{r.left, r.bottom, w, 1}, 255, 0, 255);
        FillImage(VramRect{r.left, r.top, 1, h}, 255, 0, 255);
        FillImage(VramRect{r.right, r.top, 1, h}, 255, 0, 255);
    }
    // The list is emptied after drawing, so a rectangle must be added again for each frame that
    // should show it.
    gShellDebugRectCount = 0;
}

void Shell_UnlockVideoMemory()
{
    if (PSXEMU_VramLocked()) {
        PSXEMU_VramUnlock();
    }
}

void Shell_ConvertPixels(const uint16_t* source, uint16_t* destination, int32_t count)
{
    const bool type2 = PSXEMU_DispType == DISPTYPE_RGB565;
    for (int32_t i = 0; i < count; ++i) {
        const uint16_t p = source[i];
        // The source has 5-6-5 bits. For RGB565 only the lowest green bit is cleared, so 0xFFFF
        // becomes 0xFFDF; otherwise red and the upper five green bits move down one place, so
        // 0xFFFF becomes 0x7FFF. Each pixel depends only on its own index, so source and
        // destination may be the same buffer.
        destination[i] =
            type2 ? uint16_t(p & ~0x20u) : uint16_t(((p >> 1) & 0x7C00u) | ((p >> 1) & 0x03E0u) | (p & 0x1Fu));
    }
}

void Shell_DebugOutput(const char* text)
{
    OutputDebugStringA(text);
}

void Shell_ProfileStart()
{
    const uint64_t t = ReadTimeStamp();
    gProfileStart[0] = uint32_t(t);
    gProfileStart[1] = uint32_t(t >> 32);
}

int32_t Shell_ProfileStop()
{
    const uint64_t t = ReadTimeStamp();
    gProfileStop[0] = uint32_t(t);
    gProfileStop[1] = uint32_t(t >> 32);
    // Only the low halves are subtracted; the unsigned wrap keeps this right across a carry, so
    // 0xFFFFFFF0 to 0x10 gives 0x20. Spans of 2^31 cycles or more do not fit the result.
    const int32_t difference = int32_t(gProfileStop[0] - gProfileStart[0]);
    gProfileTotal += difference;
    return difference;
}
