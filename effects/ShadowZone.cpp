// Shadow zones: no zone darkens anything until the zone objects exist.
#include "effects/ShadowZone.h"

void ShadowZone_ApplyToColour(int32_t, int32_t, int16_t, int16_t*, int16_t*, int16_t*) {}
