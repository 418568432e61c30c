// Where each hero motion finds its frames: the animation set, and the frame set inside that set's 'Anim' file.
// The frame counts are the one source both the hero and the art tools read; the frame-set offsets follow from
// them, since every hero 'Anim' file lays out its frame sets in motion order right after the header and the
// 16-colour palette (64 bytes), each set taking 8 bytes plus 4 per frame.
#pragma once

#include <array>
#include <cstdint>

inline constexpr int kKivMotionCount = 130;
inline constexpr int kKivAnimSetCount = 22;
inline constexpr int32_t kKivFirstFrameSet = 64;

struct KivAnimSetDef
{
    const char* file;
    uint32_t animId;
};

inline constexpr std::array<KivAnimSetDef, kKivAnimSetCount> kKivAnimSets{{
    {"KIVBASIC.BAN", 10}, {"KIVBSIC1.BAN", 55}, {"KIVPULL.BAN", 11},  {"KIVPICK.BAN", 12},  {"KIVBOMB.BAN", 13},
    {"KIVTHROW.BAN", 14}, {"KIVSMASH.BAN", 19}, {"KIVFALL.BAN", 20},  {"KIVSTONE.BAN", 21}, {"KIVKNBK.BAN", 26},
    {"KIVKNFD.BAN", 27},  {"KIVKNOKZ.BAN", 28}, {"KIVHOIST.BAN", 42}, {"KIVEDGE.BAN", 43},  {"KIVDOOR.BAN", 45},
    {"KIVWELL.BAN", 47},  {"KIVOMM.BAN", 48},   {"KIVLIFT.BAN", 53},  {"KIVCAR.BAN", 113},  {"KIVMORPH.BAN", 117},
    {"KIVWORK.BAN", 515}, {"KIVGAS.BAN", 118},
}};

// The animation set of a motion.
constexpr int16_t KivAnimSet_ForMotion(int motion)
{
    struct Range
    {
        int16_t last;
        int16_t set;
    };
    constexpr Range ranges[] = {{11, 1},  {64, 0},  {70, 12},  {74, 9},   {83, 15},  {84, 6},   {85, 7},   {90, 8},
                                {98, 13}, {99, 2},  {100, 4},  {103, 10}, {108, 5},  {110, 11}, {111, 3},  {113, 16},
                                {115, 14}, {118, 18}, {120, 19}, {125, 17}, {128, 20}, {129, 21}};
    for (const Range& r : ranges) {
        if (motion <= r.last) {
            return r.set;
        }
    }
    return 0;
}

// Frames of each motion's animation. The motions act on these frames: Walk decides at 2 and 11 and steps at 5
// and 14, Run at 0, 4, 8 and 12, RunStop ends at 15, the standing jump hops at 9, ClimbUp acts from 12, HoistDown
// steps down a short ledge at 21. The running jump's 14 frames carry him about four blocks on level ground before
// a jump that has not landed turns into a fall.
inline constexpr std::array<uint8_t, kKivMotionCount> kKivMotionFrames = [] {
    std::array<uint8_t, kKivMotionCount> f{};
    f.fill(8);
    f[0] = 1;   // Idle
    f[1] = 18;  // Walk
    f[2] = 8;   // Turn
    f[3] = 4;   // Fall
    f[4] = 6;   // WalkToIdle
    f[5] = 6;   // WalkToIdle2
    f[6] = 6;   // IdleToWalk
    f[13] = 4;  // JumpUpStart
    f[14] = 10; // JumpUpRise
    f[16] = 5;  // Land
    f[17] = 1;  // Crouch
    f[23] = 12; // Roll
    f[25] = 16; // RunStop
    f[26] = 12; // RunTurn
    f[27] = 12; // StandingJumpStart
    f[28] = 12; // StandingJump
    f[30] = 6;  // RunJumpStart
    f[31] = 14; // RunJump
    f[33] = 16; // Run
    f[39] = 5;  // IdleToRun
    f[40] = 20; // Sneak
    f[48] = 6;  // WalkToRun
    f[49] = 6;  // WalkToRun2
    f[54] = 6;  // RunJumpLandToRun
    f[55] = 6;  // RunJumpLandToWalk
    f[65] = 16; // ClimbUp
    f[66] = 24; // HoistDown: a short ledge is stepped down at 21
    f[67] = 1;  // HangOnLedge
    f[75] = 14; // FallIntoWell: steps to the well's middle from frame 11
    f[78] = 14; // WellEnter
    f[81] = 14; // WellEnter2
    f[71] = 16; // KnockBack: mines under him at 12
    f[73] = 12; // BumpWall
    f[74] = 16; // KnockedDown
    f[89] = 12; // PressButton: the button at 8
    f[100] = 10; // HandleBomb
    f[101] = 16; // KnockForward
    f[102] = 16; // ShotForward
    f[111] = 10; // PickUp
    return f;
}();

// Offset of a motion's frame set inside its set's 'Anim' file.
constexpr int32_t KivAnimSet_Offset(int motion)
{
    const int16_t set = KivAnimSet_ForMotion(motion);
    int32_t offset = kKivFirstFrameSet;
    for (int m = 0; m < motion; ++m) {
        if (KivAnimSet_ForMotion(m) == set) {
            offset += 8 + 4 * int32_t(kKivMotionFrames[size_t(m)]);
        }
    }
    return offset;
}

// The frame set a new hero starts in (he starts falling); the value his makers pass to the constructor.
inline constexpr int32_t kKivStartFrameSet = KivAnimSet_Offset(3);
