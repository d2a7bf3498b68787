#include "qsetup/engine/explode.h"

#include <bit>
#include <cstring>

#include "qsetup/engine/dcl_tables.h"

namespace qsetup {
namespace {

// The output window: the first kHistory bytes always hold the most recent
// history; writing starts behind them. When the write position reaches
// kWindowFlush, one output block is handed out and the rest moves down.
constexpr unsigned kHistory = 4096;
constexpr unsigned kWindowFlush = kHistory + kExplodeOutBlock;  // 8192
// Matches are copied in 8-byte steps, which may write up to 7 bytes past
// the match; the window has that much room behind one longest match.
constexpr unsigned kCopyStep = 8;
constexpr unsigned kWindowSize = kWindowFlush + dcl::kMaxMatch + kCopyStep;

// Codes longer than 8 bits (ASCII literals up to 13) are found in two steps:
// the first 8 stream bits pick either the literal or a group of long codes
// sharing those 8 bits, and the group's table is indexed by the next bits.
constexpr unsigned kLongGroups = 32;
constexpr unsigned kLongEntries = 256;

// Layout of the caller's work area: only byte arrays, so it needs no
// alignment. The scalar decoding state lives in locals of one Explode call.
struct WorkArea {
  std::uint8_t window[kWindowSize];
  std::uint8_t in[kExplodeInBlock];
  std::uint8_t len_sym[256];              // next 8 bits -> length symbol
  std::uint8_t dist_sym[256];             // next 8 bits -> distance symbol
  std::uint8_t lit_sym[256];              // next 8 bits -> literal, or long group
  std::uint8_t lit_len[256];              // its code length; 0 marks a long group
  std::uint8_t group_first[kLongGroups];  // first entry of each long group
  std::uint8_t group_bits[kLongGroups];   // bits that index it beyond the 8
  std::uint8_t long_sym[kLongEntries];
  std::uint8_t long_len[kLongEntries];
};
static_assert(sizeof(WorkArea) <= kExplodeWorkSize, "decoder state must fit the work area");

// Spreads codes of at most 8 bits into a 256-entry table.
template <typename Code>
void Spread(std::uint8_t* table, const std::uint8_t* bits, const Code* codes, int count) {
  for (int sym = 0; sym < count; ++sym) {
    unsigned step = 1u << bits[sym];
    for (unsigned i = codes[sym]; i < 256; i += step) table[i] = static_cast<std::uint8_t>(sym);
  }
}

void BuildLiteralTables(WorkArea& w) {
  std::memset(w.lit_len, 0, sizeof w.lit_len);
  std::memset(w.group_bits, 0, sizeof w.group_bits);
  // Short codes go straight into the first-level table.
  for (int sym = 0; sym < dcl::kLiteralSymbols; ++sym) {
    unsigned bits = dcl::kLiteralBits[sym];
    if (bits > 8) continue;
    for (unsigned i = dcl::kLiteralCode[sym]; i < 256; i += 1u << bits) {
      w.lit_sym[i] = static_cast<std::uint8_t>(sym);
      w.lit_len[i] = static_cast<std::uint8_t>(bits);
    }
  }
  // Long codes: one group per shared low byte, sized by its longest code.
  unsigned groups = 0;
  unsigned used = 0;
  std::uint8_t group_of[256];
  std::memset(group_of, 0xFF, sizeof group_of);
  for (int sym = 0; sym < dcl::kLiteralSymbols; ++sym) {
    unsigned bits = dcl::kLiteralBits[sym];
    if (bits <= 8) continue;
    unsigned low = dcl::kLiteralCode[sym] & 0xFF;
    if (group_of[low] == 0xFF) {
      if (groups == kLongGroups) continue;  // the fixed table has 14 groups
      group_of[low] = static_cast<std::uint8_t>(groups);
      w.group_bits[groups] = 0;
      ++groups;
    }
    unsigned g = group_of[low];
    if (bits - 8 > w.group_bits[g]) w.group_bits[g] = static_cast<std::uint8_t>(bits - 8);
  }
  for (unsigned low = 0; low < 256; ++low) {
    if (group_of[low] == 0xFF) continue;
    unsigned g = group_of[low];
    w.lit_sym[low] = static_cast<std::uint8_t>(g);
    w.lit_len[low] = 0;
    if (used + (1u << w.group_bits[g]) > kLongEntries) used = 0;  // the fixed table needs 202
    w.group_first[g] = static_cast<std::uint8_t>(used);
    used += 1u << w.group_bits[g];
  }
  for (int sym = 0; sym < dcl::kLiteralSymbols; ++sym) {
    unsigned bits = dcl::kLiteralBits[sym];
    if (bits <= 8) continue;
    unsigned code = dcl::kLiteralCode[sym];
    if (group_of[code & 0xFF] == 0xFF) continue;
    unsigned g = group_of[code & 0xFF];
    unsigned rest = code >> 8;
    for (unsigned i = rest; i < (1u << w.group_bits[g]); i += 1u << (bits - 8)) {
      w.long_sym[w.group_first[g] + i] = static_cast<std::uint8_t>(sym);
      w.long_len[w.group_first[g] + i] = static_cast<std::uint8_t>(bits);
    }
  }
}

// A whole token (flag, length code and extra bits, distance code and low
// bits: at most 1 + 7 + 8 + 8 + 6 bits; an ASCII literal 1 + 13) fits in
// this many bits, so a token decoded with that many at hand needs no
// checks for the end of the input.
constexpr unsigned kFastBits = 32;

// Little-endian load of 8 bytes as a number.
inline std::uint64_t Le64(std::uint64_t raw) {
  if constexpr (std::endian::native == std::endian::little) {
    return raw;
  } else {
    return __builtin_bswap64(raw);
  }
}

// Bit reader over the caller's input blocks. Bits beyond the end of input
// read as zeros; `avail` tells how many real bits the buffer holds, so the
// caller can tell a code that ran past the end.
struct BitReader {
  WorkArea& w;
  ExplodeReadFn read;
  void* param;
  unsigned pos = 0;    // next byte of w.in
  unsigned count = 0;  // bytes in w.in
  std::uint64_t buf = 0;
  unsigned avail = 0;  // real bits in buf; the bits above them are zero
  bool ended = false;

