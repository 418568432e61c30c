// The route's films as scenes: a backdrop painted once, the figures posed frame by frame with the rigs the game's
// sprites are drawn with, a caption, and a sound track mixed from a drone, steps and the work's clinks.
#include "tools/mksample/SampleFilmScenes.h"

#include "hero/Kiv.h"
#include "tools/datakit/QvvWriter.h"
#include "tools/mksample/PoseRig.h"
#include "tools/mksample/SampleFrontEndPictures.h"
#include "tools/mksample/SampleGrelArt.h"
#include "tools/mksample/SampleHeroArt.h"
#include "tools/mksample/SamplePalette.h"
#include "tools/mksample/SamplePictureCanvas.h"
#include "tools/mksample/SampleTessukArt.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string_view>
#include <vector>

namespace {

constexpr int kWidth = 320, kHeight = 240;
constexpr int kRate = 22050;
constexpr int kPerFrame = kRate / kSampleFilmFps;
constexpr int kLeadIn = 2;
constexpr int kFloorY = 206;
constexpr double kScale = 1.5;
// A walk at the game's pace: 25 units every 9 of its frames, two of them a film frame; a figure's pixel is some
// 1.75 of the game's 640 screen pixels across its 368 units, and kScale film pixels.
constexpr double kWalkStep = 2 * 25.0 / 9 * kScale * 640 / (368 * 1.75);
constexpr double kTau = 2 * std::numbers::pi;

double Ramp(double t, double from, double to)
{
    const double u = std::clamp((t - from) / (to - from), 0.0, 1.0);
    return u * u * (3 - 2 * u);
}

const std::vector<SampleRgb>& Colours()
{
    static const std::vector<SampleRgb> colours = [] {
        std::vector<SampleRgb> out;
        for (uint16_t p : SamplePalette_Character(false)) {
            out.push_back({(p & 31) << 3, ((p >> 5) & 31) << 3, ((p >> 10) & 31) << 3});
        }
        return out;
    }();
    return colours;
}

// One posed figure with its feet at (x, floorY): the rig's frame is stretched across for the game's screen, whose
// pixels are narrower than the film's; the film's are square.
void DrawFigureAt(SamplePictureCanvas& c, const PoseRig& rig, const RigPose& pose, double x, double floorY,
                  double scale, bool facesLeft, double alpha)
{
    const ArtFrame art = rig.Draw(pose);
    const SampleCanvas& k = art.canvas;
    const std::vector<SampleRgb>& colours = Colours();
    const double sx = scale * 16.0 / std::max(1, rig.Body().xStretch16), sy = scale;
    const double left = facesLeft ? x - (art.origin.x + k.Width()) * sx : x + art.origin.x * sx;
    const double right = left + k.Width() * sx;
    const double top = floorY + art.origin.y * sy, bottom = top + k.Height() * sy;
    for (int py = std::max(0, int(top)); py < std::min(kHeight, int(std::ceil(bottom))); ++py) {
        const int v = int((py + 0.5 - top) / sy);
        for (int px = std::max(0, int(left)); px < std::min(kWidth, int(std::ceil(right))); ++px) {
            int u = int((px + 0.5 - left) / sx);
            if (facesLeft) {
                u = k.Width() - 1 - u;
            }
            const uint8_t index = k.At(u, v);
            if (index != 0 && index < colours.size()) {
                c.Plot(px, py, colours[index], alpha);
            }
        }
    }
}

void DrawFigure(SamplePictureCanvas& c, const PoseRig& rig, const RigPose& pose, double x, bool facesLeft,
                double alpha = 1.0)
{
    DrawFigureAt(c, rig, pose, x, kFloorY, kScale, facesLeft, alpha);
}

// A looping motion's pose at film frame f: the game plays its frames at twice the film's rate.
RigPose PoseOf(const RigMotion& motion, int f)
{
    return PoseRig::PoseAt(motion, (2 * f) % std::max(1, motion.frames));
}

RigPose Stance(int lean, RigLimb armBack, RigLimb armFront)
{
    RigPose p;
    p.lean = int16_t(lean);
    p.armBack = armBack;
    p.armFront = armFront;
    p.legBack = {-8, 10};
    p.legFront = {10, -6};
    return p;
}

// A worker hacking at the rock in front of him: raised, then struck down.
const RigMotion& HackMotion()
{
    static const RigMotion motion{0, 12, {{0, Stance(18, {150, 20}, {160, 10})}, {6, Stance(42, {80, 10}, {75, 5})}},
                                  true};
    return motion;
}

void Caption(SamplePictureCanvas& c, std::string_view text, int f, int from, int to)
{
    const double show = Ramp(f, from, from + 6) * (1 - Ramp(f, to - 6, to));
    if (show > 0) {
        c.FillRect(0, 218, kWidth, 240, {0, 0, 0}, 0.55 * show);
        SampleFrontEnd_DrawCentredText(c, text, 160, 229, 0.6, 0.6, {250, 236, 200}, show);
    }
}

// The frame faded in from black and out to it.
void Fade(SamplePictureCanvas& c, int f, int frames)
{
    const double dark = 1 - Ramp(f, 0, 6) * (1 - Ramp(f, frames - 7, frames - 1));
    if (dark > 0) {
        c.FillRect(0, 0, kWidth, kHeight, {0, 0, 0}, dark);
    }
}

// ---- Backdrops, painted once a film ----

// The tunnel: fractured rock lit by hanging lamps, timber props, the floor of trodden earth.
RgbPicture Tunnel(uint32_t seed, int doorX)
{
    SamplePictureCanvas c(kWidth, kHeight);
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            const double n = SampleNoise_Fractal(seed, x / 28.0, y / 18.0, 3);
            if (y >= kFloorY) {
                c.Plot(x, y, SampleRgb_Mix({54, 40, 30}, {96, 74, 52}, n * (1 - (y - kFloorY) / 60.0)));
            } else {
                const double crack = std::abs(SampleNoise_Fractal(seed + 9, x / 14.0, y / 30.0, 2) - 0.5);
                SampleRgb rock = SampleRgb_Mix({40, 34, 36}, {104, 90, 84}, n);
                if (crack < 0.03) {
                    rock = SampleRgb_Scale(rock, 0.55);
                }
                c.Plot(x, y, SampleRgb_Scale(rock, 0.55 + 0.45 * (y / double(kFloorY))));
            }
        }
    }
    for (int prop = 20; prop < kWidth; prop += 100) {
        c.FillRect(prop, 30, prop + 8, kFloorY, {92, 62, 34});
        c.FillRect(prop + 6, 30, prop + 8, kFloorY, {58, 38, 20});
    }
    c.FillRect(0, 24, kWidth, 34, {84, 56, 30});
    c.FillRect(0, 32, kWidth, 34, {50, 32, 18});
    for (int lamp = 70; lamp < kWidth; lamp += 100) {
        c.FillRect(lamp, 34, lamp + 1, 52, {30, 26, 22});
        c.Glow(lamp, 58, 70, 55, {255, 190, 110}, 0.42);
        c.FillEllipse(lamp, 57, 4, 5, {255, 226, 150});
    }
    if (doorX >= 0) {
        c.FillRect(doorX - 24, kFloorY - 96, doorX + 24, kFloorY, {60, 38, 20});
        c.FillRect(doorX - 20, kFloorY - 92, doorX + 20, kFloorY, {128, 88, 48});
        c.FillRect(doorX - 15, kFloorY - 86, doorX + 15, kFloorY, {14, 12, 10});
        c.Glow(doorX, kFloorY - 104, 24, 12, {255, 214, 120}, 0.6);
        c.FillEllipse(doorX, kFloorY - 104, 4, 3, {255, 214, 120});
    }
    return c.Take();
}

