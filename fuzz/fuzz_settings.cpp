// Fuzz target: the settings file "kiv2.ini" read over the default controls of a pad with eight buttons.
#include "engine/input/Controls.h"
#include "engine/input/PadBit.h"
#include "platform/host/headless.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace {

char gDir[] = "/tmp/kiv_fuzz_settings_XXXXXX";

void RemoveDir()
{
    if (chdir("/") == 0) {
        rmdir(gDir);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static HeadlessHost* host = nullptr;
    if (!host) {
        host = new HeadlessHost();
        HeadlessJoystick pad;
        pad.caps.numButtons = 8;
        host->SetJoysticks({pad});
        Host_Set(host);
        if (!mkdtemp(gDir) || chdir(gDir) != 0) {
            std::abort();
        }
        std::atexit(RemoveDir);
        gControlsSettingsWarnings = false;
    }
    FILE* file = std::fopen("kiv2.ini", "wb");
    if (!file) {
        std::abort();
    }
    if (size > 0) {
        std::fwrite(data, 1, size, file);
    }
    std::fclose(file);
    Controls_Init();
    // Whatever the file said, a binding holds only bits the tables know of, and the names stay terminated.
    for (int b = 0; b < kControlsButtonCount; ++b) {
        if (gButtonBindings[b] & 0x0E000000u) {
            std::abort();
        }
    }
    char text[32];
    Controls_FormatText("\x05\x07\x09\x0a\x0b\x13", text, sizeof text, 1);
    if (Controls_SaveSettings() != 1) {
        std::abort();
    }
    std::remove("kiv2.ini");
    return 0;
}
