// The small effects' art drawn by code: flashes in a warm additive ramp, a brass casing, a blue-white spark, a
// splintered stick and a chunk of rock, each at the frame-set offset and within the largest frame its effect names.
#include "tools/mksample/SampleParticleArt.h"

#include "engine/render/Vram.h"
#include "tools/datakit/ResourceFileWriter.h"
#include "tools/mksample/SampleAnimFile.h"
#include "tools/mksample/SamplePalette.h"

#include <algorithm>
#include <cmath>

namespace {

bool Build(const char* name, const std::vector<uint16_t>& palette, std::vector<ArtSet> sets,
           std::vector<uint8_t>* out, std::string* error)
{
    return SampleAnim_Build(ArtAnim{name, 4, FrameCompression::Raw, palette, std::move(sets)}, out, error);
}

// A flame tongue from the muzzle (x 0) forward: a bright core and a darker fringe, length and height by size.
SampleCanvas MuzzleFrame(double size)
{
    SampleCanvas c(86, 17);
    const int len = std::max(8, int(80 * size)), half = std::max(2, int(8 * size));
    for (int k = 3; k > 0; --k) {
        c.Ellipse(4 + len / 2, 8, std::max(1, len * k / 6), std::max(1, half * k / 3), uint8_t(9 + (3 - k) * 3));
    }
    c.Line(2, 8, 2 + len * 9 / 10, 8, 0, 15);
    c.Line(4, 8, 4 + len / 3, 8 - half, 0, 12); // side spikes
    c.Line(4, 8, 4 + len / 3, 8 + half, 0, 12);
    return c;
}

// A flash seen from in front: eight rays and a round core.
SampleCanvas ShotFrame(double size)
{
    SampleCanvas c(126, 44);
    const int cx = 63, cy = 22;
    for (int r = 0; r < 8; ++r) {
        const double a = r * 3.14159265 / 4;
        const double reach = (r % 2 ? 0.6 : 1.0) * size;
        c.Line(cx, cy, cx + int(std::cos(a) * 60 * reach), cy + int(std::sin(a) * 21 * reach), r % 2 ? 0 : 1, 9);
    }
    for (int k = 4; k > 0; --k) {
        c.Ellipse(cx, cy, std::max(1, int(k * 7 * size)), std::max(1, int(k * 4 * size)), uint8_t(16 - k * 3));
    }
    return c;
}

// A casing 5 x 5 at one of four turns: long side across, corner, upright, other corner.
SampleCanvas CasingFrame(int turn)
{
    SampleCanvas c(5, 5);
    switch (turn) {
    case 0:
        c.Rect(0, 1, 4, 3, 10);
        c.Rect(0, 1, 0, 3, 6);
        c.Put(3, 1, 15);
        break;
    case 1:
    case 3:
        c.Line(turn == 1 ? 0 : 4, 4, turn == 1 ? 4 : 0, 0, 0, 10);
        c.Line(turn == 1 ? 1 : 3, 4, turn == 1 ? 4 : 0, 1, 0, 12);
        c.Put(turn == 1 ? 0 : 4, 4, 6);
        break;
    default:
        c.Rect(1, 0, 3, 4, 10);
        c.Rect(1, 4, 3, 4, 6);
        c.Put(2, 1, 15);
        break;
    }
    return c;
}

// A spark: a white-hot dot with a short tail that flickers.
SampleCanvas SparkFrame(int f)
{
    SampleCanvas c(19, 11);
    c.Line(9, 5, 9 - 6 + f, 5 + (f & 1), 0, 6);
    c.Ellipse(9, 5, 3 - f % 2, 3 - f % 2, 10);
    c.Ellipse(9, 5, 1, 1, 15);
    return c;
}

// A splintered stick turned by the angle: a brown shaft, a lighter edge and a broken end.
SampleCanvas StickFrame(double angle)
{
    SampleCanvas c(49, 29);
    const int dx = int(std::cos(angle) * 21), dy = int(std::sin(angle) * 11);
    c.Line(24 - dx, 14 - dy, 24 + dx, 14 + dy, 2, 6);
    c.Line(24 - dx, 13 - dy, 24 + dx, 13 + dy, 0, 10);
    c.Line(24 + dx, 14 + dy, 24 + dx + dy / 3, 14 + dy - 4, 0, 12); // splinter
    c.Outline(1);
    return c;
}

// A chunk of rock: a lumpy outline, lit from its upper left, with a crack.
SampleCanvas RockFrame(int f)
{
    SampleCanvas c(71, 36);
    const int sway = f * 3;
    c.ShadedEllipse(35, 18, 26, 14, 3, 10);
    c.ShadedEllipse(24 + sway, 12, 12, 8, 5, 10);
    c.ShadedEllipse(48 - sway, 24, 14, 9, 2, 10);
    c.Line(26, 16 + f, 44, 22 - f, 0, 2);
    c.Outline(1);
    return c;
}

} // namespace

