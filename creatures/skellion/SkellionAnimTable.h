// Where each beast motion finds its frames: the resource slot, the frame set's byte offset inside that slot's
// 'Anim', and the frame count. One table for the beast and for the art tools. The sets sit at fixed offsets, so
// a set holds at most as many frames as fit before the next one of its 'Anim' (an 8-byte head and 4 bytes a
// frame); the counts reach every frame the motions act on and every row of the speed table they read.
#pragma once

#include <array>
#include <cstdint>

inline constexpr int kSkellionMotionCount = 44;
inline constexpr int kSkellionResourceSlots = 16;
inline constexpr uint32_t kSkellionFirstAnim = 600; // slot = id - 600
inline constexpr uint32_t kSkellionWebAnim = 2034;
inline constexpr std::array<int16_t, 8> kSkellionSlotsUsed{0, 1, 4, 5, 9, 10, 14, 15};
inline constexpr int16_t kSkellionLargestWidth = 137, kSkellionLargestHeight = 65;

struct SkellionMotionDef
{
    int32_t frameSet;
    int16_t slot;
    uint8_t frames;
};

inline constexpr std::array<SkellionMotionDef, kSkellionMotionCount> kSkellionMotions{{
    {96696, 0, 6},  // 0 Stand
    {96676, 0, 3},  // 1 WalkStart
    {96548, 0, 14}, // 2 Walk
    {96612, 0, 14}, // 3 Run
    {96792, 0, 7},  // 4 Turn
    {96728, 0, 14}, // 5 Jump
    // 6 WalkToRun: its own place (97164) leaves no room for a frame before RunToWalk's set; nothing selects
    // it, and it ends as the run start does, so it shows the run start's frames.
    {96868, 0, 3},
    {97172, 0, 3},  // 7 RunToWalk
    {96828, 0, 3},  // 8 WalkStop
    {96868, 0, 3},  // 9 RunStart
    {96848, 0, 3},  // 10 RunStop
    {96888, 0, 2},  // 11 Fall
    {96904, 0, 5},  // 12 JumpUpStart
    {96932, 0, 1},  // 13 JumpUp
    {96944, 0, 5},  // 14 JumpUpLand
    {96972, 0, 6},  // 15 HangOnRing
    {97192, 0, 12}, // 16 Bite
    {97096, 0, 4},  // 17 Land
    {97120, 0, 2},  // 18 Settle
    {97136, 0, 5},  // 19 Knockback
    {17032, 5, 8},  // 20 SpeakStart
    {17072, 5, 2},  // 21 Speak
    {17088, 5, 6},  // 22 SayWait
    {17088, 5, 6},  // 23 SayComeOn
    {17088, 5, 6},  // 24 HowdyRequest
    {17192, 5, 10}, // 25 SayAllOfYou
    {17088, 5, 6},  // 26 SayDoIt
    {17120, 5, 6},  // 27 SpeakEnd
    {17152, 5, 8},  // 28 SayHowdy
    {17088, 5, 6},  // 29 Chant
    {17120, 5, 6},  // 30 ChantEnd
    {19068, 14, 8}, // 31 Pounce
    {52312, 4, 6},  // 32 Still32
    {52312, 4, 6},  // 33 WebDescend
    {52344, 4, 7},  // 34 WebLand
    {52476, 4, 8},  // 35 WebHang
    {52428, 4, 10}, // 36 WebClimbUp
    {52380, 4, 10}, // 37 WebClimbDown
    {52548, 4, 8},  // 38 WebGrab
    {52588, 4, 8},  // 39 WebClimbOff
    {15628, 1, 10}, // 40 Eat
    {8108, 15, 4},  // 41 Dead
    {9636, 10, 6},  // 42 Alert
    {10948, 9, 8},  // 43 Lunge
}};
