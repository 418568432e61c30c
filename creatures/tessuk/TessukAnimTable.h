// Where each worker motion finds its frames: the resource slot, the frame set's byte offset inside that slot's
// 'Anim', and the frame count. One table for the worker and for the art tools. Many sets sit packed one after
// another, so a set holds at most as many frames as fit before the next set of its 'Anim'; the counts reach
// every frame the motions act on (Walk 2, 5, 11 and 14, Run 0-12, Sneak 3-16, the knocks 12).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

inline constexpr int kTessukMotionCount = 60;
inline constexpr int kTessukResourceSlots = 18;
inline constexpr int kTessukPaletteSlot = 13; // slots 13-17: 'Palt' 530-534

struct TessukSlotDef
{
    uint32_t animId;
    const char* file;   // the file the 'Anim' comes in
    bool onFirstUse;    // looked up the first time a motion needs it
};

inline constexpr std::array<TessukSlotDef, 13> kTessukSlots{{
    {55, "KIVBSIC1.BAN", false},
    {11, "KIVPULL.BAN", true},
    {511, "TSKCHSL.BAN", false},
    {510, "TSKSCRUB.BAN", false},
    {10, "KIVBASIC.BAN", false},
    {27, "KIVKNFD.BAN", false},
    {26, "KIVKNBK.BAN", false},
    {43, "KIVEDGE.BAN", false},
    {48, "KIVOMM.BAN", false},
    {514, "TSKWORK.BND", false},
    {517, "TSKWORK.BND", false},
    {512, "TSKIDLE.BAN", false},
    {515, "KIVWORK.BAN", true},
}};

struct TessukMotionDef
{
    int32_t frameSet;
    int16_t slot;
    uint8_t frames;
};

inline constexpr std::array<TessukMotionDef, kTessukMotionCount> kTessukMotions{{
    {58888, 0, 6},   // 0 Idle
    {58808, 0, 18},  // 1 Walk
    {59064, 0, 8},   // 2 Turn
    {59028, 0, 7},   // 3 Speak1
    {58956, 0, 7},   // 4 Speak3
    {58992, 0, 7},   // 5 Speak2
    {58920, 0, 7},   // 6 Speak4
    {58768, 0, 3},   // 7 IdleToWalk
    {58788, 0, 3},   // 8 WalkToIdle
    {58748, 0, 3},   // 9 WalkToIdle2
    {11396, 1, 8},   // 10 PullLever
    {5276, 2, 5},    // 11 Chisel (odd, so that its sparks come every other round)
    {5308, 2, 1},    // 12 ChiselStart
    {5320, 2, 4},    // 13 ChiselStop
    {9388, 3, 8},    // 14 Scrub
    {270092, 4, 5},  // 15 Crouch
    {270428, 4, 8},  // 16 CrouchTurn
    {269876, 4, 11}, // 17 StandToCrouch
    {270060, 4, 6},  // 18 CrouchToStand
    {270120, 4, 8},  // 19 WalkToRun
    {270268, 4, 3},  // 20 WalkToRun2
    {270748, 4, 16}, // 21 Run
    {270668, 4, 3},  // 22 RunToWalk
    {270820, 4, 3},  // 23 RunToWalk2
    {270860, 4, 16}, // 24 RunStop
    {270328, 4, 18}, // 25 RunTurn
    {270408, 4, 3},  // 26 RunTurnToRun
    {270508, 4, 20}, // 27 Sneak
    {270688, 4, 8},  // 28 WalkToSneak
    {270596, 4, 3},  // 29 SneakToWalk
    {270840, 4, 3},  // 30 WalkToSneak2
    {270728, 4, 3},  // 31 SneakToWalk2
    {270288, 4, 3},  // 32 IdleToSneak
    {270160, 4, 3},  // 33 SneakToIdle
    {270308, 4, 3},  // 34 SneakToIdle2
    {270468, 4, 8},  // 35 RunJumpStart
    {269804, 4, 16}, // 36 RunJump
    {270252, 4, 2},  // 37 IdleToRun
    {271152, 4, 10}, // 38 Slap
    {269976, 4, 10}, // 39 JumpUpStart
    {270024, 4, 7},  // 40 JumpUpRise
    {269928, 4, 10}, // 41 JumpUpLand
    {269928, 4, 10}, // 42 Land
    {270180, 4, 16}, // 43 Shrug
    {270616, 4, 11}, // 44 ShrugEnd
    {17240, 5, 14},  // 45 KnockForward
    {49740, 6, 13},  // 46 KnockedDown
    {49800, 6, 8},   // 47 KnockedDownGetUp
    {32040, 7, 6},   // 48 WalkOffEdge
    {32012, 7, 5},   // 49 Fall
    {9992, 8, 10},   // 50 Chant
    {10040, 8, 6},   // 51 ChantEnd
    {5236, 9, 3},    // 52 DuckStart
    {5256, 9, 4},    // 53 Duck
    {5280, 9, 4},    // 54 DuckEnd
    {5328, 10, 4},   // 55 Cower
    {9640, 11, 10},  // 56 HurtSelf
    {11856, 12, 6},  // 57 WheelStart
    {11816, 12, 8},  // 58 TurnWheel
    {11888, 12, 6},  // 59 WheelEnd
}};

constexpr int32_t TessukAnim_SetBytes(int frames)
{
    return 8 + 4 * frames;
}

// True when no two distinct frame sets of one 'Anim' overlap and each shared offset keeps one frame count.
constexpr bool TessukAnim_TableIsConsistent()
{
    for (size_t a = 0; a < kTessukMotions.size(); ++a) {
        for (size_t b = 0; b < kTessukMotions.size(); ++b) {
            const TessukMotionDef& p = kTessukMotions[a];
            const TessukMotionDef& q = kTessukMotions[b];
            if (a == b || kTessukSlots[size_t(p.slot)].animId != kTessukSlots[size_t(q.slot)].animId) {
                continue;
            }
            if (p.frameSet == q.frameSet) {
                if (p.frames != q.frames) {
                    return false;
                }
                continue;
            }
            if (p.frameSet < q.frameSet && p.frameSet + TessukAnim_SetBytes(p.frames) > q.frameSet) {
                return false;
            }
        }
    }
    return true;
}
static_assert(TessukAnim_TableIsConsistent(), "worker frame sets overlap");
