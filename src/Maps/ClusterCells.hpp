#pragma once

// The grid cells the clustering searches over, found from a place's degrees. The benchmark's
// plain grid hash over the same cells finds them with these too, so that the two are compared
// on the grouping alone.

#include "Maps/MapTypes.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace fleet {

// The cell of a coordinate, given the cells per degree. Clamping keeps the order of cells,
// and so does the rounding of the product, so a search over the cells of its bounds still
// finds every item inside them.
inline std::int64_t cellIndex(double value, double perDegree)
{
    const double cell = std::floor(value * perDegree);
    constexpr double limit = 1 << 30;
    return static_cast<std::int64_t>(std::clamp(cell, -limit, limit));
}

// The cells of a place's longitude and latitude, as cellIndex gives them, both in one go: a
// pass over all items spends most of its instructions on these.
struct PlaceCells {
    std::int64_t column, row;
};
inline PlaceCells cellsOf(const Coordinate& place, double perDegree)
{
#if defined(__SSE2__)
    // Clamped before the floor, which gives the same cells; within ±2^30 the truncation to
    // 32 bits is exact, and one less where it went up is the floor.
    constexpr double limit = 1 << 30;
    const __m128d scaled = _mm_mul_pd(_mm_loadu_pd(&place.latitude), _mm_set1_pd(perDegree));
    const __m128d clamped = _mm_min_pd(_mm_max_pd(scaled, _mm_set1_pd(-limit)), _mm_set1_pd(limit));
    const __m128i truncated = _mm_cvttpd_epi32(clamped);
    const __m128d wentUp = _mm_cmplt_pd(clamped, _mm_cvtepi32_pd(truncated));
    const __m128i floored =
        _mm_add_epi32(truncated, _mm_shuffle_epi32(_mm_castpd_si128(wentUp), _MM_SHUFFLE(3, 3, 2, 0)));
    return {_mm_cvtsi128_si32(_mm_shuffle_epi32(floored, _MM_SHUFFLE(1, 1, 1, 1))), _mm_cvtsi128_si32(floored)};
#else
    return {cellIndex(place.longitude, perDegree), cellIndex(place.latitude, perDegree)};
#endif
}

} // namespace fleet
