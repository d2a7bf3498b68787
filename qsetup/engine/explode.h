// Decoder for the implode format of the DCL (PKWARE Data Compression
// Library), streams as written by its version 1.11.
//
// The decoder keeps its whole state in a work area that the caller supplies
// (kExplodeWorkSize bytes, no alignment needed); input arrives through a
// callback in blocks of up to kExplodeInBlock bytes, output leaves through a
// second callback in blocks of kExplodeOutBlock bytes (the last one shorter).
#pragma once

#include <cstddef>
#include <cstdint>

namespace qsetup {

inline constexpr std::size_t kExplodeWorkSize = 12596;
inline constexpr unsigned kExplodeInBlock = 2048;
inline constexpr unsigned kExplodeOutBlock = 4096;

// Results of Explode.
inline constexpr unsigned kExplodeOk = 0;       // ended at the end-of-stream code
inline constexpr unsigned kExplodeBadDict = 1;  // dictionary size code not 4, 5 or 6
inline constexpr unsigned kExplodeBadMode = 2;  // literal mode not 0 or 1
inline constexpr unsigned kExplodeBadData = 3;  // first input block shorter than 5 bytes
inline constexpr unsigned kExplodeAborted = 4;  // invalid code, or input ended early

// Input: fill up to *size bytes of buf, return the count (0: no more input).
using ExplodeReadFn = unsigned (*)(char* buf, unsigned* size, void* param);
// Output: take *size expanded bytes from buf.
using ExplodeWriteFn = void (*)(char* buf, unsigned* size, void* param);

unsigned Explode(ExplodeReadFn read, ExplodeWriteFn write, char* work, void* param);

}  // namespace qsetup
