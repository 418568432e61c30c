// Where each Zubble motion finds its frames in 'Anim' 900: the frame set's byte offset and the frame count. One
// table for the beast and for the art tools. Every set is placed where the one before it ends, so the counts are
// the most each offset has room for (the crawl's 7 match its speed table; the eating reaches frame 15).
#pragma once

#include <array>
#include <cstdint>

inline constexpr int kZubbleMotionCount = 19;
inline constexpr uint32_t kZubbleAnimId = 900;
inline constexpr uint32_t kZubbleBlowAnimId = 580;
inline constexpr const char* kZubbleFile = "ZUBBLE.BAN";
inline constexpr const char* kZubbleBlowFile = "ZUBBBLOW.BAN";
inline constexpr int16_t kZubbleLargestWidth = 73;
inline constexpr int16_t kZubbleLargestHeight = 35;
// The frame event that hands the animation's mouth offset to the tongue: entry 2 of the Zubble's window.
inline constexpr uint32_t kZubbleMouthEvent = 2;
inline constexpr int kZubbleFrameEventBase = 14;

struct ZubbleMotionDef
{
    int32_t frameSet;
    int16_t slot;
    uint8_t frames;
};

inline constexpr std::array<ZubbleMotionDef, kZubbleMotionCount> kZubbleMotions{{
    {37808, 0, 8},  // 0 Sleep
    {37884, 0, 1},  // 1 WakeUp
    {37896, 0, 5},  // 2 LieDown
    {37704, 0, 9},  // 3 Stand
    {37748, 0, 7},  // 4 Crawl
    {37784, 0, 4},  // 5 Sniff
    {37924, 0, 1},  // 6 Turn
    {37936, 0, 4},  // 7 TurnAndCrawl
    {37960, 0, 4},  // 8 CrawlStop
    {37984, 0, 17}, // 9 Fall
    {38060, 0, 11}, // 10 Land
    {38112, 0, 9},  // 11 TongueToLedge
    {38156, 0, 11}, // 12 PullUp
    {38208, 0, 8},  // 13 PullUpLand
    {38260, 0, 2},  // 14 LashStart
    {37848, 0, 7},  // 15 LashHold
    {38248, 0, 1},  // 16 FallDeath
    {38396, 0, 8},  // 17 Hang
    {38276, 0, 28}, // 18 Eat
}};
