// Grenades to carry: the brewery's end is a grenade area, and a grenade machine in its camera 2 throws out
// grenades that stand for three throwables each, for the hero to pick up and throw.
#pragma once

#include <cstdint>

struct PathDescription;

namespace sample {

inline constexpr int kBreweryMachineLeft = 425; // world units, on the floor of camera 2
inline constexpr int16_t kBreweryMachineCount = 3;

} // namespace sample

void SampleCarriedGrenades_AddRecords(PathDescription* path);
