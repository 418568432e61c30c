// The sample world's camera pictures: the front end's screens and the first mines tunnel, drawn by code.
#include "tools/mksample/SamplePictures.h"

#include "tools/mksample/SampleGeometry.h"
#include "tools/mksample/SampleHeroPlaces.h"
#include "tools/mksample/SamplePictureCanvas.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int kWidth = 640;
constexpr int kHeight = 240;
// Screen pixels are about half as wide as they are tall on the display, so round things are drawn twice as
// wide as high.
constexpr double kAspect = 2.0;

// ---- Pieces the front-end screens share ----

// A rolling skyline: everything below a noise ridge of the given height is filled.
void Hills(SamplePictureCanvas& c, uint32_t seed, int baseY, double amplitude, double wavelength, SampleRgb colour)
{
    for (int x = 0; x < kWidth; ++x) {
        const int top = int(baseY - amplitude * SampleNoise_Fractal(seed, x / wavelength, 0.5, 3));
        c.FillRect(x, top, x + 1, kHeight, colour);
    }
}

void Stars(SamplePictureCanvas& c, uint32_t seed, int count, int maxY, SampleRgb colour)
{
    for (int i = 0; i < count; ++i) {
        const uint32_t h = SampleNoise_Hash(seed, i, 7);
        const int x = int(h % kWidth), y = int((h >> 10) % uint32_t(maxY));
        const double brightness = 0.35 + double((h >> 20) & 63) / 100.0;
        c.FillRect(x, y, x + 2, y + 1, colour, brightness);
        if (((h >> 26) & 7) == 0) { // a few bright ones with a small cross
            c.FillRect(x - 2, y, x + 4, y + 1, colour, brightness * 0.6);
            c.FillRect(x, y - 1, x + 2, y + 2, colour, brightness * 0.6);
        }
    }
}

// Wedges of light fanning up from a point.
void Rays(SamplePictureCanvas& c, double cx, double cy, int count, SampleRgb colour, double alpha)
{
    for (int i = 0; i < count; ++i) {
        const double a0 = 3.14159265 * (i + 0.25) / count, a1 = 3.14159265 * (i + 0.65) / count;
        const SamplePoint wedge[] = {{cx, cy},
                                     {cx - std::cos(a0) * 900, cy - std::sin(a0) * 450},
                                     {cx - std::cos(a1) * 900, cy - std::sin(a1) * 450}};
        c.FillPolygon(wedge, colour, alpha);
    }
}

// Big diamond tiles in two close shades.
void Tiles(SamplePictureCanvas& c, SampleRgb colour, double alpha)
{
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            const int u = (x / 2 + y + 1000) / 40, v = (x / 2 - y + 1000) / 40;
            if ((u + v) % 2 == 0) {
                c.Plot(x, y, colour, alpha);
            }
        }
    }
}

// Soft rolling bands along the bottom.
void Waves(SamplePictureCanvas& c, int baseY, SampleRgb colour, int bands)
{
    for (int band = 0; band < bands; ++band) {
        const double top = baseY + band * 14.0, phase = band * 1.7;
        for (int x = 0; x < kWidth; ++x) {
            const int y = int(top + 6 * std::sin(x / 38.0 + phase) + 3 * std::sin(x / 15.0 - phase));
            c.FillRect(x, y, x + 1, kHeight, colour, 0.22 + band * 0.05);
        }
    }
}

// A row of round-arched columns along the bottom, like a cloister seen from inside.
void Colonnade(SamplePictureCanvas& c, int top, SampleRgb colour, double alpha)
{
    c.FillRect(0, top, kWidth, top + 10, colour, alpha);
    for (int i = 0; i < 9; ++i) {
        const int x = 8 + i * 80;
        c.FillRect(x - 12, top + 10, x + 12, kHeight, colour, alpha);
        c.FillRect(x - 18, top + 10, x + 18, top + 18, colour, alpha);
        c.FillRect(x - 18, kHeight - 10, x + 18, kHeight, colour, alpha);
    }
}

void Mountains(SamplePictureCanvas& c, uint32_t seed, int baseY, SampleRgb colour, SampleRgb snow)
{
    for (int i = 0; i < 7; ++i) {
        const uint32_t h = SampleNoise_Hash(seed, i, 3);
        const double peakX = i * 105.0 + double(h % 50), height = 60.0 + double((h >> 8) % 50);
        const double half = height * 1.6;
        const SamplePoint peak[] = {
            {peakX - half, double(baseY)}, {peakX, baseY - height}, {peakX + half, double(baseY)}};
        c.FillPolygon(peak, colour);
        const double cap = height * 0.28;
        const SamplePoint snowCap[] = {{peakX - cap * 1.6, baseY - height + cap},
                                       {peakX, baseY - height},
                                       {peakX + cap * 1.6, baseY - height + cap},
                                       {peakX + cap * 0.5, baseY - height + cap * 0.7},
                                       {peakX, baseY - height + cap * 1.1}};
        c.FillPolygon(snowCap, snow, 0.8);
    }
    c.FillRect(0, baseY, kWidth, kHeight, colour);
}

