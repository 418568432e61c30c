// Fixed-point maths, bit for bit as the game computes it: truncating products, two-step quotients,
// a 64-entry quarter sine table whose ends repeat, and a fixed random permutation.
#include "engine/core/Math.h"

#include <cassert>

namespace {

// floor(65535 * sin(k * 90 / 63 degrees)), k = 0..63.
constexpr uint16_t kSineTable[64] = {
    0,     1633,  3266,  4897,  6525,  8148,  9767,  11380, 12985, 14582, 16171, 17749, 19316, 20872, 22414, 23942,
    25456, 26953, 28434, 29897, 31342, 32767, 34172, 35555, 36917, 38255, 39570, 40860, 42125, 43363, 44575, 45758,
    46914, 48040, 49136, 50202, 51237, 52240, 53210, 54147, 55051, 55920, 56754, 57554, 58317, 59044, 59735, 60388,
    61004, 61582, 62122, 62623, 63085, 63508, 63891, 64235, 64539, 64803, 65026, 65209, 65351, 65453, 65514, 65535};

// Negating as unsigned keeps the most negative input defined: -0x80000000 gives 0x80000000, which
// has no positive int32_t.
uint32_t Magnitude(int32_t v)
{
    return v < 0 ? 0u - uint32_t(v) : uint32_t(v);
}

// Puts the sign back modulo 2^32, so a magnitude above 0x7FFFFFFF wraps instead of overflowing a
// signed type.
int32_t Signed(uint32_t magnitude, bool negative)
{
    return int32_t(negative ? 0u - magnitude : magnitude);
}

} // namespace

const uint8_t gRandomTable[256] = {
    0x35, 0x85, 0x49, 0xE2, 0xA7, 0x42, 0xDF, 0x0B, 0x2D, 0x23, 0xDD, 0xDE, 0x1F, 0x17, 0xBB, 0xCF, 0x4E, 0xA3, 0x19,
    0x04, 0x71, 0x12, 0xB5, 0x50, 0x43, 0x64, 0xA0, 0x15, 0xDB, 0x22, 0xB0, 0x83, 0x39, 0xEA, 0xAF, 0xC3, 0xD0, 0xCE,
    0x77, 0x14, 0xAD, 0x56, 0x80, 0x5F, 0x6E, 0xD2, 0xD9, 0xC0, 0xE6, 0xF6, 0x70, 0xF9, 0x05, 0x5A, 0x33, 0xC5, 0x8C,
    0x73, 0xCB, 0xFA, 0x81, 0x3E, 0xD8, 0x9E, 0x26, 0xD6, 0x0C, 0xBA, 0xAA, 0xCD, 0x7E, 0x9D, 0xFF, 0x1D, 0x06, 0xC4,
    0xED, 0xF2, 0xF4, 0x5B, 0x94, 0x9B, 0xA1, 0x5E, 0xB8, 0x37, 0xC1, 0xF1, 0x57, 0x7B, 0xD7, 0xFB, 0x25, 0xCC, 0x91,
    0xF0, 0x62, 0x7F, 0xFC, 0x1A, 0x96, 0x72, 0x2F, 0xDA, 0x38, 0xA2, 0x3A, 0xBF, 0xB4, 0xB1, 0xE8, 0xBD, 0x0F, 0xF7,
    0xAE, 0xA6, 0x88, 0x74, 0x2C, 0x7D, 0x01, 0xEC, 0x07, 0x24, 0x40, 0x34, 0x5D, 0x59, 0x9C, 0x7A, 0x9A, 0xEE, 0xE7,
    0x46, 0x9F, 0x61, 0x63, 0x30, 0xB2, 0x97, 0xEF, 0xAC, 0x76, 0x8E, 0x75, 0xE4, 0xD3, 0xA9, 0x2A, 0x41, 0x00, 0xA5,
    0xBC, 0x66, 0x51, 0xCA, 0x1B, 0xB7, 0x7C, 0x0E, 0x18, 0x6B, 0xC7, 0x78, 0x84, 0x6A, 0x6C, 0x82, 0x60, 0xD5, 0x1C,
    0x13, 0x55, 0x52, 0xB9, 0x53, 0x32, 0x1E, 0xB6, 0x28, 0x4B, 0x8F, 0x11, 0x8D, 0x8B, 0xFD, 0x10, 0x67, 0x3F, 0xD1,
    0x36, 0x45, 0x86, 0xC9, 0x4A, 0x54, 0x4F, 0xF8, 0x79, 0x29, 0x69, 0x08, 0xE9, 0x89, 0x20, 0xAB, 0x6D, 0xE3, 0xC6,
    0x98, 0x99, 0xE5, 0x93, 0x48, 0x09, 0xE1, 0xF3, 0x47, 0x4C, 0xFE, 0x8A, 0x95, 0x3C, 0xEB, 0x2B, 0x03, 0xF5, 0xA8,
    0x58, 0x3D, 0xC2, 0x31, 0x65, 0xDC, 0x27, 0xBE, 0x21, 0x68, 0xE0, 0xB3, 0xC8, 0xA4, 0x02, 0x2E, 0xD4, 0x3B, 0x6F,
    0x5C, 0x87, 0x0A, 0x92, 0x0D, 0x4D, 0x16, 0x44, 0x90,
};

