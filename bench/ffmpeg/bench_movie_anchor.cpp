// M1 against its public anchor: the same 320x240 frame of the test picture decoded by our movie decoder into a
// 640x480 16-bit surface and by FFmpeg's decoder of the console's movie frames plus swscale (nearest, 2x) to
// RGB565, fed the same coefficient codes. Each iteration runs both, so the ratio is taken on the same load.
#include "bench/ffmpeg/MdecAnchor.h"
#include "frontend/movie/MovieDecoder.h"
#include "frontend/movie/MovieTransform.h"
#include "tools/datakit/QvvWriter.h"
#include "tools/datakit/ResourceFileWriter.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <ctime>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kWidth = 320;
constexpr int kHeight = 240;
constexpr int kMacroblocks = (kWidth / 16) * (kHeight / 16);

struct Rgb5
{
    int r, g, b;
};
// Our layout 2 leaves green's lowest bit unused, so both pictures are compared at 5 bits a component.
Rgb5 Pixel5(uint16_t p)
{
    return {p >> 11 & 31, p >> 6 & 31, p & 31};
}

template <class A, class B> double Psnr(size_t n, A a, B b)
{
    double sum = 0;
    for (size_t i = 0; i < n; ++i) {
        const Rgb5 x = a(i);
        const Rgb5 y = b(i);
        sum += double((x.r - y.r) * (x.r - y.r) + (x.g - y.g) * (x.g - y.g) + (x.b - y.b) * (x.b - y.b));
    }
    const double mse = sum / double(3 * n);
    return mse == 0 ? 99.0 : 10.0 * std::log10(31.0 * 31.0 / mse);
}

// Our movie of four test-picture frames at quantiser 1, its first frame current, and the anchor's recoding of it
// at the qscale whose picture comes closest to ours (the qscale changes no bit count).
struct AnchorFixture
{
    std::filesystem::path path;
    MOV_t* movie = nullptr;
    RgbPicture source;
    std::vector<uint8_t> packet;
    std::unique_ptr<MdecAnchor> anchor;
    std::vector<uint16_t> ours = std::vector<uint16_t>(4 * kWidth * kHeight);
    std::vector<uint16_t> theirs = std::vector<uint16_t>(4 * kWidth * kHeight);
    int qscale = 0;
    double agreement = 0;
    std::string error;

    AnchorFixture()
    {
        QvvMovieSpec spec;
        spec.width = kWidth;
        spec.height = kHeight;
        spec.quant = 1;
        std::vector<QvvPicture> frames;
        for (uint32_t f = 0; f < 4; ++f) {
            frames.push_back(QvvPicture_FromRgb(TestPicture_Draw(kWidth, kHeight, f + 1)));
        }
        source = TestPicture_Draw(kWidth, kHeight, 1);
        path = std::filesystem::temp_directory_path() / ("kiv_bench_anchor_" + std::to_string(::getpid()) + ".qvv");
        DataKit_WriteFile(path, QvvWriter_Write(spec, frames, {}));
        int32_t code = 0;
        movie = MOV_Open(path.string().c_str(), &code);
        if (!movie || !MOV_ReadFrame(movie) || !MOV_ReadFrame(movie)) {
            error = "our movie did not open";
            return;
        }
        MOV_SetOutputFormat(kWidth * 2 * 2, 2, 9);
        if (!MOV_DecodeFrame(movie, reinterpret_cast<uint8_t*>(ours.data()))) {
            error = "our decoder refused the frame";
            return;
        }
        anchor = std::make_unique<MdecAnchor>(kWidth, kHeight);
        if (!anchor->Ok()) {
            error = "FFmpeg has no decoder of the console's movie frames";
            return;
        }
        for (int q = 1; q <= 31; ++q) {
            const std::vector<uint8_t> p = MdecAnchor_Recode(movie->picture, movie->pictureSize, kMacroblocks, uint16_t(q));
            if (!anchor->SetPacket(p) || !anchor->Decode(theirs.data())) {
                error = "the anchor refused the recoded frame";
                return;
            }
            const double psnr = Agreement();
            if (psnr > agreement) {
                agreement = psnr;
                qscale = q;
                packet = p;
            }
        }
        anchor->SetPacket(packet);
        anchor->Decode(theirs.data());
    }
    ~AnchorFixture()
    {
        if (movie) {
            MOV_Close(movie);
        }
        std::filesystem::remove(path);
    }

