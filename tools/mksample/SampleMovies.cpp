// Sample movies: the studio mark and the title card that open the game, and the cards of the other films.
#include "tools/mksample/SampleMovies.h"

#include "engine/world/LevelInfo.h"
#include "tools/datakit/QvvWriter.h"
#include "tools/mksample/SampleFilmScenes.h"
#include "tools/mksample/SampleFrontEndPictures.h"
#include "tools/mksample/SamplePictureCanvas.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cmath>
#include <mutex>
#include <numbers>

namespace {

constexpr int kFps = 15;
constexpr int kRate = 22050;
constexpr int kPerFrame = kRate / kFps;
constexpr int kLeadIn = 2;
constexpr int kLogoFrames = 45;

// 0 before from, 1 after to, smooth in between.
double Ramp(double t, double from, double to)
{
    const double u = std::clamp((t - from) / (to - from), 0.0, 1.0);
    return u * u * (3 - 2 * u);
}

// How much of a logo shows at frame f: fades in over the first frames and out over the last.
double Fade(int f, int frames)
{
    return Ramp(f, 0, 10) * (1 - Ramp(f, frames - 9, frames - 1));
}

// The studio mark: a gold ring with three strokes of a K inside, a light sweeping across, the studio's name below.
RgbPicture StudioFrame(int f)
{
    SamplePictureCanvas c(320, 240);
    const double show = Fade(f, kLogoFrames);
    c.VerticalGradient(0, 240, SampleRgb_Scale({24, 14, 40}, show), SampleRgb_Scale({6, 4, 12}, show));
    const SampleRgb gold{240, 196, 96};
    const double grow = 0.7 + 0.3 * Ramp(f, 0, 14);
    const double cx = 160, cy = 96;
    c.Glow(cx, cy, 120 * grow, 90 * grow, {255, 170, 80}, 0.45 * show);
    c.FillEllipse(cx, cy, 58 * grow, 58 * grow, SampleRgb_Scale(gold, 0.9), show);
    c.FillEllipse(cx, cy, 49 * grow, 49 * grow, SampleRgb_Scale({40, 22, 60}, show));
    const double s = grow;
    const SamplePoint stem[] = {{cx - 22 * s, cy - 32 * s}, {cx - 10 * s, cy - 32 * s}, {cx - 10 * s, cy + 32 * s},
                                {cx - 22 * s, cy + 32 * s}};
    const SamplePoint upper[] = {{cx - 8 * s, cy + 2 * s}, {cx + 16 * s, cy - 32 * s}, {cx + 30 * s, cy - 32 * s},
                                 {cx - 2 * s, cy + 10 * s}};
    const SamplePoint lower[] = {{cx - 4 * s, cy - 2 * s}, {cx + 30 * s, cy + 32 * s}, {cx + 16 * s, cy + 32 * s},
                                 {cx - 10 * s, cy + 6 * s}};
    for (auto shape : {std::span<const SamplePoint>(stem), std::span<const SamplePoint>(upper),
                       std::span<const SamplePoint>(lower)}) {
        c.FillPolygon(shape, gold, show);
    }
    // The light: a bright band crossing the mark once it has grown.
    const double sweep = -80 + 260 * Ramp(f, 10, 26);
    for (int y = 30; y < 162; ++y) {
        for (int x = 90; x < 230; ++x) {
            const double d = std::abs((x - cx) + (y - cy) * 0.6 - sweep);
            const SampleRgb here = c.Get(x, y);
            if (d < 10 && here.r > 150) {
                c.Plot(x, y, {255, 250, 220}, (1 - d / 10) * 0.8 * show);
            }
        }
    }
    const double name = Ramp(f, 12, 22) * show;
    SampleFrontEnd_DrawCentredText(c, "DAS KIV-TEAM", 160, 184, 1.0, 1.0, {250, 236, 200}, name);
    SampleFrontEnd_DrawCentredText(c, "PR\x8E" "SENTIERT", 160, 214, 0.6, 0.6, {200, 180, 230}, name);
    return c.Take();
}

// The title card: the night over Vessanth, the title rising in front of the stars, the hero walking below.
RgbPicture TitleFrame(int f)
{
    SamplePictureCanvas c(320, 240);
    const double show = Fade(f, kLogoFrames);
    c.VerticalGradient(0, 170, SampleRgb_Scale({6, 8, 34}, show), SampleRgb_Scale({72, 44, 96}, show));
    c.VerticalGradient(170, 240, SampleRgb_Scale({50, 32, 76}, show), SampleRgb_Scale({20, 14, 34}, show));
    for (int i = 0; i < 70; ++i) {
        const uint32_t h = SampleNoise_Hash(77, i, 5);
        const int x = int(h % 320), y = int((h >> 10) % 160);
        const double twinkle = 0.5 + 0.5 * std::sin(f * 0.4 + double(h >> 24));
        c.FillRect(x, y, x + 1, y + 1, {230, 230, 255}, show * (0.3 + 0.6 * twinkle));
    }
    for (int x = 0; x < 320; ++x) {
        const int top = int(196 - 26 * SampleNoise_Fractal(251, x / 45.0, 0.5, 3));
        c.FillRect(x, top, x + 1, 240, SampleRgb_Scale({30, 20, 52}, show));
    }
    c.Glow(160, 206, 70, 30, {255, 196, 110}, 0.6 * show);
    // The hero on his way along the ridge, small against the glow.
    SampleFilm_DrawHeroWalking(c, f, 40 + SampleFilm_WalkStep(0.7) * f, 212, 0.7, 0.9 * show);
    const double rise = Ramp(f, 4, 20);
    const int y = int(std::lround(112 - 16 * rise));
    c.Glow(160, y, 170, 40, {140, 120, 220}, 0.35 * rise * show);
    SampleFrontEnd_DrawCentredText(c, "KIV'S VESSANTH", 162, y + 3, 1.05, 1.5, {8, 6, 20}, 0.8 * rise * show);
    SampleFrontEnd_DrawCentredText(c, "KIV'S VESSANTH", 160, y, 1.05, 1.5, {200, 188, 244}, rise * show);
    SampleFrontEnd_DrawCentredText(c, "EIN ABENTEUER", 160, 146, 0.6, 0.6, {255, 224, 170},
                                   Ramp(f, 16, 26) * show);
    return c.Take();
}

QvvMovieSpec LogoSpec()
{
    QvvMovieSpec spec;
    spec.width = 320;
    spec.height = 240;
    spec.fps = kFps;
    spec.quant = 2;
    spec.keyInterval = 4;
    spec.audio = true;
    spec.sampleRate = kRate;
    spec.samplesPerFrame = kPerFrame;
    spec.leadIn = kLeadIn;
    return spec;
}

// A soft swell under the mark and a bell when the light crosses it.
std::vector<int16_t> StudioSound()
{
    std::vector<int16_t> sound(size_t(kLogoFrames + kLeadIn) * kPerFrame);
    const double bellAt = (kLeadIn + 14.0) / kFps;
    for (size_t i = 0; i < sound.size(); ++i) {
        const double t = double(i) / kRate;
        const double swell = Ramp(t, 0.1, 1.2) * (1 - Ramp(t, 2.4, 3.1));
        double v = swell * 0.22 * (std::sin(2 * std::numbers::pi * 110 * t) + 0.6 * std::sin(2 * std::numbers::pi * 165 * t));
        if (t >= bellAt) {
            const double b = t - bellAt, decay = std::exp(-b * 2.2);
            v += decay * 0.3 *
                 (std::sin(2 * std::numbers::pi * 880 * b) + 0.4 * std::sin(2 * std::numbers::pi * 1320 * b) +
                  0.2 * std::sin(2 * std::numbers::pi * 1760 * b));
        }
        sound[i] = int16_t(std::lround(std::clamp(v, -1.0, 1.0) * 20000));
    }
    return sound;
}

// One note a second (SampleMovie_ToneHz), each swelling and settling; the phase runs on across the notes.
std::vector<int16_t> TitleSound()
{
    std::vector<int16_t> sound(size_t(kLogoFrames + kLeadIn) * kPerFrame);
    double phase = 0;
    for (size_t i = 0; i < sound.size(); ++i) {
        const int second = int(i / kRate);
        const double inNote = double(i % kRate) / kRate;
        phase += 2 * std::numbers::pi * SampleMovie_ToneHz(second) / kRate;
        const double level = 0.45 + 0.55 * std::exp(-inNote * 2.5);
        const double tail = 1 - Ramp(double(i) / kRate, 2.6, 3.13);
        sound[i] = int16_t(std::lround(9000 * level * (0.2 + 0.8 * tail) * std::sin(phase)));
    }
    return sound;
}

} // namespace

