// E1: one whole headless frame of the busiest camera of the sample world's route, the hero sneaking to and fro in
// it ("-qvnoskip": update, draw, ordering-table walk, presentation, mixer) against the screen memcpy floor, and
// the process-heap allocations made inside the timed frames.
#include "POS/SYS.h"
#include "PSXEmu/Arena.h"
#include "PSXEmu/PSXEMU.h"
#include "PSXEmu/PSXEMU_pad.h"
#include "bench/Floors.h"
#include "engine/core/Engine.h"
#include "engine/core/Shell.h"
#include "engine/world/MapManager.h"
#include "engine/input/PadBit.h"
#include "game/GameInstall.h"
#include "hero/Kiv.h"
#include "platform/host/headless.h"
#include "tools/datakit/DemoRecorder.h"
#include "tools/mksample/SampleWorld.h"

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#if defined(__GLIBC__) && !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
#define KIV_BENCH_COUNT_ALLOCS 1
#include <execinfo.h>
#else
#define KIV_BENCH_COUNT_ALLOCS 0
#endif

namespace {

std::atomic<bool> gCountAllocs{false};
std::atomic<uint64_t> gAllocCount{0};
// KIV_E1_ALLOC_TRACE=N prints the call stacks of the first N counted allocations (addresses, for addr2line).
std::atomic<int> gAllocTraces{0};

#if KIV_BENCH_COUNT_ALLOCS
thread_local bool tTracing = false;

void NoteAllocation()
{
    if (!gCountAllocs.load(std::memory_order_relaxed)) {
        return;
    }
    gAllocCount.fetch_add(1, std::memory_order_relaxed);
    if (gAllocTraces.load(std::memory_order_relaxed) > 0 && !tTracing && gAllocTraces.fetch_sub(1) > 0) {
        tTracing = true;
        void* frames[24];
        const int n = backtrace(frames, 24);
        static const char kHead[] = "E1 allocation:\n";
        (void)!write(2, kHead, sizeof kHead - 1);
        backtrace_symbols_fd(frames, n, 2);
        tTracing = false;
    }
}
#endif

} // namespace

#if KIV_BENCH_COUNT_ALLOCS
// Every process-heap allocation of the program passes here (operator new calls malloc); freeing is not counted.
extern "C" {
void* __libc_malloc(size_t size);
void* __libc_calloc(size_t count, size_t size);
void* __libc_realloc(void* block, size_t size);
void* __libc_memalign(size_t alignment, size_t size);

void* malloc(size_t size) noexcept
{
    NoteAllocation();
    return __libc_malloc(size);
}
void* calloc(size_t count, size_t size) noexcept
{
    NoteAllocation();
    return __libc_calloc(count, size);
}
void* realloc(void* block, size_t size) noexcept
{
    NoteAllocation();
    return __libc_realloc(block, size);
}
void* memalign(size_t alignment, size_t size) noexcept
{
    NoteAllocation();
    return __libc_memalign(alignment, size);
}
void* aligned_alloc(size_t alignment, size_t size) noexcept
{
    NoteAllocation();
    return __libc_memalign(alignment, size);
}
int posix_memalign(void** out, size_t alignment, size_t size) noexcept
{
    if (alignment < sizeof(void*) || (alignment & (alignment - 1)) != 0) {
        return 22; // EINVAL
    }
    NoteAllocation();
    void* p = __libc_memalign(alignment, size);
    if (!p) {
        return 12; // ENOMEM
    }
    *out = p;
    return 0;
}
}
#endif

namespace {

// The headless host without the test captures: a shown frame is neither copied nor hashed, and the mixer is
// pulled once per shown frame for the virtual time gone by, into a buffer made beforehand. "-qvnoskip" has no
// frame wait, so each shown frame is given the rest of a paced frame's virtual time: the mixer and the sound
// tick do a paced frame's share.
class FrameBenchHost final : public HeadlessHost
{
public:
    FrameBenchHost()
    {
        SetHangLimit(~uint64_t(0));
        mixBuffer_.resize(size_t(kMaxMixFrames) * 4);
    }
    void Show(const HostFrame& frame) override
    {
        ++shown;
        if (capture) {
            HeadlessHost::Show(frame);
        }
        benchmark::DoNotOptimize(frame.pixels);
        const uint32_t spent = Clock() - lastShown_;
        if (spent < kPacedFrameMs) {
            Advance(kPacedFrameMs - spent);
        }
        lastShown_ = Clock();
        Mix();
    }
    bool AudioOpen(const HostAudioFormat& format, HostAudioSource* source) override
    {
        format_ = format;
        source_ = source;
        audioStart_ = Clock();
        audioPulled_ = 0;
        return true;
    }
    void AudioClose() override { source_ = nullptr; }

    uint64_t shown = 0;
    uint64_t mixedFrames = 0;
    bool capture = false; // also keep and hash every shown frame as the test host does

private:
    static constexpr uint32_t kMaxMixFrames = 22050;
    static constexpr uint32_t kPacedFrameMs = 33;

