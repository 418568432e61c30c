// The world grid: blocks 25 units wide at full scale and 13 at half scale, 16.16 scales as arguments.
#pragma once

#include <cstdint>

inline constexpr int32_t kScaleFull = 0x10000;
inline constexpr int32_t kScaleHalf = 0x8000;

int32_t Grid_BlocksPerCamera(int32_t scale);
int32_t Grid_BlockWidth(int32_t scale);
int32_t Grid_BlockToX(int32_t scale, int32_t block);
// Nearest grid line: 12 + 25k at full scale, 6 + 13k within each 375-unit camera at half scale.
int32_t Grid_SnapX(int32_t scale, int32_t x);
int32_t Grid_RoundX(int32_t scale, int32_t x);
int32_t Grid_ReturnTwo();