// Position of the next draw in gRandomTable. It is shared by every caller of Math_Random, so
// adding, dropping or reordering one draw changes all later results; the 8-bit type wraps it from
// 255 to 0.
uint8_t gRandomIndex = 0;

int32_t Math_FixedMul(int32_t a, int32_t b)
{
    const uint32_t A = Magnitude(a);
    const uint32_t B = Magnitude(b);
    const uint32_t al = A & 0xFFFF, ah = A >> 16;
    const uint32_t bl = B & 0xFFFF, bh = B >> 16;
    // The 64-bit product shifted right by 16, built from 16-bit halves and kept modulo 2^32. For
    // 1.5 * 2.5 (0x18000, 0x28000) the terms are 0x4000 + 0x10000 + 0x28000 = 0x3C000, which is
    // 3.75. Working on magnitudes makes the result truncate toward zero for either sign.
    const uint32_t product = ((al * bl) >> 16) + al * bh + ah * B;
    return Signed(product, (a < 0) != (b < 0));
}

int32_t Math_FixedDiv(int32_t a, int32_t b)
{
    const uint32_t A = Magnitude(a);
    const uint32_t B = Magnitude(b);
    assert(B != 0);
    // With asserts compiled out, a zero divisor yields 0.
    if (B == 0) {
        return 0;
    }
    // q is the whole part; the fraction then follows in two steps of 8 bits each. For 1.0 / 3.0, q
    // is 0, f1 is 0x55 and f2 is 0x55, giving 0x5555.
    const uint32_t q = A / B;
    const uint32_t r = A % B;
    uint32_t f1, f2;
    // Below this limit the remainder has at most 24 bits, so shifting it left by 8 still fits 32
    // bits.
    if (B < 0x1000000) {
        f1 = (r << 8) / B;
        const uint32_t r1 = (r << 8) % B;
        f2 = (r1 << 8) / B;
    } else {
        // The shifts would overflow: an approximation from the divisor's high bits.
        f1 = r / (B >> 8);
        f2 = (r % (B >> 8)) / (B >> 16);
    }
    // The parts must be added, not ORed: in the approximate branch f1 can reach 256 and then
    // carries into the whole part.
    return Signed((q << 16) + (f1 << 8) + f2, (a < 0) != (b < 0));
}

int32_t Math_Sin(int32_t angle)
{
    // The mask accepts any angle, negative ones included. The second and fourth quarters read the
    // table backwards, so indices 63 and 64 share the peak and 127 and 128 share the zero.
    const int32_t i = angle & 0xFF;
    if (i < 64) {
        return -int32_t(kSineTable[i]);
    }
    if (i < 128) {
        return -int32_t(kSineTable[127 - i]);
    }
    if (i < 192) {
        return kSineTable[i - 128];
    }
    return kSineTable[255 - i];
}

// Looks up the sine a quarter turn back: angle 0 reads index 192 and gives +65535, angle 128 reads
// index 64 and gives -65535.
int32_t Math_Cos(int32_t angle)
{
    return Math_Sin((angle - 64) & 0xFF);
}

int32_t Math_SinFixed(int32_t angle16)
{
    uint32_t a = uint32_t(angle16);
    if (angle16 < 0) {
        // Lifts a negative angle by as many whole turns as bring it into 0 to 0xFFFFFF; -1 becomes
        // 0xFFFFFF.
        a += 0x1000000u * ((0xFFFFFFu - a) >> 24);
    }
    // Anything past 255.0 drops by whole turns, and the last step before a full turn ends just
    // below zero. 255.5 (0xFF8000) becomes -0x8000, which the truncating division turns into index
    // 0.
    if (int32_t(a) > 0xFF0000) {
        a -= 0x1000000u * ((a + 0xFFFFu) >> 24);
    }
    return Math_Sin(int32_t(a) / 65536);
}

// Adds a quarter turn where Math_Cos subtracts one, so the two have opposite signs and can't be
// swapped. The unsigned sum may wrap harmlessly, as 2^32 is exactly 256 turns.
int32_t Math_CosFixed(int32_t angle16)
{
    return Math_SinFixed(int32_t(uint32_t(angle16) + 0x400000u));
}