// Leaning crystals standing up from the bottom edge.
void Crystals(SamplePictureCanvas& c, uint32_t seed, SampleRgb colour, SampleRgb shine)
{
    for (int i = 0; i < 12; ++i) {
        const uint32_t h = SampleNoise_Hash(seed, i, 11);
        const double x = 20.0 + i * 54.0 + double(h % 20), w = 12.0 + double((h >> 6) % 14);
        const double height = 40.0 + double((h >> 12) % 60), lean = double(int((h >> 20) % 41) - 20);
        const SamplePoint body[] = {{x - w, double(kHeight)},
                                    {x - w + lean * 0.6, kHeight - height * 0.8},
                                    {x + lean, kHeight - height},
                                    {x + w + lean * 0.6, kHeight - height * 0.8},
                                    {x + w, double(kHeight)}};
        c.FillPolygon(body, colour, 0.8);
        const SamplePoint facet[] = {{x - w * 0.2, double(kHeight)},
                                     {x - w * 0.2 + lean * 0.6, kHeight - height * 0.8},
                                     {x + lean, kHeight - height},
                                     {x + w * 0.3, double(kHeight)}};
        c.FillPolygon(facet, shine, 0.35);
    }
}

// Film perforations along the top and bottom edges.
void FilmStrip(SamplePictureCanvas& c, SampleRgb band, SampleRgb hole)
{
    c.FillRect(0, 0, kWidth, 24, band);
    c.FillRect(0, kHeight - 24, kWidth, kHeight, band);
    for (int x = 8; x < kWidth; x += 32) {
        c.FillRoundRect(x, 7, x + 18, 17, 6, hole);
        c.FillRoundRect(x, kHeight - 17, x + 18, kHeight - 7, 6, hole);
    }
}

// ---- The front-end screens ----

// The first picture: a moonlit stone gateway on a hill, the title above it.
RgbPicture TitleScreen()
{
    SamplePictureCanvas c(kWidth, kHeight);
    c.VerticalGradient(0, 200, {6, 8, 34}, {72, 44, 96});
    c.VerticalGradient(200, kHeight, {72, 44, 96}, {40, 26, 60});
    Stars(c, 25, 110, 190, {230, 230, 255});
    // The moon with a halo and a few darker seas.
    c.Glow(578, 52, 170, 85, {150, 160, 230}, 0.45);
    c.FillEllipse(578, 52, 26 * kAspect, 26, {238, 234, 212});
    c.FillEllipse(564, 44, 7 * kAspect, 7, {200, 196, 180}, 0.8);
    c.FillEllipse(590, 62, 9 * kAspect, 8, {205, 200, 184}, 0.8);
    c.FillEllipse(598, 40, 4 * kAspect, 4, {210, 206, 190}, 0.8);
    Hills(c, 251, 200, 46, 90, {44, 32, 78});
    // A warm light beyond the gateway.
    c.Glow(320, 196, 110, 64, {255, 196, 110}, 0.75);
    const SampleRgb stone = {20, 14, 34};
    // The near hill the gateway stands on, with a pale path up to it.
    const SamplePoint hill[] = {{0, 222},   {120, 214}, {250, 210}, {390, 210},
                                {520, 214}, {640, 224}, {640, 240}, {0, 240}};
    c.FillPolygon(hill, stone);
    const SamplePoint path[] = {{300, 211}, {340, 211}, {420, 240}, {220, 240}};
    c.FillPolygon(path, {66, 50, 86});
    // Two pillars with caps and an arch between them.
    for (int side = -1; side <= 1; side += 2) {
        const int px = 320 + side * 62;
        c.FillRect(px - 18, 134, px + 18, 212, stone);
        c.FillRect(px - 24, 126, px + 24, 136, stone);
        c.FillRect(px - 26, 204, px + 26, 212, stone);
    }
    c.FillRect(250, 114, 390, 128, stone);
    c.FillRect(240, 108, 400, 116, stone);
    // The round arch: stone in the corners above a half ellipse between the pillars.
    for (int y = 128; y < 160; ++y) {
        for (int x = 264; x < 376; ++x) {
            const double dx = (x + 0.5 - 320) / 56.0, dy = (y + 0.5 - 162) / 34.0;
            if (dx * dx + dy * dy > 1.0) {
                c.Plot(x, y, stone);
            }
        }
    }
    return c.Take();
}