  // Tops the buffer up to at least kFastBits bits in one load when the
  // block holds 8 more bytes; false when it does not (the slow path then
  // reads byte by byte across blocks).
  bool BulkFill() {
    if (avail >= kFastBits) return true;
    if (count - pos < 8) return false;
    std::uint64_t v;
    std::memcpy(&v, w.in + pos, 8);
    v = Le64(v);
    unsigned take = (63 - avail) >> 3;  // whole bytes that fit
    buf |= v << avail;
    avail += take * 8;
    buf &= (std::uint64_t{1} << avail) - 1;
    pos += take;
    return true;
  }

  bool RefillBlock() {
    if (ended) return false;
    unsigned size = kExplodeInBlock;
    unsigned got = read(reinterpret_cast<char*>(w.in), &size, param);
    if (got > kExplodeInBlock) got = kExplodeInBlock;
    if (got == 0) {
      ended = true;
      return false;
    }
    pos = 0;
    count = got;
    return true;
  }
  // Makes at least n (<= 24) bits available if input allows.
  void Fill(unsigned n) {
    while (avail < n) {
      if (pos == count && !RefillBlock()) return;
      buf |= static_cast<std::uint32_t>(w.in[pos++]) << avail;
      avail += 8;
    }
  }
  unsigned Peek(unsigned n) {
    Fill(n);
    return static_cast<unsigned>(buf & ((1u << n) - 1));
  }
  // With at least kFastBits real bits at hand: take n of them.
  unsigned Take(unsigned n) {
    unsigned v = static_cast<unsigned>(buf & ((1u << n) - 1));
    buf >>= n;
    avail -= n;
    return v;
  }
  // Drops n bits; false when fewer than n real bits were left.
  bool Drop(unsigned n) {
    if (avail < n) {
      buf = 0;
      avail = 0;
      return false;
    }
    buf >>= n;
    avail -= n;
    return true;
  }
  bool Bits(unsigned n, unsigned& value) {
    value = Peek(n);
    return Drop(n);
  }
};

// What reading a match's length found.
enum class LengthRead { Match, EndOfStream, Broken };

// Reads one literal byte into `lit`; false when the input ran out.
inline bool ReadLiteral(BitReader& in, const WorkArea& w, std::uint8_t mode, unsigned& lit) {
  if (mode == dcl::kModeBinary) return in.Bits(8, lit);
  unsigned peek = in.Peek(8);
  if (w.lit_len[peek] != 0) {
    lit = w.lit_sym[peek];
    return in.Drop(w.lit_len[peek]);
  }
  unsigned g = w.lit_sym[peek];
  unsigned more = w.group_bits[g];
  in.Fill(8 + more);
  unsigned idx = w.group_first[g] + (static_cast<unsigned>(in.buf >> 8) & ((1u << more) - 1));
  lit = w.long_sym[idx];
  return in.Drop(w.long_len[idx]);
}

// Reads a match's length into `length`, or finds the end-of-stream code.
inline LengthRead ReadLength(BitReader& in, const WorkArea& w, unsigned& length) {
  unsigned sym = w.len_sym[in.Peek(8)];
  if (!in.Drop(dcl::kLengthBits[sym])) return LengthRead::Broken;
  unsigned extra = 0;
  unsigned nextra = dcl::kLengthExtraBits[sym];
  if (nextra != 0) {
    extra = in.Peek(nextra);
    unsigned real = in.avail;  // bits beyond these read as zeros
    if (!in.Drop(nextra)) {
      // Input that ends inside the extra bits of the end-of-stream code
      // is its end; the bits that did arrive must all be ones for that,
      // otherwise a longer match was cut off.
      const bool end = sym == dcl::kLengthSymbols - 1 && extra == (1u << real) - 1;
      return end ? LengthRead::EndOfStream : LengthRead::Broken;
    }
  }
  length = dcl::kLengthBase[sym] + extra + 2;
  return length == dcl::kEndOfStream ? LengthRead::EndOfStream : LengthRead::Match;
}

// Reads the distance of a match of `length` into `distance`; false when
// the input ran out.
inline bool ReadDistance(BitReader& in, const WorkArea& w, unsigned length, unsigned dict, unsigned& distance) {
  unsigned dsym = w.dist_sym[in.Peek(8)];
  if (!in.Drop(dcl::kDistanceBits[dsym])) return false;
  unsigned low_bits = length == dcl::kMinMatch ? dcl::kShortMatchLowBits : dict;
  unsigned low;
  if (!in.Bits(low_bits, low)) return false;
  distance = ((dsym << low_bits) | low) + 1;
  return true;
}

// Copies a match of `length` bytes from `distance` back; an overlapping
// copy repeats the bytes, as a run. May write up to kCopyStep - 1 bytes
// past the match.
inline void CopyMatch(std::uint8_t* to, unsigned distance, unsigned length) {
  const std::uint8_t* from = to - distance;
  if (distance >= kCopyStep) {
    // Every step reads bytes written before it.
    for (unsigned i = 0; i < length; i += kCopyStep) std::memcpy(to + i, from + i, kCopyStep);
  } else if (distance == 1) {
    std::memset(to, *from, length);
  } else {
    for (unsigned i = 0; i < length; ++i) to[i] = from[i];
  }
}

// What one token decoded with kFastBits at hand gave.
enum class Token { Literal, Match, EndOfStream, Broken };

// Decodes one token with kFastBits bits at hand, writing its bytes at
// w.window + out; `written` gets their count.
inline Token FastToken(BitReader& in, const WorkArea& w, std::uint8_t mode, unsigned dict, std::uint64_t produced,
                       std::uint8_t* to, unsigned& written) {
  if (in.Take(1) == 0) {
    unsigned lit;
    if (mode == dcl::kModeBinary) {
      lit = in.Take(8);
    } else {
      unsigned peek = static_cast<unsigned>(in.buf & 0xFF);
      if (w.lit_len[peek] != 0) {
        lit = w.lit_sym[peek];
        in.Take(w.lit_len[peek]);
      } else {
        unsigned g = w.lit_sym[peek];
        unsigned idx = w.group_first[g] + (static_cast<unsigned>(in.buf >> 8) & ((1u << w.group_bits[g]) - 1));
        lit = w.long_sym[idx];
        in.Take(w.long_len[idx]);
      }
    }
    *to = static_cast<std::uint8_t>(lit);
    written = 1;
    return Token::Literal;
  }
  unsigned sym = w.len_sym[in.buf & 0xFF];
  in.Take(dcl::kLengthBits[sym]);
  unsigned length = dcl::kLengthBase[sym] + in.Take(dcl::kLengthExtraBits[sym]) + 2;
  if (length == dcl::kEndOfStream) return Token::EndOfStream;
  unsigned dsym = w.dist_sym[in.buf & 0xFF];
  in.Take(dcl::kDistanceBits[dsym]);
  unsigned low_bits = length == dcl::kMinMatch ? dcl::kShortMatchLowBits : dict;
  unsigned distance = ((dsym << low_bits) | in.Take(low_bits)) + 1;
  // A distance before the first byte of output cannot come from an
  // encoder; it is treated like an invalid code instead of copying zeros.
  if (distance > produced) return Token::Broken;
  CopyMatch(to, distance, length);
  written = length;
  return Token::Match;
}

// The same as FastToken with the input checked at every step: for the
// last bytes of an input block, where a token may run into the next block
// or past the end of the input.
Token SlowToken(BitReader& in, const WorkArea& w, std::uint8_t mode, unsigned dict, std::uint64_t produced,
                std::uint8_t* to, unsigned& written) {
  unsigned flag;
  if (!in.Bits(1, flag)) return Token::Broken;
  if (flag == 0) {
    unsigned lit;
    if (!ReadLiteral(in, w, mode, lit)) return Token::Broken;
    *to = static_cast<std::uint8_t>(lit);
    written = 1;
    return Token::Literal;
  }
  unsigned length = 0;
  const LengthRead found = ReadLength(in, w, length);
  if (found == LengthRead::EndOfStream) return Token::EndOfStream;
  if (found != LengthRead::Match) return Token::Broken;
  unsigned distance;
  if (!ReadDistance(in, w, length, dict, distance)) return Token::Broken;
  if (distance > produced) return Token::Broken;  // as in FastToken
  CopyMatch(to, distance, length);
  written = length;
  return Token::Match;
}

}  // namespace

unsigned Explode(ExplodeReadFn read, ExplodeWriteFn write, char* work, void* param) {
  WorkArea& w = *reinterpret_cast<WorkArea*>(work);
  BitReader in{w, read, param};

  // Header: literal mode and dictionary size code, then the bit stream.
  if (!in.RefillBlock() || in.count < 5) return kExplodeBadData;
  std::uint8_t mode = w.in[0];
  std::uint8_t dict = w.in[1];
  if (mode != dcl::kModeBinary && mode != dcl::kModeAscii) return kExplodeBadMode;
  if (dict < dcl::kDictCodeMin || dict > dcl::kDictCodeMax) return kExplodeBadDict;
  in.pos = 2;

  Spread(w.len_sym, dcl::kLengthBits, dcl::kLengthCode, dcl::kLengthSymbols);
  Spread(w.dist_sym, dcl::kDistanceBits, dcl::kDistanceCode, dcl::kDistanceSymbols);
  if (mode == dcl::kModeAscii) BuildLiteralTables(w);

  std::memset(w.window, 0, kHistory);
  unsigned out = kHistory;     // write position in the window
  std::uint64_t produced = 0;  // bytes decoded so far, for distance checks
  unsigned result = kExplodeAborted;

  auto flush_block = [&] {
    unsigned size = kExplodeOutBlock;
    write(reinterpret_cast<char*>(w.window + kHistory), &size, param);
    std::memmove(w.window, w.window + kExplodeOutBlock, out - kExplodeOutBlock);
    out -= kExplodeOutBlock;
  };

  for (;;) {
    unsigned written = 0;
    // Near the end of an input block tokens are read bit by bit across
    // blocks; elsewhere a whole token is at hand.
    const Token t = in.BulkFill() ? FastToken(in, w, mode, dict, produced, w.window + out, written)
                                  : SlowToken(in, w, mode, dict, produced, w.window + out, written);
    if (t == Token::EndOfStream) result = kExplodeOk;
    if (t == Token::EndOfStream || t == Token::Broken) break;
    out += written;
    produced += written;
    if (out >= kWindowFlush) flush_block();
  }

  if (out > kHistory) {
    unsigned size = out - kHistory;
    write(reinterpret_cast<char*>(w.window + kHistory), &size, param);
  }
  return result;
}

}  // namespace qsetup
