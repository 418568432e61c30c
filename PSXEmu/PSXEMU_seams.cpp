// The seams: errors, boxes, the sound tick and the frame count go to their modules (and are remembered for tests);
// the presentation calls have the least behaviour until the display module has them.
#include "PSXEmu/PSXEMU_seams.h"

#include "POS/SYS.h"
#include "POS/TMR.h"
#include "POS/VGA.h"
#include "PSXEmu/PSXEMU.h"
#include "PSXEmu/LIBSND.h"

#include <string>

namespace {

// Owned copies of the newest texts, so they can still be read after the caller's buffer is gone.
// Each new text replaces the one before it.
std::string gSeamLastError;
std::string gSeamLastBox;
int gSeamErrorCount = 0;
int gSeamTicks = 0;
int gSeamPresents = 0;

} // namespace

int32_t gPsxSeamShakeX = 0;
int32_t gPsxSeamShakeY = 0;
uint32_t gPsxSeamFlashRGB[3] = {0, 0, 0};
int32_t gPsxSeamFastFills = 0;

void PsxSeam_ErrorPush(const char* source, int32_t line, int32_t code, const char* text)
{
    // A null text is stored as an empty string, which keeps the pointer forwarded below non-null.
    gSeamLastError = text ? text : "";
    ++gSeamErrorCount;
    SYS_ErrorPush(source, line, code, gSeamLastError.c_str());
}

int PsxSeam_ErrorBox(const char* source, int32_t line, const char* text)
{
    gSeamLastBox = text ? text : "";
    // The text goes in as an argument to "%s", so a percent sign in it is printed and not read as
    // a conversion.
    return SYS_ErrorBox(source, line, "%s", gSeamLastBox.c_str());
}

// The pointer reaches into the stored string: copy the text if it must outlive the next push.
const char* PsxSeam_LastError()
{
    return gSeamLastError.c_str();
}
int PsxSeam_ErrorCount()
{
    return gSeamErrorCount;
}
const char* PsxSeam_LastBox()
{
    return gSeamLastBox.c_str();
}

void PsxSeam_SndTick()
{
    ++gSeamTicks;
    SndTick();
}
int PsxSeam_SndTickCount()
{
    return gSeamTicks;
}
uint32_t PsxSeam_SndTickDueIn(uint32_t now)
{
    return SndTickDueIn(now);
}

void PsxSeam_CountFrame()
{
    TMR_CountFrame();
}

// The last argument is ignored here; PsxSeam_CopyToFrontMode is the variant that forwards it.
void PsxSeam_CopyToFrontRect(int left, int top, int right, int bottom, int)
{
    ++gSeamPresents;
    const RECT rc{left, top, right, bottom};
    VGA_CopyToFrontRect(&_psxemu_videomem, &rc);
}
void PsxSeam_CopyToFrontMode(int left, int top, int right, int bottom, int mode)
{
    ++gSeamPresents;
    const RECT rc{left, top, right, bottom};
    VGA_CopyToFrontMode(&_psxemu_videomem, &rc, mode);
}
bool PsxSeam_IsFullScreen()
{
    return VGA_IsFullScreen() != 0;
}
void PsxSeam_PresentDirty(int left, int top, int width, int height)
{
    // Counts requests from the three presenting calls, whatever the display module then does;
    // PsxSeam_ClearDirty adds nothing.
    ++gSeamPresents;
    VGA_PresentDirty(&_psxemu_videomem, left, top, width, height);
}
void PsxSeam_ClearDirty()
{
    VGA_ClearDirty();
}
int PsxSeam_FrontWidth()
{
    const BMP_t* screen = VGA_GetScreen();
    // Without a screen, or with a width of zero or less, callers get 640.
    return screen && screen->width > 0 ? screen->width : 640;
}
int PsxSeam_PresentCount()
{
    return gSeamPresents;
}
