// Movie decoding: the integer inverse transform per block (M2), and a whole 320x240 frame decoded at 2x2 into a
// 640x480 16-bit surface (M1), from a movie made by the data kit's writer.
#include "frontend/movie/MovieDecoder.h"
#include "frontend/movie/MovieTransform.h"
#include "tools/datakit/QvvWriter.h"
#include "tools/datakit/ResourceFileWriter.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// 256 sparse blocks like a movie's: a DC word and ten small coefficients.
std::vector<int32_t> SparseBlocks()
{
    std::mt19937 rng(1);
    std::vector<int32_t> blocks(64 * 256, 0);
    for (size_t b = 0; b < 256; ++b) {
        for (int i = 0; i < 10; ++i) {
            blocks[b * 64 + rng() % 64] = int32_t(rng() % 200) - 100;
        }
        blocks[b * 64] = int32_t(rng() % 2048);
    }
    return blocks;
}

template <void (*Transform)(const int32_t*, int32_t*)> void BM_MovieIdct(benchmark::State& state)
{
    const std::vector<int32_t> blocks = SparseBlocks();
    int32_t out[64];
    size_t b = 0;
    for (auto _ : state) {
        Transform(blocks.data() + b * 64, out);
        benchmark::DoNotOptimize(out);
        b = (b + 1) & 255;
    }
    state.SetItemsProcessed(int64_t(state.iterations()));
}

void BM_MovieIdctScalar(benchmark::State& state)
{
    BM_MovieIdct<MOV_IDCT>(state);
}
BENCHMARK(BM_MovieIdctScalar);

void BM_MovieIdctSimd(benchmark::State& state)
{
    if (!MOV_DetectSimd()) {
        state.SkipWithError("the processor lacks SSE4.1");
        return;
    }
    BM_MovieIdct<MOV_IDCT_SIMD>(state);
}
BENCHMARK(BM_MovieIdctSimd);

// range(0): 1 with the processor's transform, 0 with the plain one.
void BM_MovieFrame320x240To640x480(benchmark::State& state)
{
    QvvMovieSpec spec;
    spec.width = 320;
    spec.height = 240;
    spec.quant = 1;
    std::vector<QvvPicture> frames;
    for (uint32_t f = 0; f < 4; ++f) {
        frames.push_back(QvvPicture_FromRgb(TestPicture_Draw(320, 240, f + 1)));
    }
    const std::filesystem::path path =
        std::filesystem::temp_directory_path() / ("kiv_bench_movie_" + std::to_string(::getpid()) + ".qvv");
    DataKit_WriteFile(path, QvvWriter_Write(spec, frames, {}));
    int32_t code = 0;
    MOV_t* m = MOV_Open(path.string().c_str(), &code);
    if (!m) {
        state.SkipWithError("movie did not open");
        return;
    }
    MOV_ReadFrame(m);
    MOV_ReadFrame(m);
    std::vector<uint8_t> surface(640 * 480 * 2);
    MOV_SetOutputFormat(640 * 2, 2, 9);
    gMovOutput.simd = gMovOutput.simd && state.range(0) != 0;
    for (auto _ : state) {
        MOV_DecodeFrame(m, surface.data());
        benchmark::DoNotOptimize(surface.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()));
    MOV_Close(m);
    std::filesystem::remove(path);
}
BENCHMARK(BM_MovieFrame320x240To640x480)->Arg(0)->Arg(1);

} // namespace