    double Agreement() const
    {
        return Psnr(ours.size(), [&](size_t i) { return Pixel5(ours[i]); },
                    [&](size_t i) { return Pixel5(theirs[i]); });
    }
    // Against the source picture shown 2x2, 5 bits a component.
    double AgainstSource(const std::vector<uint16_t>& out, Rgb5 (*pixel)(uint16_t)) const
    {
        return Psnr(out.size(), [&](size_t i) { return pixel(out[i]); },
                    [&](size_t i) {
                        const uint8_t* s = source.At(int(i % (2 * kWidth)) / 2, int(i / (2 * kWidth)) / 2);
                        return Rgb5{s[0] >> 3, s[1] >> 3, s[2] >> 3};
                    });
    }
};

AnchorFixture& Fixture()
{
    static AnchorFixture fixture;
    return fixture;
}

bool Ready(benchmark::State& state)
{
    if (!Fixture().error.empty()) {
        state.SkipWithError(Fixture().error.c_str());
        return false;
    }
    return true;
}

void Counters(benchmark::State& state)
{
    AnchorFixture& f = Fixture();
    state.counters["bytes_ours"] = double(f.movie->pictureSize);
    state.counters["bytes_anchor"] = double(f.packet.size());
    state.counters["qscale"] = f.qscale;
    state.counters["psnr_agree"] = f.agreement;
    state.counters["psnr_ours_src"] = f.AgainstSource(f.ours, &Pixel5);
    state.counters["psnr_anchor_src"] = f.AgainstSource(f.theirs, &Pixel5);
}

void BM_M1_AnchorMdecSwscale(benchmark::State& state)
{
    if (!Ready(state)) {
        return;
    }
    AnchorFixture& f = Fixture();
    for (auto _ : state) {
        if (!f.anchor->Decode(f.theirs.data())) {
            state.SkipWithError("the anchor failed");
            break;
        }
        benchmark::DoNotOptimize(f.theirs.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()));
    Counters(state);
}
BENCHMARK(BM_M1_AnchorMdecSwscale);

// Ours and the anchor one after the other in each iteration; x_anchor is ours / the anchor's time.
void BM_M1_MovieFrameAgainstAnchor(benchmark::State& state)
{
    if (!Ready(state)) {
        return;
    }
    AnchorFixture& f = Fixture();
    MOV_SetOutputFormat(kWidth * 2 * 2, 2, 9);
    // The thread's processor time: on a loaded machine the wall clock also counts the time others run.
    auto now = [] {
        timespec t{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return int64_t(t.tv_sec) * 1000000000 + t.tv_nsec;
    };
    int64_t oursTime = 0;
    int64_t anchorTime = 0;
    for (auto _ : state) {
        const int64_t t0 = now();
        MOV_DecodeFrame(f.movie, reinterpret_cast<uint8_t*>(f.ours.data()));
        benchmark::DoNotOptimize(f.ours.data());
        const int64_t t1 = now();
        f.anchor->Decode(f.theirs.data());
        benchmark::DoNotOptimize(f.theirs.data());
        const int64_t t2 = now();
        oursTime += t1 - t0;
        anchorTime += t2 - t1;
    }
    const double n = double(state.iterations());
    const double ours = double(oursTime) / 1000.0 / n;
    const double anchor = double(anchorTime) / 1000.0 / n;
    state.counters["ours_us"] = ours;
    state.counters["anchor_us"] = anchor;
    state.counters["x_anchor"] = anchor > 0 ? ours / anchor : 0;
    Counters(state);
}
BENCHMARK(BM_M1_MovieFrameAgainstAnchor);

} // namespace
