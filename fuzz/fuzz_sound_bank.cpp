// Fuzz target: a sound bank header and body (input: u32 header length, header, body) opened, loaded over a small
// "sounds.dat", and played: every program and a spread of keys, with the clock running the envelopes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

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
        const auto dir = std::filesystem::temp_directory_path() / ("kiv_fuzz_bank_" + std::to_string(::getpid()));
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

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    HeadlessHost* host = Setup();
    if (!data || size < 4) {
        return 0;
    }
    uint32_t headerSize = 0;
    std::memcpy(&headerSize, data, 4);
    headerSize = std::min<uint32_t>(headerSize, uint32_t(size - 4));
    // Exact-size copies, so any read past either resource is caught.
    std::vector<uint8_t> header(data + 4, data + 4 + headerSize);
    std::vector<uint8_t> body(data + 4 + headerSize, data + size);
    SndLibInit();
    const int slot = SndBankOpen(header.data(), uint32_t(header.size()));
    if (slot >= 0) {
        LoadSamples(body.data(), uint32_t(body.size()), slot);
        for (int program = 0; program < 130; program += 3) {
            SndPlayNote(slot * 256 + program, (program % 128) * 256, 127, 64);
        }
        for (int step = 0; step < 40; ++step) {
            host->Advance(200);
            SndTick();
        }
        SndProgramPitchBend(0, 900);
        SndVoiceSetPitch(0, 60, 0, 72, 3);
    }
    SndLibQuit();
    host->ClearAudioCapture();
    return 0;
}
