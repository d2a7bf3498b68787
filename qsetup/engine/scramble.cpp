#include "qsetup/engine/scramble.h"

namespace qsetup {
namespace {

ScrambleState g_unscrambler;  // belongs to SetScrambleKey / Unscramble alone

// The keystream is drawn in kLanes interleaved lanes: lane j holds the
// generator for byte i + j, and one step of the generator raised to the
// kLanes-th power moves every lane on by kLanes bytes. The lanes do not
// depend on each other, so the compiler runs them side by side.
constexpr unsigned kLanes = 16;

struct Jump {
  std::uint32_t mul = 1;  // seed after n steps = mul * seed + add
  std::uint32_t add = 0;
};
constexpr Jump JumpOf(unsigned steps) {
  Jump j;
  for (unsigned i = 0; i < steps; ++i) {
    j.mul *= kScrambleMultiplier;
    j.add = j.add * kScrambleMultiplier + 1;
  }
  return j;
}
constexpr Jump kLaneJump = JumpOf(kLanes);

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
  std::size_t i = 0;
  if (count >= 2 * kLanes) {
    std::uint32_t lane[kLanes];
    for (unsigned j = 0; j < kLanes; ++j) lane[j] = seed = seed * kScrambleMultiplier + 1;
    for (; i + kLanes <= count; i += kLanes) {
      // The generator after the last byte of this round is the state the
      // bytes behind the lanes continue from.
      seed = lane[kLanes - 1];
      for (unsigned j = 0; j < kLanes; ++j) {
        p[i + j] ^= static_cast<unsigned char>(lane[j] >> 24);
        lane[j] = lane[j] * kLaneJump.mul + kLaneJump.add;
      }
    }
  }
  for (; i < count; ++i) {
    seed = seed * kScrambleMultiplier + 1;
    p[i] ^= static_cast<unsigned char>(seed >> 24);
  }
  state.seed = seed;
}

void SetScrambleKey(const char* key) { g_unscrambler.seed = ScrambleSeed(key); }

void Unscramble(void* buf, unsigned count) { ScrambleBytes(g_unscrambler, buf, count); }

}  // namespace qsetup
