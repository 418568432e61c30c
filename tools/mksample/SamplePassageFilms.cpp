#include "tools/mksample/SamplePassageFilms.h"

#include "tools/datakit/QvvWriter.h"
#include "tools/mksample/SamplePictureCanvas.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

constexpr int kFps = 15;
constexpr int kFrames = 15;
constexpr int kRate = 22050;
constexpr int kPerFrame = kRate / kFps;
constexpr int kLeadIn = 2;

const SampleRgb kRock{52, 40, 30};
const SampleRgb kDark{8, 6, 5};
const SampleRgb kLamp{255, 200, 110};

// Dark rock walls narrowing to a vanishing point in the middle.
void Tunnel(SamplePictureCanvas& c, double light)
{
    c.VerticalGradient(0, 240, SampleRgb_Scale(kRock, 0.5 * light), SampleRgb_Scale(kRock, 0.8 * light));
    const SamplePoint hole[] = {{120, 80}, {200, 80}, {200, 170}, {120, 170}};
    c.FillPolygon(hole, kDark);
    const SamplePoint floor[] = {{0, 240}, {320, 240}, {200, 170}, {120, 170}};
    c.FillPolygon(floor, SampleRgb_Scale({70, 56, 40}, light));
}

// Lamps on the left wall, one every 40 units of depth, coming nearer as he walks.
RgbPicture Passage(int f)
{
    SamplePictureCanvas c(320, 240);
    Tunnel(c, 1.0);
    for (int k = 0; k < 4; ++k) {
        const double depth = 4.0 - k - f / double(kFrames); // 4 far .. 0 at him
        if (depth <= 0.2) {
            continue;
        }
        const double s = 1.0 / depth;
        const double x = 160 - 150 * s, y = 125 - 60 * s;
        c.Glow(x, y, 40 * s, 30 * s, kLamp, 0.6);
        c.FillEllipse(x, y, 5 * s, 7 * s, kLamp);
    }
    return c.Take();
}

// Steps coming down towards him: bands of stone that grow and slide down the frame.
RgbPicture Stair(int f)
{
    SamplePictureCanvas c(320, 240);
    Tunnel(c, 0.8);
    for (int k = 0; k < 6; ++k) {
        const double t = std::fmod(k / 6.0 + f / double(kFrames) / 2, 1.0);
        const double y = 170 + 70 * t * t, half = 40 + 120 * t;
        const SampleRgb edge = SampleRgb_Scale({150, 120, 90}, 0.4 + 0.6 * t);
        c.FillRect(int(160 - half), int(y), int(160 + half), int(y + 2 + 6 * t), edge);
    }
    c.Glow(160, 60, 60, 40, kLamp, 0.25);
    return c.Take();
}

// The tunnel's mouth: a warm light in the middle that grows until it fills the frame.
RgbPicture LightAhead(int f)
{
    SamplePictureCanvas c(320, 240);
    Tunnel(c, 1.0);
    const double grow = 1.0 + 3.0 * f / double(kFrames - 1);
    c.FillEllipse(160, 125, 30 * grow, 40 * grow, SampleRgb_Scale(kLamp, 0.8), std::min(1.0, 0.4 + 0.04 * f));
    c.Glow(160, 125, 80 * grow, 70 * grow, kLamp, 0.5);
    return c.Take();
}

// A low rumble, and a footfall (a short thump) on every fourth frame; the stair's steps are sharper.
std::vector<int16_t> Footfalls(double pitch)
{
    std::vector<int16_t> sound(size_t(kFrames + kLeadIn) * kPerFrame);
    for (size_t i = 0; i < sound.size(); ++i) {
        const double t = double(i) / kRate;
        const double step = std::fmod(t, 4.0 / kFps);
        double v = 0.08 * std::sin(2 * std::numbers::pi * 55 * t);
        v += 0.5 * std::exp(-step * 40) * std::sin(2 * std::numbers::pi * pitch * step);
        sound[i] = int16_t(std::lround(std::clamp(v, -1.0, 1.0) * 14000));
    }
    return sound;
}

} // namespace

std::vector<std::string> SamplePassageFilms_Stems()
{
    return {"MIMV02", "MIMV03", "MIMV04"};
}

SampleFile SamplePassageFilms_Make(const std::string& stem)
{
    RgbPicture (*frame)(int) = stem == "MIMV02" ? Passage : stem == "MIMV03" ? Stair : LightAhead;
    std::vector<QvvPicture> frames;
    for (int f = 0; f < kFrames; ++f) {
        frames.push_back(QvvPicture_FromRgb(frame(f)));
    }
    QvvMovieSpec spec;
    spec.width = 320;
    spec.height = 240;
    spec.fps = kFps;
    spec.quant = 3;
    spec.keyInterval = 4;
    spec.audio = true;
    spec.sampleRate = kRate;
    spec.samplesPerFrame = kPerFrame;
    spec.leadIn = kLeadIn;
    return {stem + ".qvv", QvvWriter_Write(spec, frames, Footfalls(stem == "MIMV03" ? 140.0 : 90.0))};
}
