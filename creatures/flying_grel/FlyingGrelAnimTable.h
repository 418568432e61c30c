// Where each flying guard motion finds its frames in the body's 'Anim' (resource slot 0): the frame set's byte
// offset and its frame count. One table for the guard and for the art tools. A set holds at most as many frames
// as fit before the next set; the counts reach every frame the motions act on (Turn 4, Speak 1, PullLever 0).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

inline constexpr int kFlyingGrelMotionCount = 26;
inline constexpr int kFlyingGrelResourceSlots = 9;
inline constexpr int16_t kFlyingGrelLargestWidth = 107;
inline constexpr int16_t kFlyingGrelLargestHeight = 48;

struct FlyingGrelSlotDef
{
    uint32_t animId;
    const char* file;
};

// Slot 0 the body; then the burst, the grenade, the small blast, metal, the hero's burst, the flash, the puffs
// and the dog's burst.
inline constexpr std::array<FlyingGrelSlotDef, kFlyingGrelResourceSlots> kFlyingGrelSlots{{
    {450, "FLYGREL.BND"},
    {423, "GRLBLOW.BAN"},
    {6005, "GRENADE.BAN"},
    {372, "SMEXP.BAN"},
    {365, "METAL.BAN"},
    {25, "KIVBLOW.BAN"},
    {319, "BIGFLASH.BAN"},
    {305, "VAPOR.BAN"},
    {576, "DOGBLOW.BAN"},
}};

struct FlyingGrelMotionDef
{
    int32_t frameSet;
    uint8_t frames;
};

inline constexpr std::array<FlyingGrelMotionDef, kFlyingGrelMotionCount> kFlyingGrelMotions{{
    {116888, 4},  // 0 Hover
    {116912, 4},  // 1 Fly
    {117084, 8},  // 2 Turn
    {116988, 4},  // 3 Descend
    {117584, 6},  // 4 DescendTurn
    {117012, 4},  // 5 Ascend
    {117616, 6},  // 6 AscendTurn
    {117188, 12}, // 7 PullLever
    {117132, 10}, // 8 Speak
    {117524, 4},  // 9 Still
    {117060, 4},  // 10 FlyToHover
    {117316, 3},  // 11 HoverToAscend
    {117276, 3},  // 12 FlyToDescend
    {117444, 3},  // 13 AscendToFly
    {117376, 3},  // 14 DescendToFly
    {116936, 8},  // 15 TurnToFly
    {117036, 4},  // 16 HoverToFly
    {117336, 3},  // 17 HoverToDescend
    {117356, 3},  // 18 DescendToHover
    {117396, 5},  // 19 BumpFloor
    {117464, 5},  // 20 BumpCeiling
    {117424, 3},  // 21 AscendToHover
    {117552, 6},  // 22 AscendTurnB
    {117492, 6},  // 23 DescendTurnB
    {117296, 3},  // 24 FlyToAscend
    {117752, 6},  // 25 TurnBackToFly
}};

// Bytes a frame set takes: an 8-byte header and one 4-byte frame pointer a frame.
constexpr int32_t FlyingGrelAnim_SetBytes(int frames)
{
    return 8 + 4 * frames;
}

constexpr bool FlyingGrelAnim_TableIsConsistent()
{
    for (const FlyingGrelMotionDef& p : kFlyingGrelMotions) {
        for (const FlyingGrelMotionDef& q : kFlyingGrelMotions) {
            if (p.frameSet < q.frameSet && p.frameSet + FlyingGrelAnim_SetBytes(p.frames) > q.frameSet) {
                return false;
            }
        }
    }
    return true;
}
static_assert(FlyingGrelAnim_TableIsConsistent(), "flying guard frame sets overlap");
