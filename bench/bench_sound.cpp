// The sound library's clock: the cost of the call made for every ordering-table primitive (between passes), and
// of a full pass with a playing sequence and 24 enveloped voices.
#include "POS/SYS.h"
#include "PSXEmu/LIBSND.h"
#include "platform/host/headless.h"
#include "tools/datakit/ResourceFileWriter.h"
#include "tools/datakit/SoundWriter.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

struct SoundRig
{
    HeadlessHost host;
    std::filesystem::path dir;
    std::vector<uint8_t> header, body, sequence;

    SoundRig()
    {
        host.SetQuantum(0);
        host.SetHangLimit(UINT64_MAX); // the clock is read on every call without anything else happening
        Host_Set(&host);
        SYS_SetOutputDevice(reinterpret_cast<HWND>(uintptr_t(1)));
        dir = std::filesystem::temp_directory_path() / ("kiv_bench_snd_" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir);
        SoundPool pool;
        const SoundBodyEntry sine = pool.Add(SoundSynth_Tone(441.0, 44100, 4000), true);
        DataKit_WriteFile(dir / "sounds.dat", pool.Bytes());
        SoundToneSpec tone;
        SoundEnvelope_Words(200, 400, 8, 300, &tone.w1, &tone.w2);
        header = SoundBank_WriteHeader(0, 1, 1, {tone});
        body = SoundBank_WriteBody({sine});
        SequenceWriter w(96, 500000);
        w.Delta(0);
        for (int n = 0; n < 24; ++n) {
            w.NoteOn(n % 16, 40 + n, 100).Delta(2);
        }
        sequence = w.Delta(96).EndOfTrack().Delta(0).Bytes();
        SndLibInit();
        const std::filesystem::path back = std::filesystem::current_path();
        std::filesystem::current_path(dir);
        SndBankOpen(header.data(), uint32_t(header.size()));
        SndBankLoadSamples(body.data(), uint32_t(body.size()), 0);
        std::filesystem::current_path(back);
        SeqPlay(SeqOpen(sequence.data(), uint32_t(sequence.size()), 0), 1, 0);
    }
    ~SoundRig()
    {
        DSound_SetStalled(false);
        SndLibQuit();
        std::filesystem::remove_all(dir);
        Host_Set(nullptr);
    }
};

void BM_SndTickBetweenPasses(benchmark::State& state)
{
    SoundRig rig;
    SndTick();
    for (auto _ : state) {
        SndTick();
    }
}
BENCHMARK(BM_SndTickBetweenPasses);

void BM_SndTickFullPass(benchmark::State& state)
{
    SoundRig rig;
    DSound_SetStalled(true); // the clock moves on without mixing, so only the pass is measured
    for (auto _ : state) {
        rig.host.Advance(kSndTickMs);
        SndTick();
    }
}
BENCHMARK(BM_SndTickFullPass);

} // namespace