    void Mix()
    {
        if (!source_) {
            return;
        }
        const uint64_t due = uint64_t(Clock() - audioStart_) * format_.sampleRate / 1000;
        const uint32_t frameBytes = uint32_t(format_.channels) * (format_.bitsPerSample / 8u);
        uint64_t n = due > audioPulled_ ? due - audioPulled_ : 0;
        audioPulled_ = due;
        n = std::min<uint64_t>(n, kMaxMixFrames);
        if (n == 0 || frameBytes == 0 || frameBytes > 4) {
            return;
        }
        AudioLock();
        source_->Mix(mixBuffer_.data(), uint32_t(n));
        AudioUnlock();
        mixedFrames += n;
    }

    HostAudioFormat format_;
    HostAudioSource* source_ = nullptr;
    uint32_t audioStart_ = 0;
    uint64_t audioPulled_ = 0;
    uint32_t lastShown_ = 0;
    std::vector<uint8_t> mixBuffer_;
};

// Where the frame is measured: the mines' camera 5, the busiest of the sample game's route (the door's Grel guard
// and its group bounds, the checkpoint and its two lamps, the dripping leak, the lookout plank, the lift, the
// rescue portal, the pull ring, the alcove's hiding zone and shade). The hero sneaks to and fro in the dark alcove
// left of the door, out of the guard's hearing and sight, so he walks, stops and turns over and over and lives.
constexpr int16_t kLevel = 1, kPath = 1, kCamera = 5;
constexpr int16_t kHeroX = 1250, kHeroY = 1490;     // world units, on the tunnel's floor
constexpr int32_t kTurnLeftX = 1262, kTurnRightX = 1240; // world units, inside the alcove (1195-1303)

uint32_t SneakToAndFro(int port)
{
    static uint32_t held = PadBit::Right | PadBit::Sneak;
    if (port != 0 || gHero == kNoHero) {
        return 0;
    }
    const int32_t x = gHero->x >> 16;
    if (x > kTurnLeftX) {
        held = PadBit::Left | PadBit::Sneak;
    } else if (x < kTurnRightX) {
        held = PadBit::Right | PadBit::Sneak;
    }
    return held;
}

struct FrameWorld
{
    bool ready = false;
    std::string error;
    FrameBenchHost* host = nullptr;
    std::filesystem::path data;
    PtrArray* objectList = nullptr;
    const void* hero = nullptr;
    bool shellUp = false;
    bool engineUp = false;
};

FrameWorld& World()
{
    static FrameWorld world;
    return world;
}

void RemoveData()
{
    std::error_code ec;
    std::filesystem::current_path(std::filesystem::temp_directory_path(), ec);
    std::filesystem::remove_all(World().data, ec);
}

double ProcessCpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// The program's own start-up on the headless host, then the mines' start (where the start record makes the hero)
// and the measured camera, the hero stood in its alcove.
bool Boot(FrameWorld& w)
{
    // The shell ends the process when it cannot make its window, so a set-up of another benchmark is not met.
    if (Host_Get() || PSXEMU_VramAllocated || Arena_Size() != 0) {
        w.error = "another benchmark set up the host, the video memory or the arena first: run E1 on its own "
                  "(--benchmark_filter=E1)";
        return false;
    }
    w.data = std::filesystem::temp_directory_path() / ("kiv_bench_e1_" + std::to_string(getpid()));
    if (!SampleWorld_Write(w.data, &w.error)) {
        w.error = "sample world: " + w.error;
        return false;
    }
    std::atexit(RemoveData);
    std::error_code ec;
    std::filesystem::current_path(w.data, ec);
    if (ec) {
        w.error = "cannot enter " + w.data.string();
        return false;
    }
    // Kept to the end of the process: the exit handlers of the stand-in still reach the host.
    w.host = new FrameBenchHost();
    Host_Set(w.host);

    static const char kCommandLine[] = "-qvnoskip";
    Game_Install();
    SYS_Init(0);
    KEY_ResumeChars();
    Shell_Init(kCommandLine, kCommandLine);
    SYS_SetExitCallback(Shell_OnExit);
    SYS_SetWindowHook(Shell_WindowProc);
    w.shellUp = true;
    if (!gShellState.noSkip) {
        w.error = "frame skipping still on";
        return false;
    }
    ObjectIds_StaticInit();
    if (!Engine_Startup()) {
        w.error = "engine start-up failed";
        return false;
    }
    w.engineUp = true;
    // Leaving the start level ends the front end's menu, as starting a game does: left running, it would take
    // the game back to its own pages.
    std::string why;
    if (!DemoRecorder_EnterPlace(1, 1, 4, &why) || gHero == kNoHero) {
        w.error = "the mines' start made no hero: " + why;
        return false;
    }
    bool artMissing = false;
    if (!DemoRecorder_EnterPlace(kLevel, kPath, kCamera, &why) ||
        !DemoRecorder_PlaceHero(kHeroX, kHeroY, &artMissing, &why)) {
        w.error = "the measured camera: " + why;
        return false;
    }
    PadSetReader(SneakToAndFro);
    for (int i = 0; i < 60; ++i) {
        if (!Engine_RunFrame()) {
            w.error = "the run ended while settling";
            return false;
        }
    }
    w.objectList = gObjectList;
    w.hero = gHero;
    return true;
}

// Other benchmarks of this program set up the same globals (host, window, engine lists) their own way.
bool StillOurs(const FrameWorld& w)
{
    return Host_Get() == w.host && gObjectList == w.objectList && gDrawList && gHero == w.hero &&
           gMapManager.level == kLevel && gMapManager.path == kPath && gMapManager.camera == kCamera;
}

// Ends the run as the program does: every object, the engine, then the stand-in's windows and surfaces. The
// stand-in's own exit handler would otherwise reach statics already destroyed.
void TearDown()
{
    FrameWorld& w = World();
    if (w.engineUp && (!w.ready || StillOurs(w))) {
        Engine_DeleteAllObjects();
        Engine_Shutdown();
        w.engineUp = false;
    }
    if (w.shellUp) {
        SYS_Shutdown();
        w.shellUp = false;
    }
}

void RunFrames(benchmark::State& state, bool capture)
{
    FrameWorld& w = World();
    if (!w.ready && w.error.empty()) {
        w.ready = Boot(w);
        if (w.ready) {
            // Registered last, so it runs before the statics made during the start are destroyed.
            std::atexit(TearDown);
        } else {
            TearDown();
        }
    }
    if (!w.ready) {
        state.SkipWithError(w.error.c_str());
        return;
    }
    if (!StillOurs(w)) {
        state.SkipWithError("another benchmark set up the engine or the host its own way: run E1 on its own "
                            "(--benchmark_filter=E1)");
        return;
    }
    w.host->capture = capture;
    const double floorSeconds = Floor_MemcpyScreenSeconds();
    int drawn = 0;
    for (int16_t i = 0; i < gDrawList->count; ++i) {
        drawn += gDrawList->items[i] ? 1 : 0;
    }
    const uint64_t shownBefore = w.host->shown, mixedBefore = w.host->mixedFrames;
    if (const char* trace = std::getenv("KIV_E1_ALLOC_TRACE")) {
        gAllocTraces = std::atoi(trace);
    }
    const uint64_t allocsBefore = gAllocCount.load();
    const uint32_t clockBefore = w.host->Clock();
    const double cpuBefore = ProcessCpuSeconds();
    gCountAllocs = true;
    bool ran = true;
    int64_t heroSteps = 0; // frames the hero changed his place in
    for (auto _ : state) {
        const int32_t heroX = gHero != kNoHero ? gHero->x : 0;
        if (!Engine_RunFrame()) {
            ran = false;
            break;
        }
        heroSteps += gHero != kNoHero && gHero->x != heroX ? 1 : 0;
    }
    gCountAllocs = false;
    const double cpu = ProcessCpuSeconds() - cpuBefore;
    gAllocTraces = 0;
    const uint64_t allocs = gAllocCount.load() - allocsBefore;
    w.host->capture = false;
    if (!ran) {
        state.SkipWithError("the run ended");
        return;
    }
    // A guard that caught him would have sent the world back to the level's start.
    if (!StillOurs(w) || static_cast<const Kiv*>(gHero)->health <= 0) {
        state.SkipWithError("the hero was caught: the frames measured are not the camera's");
        return;
    }
    const double frames = double(state.iterations());
    state.counters["x_floor"] = cpu / frames / floorSeconds;
    state.counters["fps"] = frames / cpu;
    state.counters["allocs_per_frame"] = KIV_BENCH_COUNT_ALLOCS ? double(allocs) / frames : -1;
    state.counters["draw_list"] = drawn;
    state.counters["objects"] = gObjectList->count;
    state.counters["hero_moving"] = double(heroSteps) / frames; // share of the frames he moved in
    state.counters["shown_per_frame"] = double(w.host->shown - shownBefore) / frames;
    // A paced frame's 33 ms.
    state.counters["virtual_ms"] = double(w.host->Clock() - clockBefore) / frames;
    state.counters["audio_per_frame"] = double(w.host->mixedFrames - mixedBefore) / frames;
}

void BM_E1_WholeFrame(benchmark::State& state)
{
    RunFrames(state, false);
}
BENCHMARK(BM_E1_WholeFrame);

// The same frame on the test host, which copies and hashes every shown frame.
void BM_E1_WholeFrameCapturingHost(benchmark::State& state)
{
    RunFrames(state, true);
}
BENCHMARK(BM_E1_WholeFrameCapturingHost);

} // namespace
