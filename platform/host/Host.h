// The narrow seam under the platform stand-in: time, input events, the visible frame, audio, joystick, drives.
// Hosts deliver; all Windows behaviour lives above this seam in platform/.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// One input or window event, as a device or the desktop reports it.
struct HostEvent {
    enum class Kind : uint8_t {
        None,
        KeyDown,  // vk, scan, repeat; alt set while Alt is held (becomes WM_SYSKEYDOWN)
        KeyUp,    // vk, scan; alt as above
        Char,     // ch: a typed character in the OEM code page (CP850), right after the KeyDown that typed it
        Activate, // active: application gained (true) or lost (false) the focus
        Close,    // the window's close button
        Paint,    // the window needs repainting
        Message,  // a window message the desktop sends (focus, menus, palette): message, wParam, lParam
        Quit,     // the terminal or the system ends the program (a signal): no question is asked
    };
    Kind kind = Kind::None;
    uint32_t vk = 0;
    uint32_t scan = 0;
    bool repeat = false;
    bool alt = false;
    bool active = false;
    uint8_t ch = 0;
    uint32_t message = 0;
    uintptr_t wParam = 0;
    intptr_t lParam = 0;
};

// The visible buffer: pixels stay valid only for the duration of the Show call.
struct HostFrame {
    const void* pixels = nullptr;
    int width = 0;
    int height = 0;
    int pitch = 0;        // bytes per row
    int bitsPerPixel = 0; // 8 (palette), 16, 24 or 32
    uint32_t redMask = 0, greenMask = 0, blueMask = 0;
    const uint8_t* palette = nullptr; // 256 entries of r, g, b, flags when bitsPerPixel is 8
};

struct HostAudioFormat {
    uint32_t sampleRate = 22050;
    uint16_t channels = 2;
    uint16_t bitsPerSample = 16;
};

// What a host pulls audio from (the stand-in's mixer). Called on the host's audio thread, or inline headless.
class HostAudioSource
{
public:
    virtual ~HostAudioSource() = default;
    // Writes frames of interleaved samples in the opened format.
    virtual void Mix(void* out, uint32_t frames) = 0;
};

struct HostJoyCaps {
    uint32_t xMin = 0, xMax = 65535, yMin = 0, yMax = 65535;
    uint32_t zMin = 0, zMax = 65535, rMin = 0, rMax = 65535;
    uint32_t numButtons = 0;
    uint32_t numAxes = 2;
    bool hasZ = false, hasR = false, hasPov4 = false;
};

struct HostJoyState {
    uint32_t x = 32767, y = 32767, z = 32767, r = 32767;
    uint32_t buttons = 0;
    uint32_t pov = 0xFFFF; // 0, 9000, 18000, 27000, or centred
};

struct HostDrive {
    unsigned type = 1;  // DRIVE_* value; 1 = no root
    std::string root;   // host directory the drive's root maps to
};

class Host
{
public:
    virtual ~Host() = default;

    // Milliseconds, wrapping at 2^32. The headless host's clock is virtual.
    virtual uint32_t NowMs() = 0;
    // Sleep or yield; the headless host advances its clock and runs lockstep workers.
    virtual void Idle(uint32_t sleepMs) = 0;
    virtual bool NextEvent(HostEvent& e) = 0;
    virtual void Show(const HostFrame& frame) = 0;
    virtual void SetCursorVisible(bool visible) = 0;
    // Returns the button id (IDOK, IDYES, IDNO...). Text and caption are UTF-8.
    virtual int ShowMessageBox(const char* text, const char* caption, unsigned type) = 0;
    // Returns false on cancel; out receives a host path.
    virtual bool ChooseFile(const char* title, const char* dir, const char* filter, char* out, size_t outSize) = 0;

    virtual bool AudioOpen(const HostAudioFormat& format, HostAudioSource* source) = 0;
    virtual void AudioClose() = 0;
    virtual void AudioLock() = 0;
    virtual void AudioUnlock() = 0;

    virtual int JoyCount() = 0;
    virtual bool JoyCaps(int id, HostJoyCaps& caps) = 0;
    virtual bool JoyRead(int id, HostJoyState& state) = 0;

    // Drive letters 'C'..'Z'.
    virtual HostDrive Drive(char letter) = 0;
    // When true, worker threads run only while the game thread waits (deterministic runs).
    virtual bool LockstepThreads() = 0;
};

// The process's host; set once at start-up (or by a test fixture).
Host* Host_Get();
void Host_Set(Host* host);

// The host KIV_HOST names ("sdl" or "headless"); SDL by default when it was built and a display is there.
// The returned host lives until the process ends.
Host* Host_CreateFromEnvironment();
// The drive table the environment gives, for any host: C: fixed at the starting directory, D: a CD-ROM at
// KIV_CDROM when that is set, every other letter without a root.
HostDrive Host_DefaultDrive(char letter);
// KIV_FRAMES as a count of shown frames: 1 to 4294967295, digits only. False (and out untouched) otherwise.
bool Host_ParseFrameCount(const char* text, uint64_t* out);
