// Division of many dividends by one divisor through its reciprocal, equal to the division operator.
#pragma once

#include <cstdint>

// n / d truncated toward zero for a divisor d > 0 fixed beforehand. With m = floor((2^64 - 1) / d), the product
// |n| m / 2^64 falls short of |n| / d by less than 2, so the quotient it gives is off by at most two and the
// remainder settles it.
class SampleDivisor
{
public:
    explicit SampleDivisor(int64_t d) : d_(uint64_t(d)), m_(~uint64_t(0) / uint64_t(d)) {}

    int64_t Divisor() const { return int64_t(d_); }
    int64_t operator()(int64_t n) const
    {
        const uint64_t a = n < 0 ? 0 - uint64_t(n) : uint64_t(n);
        uint64_t q = uint64_t((static_cast<unsigned __int128>(a) * m_) >> 64);
        uint64_t r = a - q * d_;
        while (r >= d_) {
            ++q;
            r -= d_;
        }
        return n < 0 ? -int64_t(q) : int64_t(q);
    }

private:
    uint64_t d_;
    uint64_t m_;
};
