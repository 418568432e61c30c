// Golden images of a video-memory region, kept as text files <directory>/<name>.txt.
// KIV_UPDATE_GOLDEN=1 writes them anew instead of comparing.
#pragma once

#include <cstdint>
#include <string>

using VramPixelFn = uint16_t (*)(int x, int y);

// One line "w h", then the region's pixels as four hex digits, a row per line.
std::string VramGolden_RegionText(VramPixelFn pixel, int x, int y, int w, int h);
// Compares the region with <directory>/<name>.txt, naming the first differing pixel.
void VramGolden_Expect(const std::string& directory, const std::string& name, VramPixelFn pixel, int x, int y, int w,
                       int h);
