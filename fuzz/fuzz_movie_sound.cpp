// Fuzz target for the movie sound part: byte 0 gives channels and bits, bytes 1-2 the samples per frame; the
// rest is the sound part.
#include "frontend/movie/MovieAudio.h"

#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 3) {
        return 0;
    }
    const int32_t channels = (data[0] & 1) ? 2 : 1;
    const int32_t bits = (data[0] & 2) ? 16 : 8;
    const int32_t samples = 3 + (data[1] | data[2] << 8) % 4096;
    MOV_SetAudioFormat(channels, bits);
    std::vector<uint8_t> out(size_t(channels * bits / 8 * samples));
    MOV_DecodeAudio(data + 3, size - 3, out.data(), samples);
    return 0;
}
