/*
 * Paints three 16 by 16 frames of palette indices, packs them with seven colours into an icon
 * header and appends the finished file to the caller's list, reporting success every time.
 */
#include "tools/mksample/SampleSaveIcon.h"

#include "tools/datakit/SaveBlockWriter.h"

#include <cstdlib>
#include <vector>

namespace {

// Red goes in the lowest five bits and each component loses its low three: (8, 32, 8) becomes 1 |
// 4 << 5 | 1 << 10 = 1153.
constexpr uint16_t Colour(int r, int g, int b)
{
    return uint16_t((r >> 3) | (g >> 3) << 5 | (b >> 3) << 10);
}

// A diamond with an outline, bands of green that move with the frame, and a glint that walks round it.
std::vector<uint8_t> GemFrame(int frame)
{
    std::vector<uint8_t> pixels(256, 0);
    static const int kGlint[3][2] = {{5, 5}, {10, 6}, {8, 10}};
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 16; ++x) {
            // Doubled coordinates put the centre between pixels 7 and 8. Both terms are odd, so d
            // is even and the outline is exactly d == 14.
            const int d = std::abs(2 * x - 15) + std::abs(2 * y - 15);
            uint8_t c = 0;
            if (d <= 12) {
                c = uint8_t(2 + (x + y + 5 * frame) / 4 % 4);
            } else if (d <= 15) {
                c = 1;
            }
            pixels[size_t(y * 16 + x)] = c;
        }
    }
    const int gx = kGlint[frame][0];
    const int gy = kGlint[frame][1];
    for (int k = -1; k <= 1; ++k) {
        pixels[size_t(gy * 16 + gx + k)] = 6;
        pixels[size_t((gy + k) * 16 + gx)] = 6;
    }
    return pixels;
}

} // namespace

bool SampleSaveIcon_Add(SampleFiles* out, std::string*)
{
    const std::vector<uint16_t> colours = {
        0, Colour(8, 32, 8), Colour(120, 232, 120), Colour(64, 200, 72), Colour(32, 152, 48), Colour(16, 104, 32),
        Colour(248, 248, 248),
    };
    const std::vector<uint8_t> header = SaveBlockWriter_IconHeader({GemFrame(0), GemFrame(1), GemFrame(2)}, colours);
    out->push_back({"SAVEICON.BAN", SaveBlockWriter_IconFile(header)});
    return true;
}
