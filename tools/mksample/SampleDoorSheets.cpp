#include "tools/mksample/SampleDoorSheets.h"

#include "tools/mksample/SamplePalette.h"

namespace {

constexpr int kSteps = 3; // closing runs from 0 (open) to 3 (shut)

struct Row
{
    uint32_t closed, closing;
    int width, height;
};
constexpr Row kMines{8692, 8704, 77, 69}, kWorks{5436, 5448, 67, 62}, kDepot{7636, 7648, 62, 70},
    kBrewery{6224, 6236, 64, 68};
// The barracks' and the bone vale's rows, and the barracks' area 108's.
constexpr Row kBarracks{5652, 5664, 56, 62}, kBoneVale{6304, 6316, 59, 58}, kBarracksArea{6604, 6616, 51, 62};

// Palette entries a painter draws with: ink, a frame ramp and a leaf ramp, each of `shades`.
struct Inks
{
    uint8_t ink, frame, leaf;
    int shades;
};
// SamplePalette_Small: 1 ink, 2-8 ramp A, 9-15 ramp B.
constexpr Inks kSmall{1, 2, 9, 7};

// A shutter sliding down between two posts.
SampleCanvas Shutter(int w, int h, int shut, Inks k)
{
    SampleCanvas c(w, h);
    const int post = w / 7, lintel = h / 8;
    const int bottom = lintel + (h - 1 - lintel) * shut / kSteps;
    if (bottom > lintel) {
        c.ShadedRect(post, lintel, w - 1 - post, bottom, k.leaf, k.shades);
        for (int y = bottom - 6; y > lintel; y -= 12) {
            c.Rect(post, y, w - 1 - post, y + 1, uint8_t(k.leaf + 1));
        }
    }
    c.ShadedRect(0, 0, post - 1, h - 1, k.frame, k.shades);
    c.ShadedRect(w - post, 0, w - 1, h - 1, k.frame, k.shades);
    c.ShadedRect(0, 0, w - 1, lintel - 1, uint8_t(k.frame + 2), k.shades - 2);
    c.Outline(k.ink);
    return c;
}

// Bars dropping from the lintel between two stone posts.
SampleCanvas BarredGate(int w, int h, int shut, Inks k)
{
    SampleCanvas c(w, h);
    const int post = w / 8, lintel = h / 10;
    const int bottom = lintel + (h - 1 - lintel) * shut / kSteps;
    for (int bx = post + 4; bx < w - post - 3; bx += 9) {
        c.Line(bx, lintel, bx, bottom, 1, uint8_t(k.leaf + 4));
    }
    for (int rail = bottom - 8; rail > lintel + 2; rail -= 22) {
        c.Rect(post + 1, rail, w - post - 2, rail + 2, uint8_t(k.leaf + 2));
    }
    c.ShadedRect(0, 0, post - 1, h - 1, k.frame, k.shades - 1);
    c.ShadedRect(w - post, 0, w - 1, h - 1, k.frame, k.shades - 1);
    c.ShadedRect(0, 0, w - 1, lintel - 1, uint8_t(k.frame + 1), k.shades - 2);
    c.Outline(k.ink);
    return c;
}

// Two plank leaves sliding together from the jambs under a painted beam.
SampleCanvas PlankDoors(int w, int h, int shut, Inks k)
{
    SampleCanvas c(w, h);
    const int jamb = 5, beam = 7, inner = w - 2 * jamb;
    const int reach = 4 + (inner / 2 - 4) * shut / kSteps; // each leaf's width
    c.ShadedRect(0, 0, w - 1, beam - 1, uint8_t(k.frame + 2), k.shades - 3);
    c.ShadedRect(0, 0, jamb - 1, h - 1, k.frame, k.shades - 2);
    c.ShadedRect(w - jamb, 0, w - 1, h - 1, k.frame, k.shades - 2);
    c.ShadedRect(jamb, beam, jamb + reach, h - 1, k.leaf, k.shades - 1);
    c.ShadedRect(w - 1 - jamb - reach, beam, w - 1 - jamb, h - 1, k.leaf, k.shades - 1);
    for (int y = beam + 8; y < h - 1; y += 9) {
        c.Rect(jamb, y, jamb + reach, y, uint8_t(k.leaf + 1));
        c.Rect(w - 1 - jamb - reach, y, w - 1 - jamb, y, uint8_t(k.leaf + 1));
    }
    c.Line(jamb + 1, beam + 1, jamb + reach, h - 2, 0, uint8_t(k.leaf + 2)); // braces
    c.Line(w - 2 - jamb, beam + 1, w - 1 - jamb - reach, h - 2, 0, uint8_t(k.leaf + 2));
    c.Rect(2, 2, w - 3, 3, uint8_t(k.frame + 5)); // the beam's paint line
    c.Outline(k.ink);
    return c;
}

using Painter = SampleCanvas (*)(int, int, int, Inks);

// A row's closed still, then its closing set, played forwards to close and backwards to open as the door reads it.
void AddRow(ArtAnim* art, Row row, Painter draw, Inks inks)
{
    const AnimWriterPoint origin{int16_t(-row.width / 2), int16_t(-row.height)};
    art->sets.push_back({row.closed, 4, true, {{draw(row.width, row.height, kSteps, inks), origin}}});
    ArtSet run{row.closing, 3, false, {}};
    for (int shut = 0; shut <= kSteps; ++shut) {
        run.frames.push_back({draw(row.width, row.height, shut, inks), origin});
    }
    art->sets.push_back(std::move(run));
}

bool Sheet(SampleFiles* out, const char* name, Painter draw, std::vector<uint16_t> palette, std::string* error)
{
    // 256 colours: the door decodes into video memory from its first frame.
    palette.resize(256, 0);
    ArtAnim art{name, 8, FrameCompression::Runs6, std::move(palette), {}};
    for (Row row : {kMines, kWorks, kDepot, kBrewery, kBarracks, kBoneVale, kBarracksArea}) {
        AddRow(&art, row, draw, kSmall);
    }
    return SampleAnim_AddFile(out, name, 2012, art, error);
}

} // namespace