// The main menu: a lit alcove in the middle where the talking head stands, warm hills behind.
RgbPicture MainMenuScreen()
{
    SamplePictureCanvas c(kWidth, kHeight);
    c.VerticalGradient(0, kHeight, {52, 26, 18}, {130, 70, 34});
    Hills(c, 11, 236, 40, 120, {88, 46, 24});
    c.Glow(320, 104, 240, 110, {255, 190, 120}, 0.3);
    // The alcove: a round-topped opening with a stone rim and a sill under the head.
    c.FillEllipse(320, 92, 128, 66, {62, 32, 20});
    c.FillRect(192, 92, 449, 170, {62, 32, 20});
    c.FillEllipse(320, 92, 118, 60, {120, 70, 38});
    c.FillRect(202, 92, 439, 166, {120, 70, 38});
    c.Glow(320, 96, 112, 64, {230, 160, 90}, 0.55);
    c.FillRect(180, 164, 461, 174, {70, 38, 22});
    c.FillRect(180, 164, 461, 166, {170, 110, 60});
    return c.Take();
}

RgbPicture OptionsScreen()
{
    SamplePictureCanvas c(kWidth, kHeight);
    c.VerticalGradient(0, kHeight, {12, 58, 62}, {30, 110, 104});
    Colonnade(c, 150, {8, 40, 44}, 0.75);
    return c.Take();
}

RgbPicture OptionsMoreScreen()
{
    SamplePictureCanvas c(kWidth, kHeight);
    c.VerticalGradient(0, kHeight, {20, 16, 96}, {70, 60, 190});
    Rays(c, 320, 250, 9, {200, 160, 255}, 0.12);
    return c.Take();
}

RgbPicture ControlsScreen()
{
    SamplePictureCanvas c(kWidth, kHeight);
    c.VerticalGradient(0, kHeight, {26, 40, 70}, {60, 84, 120});
    Tiles(c, {90, 112, 150}, 0.18);
    return c.Take();
}

RgbPicture ControlsMoreScreen()
{
    SamplePictureCanvas c(kWidth, kHeight);
    c.VerticalGradient(0, kHeight, {46, 56, 20}, {100, 110, 44});
    Waves(c, 180, {30, 40, 10}, 4);
    return c.Take();
}

// Quit: a red sun sinking behind dark hills, a small panel for the question.
RgbPicture QuitScreen()
{
    SamplePictureCanvas c(kWidth, kHeight);
    c.VerticalGradient(0, kHeight, {40, 6, 12}, {170, 40, 30});
    c.Glow(320, 190, 260, 110, {255, 120, 60}, 0.5);
    c.FillEllipse(320, 190, 40 * kAspect, 40, {240, 110, 60});
    Hills(c, 111, 238, 50, 70, {50, 10, 16});
    return c.Take();
}

RgbPicture LoadScreen()
{
    SamplePictureCanvas c(kWidth, kHeight);
    c.VerticalGradient(0, kHeight, {4, 10, 40}, {20, 40, 90});
    Stars(c, 12, 70, kHeight, {210, 220, 255});
    return c.Take();
}

// New game: dawn over green hills.
RgbPicture NewGameScreen()
{
    SamplePictureCanvas c(kWidth, kHeight);
    c.VerticalGradient(0, 190, {90, 120, 180}, {250, 190, 140});
    c.Glow(470, 170, 240, 110, {255, 230, 150}, 0.7);
    c.FillEllipse(470, 172, 24 * kAspect, 24, {255, 236, 170});
    Hills(c, 131, 200, 40, 110, {70, 120, 64});
    Hills(c, 132, 236, 36, 80, {40, 88, 44});
    return c.Take();
}

RgbPicture DemoScreen()
{
    SamplePictureCanvas c(kWidth, kHeight);
    c.VerticalGradient(24, kHeight - 24, {70, 74, 82}, {150, 156, 164});
    c.Glow(320, 120, 300, 90, {235, 240, 250}, 0.45);
    FilmStrip(c, {24, 24, 28}, {190, 190, 180});
    return c.Take();
}

RgbPicture MountainScreen()
{
    SamplePictureCanvas c(kWidth, kHeight);
    c.VerticalGradient(0, kHeight, {150, 96, 30}, {230, 170, 80});
    Mountains(c, 30, 214, {110, 60, 24}, {250, 220, 170});
    return c.Take();
}

RgbPicture CrystalScreen()
{
    SamplePictureCanvas c(kWidth, kHeight);
    c.VerticalGradient(0, kHeight, {50, 8, 44}, {130, 30, 110});
    Crystals(c, 6, {210, 90, 200}, {255, 220, 250});
    return c.Take();
}

// ---- The mines tunnel, drawn from world coordinates so neighbouring pictures join ----

