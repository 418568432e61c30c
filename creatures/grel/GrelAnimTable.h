// Where each guard motion finds its frames: the resource slot, the frame set's byte offset inside that slot's
// 'Anim', and the frame count. One table for the guard and for the art tools. The frame sets sit at fixed
// offsets, so a set may hold at most as many frames as fit before the next set of the same 'Anim'; the counts
// reach every frame the motions act on (Walk 5, 11 and 14, Run 4 and 12, Beat 8, Shoot 7).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

inline constexpr int kGrelMotionCount = 52;
inline constexpr int kGrelResourceSlots = 17;

struct GrelSlotDef
{
    uint32_t animId;     // 0: the slot stays empty
    const char* file;    // the file the 'Anim' comes in, null when another loads it
    uint16_t unlessBits; // record bits (+72) that leave the slot empty; 0: always taken
};

inline constexpr std::array<GrelSlotDef, kGrelResourceSlots> kGrelSlots{{
    {412, "GREL.BND", 0},
    {413, "GRLSLEEP.BAN", 0x40},
    {414, "GREL.BND", 0},
    {415, "GRLEDGE.BAN", 0x100},
    {416, "GRLSMASH.BAN", 0x200},
    {417, "GRELZ.BND", 0x4},
    {418, "GRLKNFD.BAN", 0x80},
    {419, "GRLLEVER.BAN", 0x1},
    {420, "GRLLIFT.BAN", 0x2},
    {426, "GRLBEAT.BAN", 0x400},
    {319, nullptr, 0},
    {423, "GRLBLOW.BAN", 0},
    {360, nullptr, 0},
    {344, nullptr, 0x8},
    {0, nullptr, 0},
    {28, nullptr, 0x10},
    {354, nullptr, 0},
}};

struct GrelMotionDef
{
    int32_t frameSet; // byte offset of the frame set inside the slot's 'Anim'
    int16_t slot;
    uint8_t frames;
};

inline constexpr std::array<GrelMotionDef, kGrelMotionCount> kGrelMotions{{
    {0x21158, 0, 6},  // 0 Idle
    {0x2127C, 0, 3},  // 1 WalkStart
    {0x210C0, 0, 18}, // 2 Walk
    {0x21290, 0, 3},  // 3 RunStart
    {0x21110, 0, 16}, // 4 Run
    {0x21398, 0, 9},  // 5 Turn
    {0x21178, 0, 6},  // 6 FireAhead
    {0x21158, 0, 6},  // 7 Fall
    {0x21210, 0, 16}, // 8 SkidStop
    {0x21198, 0, 12}, // 9 SkidTurn
    {0x212EC, 0, 3},  // 10 TurnToWalk
    {0x211D0, 0, 3},  // 11 TurnToRun
    {0x211E4, 0, 9},  // 12 Fidget
    {0x21258, 0, 3},  // 13 LowerGun
    {0x212A4, 0, 6},  // 14 StopStep
    {0x212C4, 0, 3},  // 15 StepStart
    {0x21158, 0, 6},  // 16 ChantEnd
    {0x2126C, 0, 2},  // 17 SpeakStart
    {0x212D8, 0, 3},  // 18 WalkStop
    {0x21300, 0, 8},  // 19 AimStep
    {0x21370, 0, 8},  // 20 SayHeel
    {0x21328, 0, 7},  // 21 SayHi
    {0x213C4, 0, 8},  // 22 SayHalt
    {0x2134C, 0, 7},  // 23 SayGetHim
    {0x21370, 0, 8},  // 24 SayLaugh
    {0x21328, 0, 7},  // 25 SayNonsense
    {0x213C4, 0, 8},  // 26 SayLookOut
    {0x2134C, 0, 7},  // 27 SayMoreNonsense
    {0x21370, 0, 8},  // 28 SayCry
    {0x21328, 0, 7},  // 29 SayRefuse
    {0x213C4, 0, 8},  // 30 SayHaltAgain
    {0x2134C, 0, 7},  // 31 SayShout
    {0x8310, 1, 8},   // 32 Sleep
    {0x82A8, 1, 24},  // 33 WakeUp
    {0x81A0, 2, 9},   // 34 KnockedBack
    {0x81CC, 2, 28},  // 35 GetUp
    {0x8244, 2, 10},  // 36 PossessedChant
    {0x8244, 2, 10},  // 37 Shot
    {0x7760, 3, 6},   // 38 EdgeFall
    {0x7780, 3, 7},   // 39 EdgeStart
    {0x77A4, 3, 6},   // 40 Land
    {0x23F4, 4, 8},   // 41 Smash
    {0x23F8, 5, 11},  // 42 Shoot
    {0x242C, 5, 6},   // 43 ShootEnd
    {0x32D8, 6, 10},  // 44 KnockedForward
    {0x3144, 7, 12},  // 45 PullLever
    {0x5A08, 8, 4},   // 46 LiftStart
    {0x5A20, 8, 4},   // 47 LiftLeave
    {0x5AA0, 8, 4},   // 48 LiftStand
    {0x5A6C, 8, 11},  // 49 LiftUp
    {0x5A38, 8, 11},  // 50 LiftDown
    {0x3174, 9, 10},  // 51 Beat
}};

// Bytes a frame set takes: an 8-byte header and one 4-byte frame pointer a frame.
constexpr int32_t GrelAnim_SetBytes(int frames)
{
    return 8 + 4 * frames;
}

// True when no two distinct frame sets of one 'Anim' overlap and each shared offset keeps one frame count.
constexpr bool GrelAnim_TableIsConsistent()
{
    for (int a = 0; a < kGrelMotionCount; ++a) {
        for (int b = 0; b < kGrelMotionCount; ++b) {
            const GrelMotionDef& p = kGrelMotions[size_t(a)];
            const GrelMotionDef& q = kGrelMotions[size_t(b)];
            if (a == b || p.slot != q.slot) {
                continue;
            }
            if (p.frameSet == q.frameSet) {
                if (p.frames != q.frames) {
                    return false;
                }
                continue;
            }
            if (p.frameSet < q.frameSet && p.frameSet + GrelAnim_SetBytes(p.frames) > q.frameSet) {
                return false;
            }
        }
    }
    return true;
}
static_assert(GrelAnim_TableIsConsistent(), "guard frame sets overlap");
