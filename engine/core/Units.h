// A world position's unit in its type: Fixed16 holds 16.16, WholeUnits whole units. Neither is made from a
// plain integer without saying so, and one becomes the other only through FromWhole / ToWhole, so a function
// that takes one refuses the other at compile time.
#pragma once

#include <cstdint>

struct WholeUnits
{
    constexpr explicit WholeUnits(int32_t whole) : value(whole) {}
    int32_t value;
};

class Fixed16
{
public:
    constexpr Fixed16() = default;
    // A 16.16 value kept in a plain integer (an object's x, a velocity).
    static constexpr Fixed16 FromRaw(int32_t raw)
    {
        Fixed16 f;
        f.raw_ = raw;
        return f;
    }
    static constexpr Fixed16 FromWhole(WholeUnits whole) { return FromRaw(int32_t(uint32_t(whole.value) << 16)); }

    constexpr int32_t raw() const { return raw_; }
    // Rounded down, as the arithmetic shift by 16.
    constexpr WholeUnits ToWhole() const { return WholeUnits(raw_ >> 16); }

private:
    int32_t raw_ = 0;
};

// Short forms for call sites: Fx16(x) says x is 16.16, Units(x) that it is in whole units.
constexpr Fixed16 Fx16(int32_t raw)
{
    return Fixed16::FromRaw(raw);
}
constexpr WholeUnits Units(int32_t whole)
{
    return WholeUnits(whole);
}
// Fx16(Units(w)): whole units w as 16.16.
constexpr Fixed16 Fx16(WholeUnits whole)
{
    return Fixed16::FromWhole(whole);
}