constexpr int kPostWidth = 12;
constexpr int kPosts[] = {880, 1180, 1440, 1620, 1800, 1950, 2150};
constexpr int kBeamTop = sample::kMinesCellTop + 34;
constexpr int kLamps[] = {940, 1260, 1610, 2090};
constexpr int kLampTop = sample::kMinesCellTop + 52;
constexpr int kLampBottom = sample::kMinesCellTop + 66;

double CeilingY(double wx)
{
    return sample::kMinesCellTop + 22 + 18 * SampleNoise_Fractal(41, wx / 70.0, 0.5, 3);
}

// The noise fields of a point of the mines, worked out a row at a time: the front rock's blotches and cracks, the
// back wall's rock, and the two ceilings' heights over its column.
struct MinesNoise
{
    double front, crack, back, ceiling, galleryCeiling;
};

// The rock in front of the tunnel: banded blotches with dark cracks.
SampleRgb FrontRock(const MinesNoise& noise)
{
    const double n = noise.front;
    const double tone = std::floor(n * 5.0) / 4.0;
    SampleRgb rock = SampleRgb_Mix({64, 52, 44}, {132, 112, 90}, std::clamp(tone, 0.0, 1.0));
    const double crack = noise.crack;
    if (std::abs(crack - 0.5) < 0.018) {
        rock = SampleRgb_Scale(rock, 0.55);
    }
    return rock;
}

// The tunnel's back wall: darker, flatter rock.
SampleRgb BackRock(const MinesNoise& noise)
{
    const double n = noise.back;
    return SampleRgb_Mix({44, 38, 36}, {70, 60, 54}, std::floor(n * 4.0) / 3.0);
}

SampleRgb Wood(double wx, double wy, double left, double right)
{
    const double grain = SampleNoise_Value(5, wx / 2.5, wy / 60.0);
    SampleRgb wood = SampleRgb_Mix({96, 60, 30}, {132, 88, 46}, std::floor(grain * 3.0) / 2.0);
    if (wx < left + 2) {
        wood = SampleRgb_Scale(wood, 1.25);
    } else if (wx > right - 2.5) {
        wood = SampleRgb_Scale(wood, 0.65);
    }
    return wood;
}

constexpr double kMinesAmbient = 0.62;

double LampLight(double wx, double wy)
{
    double light = kMinesAmbient;
    for (int lx : kLamps) {
        const double dx = wx - lx, dy = (wy - (kLampBottom - 4)) * 1.2;
        const double d = std::sqrt(dx * dx + dy * dy) / 150.0;
        if (d < 1.0) {
            light += 0.85 * (1.0 - d) * (1.0 - d);
        }
    }
    return light;
}

bool InRect(double wx, double wy, double x0, double y0, double x1, double y1)
{
    return wx >= x0 && wx < x1 && wy >= y0 && wy < y1;
}

// A doorway behind a door: a dark opening in a frame, timber or dressed stone.
bool Doorway(double wx, double wy, int doorX, bool stone, SampleRgb* out)
{
    const double opening = 20, frame = 8, top = sample::kMinesFloorY - 74;
    if (!InRect(wx, wy, doorX - opening - frame, top - frame - 4, doorX + opening + frame, sample::kMinesFloorY)) {
        return false;
    }
    if (InRect(wx, wy, doorX - opening, top, doorX + opening, sample::kMinesFloorY)) {
        *out = SampleRgb_Mix({14, 12, 12}, {30, 26, 24}, (wy - top) / 74.0);
        return true;
    }
    if (stone) {
        // Blocks of dressed stone, a keystone over the middle.
        const int course = int((wy - (top - frame - 4)) / 13);
        const bool joint = SampleFmod(wy - (top - frame - 4), 13.0) < 1.2 ||
                           (wy < top && std::abs(wx - doorX) > 5 && std::abs(wx - doorX) < 6.5);
        SampleRgb block = SampleRgb_Mix({104, 104, 110}, {140, 138, 140}, (course % 2) * 0.6);
        if (wy < top && std::abs(wx - doorX) <= 5) {
            block = {158, 154, 150};
        }
        *out = joint ? SampleRgb{52, 50, 54} : block;
    } else {
        const bool lintel = wy < top;
        *out = lintel ? Wood(wx, wy, doorX - opening - frame, doorX + opening + frame)
                      : Wood(wx, wy, wx < doorX ? doorX - opening - frame : doorX + opening,
                             wx < doorX ? doorX - opening : doorX + opening + frame);
    }
    return true;
}

