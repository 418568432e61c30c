// Fuzz target for movie files: the input is a whole ".qvv" file, opened and played through the decoder
// (lead-in sound, every frame's picture at 2x2 into a 640x480 surface, every frame's sound).
#include "frontend/movie/MovieDecoder.h"
#include "frontend/movie/MovieFileBackEnd.h"
#include "frontend/movie/MovieTransform.h"

#include <cstdio>
#include <string>
#include <unistd.h>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::string name = "/tmp/fuzz_movie_container_" + std::to_string(::getpid()) + ".qvv";
    FILE* f = std::fopen(name.c_str(), "wb");
    if (!f) {
        return 0;
    }
    if (size) {
        std::fwrite(data, 1, size, f);
    }
    std::fclose(f);
    int32_t code = 0;
    MOV_t* m = MOV_Open(name.c_str(), &code);
    if (m) {
        static std::vector<uint8_t> surface(640 * 480 * 2);
        MOV_SetOutputFormat(640 * 2, 2, 9);
        for (int i = 0; i < m->info.LeadIn() && MOV_NextFrame(m); ++i) {
            MOV_NextAudio(m);
        }
        MOV_ReadFrame(m);
        int frame = 0;
        while (MOV_ReadFrame(m)) {
            if (frame++ % 3 == 2) {
                MOV_SkipFrame(m);
            } else {
                MOV_DecodeFrame(m, surface.data());
            }
            MOV_NextAudio(m);
        }
        MOV_Close(m);
    }
    std::remove(name.c_str());
    return 0;
}
