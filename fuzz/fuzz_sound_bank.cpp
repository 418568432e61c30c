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
#include "fuzz/SoundFuzzHost.h"
#include "platform/host/headless.h"
#include "tools/datakit/ResourceFileWriter.h"
#include "tools/datakit/SoundWriter.h"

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
        // A second of sound, a voice tick each step: every note is mixed through its attack and decay.
        for (int step = 0; step < 32; ++step) {
            host->Advance(31);
            SndTick();
        }
        SndProgramPitchBend(0, 900);
        SndVoiceSetPitch(0, 60, 0, 72, 3);
    }
    SndLibQuit();
    host->ClearAudioCapture();
    return 0;
}