double SampleMovie_ToneHz(int second)
{
    constexpr double kNotes[4] = {330.0, 494.0, 660.0, 831.0};
    return kNotes[second % 4];
}

SampleFile SampleMovie_PictureLogo()
{
    QvvWriter writer(LogoSpec());
    for (int f = 0; f < kLogoFrames; ++f) {
        writer.Add(QvvPicture_FromRgb(StudioFrame(f)));
    }
    return {"PXNLOGO.qvv", writer.Finish(StudioSound())};
}

SampleFile SampleMovie_SoundLogo()
{
    QvvWriter writer(LogoSpec());
    for (int f = 0; f < kLogoFrames; ++f) {
        writer.Add(QvvPicture_FromRgb(TitleFrame(f)));
    }
    return {"QVLOGO.qvv", writer.Finish(TitleSound())};
}

namespace {

// Few frames at a slow rate: two seconds a card, cheap to make for sixty of them.
constexpr int kCardFps = 6;
constexpr int kCardFrames = 12;
constexpr int kCardPerFrame = kRate / kCardFps;

// The file stem of a table name: "MIMV05.STR" gives "MIMV05".
std::string Stem(const char* name)
{
    std::string s(name);
    const size_t dot = s.find('.');
    return dot == std::string::npos ? s : s.substr(0, dot);
}

// Drawn on the frame before's picture when it is given: the gradient paints every pixel first.
RgbPicture CardFrame(const std::string& title, const std::string& line, uint32_t seed, int f, RgbPicture before)
{
    SamplePictureCanvas c(before.width == 320 && before.height == 240 ? SamplePictureCanvas(std::move(before))
                                                                       : SamplePictureCanvas(320, 240));
    const double show = 0.35 + 0.65 * Ramp(f, 0, 3) * (1 - Ramp(f, kCardFrames - 3, kCardFrames - 1));
    const SampleRgb top{uint8_t(20 + seed % 60), uint8_t(16 + (seed >> 8) % 50), uint8_t(40 + (seed >> 16) % 70)};
    c.VerticalGradient(0, 240, SampleRgb_Scale(top, show), SampleRgb_Scale({6, 4, 12}, show));
    const double drift = 60 + 200 * Ramp(f, 0, kCardFrames - 1);
    c.Glow(drift, 110, 110, 60, {255, 210, 140}, 0.4 * show);
    SampleFrontEnd_DrawCentredText(c, title, 160, 112, 1.0, 1.2, {250, 236, 200}, show);
    SampleFrontEnd_DrawCentredText(c, line, 160, 160, 0.6, 0.6, {200, 190, 240}, Ramp(f, 1, 4) * show);
    return c.Take();
}

// Three partials of a chord on root, swelling and fading over the card.
std::vector<int16_t> ChordSound(double root)
{
    std::vector<int16_t> sound(size_t(kCardFrames + kLeadIn) * kCardPerFrame);
    const double length = double(sound.size()) / kRate;
    for (size_t i = 0; i < sound.size(); ++i) {
        const double t = double(i) / kRate;
        const double level = Ramp(t, 0.0, 0.3) * (1 - Ramp(t, length - 0.5, length));
        const double v = std::sin(2 * std::numbers::pi * root * t) + 0.6 * std::sin(2 * std::numbers::pi * root * 1.25 * t) +
                         0.4 * std::sin(2 * std::numbers::pi * root * 1.5 * t);
        sound[i] = int16_t(std::lround(7000 * level * v));
    }
    return sound;
}

// The card's chord, picked by the seed; each of the six is made once.
const std::vector<int16_t>& CardSound(uint32_t seed)
{
    constexpr double kRoots[6] = {196.0, 220.0, 247.0, 262.0, 294.0, 330.0};
    static std::once_flag once[6];
    static std::vector<int16_t> made[6];
    const uint32_t chord = seed % 6;
    std::call_once(once[chord], [&] { made[chord] = ChordSound(kRoots[chord]); });
    return made[chord];
}

} // namespace

