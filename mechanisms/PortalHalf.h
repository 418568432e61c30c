// One of the two glowing halves of an open bird portal; its portal moves, animates and removes it.
#pragma once

#include "engine/core/AnimatedObject.h"

class PortalHalf : public AnimatedObject
{
public:
    // x, y and scale 16.16.
    PortalHalf(int32_t x, int32_t y, int32_t scale);

    void Update() override {}
    void OnCameraChange() override {}
};

inline constexpr uint32_t kPortalHalfAnim = 313;
inline constexpr int32_t kPortalHalfOpeningSet = 4144;
inline constexpr int32_t kPortalHalfOpenSet = 4068;
inline constexpr int32_t kPortalHalfClosingSet = 4168;
