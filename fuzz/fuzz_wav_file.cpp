// Fuzz target for the WAV file reader: the bytes are a whole file; what it takes must lie inside them.
#include "POS/SND.h"

#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    SND_WavInfo info;
    if (SND_ParseWav(data, size, &info)) {
        if (info.data < data || info.data + info.dataBytes > data + size ||
            info.dataBytes < uint32_t(info.channels) * info.bits / 8) {
            __builtin_trap();
        }
        uint32_t sum = 0;
        for (uint32_t i = 0; i < info.dataBytes; ++i) {
            sum += info.data[i];
        }
        static volatile uint32_t sink;
        sink = sum;
        (void)sink;
    }
    return 0;
}
