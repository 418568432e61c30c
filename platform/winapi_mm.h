// Clock, multimedia timer and joystick calls of our Windows stand-in (the winmm subset), over the host.
#pragma once

#include "platform/winapi_base.h"

using MMRESULT = UINT;
using DWORD_PTR = uintptr_t;
using UINT_PTR = uintptr_t;
using LPTIMECALLBACK = void(CALLBACK*)(UINT timerId, UINT msg, DWORD_PTR user, DWORD_PTR dw1, DWORD_PTR dw2);

inline constexpr MMRESULT MMSYSERR_NOERROR = 0;
inline constexpr MMRESULT MMSYSERR_ERROR = 1;
inline constexpr MMRESULT MMSYSERR_BADDEVICEID = 2;
inline constexpr MMRESULT MMSYSERR_NODRIVER = 6;
inline constexpr MMRESULT MMSYSERR_INVALPARAM = 11;
inline constexpr MMRESULT TIMERR_NOERROR = 0;
inline constexpr MMRESULT TIMERR_NOCANDO = 97;
inline constexpr MMRESULT JOYERR_NOERROR = 0;
inline constexpr MMRESULT JOYERR_PARMS = 165;
inline constexpr MMRESULT JOYERR_NOCANDO = 166;
inline constexpr MMRESULT JOYERR_UNPLUGGED = 167;

inline constexpr UINT TIME_ONESHOT = 0x0000;
inline constexpr UINT TIME_PERIODIC = 0x0001;
inline constexpr UINT TIME_CALLBACK_FUNCTION = 0x0000;

struct TIMECAPS
{
    UINT wPeriodMin;
    UINT wPeriodMax;
};
using LPTIMECAPS = TIMECAPS*;

// Joystick capabilities.
inline constexpr UINT JOYCAPS_HASZ = 0x0001;
inline constexpr UINT JOYCAPS_HASR = 0x0002;
inline constexpr UINT JOYCAPS_HASU = 0x0004;
inline constexpr UINT JOYCAPS_HASV = 0x0008;
inline constexpr UINT JOYCAPS_HASPOV = 0x0010;
inline constexpr UINT JOYCAPS_POV4DIR = 0x0020;
inline constexpr UINT JOYCAPS_POVCTS = 0x0040;

struct JOYCAPSA
{
    WORD wMid;
    WORD wPid;
    CHAR szPname[32];
    UINT wXmin;
    UINT wXmax;
    UINT wYmin;
    UINT wYmax;
    UINT wZmin;
    UINT wZmax;
    UINT wNumButtons;
    UINT wPeriodMin;
    UINT wPeriodMax;
    UINT wRmin;
    UINT wRmax;
    UINT wUmin;
    UINT wUmax;
    UINT wVmin;
    UINT wVmax;
    UINT wCaps;
    UINT wMaxAxes;
    UINT wNumAxes;
    UINT wMaxButtons;
    CHAR szRegKey[32];
    CHAR szOEMVxD[260];
};
using LPJOYCAPSA = JOYCAPSA*;

// joyGetPosEx flags.
inline constexpr DWORD JOY_RETURNX = 0x00000001;
inline constexpr DWORD JOY_RETURNY = 0x00000002;
inline constexpr DWORD JOY_RETURNZ = 0x00000004;
inline constexpr DWORD JOY_RETURNR = 0x00000008;
inline constexpr DWORD JOY_RETURNU = 0x00000010;
inline constexpr DWORD JOY_RETURNV = 0x00000020;
inline constexpr DWORD JOY_RETURNPOV = 0x00000040;
inline constexpr DWORD JOY_RETURNBUTTONS = 0x00000080;
inline constexpr DWORD JOY_RETURNRAWDATA = 0x00000100;
inline constexpr DWORD JOY_RETURNPOVCTS = 0x00000200;
inline constexpr DWORD JOY_RETURNCENTERED = 0x00000400;
inline constexpr DWORD JOY_USEDEADZONE = 0x00000800;
inline constexpr DWORD JOY_RETURNALL = 0x000000FF;
inline constexpr DWORD JOY_POVCENTERED = 0xFFFF;
inline constexpr DWORD JOY_POVFORWARD = 0;
inline constexpr DWORD JOY_POVRIGHT = 9000;
inline constexpr DWORD JOY_POVBACKWARD = 18000;
inline constexpr DWORD JOY_POVLEFT = 27000;
inline constexpr UINT JOYSTICKID1 = 0;
inline constexpr UINT JOYSTICKID2 = 1;

struct JOYINFOEX
{
    DWORD dwSize;
    DWORD dwFlags;
    DWORD dwXpos;
    DWORD dwYpos;
    DWORD dwZpos;
    DWORD dwRpos;
    DWORD dwUpos;
    DWORD dwVpos;
    DWORD dwButtons;
    DWORD dwButtonNumber;
    DWORD dwPOV;
    DWORD dwReserved1;
    DWORD dwReserved2;
};
using LPJOYINFOEX = JOYINFOEX*;