// The brewery: copper vats on a tiled wall under a pipe, a dark floor.
RgbPicture Brewery()
{
    SamplePictureCanvas c(kWidth, kHeight);
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            const double n = SampleNoise_Fractal(633, x / 20.0, y / 20.0, 2);
            if (y >= kFloorY) {
                c.Plot(x, y, SampleRgb_Mix({30, 26, 22}, {66, 54, 42}, n));
            } else {
                const bool joint = SampleFmod(x, 20.0) < 1 || SampleFmod(y, 14.0) < 1;
                c.Plot(x, y, joint ? SampleRgb{16, 22, 20} : SampleRgb_Mix({24, 42, 36}, {50, 78, 64}, n));
            }
        }
    }
    c.FillRect(0, 30, kWidth, 38, {150, 84, 44});
    c.FillRect(0, 36, kWidth, 38, {74, 36, 20});
    for (const double vx : {60.0, 190.0, 290.0}) {
        const double top = 86;
        c.FillRect(int(vx - 2), 38, int(vx + 2), int(top), {150, 84, 44});
        c.FillRect(int(vx - 38), int(top + 14), int(vx + 38), kFloorY, {160, 90, 48});
        c.FillEllipse(vx, top + 14, 38, 14, {196, 112, 58});
        c.FillRect(int(vx - 26), int(top + 20), int(vx - 20), kFloorY, {240, 190, 130}, 0.5);
        c.FillRect(int(vx + 28), int(top + 14), int(vx + 38), kFloorY, {74, 36, 20}, 0.7);
        c.Glow(vx, kFloorY - 20, 60, 30, {255, 150, 70}, 0.25);
    }
    return c.Take();
}