// The iron plate the lever is bolted to, on a low stone block.
bool LeverPlate(double wx, double wy, SampleRgb* out)
{
    const double x = sample::kMinesLeverX, floor = sample::kMinesFloorY;
    if (InRect(wx, wy, x - 24, floor - 8, x + 24, floor)) {
        *out = wy < floor - 6.5 ? SampleRgb{150, 140, 124} : SampleRgb{110, 100, 88};
        return true;
    }
    if (!InRect(wx, wy, x - 16, floor - 50, x + 16, floor - 8)) {
        return false;
    }
    for (double rx : {x - 12, x + 12}) {
        for (double ry : {floor - 46, floor - 12}) {
            if (std::abs(wx - rx) < 2 && std::abs(wy - ry) < 2) {
                *out = {170, 176, 184};
                return true;
            }
        }
    }
    const bool slot = std::abs(wx - x) < 2.5 && wy > floor - 42 && wy < floor - 16;
    *out = slot ? SampleRgb{20, 20, 24} : SampleRgb_Mix({70, 76, 84}, {96, 102, 110}, (wy - (floor - 50)) / 42.0);
    return true;
}

// The story stone: a grey slab with a rounded top and rows of carved signs, standing on the floor in front of
// the back wall and its posts, as wide as the place he reads it from.
bool StoryStoneSlab(double wx, double wy, SampleRgb* out)
{
    const double x = kSampleStoryStoneX, half = kSampleStoryStoneHalfWidth + 2, floor = sample::kMinesFloorY;
    const double top = floor - 58, shoulder = top + half * 0.6;
    if (!InRect(wx, wy, x - half, top, x + half, floor)) {
        return false;
    }
    if (wy < shoulder) {
        const double dx = (wx - x) / half, dy = (shoulder - wy) / (shoulder - top);
        if (dx * dx + dy * dy > 1.0) {
            return false;
        }
    }
    const double edge = std::min(wx - (x - half), x + half - wx);
    SampleRgb stone = SampleRgb_Mix({96, 100, 112}, {150, 152, 160}, std::clamp(edge / 8.0, 0.0, 1.0));
    // Four rows of signs, cut dark into the face.
    const double row = SampleFmod(wy - (top + 12), 10.0);
    const int sign = int((wx - (x - half + 6)) / 6);
    if (wy > top + 12 && wy < floor - 10 && std::abs(wx - x) < half - 6 && row < 4 &&
        ((sign * 7 + int((wy - top) / 10) * 3) % 4) != 0 && SampleFmod(wx - (x - half + 6), 6.0) < 3.5) {
        stone = {40, 38, 48};
    }
    *out = stone;
    return true;
}

// A dressed panel of rock above where the Tessuk stands, a face chiselled into it.
bool CarvedFace(double wx, double wy, SampleRgb* out)
{
    const double cx = sample::kMinesTessukX, x0 = cx - 48, x1 = cx + 48, y0 = sample::kMinesCellTop + 58.0,
                 y1 = sample::kMinesCellTop + 138.0;
    if (!InRect(wx, wy, x0, y0, x1, y1)) {
        return false;
    }
    SampleRgb stone = {120, 110, 96};
    // Chisel marks: short diagonal grooves in a loose grid.
    const int gx = int((wx - x0) / 8), gy = int((wy - y0) / 6);
    const double lx = SampleFmod(wx - x0, 8.0), ly = SampleFmod(wy - y0, 6.0);
    if ((SampleNoise_Hash(77, gx, gy) & 3) == 0 && std::abs(lx - ly * 1.2) < 0.9) {
        stone = {96, 88, 78};
    }
    if (wy < y0 + 2 || wx < x0 + 2) {
        stone = {156, 146, 128};
    } else if (wy > y1 - 2.5 || wx > x1 - 2.5) {
        stone = {64, 58, 52};
    }
    // The face: brow, eye hollows, nose, mouth.
    const double ex = 15, ey = y0 + 28;
    const auto inEllipse = [&](double px, double py, double rx, double ry) {
        const double dx = (wx - px) / rx, dy = (wy - py) / ry;
        return dx * dx + dy * dy <= 1;
    };
    if (InRect(wx, wy, cx - 30, ey - 12, cx + 30, ey - 8)) {
        stone = {146, 136, 118};
    }
    if (inEllipse(cx - ex, ey, 8, 5) || inEllipse(cx + ex, ey, 8, 5)) {
        stone = inEllipse(cx - ex, ey - 1, 7, 3.5) || inEllipse(cx + ex, ey - 1, 7, 3.5) ? SampleRgb{34, 30, 28}
                                                                                         : SampleRgb{70, 62, 56};
    }
    if (wy > ey + 4 && wy < ey + 22 && std::abs(wx - cx) < (wy - ey - 4) * 0.3 + 1) {
        stone = wx < cx ? SampleRgb{150, 140, 122} : SampleRgb{74, 68, 60};
    }
    if (InRect(wx, wy, cx - 18, ey + 30, cx + 18, ey + 34)) {
        stone = {40, 36, 32};
    }
    *out = stone;
    return true;
}

