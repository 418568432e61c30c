// Fuzz target: a 'pQES' sequence opened on a small bank and played over virtual time, with loops, stops and
// a chained replay; every pass must end and no read may leave the data.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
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
    std::vector<uint8_t> seq(data, data + (data ? size : 0));
    SndLibInit();
    // Bank 0 from the first bank seed: u32 header length, header, body.
    static const std::vector<uint8_t> bank = SoundFuzz_BankSeeds()[0].bytes;
    const uint32_t headerSize = uint32_t(bank[0] | (bank[1] << 8) | (bank[2] << 16) | (bank[3] << 24));
    SndBankOpen(bank.data() + 4, headerSize);
    LoadSamples(bank.data() + 4 + headerSize, uint32_t(bank.size() - 4 - headerSize), 0);
    const int32_t slot = SeqOpen(seq.data(), uint32_t(seq.size()), 0);
    if (slot >= 0) {
        SeqSetNext(slot, int16_t(slot));
        SeqPlay(slot, 1, 3);
        // Two seconds of play: the input's own delta times and tempo reach any event within them, and the
        // voices are mixed (the costly part) for no longer than that.
        for (int step = 0; step < 64; ++step) {
            host->Advance(31);
            SndTick();
            if (step == 32) {
                SeqPause(slot);
                SeqPlay(slot, 1, 0);
            }
        }
        SeqGetPosition(slot);
        SeqClose(slot);
    }
    SndLibQuit();
    host->ClearAudioCapture();
    return 0;
}
