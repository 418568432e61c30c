// Floors every performance goal is measured against: memcpy and memset of the 640x480x2 screen.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace {

constexpr size_t kScreenBytes = 640 * 480 * 2;

void BM_FloorMemcpyScreen(benchmark::State& state)
{
    std::vector<uint8_t> src(kScreenBytes, 0x5A), dst(kScreenBytes);
    for (auto _ : state) {
        std::memcpy(dst.data(), src.data(), kScreenBytes);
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
