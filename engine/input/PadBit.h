// The pad's button bits: the game's 32-bit layout and the 16-bit layout of recordings and save records.
#pragma once

#include <cstdint>

// Defines two button layouts: the 32-bit one that pads are held in, and a 16-bit one that
// Input_FromRecordedBits and Input_ToRecordedBits convert to and from. The 16-bit layout has no
// bits of its own for words, chanting or menus, so a word is a shift bit plus a button, and a
// chant is two modifier bits together.
struct PadBit
{
    enum : uint32_t {
        Up = 0x00000001,
        Down = 0x00000002,
        Left = 0x00000004,
        Right = 0x00000008,
        Run = 0x00000010,
        Action = 0x00000020,
        Sneak = 0x00000040,
        Throw = 0x00000080,
        Jump = 0x00000100,
        Fart = 0x00000200,
        Word1 = 0x00000400,
        Word2 = 0x00000800,
        Word3 = 0x00001000,
        Word4 = 0x00002000,
        Word5 = 0x00004000,
        Word6 = 0x00008000,
        Word7 = 0x00010000,
        Word8 = 0x00020000,
        Chant = 0x00040000,
        Pause = 0x00080000,
        MenuConfirm = 0x00100000,
        MenuBack = 0x00200000,
        DevPage = 0x00400000,
        Speak1 = 0x00800000,
        Speak2 = 0x01000000,
        MenuDelete = 0x10000000,
        MenuPageUp = 0x20000000,
        MenuPageDown = 0x40000000,
        MenuConfigure = 0x80000000,
    };
};

// These must stay the lowest four bits, because Pad_DirectionCode uses held & 0xF as a table
// index.
inline constexpr uint32_t kPadDirections = PadBit::Up | PadBit::Down | PadBit::Left | PadBit::Right;

struct RecordedPadBit
{
    enum : uint16_t {
        Shift2 = 0x0001,
        Sneak = 0x0002,
        Shift1 = 0x0004,
        Run = 0x0008,
        Jump = 0x0010,
        Throw = 0x0020,
        Fart = 0x0040,
        Action = 0x0080,
        Up = 0x1000,
        Right = 0x2000,
        Down = 0x4000,
        Left = 0x8000,
    };
};
