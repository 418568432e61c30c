// Shared set-up of the fuzz targets that read through the virtual disc: a data directory of the target's own
// (removed at exit) that the disc searches, and a headless host made afresh for every input, so that the hang
// guard, which counts clock reads since the last input, never adds up over a run.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>

#include "POS/SYS.h"
#include "PSXEmu/LIBCD.h"
#include "platform/host/headless.h"

namespace {

std::filesystem::path gDiscDir;

// The directory, made once; its files are written by the target under the names the disc looks for.
const std::filesystem::path& DiscFuzz_Dir(const char* tag)
{
    static const bool ready = [tag] {
        // In memory where the system has such a directory: the files are written anew for every input.
        const std::string leaf = std::string("kiv_fuzz_") + tag + "_" + std::to_string(::getpid());
        std::error_code failed;
        gDiscDir = std::filesystem::path("/dev/shm") / leaf;
        if (!std::filesystem::create_directories(gDiscDir, failed) || failed) {
            gDiscDir = std::filesystem::temp_directory_path() / leaf;
            std::filesystem::create_directories(gDiscDir);
        }
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(gDiscDir, ignored);
        });
        const std::string d = gDiscDir.string();
        return CdSetDataDirs(d.c_str(), d.c_str(), d.c_str()) == 0;
    }();
    if (!ready) {
        std::abort();
    }
    return gDiscDir;
}

// A fresh host for this input (the previous one is deleted).
HeadlessHost* DiscFuzz_Host(uint32_t quantum = 1)
{
    static std::unique_ptr<HeadlessHost> host;
    auto next = std::make_unique<HeadlessHost>();
    next->SetQuantum(quantum);
    next->SetAudioCapture(false); // mixed as time passes, never looked at
    Host_Set(next.get());
    host = std::move(next);
    return host.get();
}

} // namespace
