// Fuzz target for frames and disc audio taken out of the stream ring: byte 0 gives the mode (bit 0 audio, with
// 2,336-byte sectors) and the destination's header count (bits 1-4); the rest is the stream image, opened as the
// disc image and played with the clock running at the frame pace. Every delivered frame lies inside the
// destination.
#include "POS/SND.h"
#include "PSXEmu/LIBCD_stream.h"
#include "PSXEmu/LIBSND_stream.h"
#include "fuzz/DiscFuzz.h"
#include "tools/datakit/ResourceFileWriter.h"

#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::filesystem::path& dir = DiscFuzz_Dir("stream");
    if (size < 1 || size > 65536) {
        return 0;
    }
    const bool audio = data[0] & 1;
    const int32_t headerArea = (data[0] >> 1) & 15;
    if (!DataKit_WriteFile(dir / "fuzz.str", std::vector<uint8_t>(data + 1, data + size))) {
        std::abort();
    }
    HeadlessHost* host = DiscFuzz_Host();
    SYS_SetOutputDevice(reinterpret_cast<HWND>(uintptr_t(0x1000)));
    if (SND_Init(22050, 16, 1) != 0 || CdOpenImage("\\FUZZ.STR;1", 1) != 1) {
        std::abort();
    }
    // Exactly the destination's size and a guard byte after it.
    std::vector<uint8_t> destination(size_t(headerArea) * (kStHeaderBytes + kStPayloadBytes) + 1, 0);
    uint8_t* const begin = destination.data();
    destination.back() = 0xA5;
    if (StSetRing(headerArea > 0 ? begin : nullptr, headerArea) == 0 && StStart(audio ? kStAudioMode : 0) >= 0) {
        for (int k = 0; k < 40; ++k) {
            uint8_t *frame = nullptr, *headers = nullptr;
            if (StReadFrame(&frame, &headers) == 1 && headerArea > 0 &&
                (headers != begin || frame != begin + size_t(headerArea) * kStHeaderBytes)) {
                std::abort();
            }
            if (destination.back() != 0xA5) {
                std::abort();
            }
            // Every frame delivered and the disc audio stopped: later calls return at once and nothing plays.
            if (gStream.pending <= 0) {
                break;
            }
            host->Advance(67);
        }
    }
    StClear();
    _LIBSND_stream_stop();
    CdCloseImage();
    SND_Shutdown();
    return 0;
}
