// Fuzz target for the 6-bit compressed-sprite renderer: quad set-up and run stream from the input.
#include "CompSpriteFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return CompSpriteFuzz_Run(6, data, size);
}
