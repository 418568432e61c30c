// The worker's colour tint by level, shared by the worker and the parts it flies apart into.
#pragma once

#include <cstdint>

// {level, red, green, blue} for levels 1-14 and the end row.
inline constexpr uint8_t kTessukLevelTint[] = {1,  87, 103, 67, 2,  87, 103, 67, 3,   87, 103, 67, 4,  87, 103, 67,
                                               5,  87, 103, 67, 6,  87, 103, 67, 7,   87, 103, 67, 8,  87, 103, 67,
                                               9,  87, 103, 67, 10, 87, 103, 67, 11,  87, 103, 67, 12, 87, 103, 67,
                                               13, 87, 103, 67, 14, 87, 103, 67, 255, 87, 103, 67};
