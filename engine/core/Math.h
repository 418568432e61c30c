// 16.16 fixed-point arithmetic, table trigonometry in 256ths of a turn, square roots, distances and the
// game's single source of randomness.
#pragma once

#include <cstdint>

inline constexpr int32_t kFixedOne = 0x10000;

// Plain-integer conversions for code that does its own 16.16 arithmetic (Fx16 and Units carry them in the type):
// whole units to 16.16, and 16.16 to whole units rounded toward zero.
constexpr int32_t kFixed(int32_t units)
{
    return int32_t(uint32_t(units) << 16);
}
constexpr int32_t Whole(int32_t fixed)
{
    return fixed / kFixedOne;
}

extern const uint8_t gRandomTable[256];
extern uint8_t gRandomIndex;

int32_t Math_FixedMul(int32_t a, int32_t b);
// b must not be 0.
int32_t Math_FixedDiv(int32_t a, int32_t b);
// Negative in the first half turn: screen y grows downwards.
int32_t Math_Sin(int32_t angle);
int32_t Math_Cos(int32_t angle);
int32_t Math_SinFixed(int32_t angle16);
// Minus the cosine of a 16.16 angle.
int32_t Math_CosFixed(int32_t angle16);
uint32_t Math_SqrtBits(uint32_t value, int16_t fractionBits);
uint32_t Math_Sqrt(uint32_t value);
uint32_t Math_SqrtFixed(uint32_t value);
// Larger difference plus half the smaller; any unit.
int32_t Math_Distance(int32_t x1, int32_t y1, int32_t x2, int32_t y2);
// 16.16 distance of 16.16 points, exact below 256 units.
int32_t Math_DistanceExact(int32_t x1, int32_t y1, int32_t x2, int32_t y2);
// 16.16 angle in 256ths: 0 along +b, 64 along +a, 128 along -b, 192 along -a.
int32_t Math_Atan2(int32_t a, int32_t b);
// A value from the closed range between the bounds, either order.
int32_t Math_Random(int16_t bound1, int16_t bound2);