// Finds the root one binary digit per step, taking two bits of value from the top each time.
// Sixteen steps give the integer root; every two fraction bits add one step, fed with zeros once
// value is used up. With 16 fraction bits, 4.0 (0x40000) gives 2.0 (0x20000).
uint32_t Math_SqrtBits(uint32_t value, int16_t fractionBits)
{
    uint32_t root = 0;
    uint32_t remainder = 0;
    const int steps = (fractionBits >> 1) + 16;
    for (int i = 0; i < steps; ++i) {
        remainder = (remainder << 2) | (value >> 30);
        value <<= 2;
        // The trial must use the root before it is doubled below.
        const uint32_t trial = 4 * root + 1;
        root <<= 1;
        if (remainder >= trial) {
            remainder -= trial;
            root += 1;
        }
    }
    return root;
}

uint32_t Math_Sqrt(uint32_t value)
{
    return Math_SqrtBits(value, 0);
}

uint32_t Math_SqrtFixed(uint32_t value)
{
    return Math_SqrtBits(value, 16);
}

int32_t Math_Distance(int32_t x1, int32_t y1, int32_t x2, int32_t y2)
{
    const uint32_t dx = Magnitude(int32_t(uint32_t(x1) - uint32_t(x2)));
    const uint32_t dy = Magnitude(int32_t(uint32_t(y1) - uint32_t(y2)));
    // An estimate without multiplication: differences of 30 and 40 give 40 + 15 = 55, where the
    // true distance is 50.
    return int32_t(dx > dy ? dx + (dy >> 1) : dy + (dx >> 1));
}

int32_t Math_DistanceExact(int32_t x1, int32_t y1, int32_t x2, int32_t y2)
{
    const int32_t dx = int32_t(uint32_t(x1) - uint32_t(x2));
    const int32_t dy = int32_t(uint32_t(y1) - uint32_t(y2));
    // The squares are summed as unsigned, so a total from 32768 up to just under 65536 still
    // reaches the root intact. For 3.0 and 4.0 the sum is 25.0 and the result 5.0.
    const uint32_t squared = uint32_t(Math_FixedMul(dy, dy)) + uint32_t(Math_FixedMul(dx, dx));
    return int32_t(Math_SqrtFixed(squared));
}

// Approximates the arctangent by the plain ratio of the smaller to the larger magnitude, counted
// in eighths of a turn. Multiples of 32 are exact, angles between are not: a = 1.0, b = 2.0 gives
// 16.0, while the true angle is about 18.9.
int32_t Math_Atan2(int32_t a, int32_t b)
{
    const int32_t A = int32_t(Magnitude(a));
    const int32_t B = int32_t(Magnitude(b));
    // The one case in which the larger magnitude, the divisor in every branch below, would be 0.
    if (A == 0 && B == 0) {
        return 0;
    }
    constexpr int32_t kTwo = 2 * kFixedOne, kFour = 4 * kFixedOne, kSix = 6 * kFixedOne, kEight = 8 * kFixedOne;
    int32_t eighths;
    if (a >= 0 && b >= 0) {
        eighths = B >= A ? Math_FixedDiv(A, B) : kTwo - Math_FixedDiv(B, A);
    } else if (a >= 0) {
        eighths = B < A ? kTwo + Math_FixedDiv(B, A) : kFour - Math_FixedDiv(A, B);
    } else if (b < 0) {
        eighths = B >= A ? kFour + Math_FixedDiv(A, B) : kSix - Math_FixedDiv(B, A);
    } else {
        // When a is negative but tiny beside b, the ratio is 0 and the result is a full 256.0
        // rather than 0.
        eighths = B < A ? kSix + Math_FixedDiv(B, A) : kEight - Math_FixedDiv(A, B);
    }
    return Math_FixedMul(eighths, 32 * kFixedOne);
}

int32_t Math_Random(int16_t bound1, int16_t bound2)
{
    // Equal bounds return without consuming a table byte.
    if (bound1 == bound2) {
        return bound1;
    }
    const int32_t lo = bound1 < bound2 ? bound1 : bound2;
    const int32_t hi = bound1 < bound2 ? bound2 : bound1;
    const uint32_t span = uint32_t(hi - lo);
    uint32_t r;
    if (span < 256) {
        r = gRandomTable[gRandomIndex];
        gRandomIndex = uint8_t(gRandomIndex + 1);
    } else {
        // Only one byte is used, but two are consumed.
        r = gRandomTable[gRandomIndex] * 257u;
        gRandomIndex = uint8_t(gRandomIndex + 2);
    }
    // The modulo keeps both bounds reachable: for bounds 1 and 3, byte 53 gives 1 + 53 % 3 = 3. In
    // a wide span r is a multiple of 257, so at most 256 different results can occur.
    return lo + int32_t(r % (span + 1));
}
