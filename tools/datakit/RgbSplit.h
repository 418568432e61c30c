// Sixteen packed RGB pixels split into their three channels, sixteen bytes each (SSE2).
#pragma once

#ifdef __SSE2__
#include <cstdint>
#include <emmintrin.h>

// Four perfect shuffles of the 48 bytes take byte 3p + c to 16c + p (2^4 (3p + c) = 16c + p modulo 47).
inline void RgbSplit16(const uint8_t* at, __m128i (&rgb)[3])
{
    __m128i s0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
    __m128i s1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + 16));
    __m128i s2 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + 32));
    for (int i = 0; i < 4; ++i) {
        const __m128i t0 = _mm_unpacklo_epi8(s0, _mm_srli_si128(s1, 8));
        const __m128i t1 = _mm_unpackhi_epi8(s0, _mm_slli_si128(s2, 8));
        const __m128i t2 = _mm_unpacklo_epi8(s1, _mm_srli_si128(s2, 8));
        s0 = t0;
        s1 = t1;
        s2 = t2;
    }
    rgb[0] = s0;
    rgb[1] = s1;
    rgb[2] = s2;
}
#endif
