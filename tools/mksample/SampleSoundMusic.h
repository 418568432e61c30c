// The sample world's sequences: little tunes for the music pieces, the two ambiences, the chant and two voice lines.
#pragma once

#include <cstdint>
#include <vector>

// Programs of the tunes' instruments, in every level bank; no effect row names them.
inline constexpr int kSampleProgramPluck = 100;
inline constexpr int kSampleProgramDrone = 101;
inline constexpr int kSampleProgramBell = 102;
inline constexpr int kSampleProgramWind = 103;
inline constexpr int kSampleProgramHum = 104;
// The tick of program 0 doubles as the tunes' hi-hat.
inline constexpr int kSampleProgramTick = 0;
inline constexpr int kSampleTickNote = 72;

// One bar of 4/4 is 64 music ticks (30 a second); sequence ticks are milliseconds.
inline constexpr int16_t kSampleSeqResolution = 480;
inline constexpr uint32_t kSampleSeqTempo = 480000;

// The 'pQES' data of a sequence table row; empty for a row the sample world does not write.
std::vector<uint8_t> SampleMusic_Sequence(int16_t row);
