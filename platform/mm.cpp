// Clock, multimedia timers and joysticks of the Windows stand-in, over the host.
#include "platform/faults.h"
#include "platform/host/Host.h"
#include "platform/kernel_internal.h"
#include "platform/winapi_kernel.h"
#include "platform/winapi_mm.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace {

// Gives out the host's millisecond clock, runs timer callbacks and reports the host's game pads. A
// timer is shared between the id map and whoever is running or killing it, so it outlives its
// removal from the map. timeSetEvent picks one of two drivers: in lockstep mode the timer just
// gets a due time and Mm_RunDueTimers calls it once the clock has reached that time; otherwise a
// thread of its own sleeps and calls. timeKillEvent ends both kinds. The joystick calls keep no
// state here and ask the host each time.
struct Timer
{
    UINT id = 0;
    UINT delay = 1;
    bool periodic = false;
    LPTIMECALLBACK proc = nullptr;
    DWORD_PTR user = 0;
    uint32_t due = 0; // lockstep: clock value of the next call
    bool lockstep = false;
    // Atomic because Mm_RunDueTimers reads it without holding m.
    std::atomic<bool> stop{false};
    std::thread thread; // free mode
    std::mutex m;
    std::condition_variable cv;
};

// Guards gTimers and gNextTimer. It is released before a callback runs or a thread is joined, so
// callbacks may set and kill timers themselves.
std::mutex gTimerMutex;
std::map<UINT, std::shared_ptr<Timer>> gTimers;
UINT gNextTimer = 1;
// Lets Mm_RunDueTimers and Mm_AnyTimer answer without taking gTimerMutex.
std::atomic<int> gTimerCount{0};
thread_local bool tInTimer = false;

// Deadlines are added up from the start time instead of measured after each call, so the time
// spent in a callback does not make a periodic timer drift.
void FreeTimerThread(std::shared_ptr<Timer> t)
{
    tInTimer = true;
    auto next = std::chrono::steady_clock::now();
    for (;;) {
        next += std::chrono::milliseconds(t->delay);
        {
            std::unique_lock<std::mutex> lock(t->m);
            // True means stop was set, so the thread ends without another call; false means the
            // deadline passed.
            if (t->cv.wait_until(lock, next, [&] { return t->stop.load(); })) {
                return;
            }
        }
        t->proc(t->id, 0, t->user, 0, 0);
        if (!t->periodic) {
            return;
        }
    }
}

uint32_t Now()
{
    Host* host = Host_Get();
    return host ? host->NowMs() : 0;
}

} // namespace

void Mm_RunDueTimers()
{
    if (gTimerCount.load() == 0) {
        return;
    }
    uint32_t now = Now();
    std::vector<std::shared_ptr<Timer>> due;
    {
        // The due timers are copied out under the lock and called after it is released. The copies
        // also keep a timer alive if a callback kills it.
        std::lock_guard<std::mutex> lock(gTimerMutex);
        for (auto& [id, t] : gTimers) {
            // The signed difference stays right when the 32-bit clock wraps: with due at 5 and now
            // at 0xFFFFFFFE it is -7, so not yet due.
            if (t->lockstep && int32_t(now - t->due) >= 0) {
                due.push_back(t);
            }
        }
    }
    for (auto& t : due) {
        // One call for each period that has passed; a long wait is caught up, a bounded number of times.
        for (int n = 0; n < 1000 && !t->stop && int32_t(now - t->due) >= 0; ++n) {
            // Moved on before the call, so a nested run from inside the callback does not repeat
            // this period. With due 100, delay 10 and now 135, the loop calls four times and
            // leaves due at 140.
            t->due += t->delay;
            tInTimer = true;
            t->proc(t->id, 0, t->user, 0, 0);
            tInTimer = false;
            if (!t->periodic) {
                // If the callback already killed the timer, the id is no longer found and this
                // does nothing.
                timeKillEvent(t->id);
                break;
            }
        }
    }
}

bool Mm_AnyTimer()
{
    return gTimerCount.load() != 0;
}

DWORD WINAPI timeGetTime()
{
    return Now();
}

DWORD WINAPI GetTickCount()
{
    return Now();
}

MMRESULT WINAPI timeGetDevCaps(LPTIMECAPS caps, UINT size)
{
    int32_t r = 0;
    if (Fault_Hit("timeGetDevCaps", &r)) {
        return r ? MMRESULT(r) : TIMERR_NOCANDO;
    }
    if (!caps || size < sizeof(TIMECAPS)) {
        return TIMERR_NOCANDO;
    }
    caps->wPeriodMin = 1;
    caps->wPeriodMax = 1000000;
    return TIMERR_NOERROR;
}

MMRESULT WINAPI timeBeginPeriod(UINT period)
{
    int32_t r = 0;
    if (Fault_Hit("timeBeginPeriod", &r)) {
        return r ? MMRESULT(r) : TIMERR_NOCANDO;
    }
    return period == 0 ? TIMERR_NOCANDO : TIMERR_NOERROR;
}

MMRESULT WINAPI timeEndPeriod(UINT period)
{
    return period == 0 ? TIMERR_NOCANDO : TIMERR_NOERROR;
}

