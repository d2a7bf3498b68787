// Scrambling of the archive body: every byte is XORed with the top byte of
// a 32-bit linear congruential generator seeded from a key.
//
// The reader's unscrambler keeps its generator in a state of its own
// (SetScrambleKey / Unscramble), running on from one block to the next; the
// packer and tests use a ScrambleState of their own, so neither disturbs the
// other nor any other random numbers in the program.
#pragma once

#include <cstddef>
#include <cstdint>

namespace qsetup {

inline constexpr std::uint32_t kScrambleMultiplier = 134775813u;

struct ScrambleState {
  std::uint32_t seed = 0;
};

// Seed: sum of each key character shifted left by 8 x (position mod 4),
// positions counted from 1, with 32-bit wrap-around. Null or "" gives 0.
std::uint32_t ScrambleSeed(const char* key);

// XORs count bytes in place with the keystream of state (scrambling and
// unscrambling are the same operation).
void ScrambleBytes(ScrambleState& state, void* buf, std::size_t count);

// The reader's own unscrambler.
void SetScrambleKey(const char* key);
void Unscramble(void* buf, unsigned count);

}  // namespace qsetup
