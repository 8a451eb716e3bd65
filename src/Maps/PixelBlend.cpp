#include "Maps/PixelBlend.hpp"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace fleet {

namespace {

// Each of the four bytes of `x` times `a` / 255, rounded: t + t / 256 + 128, over 256.
inline std::uint32_t byteMul(std::uint32_t x, std::uint32_t a)
{
    std::uint32_t t = (x & 0xff00ffu) * a;
    t = ((t + ((t >> 8) & 0xff00ffu) + 0x800080u) >> 8) & 0xff00ffu;
    x = ((x >> 8) & 0xff00ffu) * a;
    x = (x + ((x >> 8) & 0xff00ffu) + 0x800080u) & 0xff00ff00u;
    return x | t;
}

} // namespace

void blendSourceOver(std::uint32_t* destination, const std::uint32_t* source, int count)
{
    int i = 0;
#if defined(__SSE2__)
    // Four pixels at a time, each byte widened to 16 bits; the same sums as below, which
    // never pass 65,407 and so fit.
    const __m128i zero = _mm_setzero_si128();
    const __m128i full = _mm_set1_epi16(255);
    const __m128i half = _mm_set1_epi16(0x80);
    for (; i + 4 <= count; i += 4) {
        const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(source + i));
        // Runs of a marker's image that are wholly clear or wholly opaque are common.
        const int alphaMask = _mm_movemask_epi8(_mm_cmpeq_epi32(_mm_srli_epi32(s, 24), zero));
        if (alphaMask == 0xffff)
            continue;
        const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(destination + i));
        // The inverse alpha of each pixel in all four of its 16-bit lanes.
        __m128i alpha = _mm_srli_epi32(s, 24);
        alpha = _mm_or_si128(alpha, _mm_slli_epi32(alpha, 16));
        const __m128i alphaLow = _mm_shuffle_epi32(alpha, _MM_SHUFFLE(1, 1, 0, 0));
        const __m128i alphaHigh = _mm_shuffle_epi32(alpha, _MM_SHUFFLE(3, 3, 2, 2));
        const __m128i inverseLow = _mm_sub_epi16(full, alphaLow);
        const __m128i inverseHigh = _mm_sub_epi16(full, alphaHigh);
        auto scale = [&](__m128i bytes, __m128i inverse) {
            __m128i t = _mm_mullo_epi16(bytes, inverse);
            t = _mm_add_epi16(_mm_add_epi16(t, _mm_srli_epi16(t, 8)), half);
            return _mm_srli_epi16(t, 8);
        };
        const __m128i low = scale(_mm_unpacklo_epi8(d, zero), inverseLow);
        const __m128i high = scale(_mm_unpackhi_epi8(d, zero), inverseHigh);
        const __m128i blended = _mm_add_epi8(s, _mm_packus_epi16(low, high));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(destination + i), blended);
    }
#endif
    for (; i < count; ++i) {
        const std::uint32_t s = source[i];
        destination[i] = s + byteMul(destination[i], 255 - (s >> 24));
    }
}

} // namespace fleet
