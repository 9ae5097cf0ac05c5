// SPDX-License-Identifier: ISC
// The vector layer for x86-64 processors with AVX2: thirty-two lanes, and
// pshufb's table look-up.  Compiled only into the engine built with AVX2
// switched on, which the program uses only where the processor has it.

#ifndef KEPSIFT_SIMD_AVX2_H
#define KEPSIFT_SIMD_AVX2_H

#include <cstdint>

#include <immintrin.h>

namespace avx2 {

inline constexpr const char* NAME = "avx2";
inline constexpr int WIDTH = 32;
#include "simd/vector_unit.h"

// A bit for each lane, lane 0 the lowest.
using lane_bits = std::uint32_t;
inline constexpr int BITS_PER_LANE = 1;

// The lanes of a vector of all-ones or all-zeros lanes that are all ones.
inline lane_bits lanes_set(bytes lanes) {
    return static_cast<lane_bits>(_mm256_movemask_epi8(reinterpret_cast<__m256i>(lanes)));
}

// One bit a lane already: every lane is right.
inline lane_bits lanes_set_from_first(bytes lanes) { return lanes_set(lanes); }

inline bool any(bytes lanes) {
    const auto vector = reinterpret_cast<__m256i>(lanes);
    return _mm256_testz_si256(vector, vector) == 0;
}

// The sum of all lanes: psadbw adds each quarter's eight bytes.
inline int byte_sum(bytes lanes) {
    const __m256i quarters = _mm256_sad_epu8(reinterpret_cast<__m256i>(lanes), _mm256_setzero_si256());
    const __m128i halves =
        _mm_add_epi64(_mm256_castsi256_si128(quarters), _mm256_extracti128_si256(quarters, 1));
    return _mm_cvtsi128_si32(halves) + _mm_extract_epi16(halves, 4);
}

// The lanes of a and b, from a's second lane on: palignr shifts within each
// 128-bit half, so the upper half of a and the lower of b are put beside it.
inline bytes one_lane_on(bytes a, bytes b) {
    const auto first = reinterpret_cast<__m256i>(a);
    const __m256i middle = _mm256_permute2x128_si256(first, reinterpret_cast<__m256i>(b), 0x21);
    return reinterpret_cast<bytes>(_mm256_alignr_epi8(middle, first, 1));
}

// Each lane's entry in a table of sixteen, by the lane's low four bits; a
// lane of 128 or more gets 0.  pshufb looks up within each 128-bit half,
// each of which holds the table.
inline constexpr bool HAS_LOOKUP = true;
inline bytes lookup16(bytes table, bytes index) {
    return reinterpret_cast<bytes>(
        _mm256_shuffle_epi8(reinterpret_cast<__m256i>(table), reinterpret_cast<__m256i>(index)));
}

// The same by the lane's high four bits.
inline bytes lookup16_by_high(bytes table, bytes index) { return lookup16(table, index >> 4); }

// Each lane below sixteen its entry, any other its entry or 0.
inline bytes lookup16_below16(bytes table, bytes index) { return lookup16(table, index); }

// Each lane below sixteen its entry, and any other 0: a saturating add
// sets the top bit of every other lane, for which pshufb gives 0.
inline bytes lookup16_or_zero(bytes table, bytes index) {
    return lookup16(table, reinterpret_cast<bytes>(
                               _mm256_adds_epu8(reinterpret_cast<__m256i>(index), _mm256_set1_epi8(0x70))));
}

// The lesser of a and b in each lane.
inline bytes lowest(bytes a, bytes b) {
    return reinterpret_cast<bytes>(
        _mm256_min_epu8(reinterpret_cast<__m256i>(a), reinterpret_cast<__m256i>(b)));
}

// The engine takes a digit's value from a look-up, not from a saturating
// subtract.
inline constexpr bool HAS_SATURATION = false;
inline constexpr bool HAS_BYTE_LOOKUP = false;

// The check of a candidate pair is compiled into the search (see
// pair_passes in the engine).
inline constexpr bool CHECK_IN_SEARCH = true;

// The check's tables are reached by their names: x86-64 addresses each
// from the instruction that loads it, at no cost.
inline constexpr bool TABLES_BY_ONE_POINTER = false;

} // namespace avx2

#endif
