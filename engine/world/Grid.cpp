// Grid helpers; remainders keep the sign of the dividend, as the snapping relies on.
#include "engine/world/Grid.h"

// Converts between grid blocks and x positions at half and full scale; for other scales the
// results are 0, 187 or the x passed in.
int32_t Grid_BlocksPerCamera(int32_t scale)
{
    return scale == kScaleHalf ? 30 : scale == kScaleFull ? 16 : 0;
}

int32_t Grid_BlockWidth(int32_t scale)
{
    return scale == kScaleHalf ? 13 << 16 : scale == kScaleFull ? 25 << 16 : 0;
}

int32_t Grid_BlockToX(int32_t scale, int32_t block)
{
    if (scale == kScaleHalf) {
        return 13 * block - 8;
    }
    if (scale == kScaleFull) {
        return 25 * block - 13;
    }
    return 187;
}

int32_t Grid_SnapX(int32_t scale, int32_t x)
{
    if (scale == kScaleHalf) {
        // Measured within one 375-unit camera: x 400 gives 25, then 19, then c = 6, and snaps to
        // 394.
        const int32_t c = ((x % 375) - 6) % 13;
        return c >= 7 ? x - c + 13 : x - c;
    }
    if (scale == kScaleFull) {
        // x 30 gives c = 18, so it moves up to 37, which is 12 + 25.
        const int32_t c = (x - 12) % 25;
        return c >= 13 ? x - c + 25 : x - c;
    }
    return x;
}

int32_t Grid_RoundX(int32_t scale, int32_t x)
{
    if (scale == kScaleHalf) {
        const int32_t r = x % 10;
        return r >= 5 ? x - r + 10 : x - r;
    }
    if (scale == kScaleFull) {
        const int32_t r = x % 20;
        return r >= 10 ? x - r + 20 : x - r;
    }
    return x;
}

int32_t Grid_ReturnTwo()
{
    return 2;
}