void SampleDoorSheets_AddToMinesSheet(ArtAnim* minesSheet, uint8_t ink, uint8_t stone, uint8_t blue, int shades)
{
    const Inks inks{ink, stone, blue, shades};
    for (Row row : {kWorks, kDepot, kBrewery, kBarracks, kBoneVale, kBarracksArea}) {
        AddRow(minesSheet, row, Shutter, inks);
    }
}

bool SampleDoorSheets_Works(SampleFiles* out, std::string* error)
{
    return Sheet(out, "SVZDOOR.BAN", BarredGate,
                 SamplePalette_Small({54, 46, 38}, {176, 160, 134}, {40, 44, 48}, {150, 156, 160}, false), error);
}

bool SampleDoorSheets_Depot(SampleFiles* out, std::string* error)
{
    return Sheet(out, "FDDOOR.BAN", PlankDoors,
                 SamplePalette_Small({90, 30, 20}, {230, 120, 80}, {60, 40, 22}, {200, 160, 110}, false), error);
}

bool SampleDoorSheets_Brewery(SampleFiles* out, std::string* error)
{
    return Sheet(out, "BRDOOR.BAN", PlankDoors,
                 SamplePalette_Small({40, 24, 12}, {170, 110, 60}, {70, 50, 30}, {190, 150, 90}, false), error);
}

bool SampleDoorSheets_Barracks(SampleFiles* out, std::string* error)
{
    const std::vector<uint16_t> steel =
        SamplePalette_Small({30, 34, 40}, {140, 150, 160}, {60, 56, 30}, {200, 180, 60}, false);
    return Sheet(out, "BADOOR.BAN", BarredGate, steel, error) &&
           Sheet(out, "SHDOOR.BAN", Shutter, steel, error);
}

bool SampleDoorSheets_BoneVale(SampleFiles* out, std::string* error)
{
    return Sheet(out, "BWDOOR.BAN", Shutter,
                 SamplePalette_Small({50, 44, 36}, {220, 210, 180}, {44, 30, 24}, {170, 130, 100}, false), error);
}
