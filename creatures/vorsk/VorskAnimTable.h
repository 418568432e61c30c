// Where each Vorsk motion finds its frames: the resource slot, the frame set's byte offset inside that slot's
// 'Anim' and the frame count. One table for the beast and for the art tools. The counts reach every frame the
// motions act on and match the speed tables (Walk 22, Run 14, RunStop 10, the jumps 8).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

inline constexpr int kVorskMotionCount = 40;
inline constexpr int kVorskResourceSlots = 14;
inline constexpr const char* kVorskFile = "VORSK.BND";

// 'Anim' id of each slot; 0 leaves the slot empty.
inline constexpr std::array<uint32_t, kVorskResourceSlots> kVorskSlotAnims{700, 701, 702, 703, 704, 705, 706,
                                                                             0,   708, 709, 710, 711, 0,   713};

struct VorskMotionDef
{
    int32_t frameSet;
    int16_t slot;
    uint8_t frames;
};

inline constexpr std::array<VorskMotionDef, kVorskMotionCount> kVorskMotions{{
    {224764, 0, 6},  // 0 Idle
    {224668, 0, 22}, // 1 Walk
    {224796, 0, 14}, // 2 Run
    {224860, 0, 12}, // 3 Turn
    {224916, 0, 10}, // 4 RunStop
    {224964, 0, 4},  // 5 JumpStart
    {224988, 0, 8},  // 6 Jump
    {225028, 0, 4},  // 7 JumpLand
    {225112, 0, 3},  // 8 Fall
    {225052, 0, 3},  // 9 IdleToWalk
    {225072, 0, 3},  // 10 IdleToRun
    {225092, 0, 3},  // 11 WalkToIdle
    {224988, 0, 8},  // 12 RunJump
    {225028, 0, 4},  // 13 RunJumpLand
    {225132, 0, 7},  // 14 WalkOffEdge
    {225112, 0, 3},  // 15 RunOffEdge
    {225168, 0, 3},  // 16 WalkToRun
    {225188, 0, 3},  // 17 RunToWalk
    {225208, 0, 16}, // 18 KnockedBack
    {225280, 0, 6},  // 19 Shrink
    {225028, 0, 4},  // 20 FallLand
    {24480, 6, 12},  // 21 Stomp
    {24480, 6, 12},  // 22 Shake
    {1340, 8, 4},    // 23 Empty23
    {1340, 8, 4},    // 24 Dead
    {11228, 10, 4},  // 25 Empty25
    {17260, 5, 15},  // 26 SaySpin
    {17328, 5, 8},   // 27 SpinEnd
    {17260, 5, 15},  // 28 Chant
    {17328, 5, 8},   // 29 ChantEnd
    {11532, 9, 10},  // 30 SayHowl
    {31648, 4, 12},  // 31 Brawl
    {31704, 4, 8},   // 32 SpinAttack
    {35180, 11, 15}, // 33 EatPause
    {35248, 11, 8},  // 34 EatEnd
    {20840, 1, 12},  // 35 EatStart
    {20896, 1, 10},  // 36 Eat
    {8356, 2, 10},   // 37 Pounce
    {14508, 3, 10},  // 38 Swipe
    {15600, 13, 12}, // 39 Die
}};

// Bytes a frame set takes: an 8-byte header and one 4-byte frame pointer a frame.
constexpr int32_t VorskAnim_SetBytes(int frames)
{
    return 8 + 4 * frames;
}

// True when no two distinct frame sets of one slot overlap, a shared offset keeps one count, and every motion's
// slot holds an 'Anim'.
constexpr bool VorskAnim_TableIsConsistent()
{
    for (int a = 0; a < kVorskMotionCount; ++a) {
        const VorskMotionDef& p = kVorskMotions[size_t(a)];
        if (kVorskSlotAnims[size_t(p.slot)] == 0) {
            return false;
        }
        for (int b = 0; b < kVorskMotionCount; ++b) {
            const VorskMotionDef& q = kVorskMotions[size_t(b)];
            if (a == b || p.slot != q.slot) {
                continue;
            }
            if (p.frameSet == q.frameSet) {
                if (p.frames != q.frames) {
                    return false;
                }
                continue;
            }
            if (p.frameSet < q.frameSet && p.frameSet + VorskAnim_SetBytes(p.frames) > q.frameSet) {
                return false;
            }
        }
    }
    return true;
}
static_assert(VorskAnim_TableIsConsistent(), "vorsk frame sets overlap");
