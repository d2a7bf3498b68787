#include "qsetup/engine/check.h"

#include <array>

namespace qsetup {
namespace {

// Eight bytes are folded in per step: table k gives the effect of a byte
// followed by k zero bytes, so eight independent lookups replace eight
// dependent ones. Table 0 is the standard byte-at-a-time table.
constexpr unsigned kSlices = 8;
using Tables = std::array<std::array<std::uint32_t, 256>, kSlices>;

constexpr Tables MakeTables() {
  Tables t{};
  for (std::uint32_t n = 0; n < 256; ++n) {
    std::uint32_t c = n;
    for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    t[0][n] = c;
  }
  for (unsigned k = 1; k < kSlices; ++k) {
    for (std::uint32_t n = 0; n < 256; ++n) t[k][n] = (t[k - 1][n] >> 8) ^ t[0][t[k - 1][n] & 0xFF];
  }
  return t;
}

constexpr Tables kTables = MakeTables();

std::uint32_t Le32(const unsigned char* p) {
  return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
         static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

}  // namespace

std::uint32_t UpdateCheck(const void* buf, const unsigned* count, std::uint32_t reg) {
  const auto* p = static_cast<const unsigned char*>(buf);
  unsigned n = *count;
  const auto& t = kTables;
  for (; n >= kSlices; n -= kSlices, p += kSlices) {
    std::uint32_t lo = reg ^ Le32(p);
    std::uint32_t hi = Le32(p + 4);
    reg = t[7][lo & 0xFF] ^ t[6][(lo >> 8) & 0xFF] ^ t[5][(lo >> 16) & 0xFF] ^ t[4][lo >> 24] ^ t[3][hi & 0xFF] ^
          t[2][(hi >> 8) & 0xFF] ^ t[1][(hi >> 16) & 0xFF] ^ t[0][hi >> 24];
  }
  for (; n > 0; --n, ++p) reg = t[0][(reg ^ *p) & 0xFF] ^ (reg >> 8);
  return reg;
}

}  // namespace qsetup
