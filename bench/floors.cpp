// Floors every performance goal is measured against: memcpy and memset of the 640x480x2 screen.
#include "bench/Floors.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <vector>

namespace {

constexpr size_t kScreenBytes = kFloorScreenBytes;

void BM_FloorMemcpyScreen(benchmark::State& state)
{
    // Filling both buffers here touches their pages before the timed loop starts.
    std::vector<uint8_t> src(kScreenBytes, 0x5A), dst(kScreenBytes);
    for (auto _ : state) {
        std::memcpy(dst.data(), src.data(), kScreenBytes);
        // Together with the clobber below, this keeps the compiler from dropping copies whose
        // result nobody reads.
        benchmark::DoNotOptimize(dst.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kScreenBytes);
}
BENCHMARK(BM_FloorMemcpyScreen);

void BM_FloorMemsetScreen(benchmark::State& state)
{
    std::vector<uint8_t> dst(kScreenBytes);
    for (auto _ : state) {
        std::memset(dst.data(), 0x33, kScreenBytes);
        benchmark::DoNotOptimize(dst.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kScreenBytes);
}
BENCHMARK(BM_FloorMemsetScreen);

} // namespace

// Gives the processor time of one screen copy as the best of five rounds, so a round slowed by
// other load does not raise the floor.
double Floor_MemcpyScreenSeconds()
{
    std::vector<uint8_t> src(kScreenBytes, 0x5A), dst(kScreenBytes);
    // An untimed copy warms the caches first.
    std::memcpy(dst.data(), src.data(), kScreenBytes);
    // Many copies per round make the cost of reading the clock negligible.
    constexpr int kCopies = 64;
    double best = 1e9;
    for (int round = 0; round < 5; ++round) {
        timespec a{}, b{};
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &a);
        for (int i = 0; i < kCopies; ++i) {
            std::memcpy(dst.data(), src.data(), kScreenBytes);
            benchmark::DoNotOptimize(dst.data());
            benchmark::ClobberMemory();
        }
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &b);
        // The nanosecond part may be negative: from 1.9 s to 2.1 s gives 1 - 0.8 = 0.2.
        const double s = double(b.tv_sec - a.tv_sec) + double(b.tv_nsec - a.tv_nsec) * 1e-9;
        best = std::min(best, s / kCopies);
    }
    return best;
}
