// Timer: all pacing reads the millisecond clock; this only raises its resolution and counts frames.
#include "POS/TMR.h"

#include "POS/SYS.h"

// Raises the system timer to its finest period, counts frames and runs one periodic callback at a
// time, which TMR_TimerProc reads from gTmr.
TMR_State_t gTmr = {};

namespace {

void CALLBACK TMR_TimerProc(UINT, UINT, DWORD_PTR, DWORD_PTR, DWORD_PTR)
{
    if (gTmr.callback) {
        gTmr.callback();
    }
}

} // namespace

int TMR_Init()
{
    TIMECAPS caps = {};
    if (timeGetDevCaps(&caps, sizeof caps) != TIMERR_NOERROR) {
        SYS_ErrorPush("POS\\TMR", 25, 0, "TMR_Init: timeGetDevCaps() failed !");
        return -1;
    }
    gTmr.minPeriod = caps.wPeriodMin;
    timeBeginPeriod(caps.wPeriodMin);
    return 0;
}

void TMR_CountFrame() { ++gTmr.frameCount; }
uint32_t TMR_GetFrameCount() { return gTmr.frameCount; }

int TMR_SetCallback(uint32_t periodMs, void (*callback)())
{
    // The old timer stops first, so if timeSetEvent fails none is left running.
    if (gTmr.timerId) {
        timeKillEvent(gTmr.timerId);
        gTmr.timerId = 0;
    }
    if (callback) {
        // A 16 ms period asks for a resolution of (16 + 19) / 10 = 3 ms.
        const MMRESULT id = timeSetEvent(periodMs, TMR_Resolution(periodMs), TMR_TimerProc, 0, TIME_PERIODIC);
        if (id == 0) {
            return -1;
        }
        gTmr.timerId = id;
    }
    gTmr.callback = callback;
    return 0;
}
