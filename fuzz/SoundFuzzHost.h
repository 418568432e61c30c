// Shared set-up of the sound fuzz targets: a headless host without a clock step and a "sounds.dat" of their own.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <filesystem>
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

HeadlessHost* Setup()
{
    static HeadlessHost* host = [] {
        auto* h = new HeadlessHost();
        h->SetQuantum(0);
        Host_Set(h);
        SYS_SetOutputDevice(reinterpret_cast<HWND>(uintptr_t(0x1000)));
        const auto dir = std::filesystem::temp_directory_path() / ("kiv_fuzz_sound_" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir);
        DataKit_WriteFile(dir / "sounds.dat", SoundFuzz_SoundsDat());
        gDir = dir;
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(gDir, ignored);
        });
        return h;
    }();
    return host;
}

} // namespace