// A lamp hanging on a chain: a dark cap, a glowing glass.
bool Lamp(double wx, double wy, SampleRgb* out)
{
    for (int lx : kLamps) {
        if (std::abs(wx - lx) < 0.8 && wy >= CeilingY(lx) - 4 && wy < kLampTop) {
            *out = {30, 26, 24};
            return true;
        }
        if (InRect(wx, wy, lx - 6, kLampTop, lx + 6, kLampTop + 3)) {
            *out = {40, 34, 30};
            return true;
        }
        if (InRect(wx, wy, lx - 4.5, kLampTop + 3, lx + 4.5, kLampBottom)) {
            *out = std::abs(wx - lx) < 2 ? SampleRgb{255, 246, 200} : SampleRgb{250, 200, 110};
            return true;
        }
    }
    return false;
}

// Scaffold planks and their posts, and the shade under them; false where there is none.
bool Scaffold(double wx, double wy, double light, SampleRgb* out, double* shade)
{
    for (const sample::MinesFloor& f : sample::kMinesUpperFloors) {
        if (!f.wooden || wx < f.left || wx >= f.right) {
            continue;
        }
        if (wy >= f.y && wy < f.y + 6) {
            const SampleRgb plank = Wood(wx, wy, f.left, f.right);
            *out = SampleRgb_Scale(plank, light * (wy < f.y + 1.5 ? 1.15 : 0.8));
            return true;
        }
        // Posts down to the floor below, every 80 units from the lip.
        const double below = f.y == 1420 ? sample::kMinesFloorY : 1420;
        if (wy >= f.y + 6 && wy < below) {
            const double inPost = SampleFmod(wx - (f.left + 4), 80.0);
            if (inPost >= 0 && inPost < 7) {
                *out = SampleRgb_Scale(Wood(wx, wy, wx - inPost, wx - inPost + 7), light * 0.8);
                return true;
            }
            *shade *= 0.8;
        }
    }
    return false;
}

bool InShaft(double wx, double wy)
{
    for (const sample::MinesArea& a : sample::kMinesShafts) {
        if (wx >= a.left && wx < a.right && wy < a.bottom) {
            return true;
        }
    }
    return false;
}

SampleRgb MinesSurface(double wx, double wy, const MinesNoise& noise, double light)
{
    const double floorY = sample::kMinesFloorY;
    SampleRgb out;
    if (Lamp(wx, wy, &out)) {
        return out;
    }
    // Solid rock beyond the end walls, its face catching a little light.
    if (wx < sample::kMinesLeftWallX || wx >= sample::kMinesRightWallX) {
        const double edge = std::min(std::abs(wx - sample::kMinesLeftWallX), std::abs(wx - sample::kMinesRightWallX));
        const SampleRgb rock = SampleRgb_Scale(FrontRock(noise), light * 1.25);
        return edge < 3 ? SampleRgb_Scale(rock, 1.3) : rock;
    }
    if (wy >= floorY && wx >= sample::kMinesTunnelGapLeft && wx < sample::kMinesTunnelGapRight) {
        // The gap: a drop into the dark, the lips' rock catching the light.
        const double lip = std::min(wx - sample::kMinesTunnelGapLeft, sample::kMinesTunnelGapRight - wx);
        const double depth = std::clamp((wy - floorY) / 24.0, 0.0, 1.0);
        return SampleRgb_Scale(BackRock(noise), (lip < 2 ? 0.7 : 0.45 - 0.35 * depth) * light);
    }
    if (wy >= floorY) {
        // The floor: a lit top edge over a layer of packed earth with pebbles, rock under it, darker further
        // down. The earth's lower edge wanders so it does not read as a second floor.
        if (wy < floorY + 2) {
            return SampleRgb_Scale({190, 160, 112}, std::min(1.2, light));
        }
        const double depth = 1.0 - 0.45 * (wy - floorY) / 40.0;
        if (wy > floorY + 10 + 6 * SampleNoise_Value(37, wx / 14.0, 0.5)) {
            return SampleRgb_Scale(FrontRock(noise), std::min(1.1, light) * depth);
        }
        const double n = SampleNoise_Value(31, wx / 9.0, wy / 5.0);
        const SampleRgb earth = n > 0.78 ? SampleRgb{150, 124, 90} : SampleRgb{120, 96, 66};
        return SampleRgb_Scale(earth, std::min(1.1, light) * depth);
    }
    double shade = light;
    if (Scaffold(wx, wy, light, &out, &shade)) {
        return out;
    }
    const bool shaft = InShaft(wx, wy);
    for (int p : kPosts) {
        // A cap beam under the ceiling over each post.
        if (!shaft && InRect(wx, wy, p - 22, kBeamTop, p + kPostWidth + 22, kBeamTop + 10)) {
            return SampleRgb_Scale(Wood(wx, wy, p - 22, p + kPostWidth + 22), light * (wy < kBeamTop + 2 ? 1.2 : 1.0));
        }
    }
    if (shaft && wy < noise.ceiling + 8) {
        // Up the shaft the rock recedes into the dark.
        return SampleRgb_Scale(BackRock(noise), 0.35 + 0.4 * std::clamp((wy - sample::kMinesCellTop) / 40.0, 0.0, 1.0));
    }
    if (wy < noise.ceiling) {
        return SampleRgb_Scale(FrontRock(noise), std::min(1.3, light * 1.15));
    }
    // Things on the back wall, the posts in front of them.
    SampleRgb base;
    bool found = StoryStoneSlab(wx, wy, &base);
    for (int p : kPosts) {
        if (found) {
            break;
        }
        if (wx >= p && wx < p + kPostWidth) {
            base = Wood(wx, wy, p, p + kPostWidth);
            found = true;
        }
    }
    if (!found) {
        found = Doorway(wx, wy, sample::kMinesDoorX, false, &base) ||
                Doorway(wx, wy, sample::kMinesTargetDoorX, true, &base) || LeverPlate(wx, wy, &base) ||
                CarvedFace(wx, wy, &base);
    }
    if (!found) {
        base = BackRock(noise);
    }
    // Shadow where wall meets ceiling and floor, so the floor's edge stands out.
    const double belowCeiling = wy - noise.ceiling;
    if (!shaft && belowCeiling < 10) {
        shade *= 0.6 + 0.04 * belowCeiling;
    }
    if (floorY - wy <= 6) {
        shade *= 0.55 + 0.05 * (floorY - wy - 1);
    }
    return SampleRgb_Scale(base, shade);
}