bool SampleParticleArt_MuzzleFlash(std::vector<uint8_t>* out, std::string* error)
{
    ArtSet s{960, 1, false, {}};
    for (double size : {0.7, 1.0, 0.8, 0.45}) {
        s.frames.push_back({MuzzleFrame(size), {-2, -8}});
    }
    // Drawn at colour 55 and added to the scene: the ramp runs up to full white for the flash to read as light.
    return Build("muzzle flash", SamplePalette_Ramp16(255, 120, 0, 255, 250, 120, true), {s}, out, error);
}

bool SampleParticleArt_ShotFlash(std::vector<uint8_t>* out, std::string* error)
{
    ArtSet s{2832, 1, false, {}};
    for (double size : {0.6, 1.0, 0.85, 0.5, 0.3}) {
        s.frames.push_back({ShotFrame(size), {-63, -22}});
    }
    return Build("shot flash", SamplePalette_Ramp16(255, 110, 10, 255, 255, 255, true), {s}, out, error);
}

bool SampleParticleArt_ShellCasing(std::vector<uint8_t>* out, std::string* error)
{
    ArtSet s{320, 2, true, {}};
    for (int turn = 0; turn < 4; ++turn) {
        s.frames.push_back({CasingFrame(turn), {-2, -2}});
    }
    return Build("shell casing", SamplePalette_Ramp16(60, 40, 10, 255, 230, 120, false), {s}, out, error);
}

bool SampleParticleArt_Rubble(std::vector<uint8_t>* out, std::string* error)
{
    ArtSet s{6484, 3, true, {}};
    for (int f = 0; f < 3; ++f) {
        s.frames.push_back({RockFrame(f), {-35, -18}});
    }
    std::vector<uint16_t> stone = SamplePalette_Ramp16(40, 36, 32, 200, 190, 170, false);
    stone[1] = Palette_PackColour(16, 14, 12, 0);
    return Build("rubble", stone, {s}, out, error);
}

bool SampleParticleArt_Add(SampleFiles* out, std::string* error)
{
    ArtSet spark{808, 1, true, {}};
    for (int f = 0; f < 4; ++f) {
        spark.frames.push_back({SparkFrame(f), {-9, -5}});
    }
    ArtSet stick{1704, 2, true, {}};
    for (int f = 0; f < 6; ++f) {
        stick.frames.push_back({StickFrame(f * 3.14159265 / 6), {-24, -14}});
    }
    std::vector<uint16_t> wood = SamplePalette_Ramp16(50, 30, 14, 230, 190, 130, false);
    wood[1] = Palette_PackColour(20, 12, 6, 0);
    std::vector<uint8_t> sparks, sticks, flash;
    if (!Build("SPARKS.BAN", SamplePalette_Ramp16(40, 60, 140, 240, 245, 255, true), {spark}, &sparks, error) ||
        !Build("STICK.BAN", wood, {stick}, &sticks, error) || !SampleParticleArt_MuzzleFlash(&flash, error)) {
        return false;
    }
    out->push_back({"SPARKS.BAN", ResourceFileWriter().Add("Anim", 314, sparks).Bytes()});
    out->push_back({"STICK.BAN", ResourceFileWriter().Add("Anim", 358, sticks).Bytes()});
    out->push_back({"BIGFLASH.BAN", ResourceFileWriter().Add("Anim", 319, flash).Bytes()});
    return true;
}