// Steam rising from the vats, drifting with the frame.
void Steam(SamplePictureCanvas& c, int f)
{
    for (int i = 0; i < 9; ++i) {
        const double vx = (i % 3 == 0 ? 60 : i % 3 == 1 ? 190 : 290) + 8 * std::sin(f * 0.2 + i);
        const double rise = SampleFmod(f * 2.0 + i * 23, 70.0);
        c.FillEllipse(vx, 92 - rise, 8 + rise * 0.2, 5 + rise * 0.1, {220, 220, 210}, 0.3 * (1 - rise / 70));
    }
}

// ---- Sound ----

struct Track
{
    std::vector<int16_t> samples;
    explicit Track(int frames) : samples(size_t(frames + kLeadIn) * kPerFrame) {}
    double Seconds() const { return double(samples.size()) / kRate; }
    void Add(size_t i, double v)
    {
        if (i < samples.size()) {
            samples[i] = int16_t(std::clamp(samples[i] + v * 20000, -30000.0, 30000.0));
        }
    }
    // A low drone over the whole film, swelling in and out.
    void Drone(double root, double level)
    {
        const double length = Seconds();
        for (size_t i = 0; i < samples.size(); ++i) {
            const double t = double(i) / kRate;
            const double env = Ramp(t, 0, 0.5) * (1 - Ramp(t, length - 0.6, length));
            Add(i, level * env * (std::sin(kTau * root * t) + 0.5 * std::sin(kTau * root * 1.5 * t + 0.3)));
        }
    }
    // A short struck sound at film frame f: a clink of a pick (high) or a step (low).
    void Strike(int f, double hz, double decay, double level)
    {
        const size_t start = size_t(f + kLeadIn) * kPerFrame;
        for (size_t j = 0; j < size_t(kRate / 4); ++j) {
            const double t = double(j) / kRate;
            Add(start + j, level * std::exp(-t * decay) * std::sin(kTau * hz * t) * (1 + 0.3 * std::sin(kTau * hz * 2.7 * t)));
        }
    }
    // A chirp of the hero's greeting, rising and falling.
    void Greet(int f)
    {
        const size_t start = size_t(f + kLeadIn) * kPerFrame;
        double phase = 0;
        for (size_t j = 0; j < size_t(kRate * 0.45); ++j) {
            const double t = double(j) / kRate;
            phase += kTau * (300 + 260 * std::sin(std::numbers::pi * t / 0.45)) / kRate;
            Add(start + j, 0.35 * Ramp(t, 0, 0.03) * (1 - Ramp(t, 0.35, 0.45)) * std::sin(phase));
        }
    }
};

