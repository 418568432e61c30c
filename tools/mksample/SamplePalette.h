// Colours of the sample sprites: the 64-entry character palette and the small 16-entry ones.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace sample_colour {

// Entries of the character palette; ramps have eight shades, darkest first.
inline constexpr uint8_t kInk = 1;
inline constexpr uint8_t kWhite = 2;
inline constexpr uint8_t kPupil = 3;
inline constexpr uint8_t kMouth = 4;
inline constexpr uint8_t kTongue = 5;
inline constexpr uint8_t kRed = 6;
inline constexpr uint8_t kCheek = 7;
inline constexpr uint8_t kSkin = 8;
inline constexpr uint8_t kHair = 16;
inline constexpr uint8_t kStone = 24;
inline constexpr uint8_t kWood = 32;
inline constexpr uint8_t kGold = 40;
inline constexpr uint8_t kBlue = 48;
inline constexpr uint8_t kGreen = 56;
inline constexpr int kShades = 8;
// The 16-entry palettes: ink, then two ramps of seven.
inline constexpr uint8_t kRampA = 2;
inline constexpr uint8_t kRampB = 9;
inline constexpr int kSmallShades = 7;

} // namespace sample_colour

struct SpriteRgb
{
    int r, g, b;
};

// Entry 0 stays 0, the clear colour. Semi-transparent colours blend where their sprite does. Palettes larger than
// 64 repeat a slow grey-violet sweep above the character colours.
std::vector<uint16_t> SamplePalette_Character(bool semi, size_t size = 64);
// A 16-entry palette: entry 0 clear, 1-15 a ramp from (r0, g0, b0) to (r1, g1, b1); semi marks the colours
// semi-transparent.
std::vector<uint16_t> SamplePalette_Ramp16(int r0, int g0, int b0, int r1, int g1, int b1, bool semi);
// Ink, then ramp A and ramp B of seven shades each.
std::vector<uint16_t> SamplePalette_Small(SpriteRgb darkA, SpriteRgb lightA, SpriteRgb darkB, SpriteRgb lightB,
                                          bool semi);

