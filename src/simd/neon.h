// SPDX-License-Identifier: ISC
// The vector layer for aarch64, whose baseline has NEON: sixteen lanes and
// the tbl table look-up.  NEON has no instruction that gathers one bit a
// lane, so a lane set is the narrowing shift of the compare result by four:
// four bits a lane, of which the top one is kept.

#ifndef KEPSIFT_SIMD_NEON_H
#define KEPSIFT_SIMD_NEON_H

#include <cstdint>

#include <arm_neon.h>

namespace neon {

inline constexpr const char* NAME = "neon";
inline constexpr int WIDTH = 16;
#include "simd/vector_unit.h"

// Four bits for each lane, lane 0 the lowest; only the top one is set, but
// where lanes_set_from_first leaves all four.
using lane_bits = std::uint64_t;
inline constexpr int BITS_PER_LANE = 4;

inline uint8x16_t native(bytes lanes) { return reinterpret_cast<uint8x16_t>(lanes); }

// The lanes of a vector of all-ones or all-zeros lanes that are all ones.
// Where only the first need be right, all four bits of a lane are left.
inline lane_bits lanes_set_from_first(bytes lanes) {
    const uint8x8_t narrowed = vshrn_n_u16(vreinterpretq_u16_u8(native(lanes)), 4);
    return vget_lane_u64(vreinterpret_u64_u8(narrowed), 0);
}
inline lane_bits lanes_set(bytes lanes) { return lanes_set_from_first(lanes) & 0x8888888888888888U; }

inline bool any(bytes lanes) { return vmaxvq_u32(vreinterpretq_u32_u8(native(lanes))) != 0; }

inline int byte_sum(bytes lanes) { return vaddlvq_u8(native(lanes)); }

// The lanes of a and b, from a's second lane on.
inline bytes one_lane_on(bytes a, bytes b) {
    return reinterpret_cast<bytes>(vextq_u8(native(a), native(b), 1));
}

// Each lane's entry in a table of sixteen, by the lane's low four bits.
// tbl gives 0 for an index past the table, so the high bits are cleared.
inline constexpr bool HAS_LOOKUP = true;
inline bytes lookup16(bytes table, bytes index) {
    return reinterpret_cast<bytes>(vqtbl1q_u8(native(table), native(index & 15)));
}

// The same by the lane's high four bits, which need no mask.
inline bytes lookup16_by_high(bytes table, bytes index) {
    return reinterpret_cast<bytes>(vqtbl1q_u8(native(table), vshrq_n_u8(native(index), 4)));
}

// Each lane below sixteen its entry, and any other 0, as tbl gives them.
inline bytes lookup16_or_zero(bytes table, bytes index) {
    return reinterpret_cast<bytes>(vqtbl1q_u8(native(table), native(index)));
}

// Each lane below sixteen its entry: the look-up above, which needs no mask.
inline bytes lookup16_below16(bytes table, bytes index) { return lookup16_or_zero(table, index); }

// The lesser of a and b in each lane.
inline bytes lowest(bytes a, bytes b) { return reinterpret_cast<bytes>(vminq_u8(native(a), native(b))); }

// The engine takes a digit's value from a look-up, not from a saturating
// subtract.
inline constexpr bool HAS_SATURATION = false;
inline constexpr bool HAS_BYTE_LOOKUP = false;

// The check of a candidate pair is compiled into the search (see
// pair_passes in the engine): 4% fewer instructions on adversarial lines
// and 1% on a catalog, once the check's tables came through one pointer.
inline constexpr bool CHECK_IN_SEARCH = true;

// The check's tables are reached through one pointer: given each by its
// name, GCC works out each one's address anew (adrp) at each load, two
// instructions where one does.
inline constexpr bool TABLES_BY_ONE_POINTER = true;

} // namespace neon

#endif
