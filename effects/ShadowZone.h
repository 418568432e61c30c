// Shadow zones: areas of a camera that darken the objects inside them.
#pragma once

#include <cstdint>

// Darkens the colour of a point of the layer by the shadow zones of gShadowZoneList that hold it.
void ShadowZone_ApplyToColour(int32_t x, int32_t y, int16_t layer, int16_t* red, int16_t* green, int16_t* blue);
