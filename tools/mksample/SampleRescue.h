// The rescue road of the sample mines: the lookout plank at the left of the guard's camera (in the shared
// floors), from which a chant takes the guard over out of its sight, and past the guard's beat, at the foot of
// the lift, a rescue portal that opens to the chant and takes the workers led to it, with a tally above the
// door that counts them.
#pragma once

#include <cstdint>

struct PathDescription;

namespace sample {
inline constexpr int kMinesRescuePortalX = 1470;
inline constexpr int kMinesRescueCamera = 5;
inline constexpr int kMinesLookoutX = 1162; // where the hero stands on the plank (a step)
inline constexpr int kMinesLookoutY = 1420;
} // namespace sample

void SampleRescue_AddRecords(PathDescription* path);
