// Encoder for the implode format that Explode reads: literals and matches
// of 2..518 bytes over a 1024, 2048 or 4096-byte window, literals as plain
// bytes (binary mode) or with the fixed ASCII code table (ASCII mode).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "qsetup/engine/dcl_tables.h"

namespace qsetup {

inline constexpr unsigned kDictSizes[] = {1024, 2048, 4096};

// What the encoder emitted, for reports and tests.
struct ImplodeStats {
  std::uint64_t literals = 0;
  std::uint64_t short_form = 0;  // matches of length 2 (2 low distance bits)
  std::uint64_t long_form = 0;   // longer matches (dictionary-size low bits)
  std::array<std::uint64_t, dcl::kMaxMatch + 1> lengths{};
};

// Dictionary size code (4, 5, 6) of a window size, or 0 when not allowed.
unsigned DictCode(unsigned dict_size);

// Compresses size bytes into out as one complete stream ending with the
// end-of-stream code. mode is dcl::kModeBinary or dcl::kModeAscii. Returns
// false (out untouched) for a mode or dictionary size the format lacks.
bool Implode(const void* data, std::size_t size, std::uint8_t mode, unsigned dict_size, std::vector<std::uint8_t>& out,
             ImplodeStats* stats = nullptr);

// Input of the streaming form: fill up to n bytes of buf, return the count
// (0 only when no more input can be had).
using ImplodeSource = std::function<std::size_t(std::uint8_t* buf, std::size_t n)>;
// A source over `size` bytes in memory, read from the start.
ImplodeSource MemorySource(const void* data, std::size_t size);
// Output of the streaming form: take n compressed bytes; false stops it.
using ImplodeSink = std::function<bool(const std::uint8_t* data, std::size_t n)>;

// The same stream for `size` bytes taken from read, handed to write in
// blocks; holds about 1 MiB of input at a time whatever the size. False for
// a mode or dictionary size the format lacks, when read ends before `size`
// bytes, or when write fails.
bool ImplodeStream(std::uint64_t size, std::uint8_t mode, unsigned dict_size, const ImplodeSource& read,
                   const ImplodeSink& write, ImplodeStats* stats = nullptr);

}  // namespace qsetup