// Returns the new id, or 0 on failure, which is why ids start at 1. The accepted delays match the
// range that timeGetDevCaps reports.
MMRESULT WINAPI timeSetEvent(UINT delayMs, UINT, LPTIMECALLBACK proc, DWORD_PTR user, UINT flags)
{
    int32_t r = 0;
    if (Fault_Hit("timeSetEvent", &r) || !proc || delayMs == 0 || delayMs > 1000000) {
        return MMRESULT(r);
    }
    auto t = std::make_shared<Timer>();
    t->delay = delayMs;
    t->periodic = (flags & TIME_PERIODIC) != 0;
    t->proc = proc;
    t->user = user;
    t->lockstep = Kernel_IsLockstep();
    {
        std::lock_guard<std::mutex> lock(gTimerMutex);
        t->id = gNextTimer++;
        gTimers[t->id] = t;
    }
    if (t->lockstep) {
        t->due = Now() + delayMs;
    } else {
        try {
            t->thread = std::thread(FreeTimerThread, t);
        } catch (...) {
            // The count has not been raised yet, so removing the map entry is all the undoing
            // needed.
            std::lock_guard<std::mutex> lock(gTimerMutex);
            gTimers.erase(t->id);
            return 0;
        }
    }
    ++gTimerCount;
    return t->id;
}

// The entry leaves the map first, so a second kill of the same id gets an error and the count
// drops once.
MMRESULT WINAPI timeKillEvent(UINT timerId)
{
    std::shared_ptr<Timer> t;
    {
        std::lock_guard<std::mutex> lock(gTimerMutex);
        auto it = gTimers.find(timerId);
        if (it == gTimers.end()) {
            return MMSYSERR_INVALPARAM;
        }
        t = it->second;
        gTimers.erase(it);
    }
    --gTimerCount;
    {
        // Setting stop under the timer's own lock keeps the notify from falling between the
        // thread's check and its sleep.
        std::lock_guard<std::mutex> lock(t->m);
        t->stop = true;
    }
    t->cv.notify_all();
    if (t->thread.joinable()) {
        // A callback that kills its own timer cannot wait for itself.
        if (tInTimer && t->thread.get_id() == std::this_thread::get_id()) {
            // A std::thread that is still joinable when destroyed ends the program, so it has to
            // be detached here.
            t->thread.detach();
        } else {
            // Waiting here means that no callback is still running when the call returns.
            t->thread.join();
        }
    }
    return TIMERR_NOERROR;
}

// ---- Joysticks -------------------------------------------------------------------------------------------------

UINT WINAPI joyGetNumDevs()
{
    Host* host = Host_Get();
    return host ? UINT(std::max(0, host->JoyCount())) : 0;
}

MMRESULT WINAPI joyGetDevCapsA(UINT_PTR id, LPJOYCAPSA caps, UINT size)
{
    int32_t r = 0;
    if (Fault_Hit("joyGetDevCapsA", &r)) {
        return r ? MMRESULT(r) : JOYERR_PARMS;
    }
    Host* host = Host_Get();
    if (!caps || size < sizeof(JOYCAPSA)) {
        return JOYERR_PARMS;
    }
    if (!host) {
        return MMSYSERR_NODRIVER;
    }
    // A negative count is clamped first; cast to unsigned it would let every id through.
    if (id >= UINT_PTR(std::max(0, host->JoyCount()))) {
        return JOYERR_PARMS;
    }
    HostJoyCaps hc;
    if (!host->JoyCaps(int(id), hc)) {
        return JOYERR_UNPLUGGED;
    }
    std::memset(caps, 0, sizeof *caps);
    std::snprintf(caps->szPname, sizeof caps->szPname, "Game pad %u", unsigned(id) + 1);
    caps->wXmin = hc.xMin;
    caps->wXmax = hc.xMax;
    caps->wYmin = hc.yMin;
    caps->wYmax = hc.yMax;
    caps->wZmin = hc.zMin;
    caps->wZmax = hc.zMax;
    caps->wRmin = hc.rMin;
    caps->wRmax = hc.rMax;
    caps->wNumButtons = hc.numButtons;
    caps->wMaxButtons = 32;
    caps->wNumAxes = hc.numAxes;
    caps->wMaxAxes = 6;
    caps->wPeriodMin = 10;
    caps->wPeriodMax = 1000;
    caps->wCaps = (hc.hasZ ? JOYCAPS_HASZ : 0) | (hc.hasR ? JOYCAPS_HASR : 0) |
                  (hc.hasPov4 ? (JOYCAPS_HASPOV | JOYCAPS_POV4DIR) : 0);
    return JOYERR_NOERROR;
}

MMRESULT WINAPI joyGetPosEx(UINT id, LPJOYINFOEX info)
{
    int32_t r = 0;
    if (Fault_Hit("joyGetPosEx", &r)) {
        return r ? MMRESULT(r) : JOYERR_UNPLUGGED;
    }
    Host* host = Host_Get();
    if (!info || info->dwSize < sizeof(JOYINFOEX)) {
        return JOYERR_PARMS;
    }
    if (!host) {
        return MMSYSERR_NODRIVER;
    }
    if (id >= UINT(std::max(0, host->JoyCount()))) {
        return JOYERR_PARMS;
    }
    HostJoyState s;
    if (!host->JoyRead(int(id), s)) {
        return JOYERR_UNPLUGGED;
    }
    DWORD flags = info->dwFlags;
    info->dwXpos = (flags & JOY_RETURNX) ? s.x : 0;
    info->dwYpos = (flags & JOY_RETURNY) ? s.y : 0;
    info->dwZpos = (flags & JOY_RETURNZ) ? s.z : 0;
    info->dwRpos = (flags & JOY_RETURNR) ? s.r : 0;
    info->dwUpos = 0;
    info->dwVpos = 0;
    info->dwButtons = (flags & JOY_RETURNBUTTONS) ? s.buttons : 0;
    info->dwButtonNumber = 0;
    // Each round clears the lowest set bit, so the loop counts pressed buttons: 0x0B goes to 0x0A,
    // 0x08, 0 and gives 3.
    for (uint32_t b = s.buttons; b; b &= b - 1) {
        ++info->dwButtonNumber;
    }
    info->dwPOV = (flags & JOY_RETURNPOV) ? s.pov : JOY_POVCENTERED;
    return JOYERR_NOERROR;
}
