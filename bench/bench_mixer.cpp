// S1: the DirectSound stand-in's voice mixer per voice-second against SDL_MixAudioFormat of ready 16-bit stereo.
#include "platform/dsound.h"
#include "platform/host/Host.h"
#include "platform/host/headless.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#if __has_include(<SDL2/SDL.h>)
#include <SDL2/SDL.h>
#define KIV_BENCH_SDL 1
#endif

namespace {

constexpr uint32_t kRate = 22050;
constexpr uint32_t kFrames = kRate; // one second of output

// A device with `voices` looping 16-bit mono voices at the given rate, each with its own volume and pan.
struct MixerRig
{
    HeadlessHost host;
    IDirectSound* ds = nullptr;
    IDirectSoundBuffer* primary = nullptr;
    std::vector<IDirectSoundBuffer*> voices;

    MixerRig(int count, DWORD sampleRate)
    {
        Host_Set(&host);
        DirectSoundCreate(nullptr, &ds, nullptr);
        ds->SetCooperativeLevel(reinterpret_cast<HWND>(uintptr_t(1)), DSSCL_EXCLUSIVE);
        DSBUFFERDESC d = {};
        d.dwSize = sizeof d;
        d.dwFlags = DSBCAPS_PRIMARYBUFFER;
        ds->CreateSoundBuffer(&d, &primary, nullptr);
        WAVEFORMATEX out = {WAVE_FORMAT_PCM, 2, kRate, kRate * 4, 4, 16, 0};
        primary->SetFormat(&out);
        WAVEFORMATEX f = {WAVE_FORMAT_PCM, 1, sampleRate, sampleRate * 2, 2, 16, 0};
        d.dwFlags = 0x140E8;
        d.dwBufferBytes = 2 * 20000;
        d.lpwfxFormat = &f;
        for (int v = 0; v < count; ++v) {
            IDirectSoundBuffer* b = nullptr;
            ds->CreateSoundBuffer(&d, &b, nullptr);
            void *p1, *p2;
            DWORD n1, n2;
            b->Lock(0, d.dwBufferBytes, &p1, &n1, &p2, &n2, 0);
            for (DWORD i = 0; i < n1 / 2; ++i) {
                const auto s = int16_t(std::lround(12000.0 * std::sin(0.05 * i * (v + 1))));
                std::memcpy(static_cast<uint8_t*>(p1) + 2 * i, &s, 2);
            }
            b->Unlock(p1, n1, p2, n2);
            b->SetVolume(-300 * (v % 4));
            b->SetPan(1500 * (v % 3) - 1500);
            b->Play(0, 0, DSBPLAY_LOOPING);
            voices.push_back(b);
        }
    }
    ~MixerRig()
    {
        for (IDirectSoundBuffer* b : voices) {
            b->Release();
        }
        primary->Release();
        ds->Release();
        Host_Set(nullptr);
    }
};

// Our mixer: one second of 22,050 Hz stereo from `voices` voices, reported per voice-second.
void MixerVoices(benchmark::State& state, DWORD sampleRate)
{
    const int count = int(state.range(0));
    MixerRig rig(count, sampleRate);
    std::vector<int16_t> out(size_t(kFrames) * 2);
    for (auto _ : state) {
        DSound_Mixer()->Mix(out.data(), kFrames);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.counters["voice_seconds"] =
        benchmark::Counter(double(count), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// Pitched voices (11,025 Hz data: linear interpolation at step 0.5), the usual case of effects.
void BM_MixerPitched(benchmark::State& state)
{
    MixerVoices(state, 11025);
}
BENCHMARK(BM_MixerPitched)->Arg(1)->Arg(8)->Arg(24);

// Voices at the output rate (no interpolation), like the movie and stream sounds.
void BM_MixerUnitStep(benchmark::State& state)
{
    MixerVoices(state, kRate);
}
BENCHMARK(BM_MixerUnitStep)->Arg(1)->Arg(8)->Arg(24);

#if defined(KIV_BENCH_SDL)
// The anchor: SDL adding one second of ready 16-bit stereo at a volume into a buffer.
void BM_FloorSdlMixAudioFormat(benchmark::State& state)
{
    std::vector<int16_t> src(size_t(kFrames) * 2), dst(size_t(kFrames) * 2);
    for (size_t i = 0; i < src.size(); ++i) {
        src[i] = int16_t(std::lround(12000.0 * std::sin(0.05 * double(i))));
    }
    const Uint32 bytes = Uint32(src.size() * sizeof(int16_t));
    for (auto _ : state) {
        std::memset(dst.data(), 0, bytes);
        SDL_MixAudioFormat(reinterpret_cast<Uint8*>(dst.data()), reinterpret_cast<const Uint8*>(src.data()),
                           AUDIO_S16SYS, bytes, 100);
        benchmark::DoNotOptimize(dst.data());
        benchmark::ClobberMemory();
    }
    state.counters["voice_seconds"] =
        benchmark::Counter(1.0, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_FloorSdlMixAudioFormat);
#endif

} // namespace
