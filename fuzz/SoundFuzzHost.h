// Shared set-up of the sound fuzz targets: a headless host per input and a "sounds.dat" of their own.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>

#include "POS/SYS.h"
#include "PSXEmu/LIBSND.h"
#include "platform/host/headless.h"
#include "tools/datakit/ResourceFileWriter.h"
#include "tools/datakit/SoundWriter.h"

namespace {

std::filesystem::path gDir; // holds the target's own "sounds.dat"

// Loads a bank's samples with the target's directory as the current one (the file is opened by bare name).
void LoadSamples(const uint8_t* body, uint32_t size, int slot)
{
    const std::filesystem::path back = std::filesystem::current_path();
    std::filesystem::current_path(gDir);
    SndBankLoadSamples(body, size, slot);
    std::filesystem::current_path(back);
}

// A fresh host for every input, without a clock step: the hang guard counts reads since the last input, shown
// frame or dialog, and the targets give none, so a host kept across inputs would call a long run hung.
HeadlessHost* Setup()
{
    static const bool ready = [] {
        const auto dir = std::filesystem::temp_directory_path() / ("kiv_fuzz_sound_" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir);
        DataKit_WriteFile(dir / "sounds.dat", SoundFuzz_SoundsDat());
        gDir = dir;
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(gDir, ignored);
        });
        return true;
    }();
    (void)ready;
    static std::unique_ptr<HeadlessHost> host;
    auto next = std::make_unique<HeadlessHost>();
    next->SetQuantum(0);
    next->SetAudioCapture(false); // mixed as time passes, never looked at
    Host_Set(next.get());
    host = std::move(next);
    SYS_SetOutputDevice(reinterpret_cast<HWND>(uintptr_t(0x1000)));
    return host.get();
}

} // namespace