// Milliseconds of the host's clock, wrapping at 2^32.
DWORD WINAPI timeGetTime();
DWORD WINAPI GetTickCount();
MMRESULT WINAPI timeGetDevCaps(LPTIMECAPS caps, UINT size);
MMRESULT WINAPI timeBeginPeriod(UINT period);
MMRESULT WINAPI timeEndPeriod(UINT period);
// Timer id, or 0 on failure. Callbacks run on a timer thread; with lockstep workers, at the same points where
// workers run, once for each period that has passed.
MMRESULT WINAPI timeSetEvent(UINT delayMs, UINT resolutionMs, LPTIMECALLBACK proc, DWORD_PTR user, UINT flags);
MMRESULT WINAPI timeKillEvent(UINT timerId);

UINT WINAPI joyGetNumDevs();
MMRESULT WINAPI joyGetDevCapsA(UINT_PTR id, LPJOYCAPSA caps, UINT size);
MMRESULT WINAPI joyGetPosEx(UINT id, LPJOYINFOEX info);

// Fault points (platform/faults.h), each returning the armed result (default shown): "timeGetDevCaps"
// (TIMERR_NOCANDO), "timeBeginPeriod" (TIMERR_NOCANDO), "timeSetEvent" (0), "joyGetDevCapsA" (JOYERR_PARMS),
// "joyGetPosEx" (JOYERR_UNPLUGGED).

// ---- Media control: the command and string interfaces, and their error texts ----
// The host offers no device a media command can drive: opening one (CD audio included) reports that it is not
// installed, and a device id names no open device.
using MCIERROR = DWORD;
using MCIDEVICEID = UINT;

inline constexpr MCIERROR MCIERR_INVALID_DEVICE_ID = 257;
inline constexpr MCIERROR MCIERR_UNRECOGNIZED_COMMAND = 258;
inline constexpr MCIERROR MCIERR_DEVICE_NOT_INSTALLED = 259;
inline constexpr MCIERROR MCIERR_INVALID_DEVICE_NAME = 260;
inline constexpr MCIERROR MCIERR_MISSING_PARAMETER = 261;

inline constexpr UINT MCI_OPEN = 0x0801;
inline constexpr UINT MCI_CLOSE = 0x0802;
inline constexpr UINT MCI_PLAY = 0x0803;
inline constexpr UINT MCI_STOP = 0x0804;
inline constexpr UINT MCI_PAUSE = 0x0805;
inline constexpr UINT MCI_RESUME = 0x0806;
inline constexpr UINT MCI_SET = 0x0807;

inline constexpr DWORD MCI_NOTIFY = 0x0001;
inline constexpr DWORD MCI_WAIT = 0x0002;
inline constexpr DWORD MCI_FROM = 0x0004;
inline constexpr DWORD MCI_TO = 0x0008;
inline constexpr DWORD MCI_OPEN_TYPE = 0x0100;
inline constexpr DWORD MCI_SET_TIME_FORMAT = 0x0200;
inline constexpr DWORD MCI_FORMAT_TMSF = 10; // track, minute, second, frame: one byte each, track lowest

constexpr DWORD MCI_MAKE_TMSF(uint32_t track, uint32_t minute, uint32_t second, uint32_t frame)
{
    return DWORD((track & 0xFF) | (minute & 0xFF) << 8 | (second & 0xFF) << 16 | (frame & 0xFF) << 24);
}

struct MCI_GENERIC_PARMS
{
    DWORD_PTR dwCallback;
};

struct MCI_OPEN_PARMSA
{
    DWORD_PTR dwCallback;
    MCIDEVICEID wDeviceID; // out
    LPCSTR lpstrDeviceType;
    LPCSTR lpstrElementName;
    LPCSTR lpstrAlias;
};

struct MCI_SET_PARMS
{
    DWORD_PTR dwCallback;
    DWORD dwTimeFormat;
    DWORD dwAudio;
};

struct MCI_PLAY_PARMS
{
    DWORD_PTR dwCallback; // the window told when the play ends (with MCI_NOTIFY)
    DWORD dwFrom;
    DWORD dwTo;
};

MCIERROR WINAPI mciSendCommandA(MCIDEVICEID device, UINT message, DWORD_PTR flags, DWORD_PTR params);
// "verb device [arguments]": a device named by its type is opened for the command and closed after it.
MCIERROR WINAPI mciSendStringA(LPCSTR command, LPSTR returnText, UINT returnLength, HWND callback);
BOOL WINAPI mciGetErrorStringA(MCIERROR error, LPSTR text, UINT length);
