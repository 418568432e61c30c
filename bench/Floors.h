// The floors shared by goals measured as a ratio inside their own benchmark (see floors.cpp).
#pragma once

#include <cstddef>

inline constexpr size_t kFloorScreenBytes = 640 * 480 * 2;

// Process CPU seconds of one memcpy of the 640x480x2 screen (the kernel of BM_FloorMemcpyScreen), cache-resident:
// the best of a few rounds, measured now.
double Floor_MemcpyScreenSeconds();