QvvMovieSpec Spec()
{
    QvvMovieSpec spec;
    spec.width = kWidth;
    spec.height = kHeight;
    spec.fps = kSampleFilmFps;
    spec.quant = 2;
    spec.keyInterval = 6;
    spec.audio = true;
    spec.sampleRate = kRate;
    spec.samplesPerFrame = kPerFrame;
    spec.leadIn = kLeadIn;
    return spec;
}

const PoseRig& HeroRig()
{
    static const PoseRig rig(SampleHero_Body());
    return rig;
}
const PoseRig& WorkerRig()
{
    static const PoseRig rig = SampleTessukArt_Rig();
    return rig;
}
const PoseRig& GuardRig()
{
    static const PoseRig rig(SampleGrelArt_GuardLook());
    return rig;
}

} // namespace

void SampleFilm_DrawHeroWalking(SamplePictureCanvas& c, int frame, double x, double floorY, double scale,
                                double alpha)
{
    static const RigMotion walk = SampleHero_Motion(KivMotion::Walk);
    DrawFigureAt(c, HeroRig(), PoseOf(walk, frame), x, floorY, scale, false, alpha);
}

double SampleFilm_WalkStep(double scale)
{
    return kWalkStep / kScale * scale;
}

SampleFile SampleFilm_Mines()
{
    constexpr int frames = kSampleFilmMinesFrames;
    const RgbPicture back = Tunnel(901, -1);
    const RigMotion walk = SampleHero_Motion(KivMotion::Walk);
    QvvWriter writer(Spec());
    Track track(frames);
    track.Drone(55, 0.16);
    constexpr int kWorkers[] = {50, 140, 230};
    for (int f = 0; f < frames; ++f) {
        SamplePictureCanvas c{RgbPicture(back)};
        for (int w = 0; w < 3; ++w) {
            DrawFigure(c, WorkerRig(), PoseOf(HackMotion(), f + w * 2), kWorkers[w], false);
            // the pick meets the rock as the swing comes down
            if ((2 * (f + w * 2)) % 12 == 10) {
                track.Strike(f, 1900 + 150 * w, 40, 0.18);
            }
        }
        // The guard walks his round from the right, past the workers, and out to the left.
        const double gx = 360 - kWalkStep * f;
        DrawFigure(c, GuardRig(), PoseOf(walk, f), gx, true);
        if ((2 * f) % 9 == 0) {
            track.Strike(f, 90, 25, 0.3);
        }
        Caption(c, "DIE MINEN VON VESSANTH", f, 4, frames - 4);
        Fade(c, f, frames);
        writer.Add(QvvPicture_FromRgb(c.Take()));
    }
    return {"MIMV01.qvv", writer.Finish(track.samples)};
}

SampleFile SampleFilm_Awakening()
{
    constexpr int frames = kSampleFilmAwakeningFrames;
    constexpr int kDoorX = 70;
    const RgbPicture back = Tunnel(917, kDoorX);
    const RigMotion walk = SampleHero_Motion(KivMotion::Walk);
    const RigMotion idle = SampleHero_Motion(KivMotion::Idle);
    const RigMotion greet = SampleHero_Motion(KivMotion::Speak1);
    QvvWriter writer(Spec());
    Track track(frames);
    track.Drone(73.4, 0.12);
    constexpr int kOut = 10, kStop = 30, kGreet = 36;
    for (int f = 0; f < frames; ++f) {
        SamplePictureCanvas c{RgbPicture(back)};
        if (f < kOut) {
            // in the dark of the doorway, coming forward into the light
            DrawFigure(c, HeroRig(), PoseOf(idle, f), kDoorX, false, 0.25 + 0.75 * f / kOut);
        } else if (f < kStop) {
            DrawFigure(c, HeroRig(), PoseOf(walk, f - kOut), kDoorX + kWalkStep * (f - kOut), false);
            if ((2 * (f - kOut)) % 9 == 0) {
                track.Strike(f, 110, 30, 0.22);
            }
        } else {
            const double x = kDoorX + kWalkStep * (kStop - kOut);
            if (f < kGreet) {
                DrawFigure(c, HeroRig(), PoseOf(idle, f - kStop), x, false);
            } else {
                const int g = std::min(greet.frames - 1, 2 * (f - kGreet));
                DrawFigure(c, HeroRig(), PoseRig::PoseAt(greet, g), x, false);
            }
        }
        if (f == kGreet) {
            track.Greet(f);
        }
        Caption(c, f < kGreet ? "KIV" : "HALLO", f, 2, frames - 2);
        Fade(c, f, frames);
        writer.Add(QvvPicture_FromRgb(c.Take()));
    }
    return {"MIMV24.qvv", writer.Finish(track.samples)};
}

