#include "qsetup/engine/scramble.h"

namespace qsetup {
namespace {

ScrambleState g_unscrambler;  // belongs to SetScrambleKey / Unscramble alone

}  // namespace

std::uint32_t ScrambleSeed(const char* key) {
  std::uint32_t seed = 0;
  if (key == nullptr) return seed;
  for (std::uint32_t i = 1; key[i - 1] != '\0'; ++i) {
    std::uint32_t c = static_cast<unsigned char>(key[i - 1]);
    seed += c << (8 * (i % 4));
  }
  return seed;
}

void ScrambleBytes(ScrambleState& state, void* buf, std::size_t count) {
  auto* p = static_cast<unsigned char*>(buf);
  std::uint32_t seed = state.seed;
  for (std::size_t i = 0; i < count; ++i) {
    seed = seed * kScrambleMultiplier + 1;
    p[i] ^= static_cast<unsigned char>(seed >> 24);
  }
  state.seed = seed;
}

void SetScrambleKey(const char* key) { g_unscrambler.seed = ScrambleSeed(key); }

void Unscramble(void* buf, unsigned count) { ScrambleBytes(g_unscrambler, buf, count); }

}  // namespace qsetup
