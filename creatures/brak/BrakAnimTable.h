// Where each guard-dog motion finds its frames: the resource slot, the frame set's byte offset inside that slot's
// 'Anim' and the frame count. One table for the dog and for the art tools; the counts reach every frame the
// motions act on (Walk 2, 5, 11 and 14, Run 4 and 7, Snap up to 23, Eat 3, Scratch 4, Growl 3).
#pragma once

#include <array>
#include <cstdint>

inline constexpr int kBrakMotionCount = 24;
inline constexpr int kBrakResourceSlots = 5;

// 'Anim' ids of the five slots; 573 comes in a file of its own.
inline constexpr std::array<uint32_t, kBrakResourceSlots> kBrakAnimIds{{570, 571, 572, 573, 574}};
inline constexpr const char* kBrakBundleFile = "BRAK.BND";
inline constexpr const char* kBrakDeathFile = "DOGKNFD.BAN";

struct BrakMotionDef
{
    int32_t frameSet;
    int16_t slot;
    uint8_t frames;
};

inline constexpr std::array<BrakMotionDef, kBrakMotionCount> kBrakMotions{{
    {0x178D0, 0, 6},  // 0 Idle
    {0x17858, 0, 18}, // 1 Walk
    {0x178A8, 0, 8},  // 2 Run
    {0x179FC, 0, 6},  // 3 Turn
    {0x179B4, 0, 4},  // 4 Fall
    {0x178F0, 0, 7},  // 5 Bark
    {0x17914, 0, 10}, // 6 RunStop
    {0x17944, 0, 12}, // 7 RunTurn
    {0x17980, 0, 3},  // 8 WalkStart
    {0x17994, 0, 6},  // 9 WalkStop
    {0x17A6C, 0, 4},  // 10 Land
    {0x179CC, 0, 1},  // 11 SitDown
    {0x179D8, 0, 4},  // 12 Sit
    {0x179F0, 0, 1},  // 13 StandUp
    {0x3ADC, 1, 8},   // 14 Alert
    {0x3B04, 1, 4},   // 15 Sleep
    {0x3B34, 1, 4},   // 16 LieDown
    {0x3B1C, 1, 4},   // 17 WakeUp
    {0x97F8, 2, 12},  // 18 Leap
    {0x9830, 2, 24},  // 19 Snap
    {0x9898, 2, 6},   // 20 Eat
    {0x307C, 3, 6},   // 21 Die
    {0x31B4, 4, 20},  // 22 Scratch
    {0x320C, 4, 8},   // 23 Growl
}};