SampleFile SampleFilm_Story()
{
    constexpr int frames = kSampleFilmStoryFrames;
    const RgbPicture back = Brewery();
    const RigMotion walk = SampleHero_Motion(KivMotion::Walk);
    const RigMotion idle = SampleHero_Motion(KivMotion::Idle);
    QvvWriter writer(Spec());
    Track track(frames);
    track.Drone(49, 0.15);
    // Slower than a walk: a line of tired workers, the guard behind them.
    const double step = kWalkStep * 0.6;
    for (int f = 0; f < frames; ++f) {
        SamplePictureCanvas c{RgbPicture(back)};
        Steam(c, f);
        for (int w = 0; w < 3; ++w) {
            const double x = -20 - w * 46 + step * f;
            DrawFigure(c, WorkerRig(), PoseRig::PoseAt(walk, int(1.2 * f + w * 5) % walk.frames), x, false);
        }
        const double gx = -180 + step * f;
        DrawFigure(c, GuardRig(), PoseRig::PoseAt(walk, int(1.2 * f) % walk.frames), gx, false);
        if (int(1.2 * f) % 9 == 0) {
            track.Strike(f, 85, 22, 0.3);
        }
        // The hero watches by the last vat, turned toward them.
        DrawFigure(c, HeroRig(), PoseOf(idle, f), 300, true);
        Caption(c, f < frames / 2 ? "DIE BRAUEREI" : "DIE ARBEITER SIND GEFANGEN", f, 3, frames - 3);
        Fade(c, f, frames);
        writer.Add(QvvPicture_FromRgb(c.Take()));
    }
    return {"STMV04.qvv", writer.Finish(track.samples)};
}

namespace {

SampleFile Passage(bool brewery)
{
    constexpr int frames = kSampleFilmPassageFrames;
    const RgbPicture back = brewery ? Brewery() : Tunnel(929, -1);
    const RigMotion walk = SampleHero_Motion(KivMotion::Walk);
    QvvWriter writer(Spec());
    Track track(frames);
    track.Drone(brewery ? 61.7 : 65.4, 0.14);
    for (int f = 0; f < frames; ++f) {
        SamplePictureCanvas c{RgbPicture(back)};
        if (brewery) {
            // A guard on his round past the vats, the steam over them.
            Steam(c, f);
            DrawFigure(c, GuardRig(), PoseOf(walk, f), 340 - kWalkStep * f, true);
        } else {
            // A worker at the rock, and the hero on his way past him.
            DrawFigure(c, WorkerRig(), PoseOf(HackMotion(), f), 230, false);
            if ((2 * f) % 12 == 10) {
                track.Strike(f, 2000, 40, 0.16);
            }
            DrawFigure(c, HeroRig(), PoseOf(walk, f), -20 + kWalkStep * f, false);
        }
        if ((2 * f) % 9 == 0) {
            track.Strike(f, brewery ? 85 : 110, 26, 0.26);
        }
        Caption(c, brewery ? "DIE WACHEN DER BRAUEREI" : "DER WEG DURCH DIE MINEN", f, 3, frames - 3);
        Fade(c, f, frames);
        writer.Add(QvvPicture_FromRgb(c.Take()));
    }
    return {brewery ? "STMV05.qvv" : "STMV01.qvv", writer.Finish(track.samples)};
}

} // namespace

SampleFile SampleFilm_Road()
{
    return Passage(false);
}

SampleFile SampleFilm_Guards()
{
    return Passage(true);
}
