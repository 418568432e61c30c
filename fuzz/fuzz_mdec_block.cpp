// Fuzz target for the movie-frame library's block decoding: byte 0 gives the options, bytes 1 and 2 the run size;
// the rest are the block's run-length words, handed over with a header that declares exactly their size.
#include "PSXEmu/LIBPRESS/LIBPRESS.h"

#include <algorithm>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 3) {
        return 0;
    }
    MDEC_Init(1);
    const size_t words = std::min<size_t>((size - 3) / 4, 0xFFFF);
    std::vector<uint32_t> block(1 + words);
    block[0] = (kMdecBlockTag << 16) | uint32_t(words);
    std::memcpy(block.data() + 1, data + 3, words * 4);
    if (DecDCTin(block.data(), data[0] & 3) != 0) {
        return 0;
    }
    const int32_t n = int32_t(data[1] | data[2] << 8) * 16;
    while (gMdec.current < gMdec.end && DecDCTrun(n) == 0 && n > 0) {
    }
    return 0;
}
