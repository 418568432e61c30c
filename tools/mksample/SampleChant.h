// The sample mines' chant and gas: the guard by the door is the one the hero takes over by chanting from the
// alcove behind it, and walks on into the tunnel's gap; pulling the door's lever starts the gas clock.
#pragma once

struct PathDescription;

namespace sample {

// The gas clock on the tunnel wall: one minute to get through the door once the lever is pulled.
inline constexpr int kChantGasClockCamera = 4;
inline constexpr int kChantGasDuration = 240 * 30; // four minutes: a restart at a checkpoint still has most of it

} // namespace sample

void SampleChant_AddRecords(PathDescription* path);