std::vector<std::string> SampleMovie_CardStems(const std::vector<std::string>& skip)
{
    std::vector<std::string> stems;
    for (int level = 0; level < kLevelCount; ++level) {
        const MovieEntry* movies = kLevelInfo[level].movies;
        if (!movies) {
            continue;
        }
        // Entry 0 is empty; a null name after it ends the table.
        for (int m = 1; movies[m].fileName; ++m) {
            const std::string stem = Stem(movies[m].fileName);
            if (std::find(skip.begin(), skip.end(), stem) == skip.end() &&
                std::find(stems.begin(), stems.end(), stem) == stems.end()) {
                stems.push_back(stem);
            }
        }
    }
    return stems;
}

SampleFile SampleMovie_Card(const std::string& stem)
{
    uint32_t seed = 2166136261u;
    for (char ch : stem) {
        seed = (seed ^ uint8_t(ch)) * 16777619u;
    }
    // "MIMV05" is film 5 of its level.
    size_t digits = stem.size();
    while (digits > 0 && std::isdigit(uint8_t(stem[digits - 1]))) {
        --digits;
    }
    const std::string line = digits < stem.size() ? "FILM " + std::to_string(std::stoi(stem.substr(digits))) : "FILM";
    QvvMovieSpec spec = LogoSpec();
    spec.quant = 4;
    spec.fps = kCardFps;
    spec.samplesPerFrame = kCardPerFrame;
    // Each frame coded as soon as it is drawn, while its planes are still in the cache.
    QvvWriter writer(spec);
    RgbPicture picture;
    for (int f = 0; f < kCardFrames; ++f) {
        picture = CardFrame(stem, line, seed, f, std::move(picture));
        writer.Add(QvvPicture_FromRgb(picture));
    }
    return {stem + ".qvv", writer.Finish(CardSound(seed))};
}
