// The archive's check register: CRC-32 with the reflected polynomial
// 0xEDB88320, preset to 0xFFFFFFFF and never inverted at the end, so the
// stored value is the complement of the usual CRC-32 of the same bytes.
#pragma once

#include <cstdint>

namespace qsetup {

inline constexpr std::uint32_t kCheckPreset = 0xFFFFFFFFu;

// Runs the register over *count bytes of buf and returns the new register;
// call it block by block with the previous result.
std::uint32_t UpdateCheck(const void* buf, const unsigned* count, std::uint32_t reg);

}  // namespace qsetup