// ---- The gallery above the tunnel ----

constexpr int kGalleryTop = sample::kMinesUpperRow * sample::kCellHeight;
constexpr int kGalleryLamps[] = {1080, 1420, 1960};
constexpr int kGalleryPosts[] = {1010, 1330, 1580, 1900, 2110};

double GalleryCeilingY(double wx)
{
    return kGalleryTop + 26 + 20 * SampleNoise_Fractal(43, wx / 80.0, 0.5, 3);
}

double GalleryLight(double wx, double wy)
{
    double light = kMinesAmbient - 0.05;
    for (int lx : kGalleryLamps) {
        const double dx = wx - lx, dy = (wy - (kGalleryTop + 62)) * 1.2;
        const double d = std::sqrt(dx * dx + dy * dy) / 150.0;
        if (d < 1.0) {
            light += 0.85 * (1.0 - d) * (1.0 - d);
        }
    }
    return light;
}

bool GalleryFloorAt(double wx)
{
    for (const sample::MinesFloor& f : sample::kMinesUpperFloors) {
        if (f.y == sample::kMinesGalleryY && wx >= f.left && wx < f.right) {
            return true;
        }
    }
    return false;
}

SampleRgb GallerySurface(double wx, double wy, const MinesNoise& noise, double light)
{
    const double floorY = sample::kMinesGalleryY;
    for (int lx : kGalleryLamps) {
        if (std::abs(wx - lx) < 0.8 && wy >= GalleryCeilingY(lx) - 4 && wy < kGalleryTop + 52) {
            return {30, 26, 24};
        }
        if (InRect(wx, wy, lx - 6, kGalleryTop + 52, lx + 6, kGalleryTop + 55)) {
            return {40, 34, 30};
        }
        if (InRect(wx, wy, lx - 4.5, kGalleryTop + 55, lx + 4.5, kGalleryTop + 66)) {
            return std::abs(wx - lx) < 2 ? SampleRgb{255, 246, 200} : SampleRgb{250, 200, 110};
        }
    }
    if (wx < sample::kMinesLeftWallX || wx >= sample::kMinesRightWallX) {
        const double edge = std::min(std::abs(wx - sample::kMinesLeftWallX), std::abs(wx - sample::kMinesRightWallX));
        const SampleRgb rock = SampleRgb_Scale(FrontRock(noise), light * 1.25);
        return edge < 3 ? SampleRgb_Scale(rock, 1.3) : rock;
    }
    if (wy >= floorY) {
        if (!GalleryFloorAt(wx)) {
            // The gap and the shaft: a drop into the dark.
            const double depth = std::clamp((wy - floorY) / 30.0, 0.0, 1.0);
            return SampleRgb_Scale(BackRock(noise), (0.5 - 0.4 * depth) * light);
        }
        const double lip = std::min(std::abs(wx - sample::kMinesGapLeft), std::abs(wx - sample::kMinesGapRight));
        if (wy < floorY + 2) {
            return SampleRgb_Scale({190, 160, 112}, std::min(1.2, light));
        }
        const SampleRgb rock = SampleRgb_Scale(FrontRock(noise), std::min(1.1, light) * (lip < 3 ? 1.25 : 1.0));
        return rock;
    }
    for (int p : kGalleryPosts) {
        if (InRect(wx, wy, p - 22, kGalleryTop + 38, p + kPostWidth + 22, kGalleryTop + 48)) {
            return SampleRgb_Scale(Wood(wx, wy, p - 22, p + kPostWidth + 22), light);
        }
    }
    if (wy < noise.galleryCeiling) {
        return SampleRgb_Scale(FrontRock(noise), std::min(1.3, light * 1.15));
    }
    SampleRgb base = BackRock(noise);
    for (int p : kGalleryPosts) {
        if (wx >= p && wx < p + kPostWidth) {
            base = Wood(wx, wy, p, p + kPostWidth);
        }
    }
    double shade = light;
    if (floorY - wy <= 6 && GalleryFloorAt(wx)) {
        shade *= 0.55 + 0.05 * (floorY - wy - 1);
    }
    return SampleRgb_Scale(base, shade);
}

