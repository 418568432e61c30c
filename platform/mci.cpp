// Media control over the host: the command and string forms and their error texts. The desktop has no device
// these commands can drive (no CD-audio drive plays tracks here), so an open reports the device as not installed
// and every command to a device id finds no open device.
#include "platform/winapi_mm.h"

#include <cstdio>
#include <strings.h>

namespace {

// Device types a media command may name; none of them has a device behind it on the host.
constexpr const char* kKnownTypes[] = {"cdaudio", "waveaudio", "sequencer", "avivideo"};

bool KnownType(const char* type)
{
    for (const char* known : kKnownTypes) {
        if (type && strcasecmp(type, known) == 0) {
            return true;
        }
    }
    return false;
}

MCIERROR OpenDevice(const char* type)
{
    if (!type || !*type) {
        return MCIERR_MISSING_PARAMETER;
    }
    return KnownType(type) ? MCIERR_DEVICE_NOT_INSTALLED : MCIERR_INVALID_DEVICE_NAME;
}

} // namespace

MCIERROR WINAPI mciSendCommandA(MCIDEVICEID, UINT message, DWORD_PTR flags, DWORD_PTR params)
{
    switch (message) {
    case MCI_OPEN: {
        auto* open = reinterpret_cast<MCI_OPEN_PARMSA*>(params);
        if (!open || !(flags & MCI_OPEN_TYPE)) {
            return MCIERR_MISSING_PARAMETER;
        }
        open->wDeviceID = 0;
        return OpenDevice(open->lpstrDeviceType);
    }
    case MCI_CLOSE:
    case MCI_PLAY:
    case MCI_STOP:
    case MCI_PAUSE:
    case MCI_RESUME:
    case MCI_SET:
        return MCIERR_INVALID_DEVICE_ID; // no device is ever open
    default:
        return MCIERR_UNRECOGNIZED_COMMAND;
    }
}

MCIERROR WINAPI mciSendStringA(LPCSTR command, LPSTR returnText, UINT returnLength, HWND)
{
    if (returnText && returnLength > 0) {
        returnText[0] = 0;
    }
    if (!command) {
        return MCIERR_MISSING_PARAMETER;
    }
    char verb[16] = {}, device[64] = {};
    if (std::sscanf(command, " %15s %63s", verb, device) < 1) {
        return MCIERR_MISSING_PARAMETER;
    }
    static const char* const kVerbs[] = {"open", "close", "play", "stop", "pause", "resume", "set", "status"};
    bool knownVerb = false;
    for (const char* v : kVerbs) {
        knownVerb = knownVerb || strcasecmp(verb, v) == 0;
    }
    if (!knownVerb) {
        return MCIERR_UNRECOGNIZED_COMMAND;
    }
    // A device named by its type is opened for the command first; an alias would name an open device.
    return KnownType(device) ? OpenDevice(device) : (*device ? MCIERR_INVALID_DEVICE_NAME : MCIERR_MISSING_PARAMETER);
}

BOOL WINAPI mciGetErrorStringA(MCIERROR error, LPSTR text, UINT length)
{
    const char* message = nullptr;
    switch (error) {
    case 0:
        message = "The command was carried out.";
        break;
    case MCIERR_INVALID_DEVICE_ID:
        message = "The device id names no open device.";
        break;
    case MCIERR_UNRECOGNIZED_COMMAND:
        message = "The command is not known.";
        break;
    case MCIERR_DEVICE_NOT_INSTALLED:
        message = "There is no such device on this system.";
        break;
    case MCIERR_INVALID_DEVICE_NAME:
        message = "The device type is not known.";
        break;
    case MCIERR_MISSING_PARAMETER:
        message = "The command lacks a parameter.";
        break;
    default:
        break;
    }
    if (text && length > 0) {
        std::snprintf(text, length, "%s", message ? message : "");
    }
    return message ? TRUE : FALSE;
}
