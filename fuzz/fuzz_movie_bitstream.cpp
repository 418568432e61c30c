// Fuzz target for the movie picture bitstream: byte 0 chooses the output flags and whether blocks refine the
// previous ones; the rest is one picture part, decoded into words, blocks, samples and a 2x2 macroblock.
#include "frontend/movie/MovieBitstream.h"
#include "frontend/movie/MovieTransform.h"

#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1) {
        return 0;
    }
    static const int32_t kFlags[] = {0, 6, 8, 9, 10};
    MOV_SetOutputFormat(64 * 2, 1 + data[0] % 4, kFlags[(data[0] >> 2) % 5]);
    std::vector<uint16_t> words(2048);
    const MovVlcResult r = MOV_VlcDecode(data + 1, size - 1, words.data(), words.size());
    MOV_SetQuant(r.quant);
    static int32_t store[6][64];
    int32_t samples[6][64];
    const int32_t* blocks[6] = {samples[0], samples[1], samples[2], samples[3], samples[4], samples[5]};
    std::vector<uint8_t> pixels(64 * 2 * 32);
    const uint16_t* w = words.data();
    const uint16_t* end = w + r.words;
    for (int mb = 0; mb < 8 && w < end; ++mb) {
        for (int b = 0; b < 6; ++b) {
            w = MOV_DecodeBlock(w, end, store[b], b >= 2);
            MOV_IDCT(store[b], samples[b]);
        }
        MOV_ConvertYCbCr(blocks, pixels.data());
    }
    return 0;
}