// Lamp light is warm: it adds a little red and takes away some blue.
SampleRgb MinesPixel(double wx, double wy, const MinesNoise& noise)
{
    if (wy < sample::kMinesCellTop) {
        const double light = GalleryLight(wx, wy);
        const SampleRgb c = GallerySurface(wx, wy, noise, light);
        const double warm = light - kMinesAmbient;
        return {std::clamp(int(c.r * (1.0 + 0.2 * warm)), 0, 255), c.g, std::clamp(int(c.b * (1.0 - 0.3 * warm)), 0, 255)};
    }
    const double light = LampLight(wx, wy);
    const SampleRgb c = MinesSurface(wx, wy, noise, light);
    const double warm = light - kMinesAmbient;
    return {std::min(255, int(c.r * (1.0 + 0.2 * warm))), c.g, int(c.b * (1.0 - 0.3 * warm))};
}

} // namespace

RgbPicture SamplePicture_StartCamera(int camera)
{
    switch (camera) {
    case 25:
        return TitleScreen();
    case 1:
        return MainMenuScreen();
    case 3:
        return OptionsScreen();
    case 23:
        return OptionsMoreScreen();
    case 5:
        return ControlsScreen();
    case 9:
        return ControlsMoreScreen();
    case 11:
        return QuitScreen();
    case 12:
        return LoadScreen();
    case 13:
        return NewGameScreen();
    case 22:
        return DemoScreen();
    case 30:
        return MountainScreen();
    case 6:
        return CrystalScreen();
    default: {
        // Any other camera: a plain slate gradient so it still shows something.
        SamplePictureCanvas c(kWidth, kHeight);
        c.VerticalGradient(0, kHeight, {40, 44, 52}, {80, 86, 96});
        return c.Take();
    }
    }
}

RgbPicture SamplePicture_MinesCamera(int camera)
{
    const int left = sample::MinesCellLeft(camera);
    const int top = sample::MinesCellTop(camera);
    SamplePictureCanvas c(kWidth, kHeight);
    double wxs[kWidth], frontXs[kWidth], crackXs[kWidth], backXs[kWidth];
    MinesNoise noise[kWidth];
    for (int x = 0; x < kWidth; ++x) {
        const double wx = left + (x + 0.5) * sample::kViewWidth / kWidth;
        wxs[x] = wx;
        frontXs[x] = wx / 34.0;
        crackXs[x] = wx / 60.0;
        backXs[x] = wx / 48.0;
        noise[x].ceiling = CeilingY(wx);
        noise[x].galleryCeiling = GalleryCeilingY(wx);
    }
    double front[kWidth], crack[kWidth], back[kWidth];
    for (int y = 0; y < kHeight; ++y) {
        const double wy = top + y + 0.5;
        SampleNoise_FractalRow(7, frontXs, kWidth, wy / 26.0, 3, front);
        SampleNoise_FractalRow(19, crackXs, kWidth, wy / 40.0, 2, crack);
        SampleNoise_FractalRow(23, backXs, kWidth, wy / 30.0, 2, back);
        for (int x = 0; x < kWidth; ++x) {
            noise[x].front = front[x];
            noise[x].crack = crack[x];
            noise[x].back = back[x];
            c.Plot(x, y, MinesPixel(wxs[x], wy, noise[x]));
        }
    }
    return c.Take();
}
