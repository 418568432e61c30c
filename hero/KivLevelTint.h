// The hero's colour tint by level, shared by the hero and the parts he flies apart into.
#pragma once

#include <cstdint>

// {level, red, green, blue}, ended by the default row 255.
inline constexpr uint8_t kKivLevelTint[] = {1,  102, 102, 102, 2,  102, 102, 80,  3,   120, 90,  120, 4,   102, 70,  90,
                                            5,  120, 102, 82,  6,  102, 102, 102, 7,   102, 70,  90,  8,   102, 102, 102,
                                            9,  102, 102, 102, 10, 102, 102, 102, 11,  120, 90,  120, 12,  120, 102, 82,
                                            13, 102, 102, 102, 14, 120, 90,  80,  255, 102, 102, 102};
