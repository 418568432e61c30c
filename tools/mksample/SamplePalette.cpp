// The sample sprites' palettes.
#include "tools/mksample/SamplePalette.h"

#include "engine/render/Vram.h"

#include <algorithm>

using namespace sample_colour;

namespace {

// Fills count entries from first, hitting both end colours exactly; the caller ensures they fit.
// Multiplying before dividing keeps the steps: 130 to 255 over eight shades gives 130 + 125 * 3 /
// 7 = 183 at i = 3.
void Ramp(std::vector<uint16_t>& colours, size_t first, int count, SpriteRgb dark, SpriteRgb light, bool semi)
{
    // A single-entry ramp would divide by zero; with 1 it simply gets the dark colour.
    const int div = std::max(count - 1, 1);
    for (int i = 0; i < count; ++i) {
        colours[first + size_t(i)] =
            Palette_PackColour(dark.r + (light.r - dark.r) * i / div, dark.g + (light.g - dark.g) * i / div,
                               dark.b + (light.b - dark.b) * i / div, semi ? 1 : 0);
    }
}

} // namespace

std::vector<uint16_t> SamplePalette_Character(bool semi, size_t size)
{
    std::vector<uint16_t> c(size, 0);
    const SpriteRgb fixed[7] = {{20, 16, 28},    {250, 250, 245}, {30, 30, 70},   {90, 20, 30},
                                {230, 110, 120}, {220, 50, 30},   {250, 150, 150}};
    for (int i = 0; i < 7; ++i) {
        // The order of fixed follows the constants kInk to kCheek, entries 1 to 7.
        Ramp(c, size_t(1 + i), 1, fixed[i], fixed[i], semi);
    }
    // These ramps fill entries 8 to 63 without gaps, so size must be at least 64.
    Ramp(c, kSkin, kShades, {130, 70, 50}, {255, 220, 185}, semi);
    Ramp(c, kHair, kShades, {70, 30, 10}, {235, 160, 70}, semi);
    Ramp(c, kStone, kShades, {40, 40, 52}, {205, 205, 215}, semi);
    Ramp(c, kWood, kShades, {60, 30, 15}, {205, 145, 85}, semi);
    Ramp(c, kGold, kShades, {100, 70, 10}, {255, 245, 130}, semi);
    Ramp(c, kBlue, kShades, {20, 30, 90}, {145, 185, 255}, semi);
    Ramp(c, kGreen, kShades, {20, 60, 25}, {155, 235, 125}, semi);
    if (size > 64) {
        // One ramp spans all the remaining entries; size 256 gives 192 steps.
        Ramp(c, 64, int(size - 64), {30, 20, 40}, {240, 230, 250}, semi);
    }
    return c;
}

std::vector<uint16_t> SamplePalette_Small(SpriteRgb darkA, SpriteRgb lightA, SpriteRgb darkB, SpriteRgb lightB,
                                          bool semi)
{
    std::vector<uint16_t> c(16, 0);
    Ramp(c, kInk, 1, {20, 16, 28}, {20, 16, 28}, semi);
    // Seven shades each fill 2 to 8 and 9 to 15.
    Ramp(c, kRampA, kSmallShades, darkA, lightA, semi);
    Ramp(c, kRampB, kSmallShades, darkB, lightB, semi);
    return c;
}

std::vector<uint16_t> SamplePalette_Ramp16(int r0, int g0, int b0, int r1, int g1, int b1, bool semi)
{
    std::vector<uint16_t> colours(16, 0);
    for (int i = 1; i < 16; ++i) {
        // Fourteen steps separate entries 1 and 15, so entry 8 lies halfway: 0 to 255 gives 127.
        colours[size_t(i)] = Palette_PackColour(r0 + (r1 - r0) * (i - 1) / 14, g0 + (g1 - g0) * (i - 1) / 14,
                                                b0 + (b1 - b0) * (i - 1) / 14, semi ? 1 : 0);
    }
    return colours;
}
