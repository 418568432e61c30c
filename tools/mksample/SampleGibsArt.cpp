// Body parts: a torso with a torn red end, a limb with its hand, a head with an eye, turning a little each frame
// so the flying parts tumble; machines break into a riveted plate and a cog.
#include "tools/mksample/SampleGibsArt.h"

#include "engine/render/Vram.h"
#include "tools/mksample/SampleAnimFile.h"

#include <cmath>
#include <vector>

namespace {

// Also the divisor of the full turn below, so changing it keeps the tumble closed: the step after
// the last frame would be frame 0 again.
constexpr int kFrames = 8;
constexpr double kTurn = 6.2831853 / kFrames;

// Palette rows: 1-5 skin dark to light, 6-8 blood, 9 outline, 10 eye white, 11 pupil, 12-15 metal.
std::vector<uint16_t> Palette(int r, int g, int b)
{
    std::vector<uint16_t> p(16, 0);
    // The ramp runs from 5/9 of the given colour to all of it: a red of 250 gives 138 at entry 1
    // and 250 at entry 5.
    for (int i = 0; i < 5; ++i) {
        p[size_t(1 + i)] = Palette_PackColour(r * (5 + i) / 9, g * (5 + i) / 9, b * (5 + i) / 9, 0);
    }
    p[6] = Palette_PackColour(120, 0, 0, 0);
    p[7] = Palette_PackColour(190, 10, 10, 0);
    p[8] = Palette_PackColour(240, 40, 30, 0);
    p[9] = Palette_PackColour(30, 20, 20, 0);
    p[10] = Palette_PackColour(250, 250, 240, 0);
    p[11] = Palette_PackColour(10, 10, 10, 0);
    // The metal greys don't depend on the arguments, and Plate draws with these alone.
    for (int i = 0; i < 4; ++i) {
        p[size_t(12 + i)] = Palette_PackColour(90 + i * 45, 95 + i * 45, 105 + i * 45, 0);
    }
    return p;
}

// A point turned by the frame's angle about the canvas centre.
void Turned(int w, int h, int f, double dx, double dy, int* x, int* y)
{
    // Heights are squashed to 0.7 after the turn, which keeps long parts on their low canvas. A
    // torso end 14 out on a 50 x 25 canvas stands at frame 2 on row 2 (12 - 9.8); unsquashed it
    // would be at -2.
    const double a = f * kTurn;
    *x = int(std::lround(w / 2 + dx * std::cos(a) - dy * std::sin(a)));
    *y = int(std::lround(h / 2 + (dx * std::sin(a) + dy * std::cos(a)) * 0.7));
}

SampleCanvas Torso(int w, int h, int f)
{
    SampleCanvas c(w, h);
    int x0, y0, x1, y1;
    Turned(w, h, f, -w * 0.28, 0, &x0, &y0);
    Turned(w, h, f, w * 0.28, 0, &x1, &y1);
    c.Line(x0, y0, x1, y1, h / 4, 4);
    // The highlight is shifted up in picture space, not turned with the body, so the light stays
    // overhead in each frame.
    c.Line(x0, y0 - 1, x1, y1 - 1, h / 8, 5);
    c.Ellipse(x1, y1, h / 5, h / 5, 7); // torn end
    c.Ellipse(x1, y1, h / 9, h / 9, 8);
    c.Outline(9);
    return c;
}

SampleCanvas Limb(int w, int h, int f)
{
    SampleCanvas c(w, h);
    int x0, y0, x1, y1, xk, yk;
    Turned(w, h, f, -w * 0.32, 0, &x0, &y0);
    // The joint lies off the line between the ends, so the limb stays bent as it turns.
    Turned(w, h, f, 0, h * 0.15, &xk, &yk);
    Turned(w, h, f, w * 0.32, 0, &x1, &y1);
    c.Line(x0, y0, xk, yk, 2, 3);
    c.Line(xk, yk, x1, y1, 2, 4);
    c.Ellipse(x1, y1, 3, 3, 5); // hand
    c.Ellipse(x0, y0, 3, 3, 7); // torn end
    c.Put(x0, y0, 8);
    c.Outline(9);
    return c;
}

SampleCanvas Head(int w, int h, int f)
{
    SampleCanvas c(w, h);
    const int r = h * 2 / 5;
    // The ball itself is not turned; only the eye and the neck moving over it show the tumble.
    c.ShadedEllipse(w / 2, h / 2, r, r, 1, 5);
    int ex, ey, nx, ny;
    Turned(w, h, f, r * 0.45, -r * 0.2, &ex, &ey);
    Turned(w, h, f, -r * 0.1, r * 0.95, &nx, &ny);
    c.Ellipse(ex, ey, 3, 3, 10);
    c.Ellipse(ex, ey, 1, 1, 11);
    c.Ellipse(nx, ny, 3, 2, 7); // the neck, torn
    c.Outline(9);
    return c;
}

SampleCanvas Plate(int w, int h, int f)
{
    SampleCanvas c(w, h);
    int x[4], y[4];
    // Corners go round in order from the top left, slightly uneven so the plate looks bent; the
    // loops below rely on that order.
    const double dx[4] = {-w * 0.35, w * 0.35, w * 0.3, -w * 0.3}, dy[4] = {-h * 0.3, -h * 0.25, h * 0.3, h * 0.25};
    for (int i = 0; i < 4; ++i) {
        Turned(w, h, f, dx[i], dy[i], &x[i], &y[i]);
    }
    for (int i = 0; i < 4; ++i) {
        // Two corners on is the opposite one, so these strokes fill the middle; one corner on
        // gives the edge.
        c.Line(x[i], y[i], x[(i + 2) % 4], y[(i + 2) % 4], 3, 13);
        c.Line(x[i], y[i], x[(i + 1) % 4], y[(i + 1) % 4], 1, 14);
    }
    // A separate pass, so that no later stroke covers a rivet.
    for (int i = 0; i < 4; ++i) {
        c.Put(x[i], y[i], 15); // rivets
    }
    c.Outline(12);
    return c;
}

ArtSet Tumbling(uint32_t offset, int w, int h, SampleCanvas (*draw)(int, int, int))
{
    ArtSet s{offset, 2, true, {}};
    for (int f = 0; f < kFrames; ++f) {
        // The origin is the same halved size that Turned pivots on, (25, 12) for 50 x 25, so a
        // part spins in place.
        s.frames.push_back({draw(w, h, f), {int16_t(-w / 2), int16_t(-h / 2)}});
    }
    return s;
}

bool Add(SampleFiles* out, const char* name, uint32_t id, std::vector<uint16_t> palette, std::vector<ArtSet> sets,
         std::string* error)
{
    const ArtAnim art{name, 4, FrameCompression::Raw, std::move(palette), std::move(sets)};
    return SampleAnim_AddFile(out, name, id, art, error);
}

} // namespace

bool SampleGibsArt_Add(SampleFiles* out, std::string* error)
{
    // Each set is tied to its offset, not to its place in the list: the Grel's limb (6560) comes
    // before its head (6520). The first file that fails stops the rest.
    return Add(out, "KIVBLOW.BAN", 25, Palette(250, 200, 150),
               {Tumbling(7732, 50, 25, Torso), Tumbling(7772, 50, 25, Limb), Tumbling(7812, 50, 25, Head)}, error) &&
           Add(out, "GRLBLOW.BAN", 423, Palette(150, 200, 110),
               {Tumbling(6480, 44, 26, Torso), Tumbling(6560, 44, 26, Limb), Tumbling(6520, 44, 26, Head)}, error) &&
           Add(out, "METAL.BAN", 365, Palette(200, 200, 200), {Tumbling(2244, 38, 29, Plate)}, error);
}
