#include "qsetup/engine/implode.h"

#include <algorithm>
#include <cstring>

namespace qsetup {
namespace {

constexpr unsigned kHashBits = 15;
constexpr unsigned kHashSize = 1u << kHashBits;
constexpr unsigned kMaxWindow = 4096;  // ring of previous positions per hash
constexpr unsigned kMaxChain = 96;     // candidates tried per position
constexpr unsigned kGoodEnough = 64;   // stop looking once a match is this long
constexpr std::int64_t kNone = -1;
// Input is read in blocks of kInBlock; the buffer also keeps one window of
// history behind the current position and kLookahead bytes ahead of it
// (a longest match found one byte on, and the hash of its last bytes).
constexpr std::size_t kInBlock = std::size_t{1} << 20;
constexpr std::size_t kLookahead = dcl::kMaxMatch + 8;
constexpr std::size_t kOutBlock = 65536;  // compressed bytes handed out at once

// Bits to bytes, least significant bit first; the bytes go to the sink in
// blocks of kOutBlock.
class BitWriter {
 public:
  explicit BitWriter(const ImplodeSink& sink) : sink_(sink) { out_.reserve(kOutBlock + 8); }
  void Put(std::uint32_t value, unsigned bits) {
    acc_ |= static_cast<std::uint64_t>(value & ((1u << bits) - 1)) << n_;
    n_ += bits;
    while (n_ >= 8) {
      out_.push_back(static_cast<std::uint8_t>(acc_));
      acc_ >>= 8;
      n_ -= 8;
    }
    if (out_.size() >= kOutBlock) Flush();
  }
  void PutByte(std::uint8_t b) { Put(b, 8); }
  // Pads the last byte and hands everything out; false when the sink failed.
  bool Finish() {
    if (n_ > 0) out_.push_back(static_cast<std::uint8_t>(acc_));
    acc_ = 0;
    n_ = 0;
    Flush();
    return ok_;
  }

 private:
  void Flush() {
    if (ok_ && !out_.empty()) ok_ = sink_(out_.data(), out_.size());
    out_.clear();
  }
  const ImplodeSink& sink_;
  std::vector<std::uint8_t> out_;
  std::uint64_t acc_ = 0;
  unsigned n_ = 0;
  bool ok_ = true;
};

struct LengthTable {
  std::uint8_t sym[dcl::kEndOfStream + 1];
  LengthTable() {
    for (unsigned len = dcl::kMinMatch; len <= dcl::kEndOfStream; ++len) {
      unsigned s = 0;
      while (s + 1 < static_cast<unsigned>(dcl::kLengthSymbols) && dcl::kLengthBase[s + 1] + 2u <= len) ++s;
      sym[len] = static_cast<std::uint8_t>(s);
    }
  }
};
const LengthTable kLengthOf;

class Encoder {
 public:
  Encoder(std::uint64_t size, std::uint8_t mode, unsigned dict_code, const ImplodeSource& read,
          const ImplodeSink& write, ImplodeStats* stats)
      : n_(size),
        mode_(mode),
        dict_code_(dict_code),
        window_(64u << dict_code),
        read_(read),
        bits_(write),
        stats_(stats),
        buf_(kMaxWindow + kLookahead + kInBlock),
        head_(kHashSize, kNone),
        prev_(kMaxWindow, kNone),
        last2_(65536, kNone) {}

  // The whole stream; false when the input fell short or output failed.
  bool Stream() {
    bits_.PutByte(mode_);
    bits_.PutByte(static_cast<std::uint8_t>(dict_code_));
    Run();
    return !short_input_ && bits_.Finish();
  }

 private:
  void Run() {
    std::uint64_t pos = 0;
    while (pos < n_) {
      if (!Have(pos)) break;
      unsigned len = 0, dist = 0;
      Find(pos, len, dist);
      if (len >= 3 && pos + 1 < n_) {
        // One step of lazy matching: a longer match one byte on wins.
        Insert(pos);
        unsigned len2 = 0, dist2 = 0;
        Find(pos + 1, len2, dist2);
        if (len2 > len) {
          Literal(At(pos));
          ++pos;
          len = len2;
          dist = dist2;
        }
      } else {
        Insert(pos);
      }
      if (len >= dcl::kMinMatch && Worth(len, dist, pos)) {
        Match(len, dist);
        Insert(pos);
        for (std::size_t p = pos + 1; p < pos + len; ++p) Insert(p);
        pos += len;
      } else {
        Literal(At(pos));
        ++pos;
      }
    }
    // End of stream: length 519, the last length symbol with all extra bits.
    bits_.Put(1, 1);
    unsigned s = dcl::kLengthSymbols - 1;
    bits_.Put(dcl::kLengthCode[s], dcl::kLengthBits[s]);
    bits_.Put(0xFF, dcl::kLengthExtraBits[s]);
  }

  // Byte at stream position p (within the buffered range).
  std::uint8_t At(std::uint64_t p) const { return buf_[static_cast<std::size_t>(p - base_)]; }
  const std::uint8_t* Ptr(std::uint64_t p) const { return buf_.data() + (p - base_); }

  // Makes the bytes from a window before pos to kLookahead after it (or
  // the end) available, reading on when needed. False when the input
  // ended before `size` bytes.
  bool Have(std::uint64_t pos) {
    std::uint64_t want = std::min<std::uint64_t>(n_, pos + kLookahead);
    if (end_ >= want) return true;
    std::uint64_t keep_from = pos - std::min<std::uint64_t>(pos, kMaxWindow);
    if (keep_from > base_) {
      std::memmove(buf_.data(), Ptr(keep_from), static_cast<std::size_t>(end_ - keep_from));
      base_ = keep_from;
    }
    while (end_ < want) {
      std::size_t room = buf_.size() - static_cast<std::size_t>(end_ - base_);
      std::size_t ask = static_cast<std::size_t>(std::min<std::uint64_t>(room, n_ - end_));
      std::size_t got = read_(buf_.data() + (end_ - base_), ask);
      if (got == 0 || got > ask) {
        short_input_ = true;
        return false;
      }
      end_ += got;
    }
    return true;
  }

  unsigned Hash(std::uint64_t p) const { return ((At(p) << 10) ^ (At(p + 1) << 5) ^ At(p + 2)) & (kHashSize - 1); }
  // Records position p (once) in the chains; every position goes in once.
  void Insert(std::size_t p) {
    if (static_cast<std::int64_t>(p) < inserted_) return;
    inserted_ = static_cast<std::int64_t>(p) + 1;
    if (p + 1 < n_) last2_[(At(p) << 8) | At(p + 1)] = static_cast<std::int64_t>(p);
    if (p + 2 < n_) {
      unsigned h = Hash(p);
      prev_[p & (kMaxWindow - 1)] = head_[h];
      head_[h] = static_cast<std::int64_t>(p);
    }
  }

  // Longest match at pos against earlier positions (not pos itself).
  void Find(std::size_t pos, unsigned& best_len, unsigned& best_dist) const {
    best_len = 0;
    best_dist = 0;
    std::size_t limit = std::min<std::size_t>(dcl::kMaxMatch, n_ - pos);
    if (limit < dcl::kMinMatch) return;
    if (limit >= 3) {
      std::int64_t cand = head_[Hash(pos)];
      // The chain head may be pos itself when it was inserted already.
      if (cand == static_cast<std::int64_t>(pos)) cand = prev_[pos & (kMaxWindow - 1)];
      for (unsigned tries = 0; cand != kNone && tries < kMaxChain; ++tries) {
        std::size_t dist = pos - static_cast<std::size_t>(cand);
        if (dist == 0 || dist > window_) break;
        const std::uint8_t* a = Ptr(pos);
        const std::uint8_t* b = Ptr(static_cast<std::uint64_t>(cand));
        if (b[best_len] == a[best_len] && b[0] == a[0]) {
          unsigned l = 0;
          while (l < limit && a[l] == b[l]) ++l;
          if (l > best_len) {
            best_len = l;
            best_dist = static_cast<unsigned>(dist);
            if (l >= kGoodEnough || l == limit) break;
          }
        }
        std::int64_t next = prev_[static_cast<std::size_t>(cand) & (kMaxWindow - 1)];
        if (next >= cand) break;  // slot reused by a newer position
        cand = next;
      }
    }
    if (best_len < 3) {
      best_len = 0;
      std::int64_t c2 = last2_[(At(pos) << 8) | At(pos + 1)];
      if (c2 == static_cast<std::int64_t>(pos)) return;  // only itself seen so far
      if (c2 != kNone && pos - static_cast<std::size_t>(c2) <= dcl::kMaxShortDistance) {
        best_len = 2;
        best_dist = static_cast<unsigned>(pos - static_cast<std::size_t>(c2));
      }
    }
  }

  unsigned LiteralCost(std::uint8_t b) const { return 1 + (mode_ == dcl::kModeBinary ? 8u : dcl::kLiteralBits[b]); }
  unsigned MatchCost(unsigned len, unsigned dist) const {
    unsigned s = kLengthOf.sym[len];
    unsigned low = len == dcl::kMinMatch ? dcl::kShortMatchLowBits : dict_code_;
    unsigned high = (dist - 1) >> low;
    return 1 + dcl::kLengthBits[s] + dcl::kLengthExtraBits[s] + dcl::kDistanceBits[high] + low;
  }
  // Short matches can cost more than the literals they replace.
  bool Worth(unsigned len, unsigned dist, std::size_t pos) const {
    if (len > 3) return true;
    unsigned lits = 0;
    for (unsigned i = 0; i < len; ++i) lits += LiteralCost(At(pos + i));
    return MatchCost(len, dist) < lits;
  }

  void Literal(std::uint8_t b) {
    bits_.Put(0, 1);
    if (mode_ == dcl::kModeBinary) {
      bits_.Put(b, 8);
    } else {
      bits_.Put(dcl::kLiteralCode[b], dcl::kLiteralBits[b]);
    }
    if (stats_) ++stats_->literals;
  }
  void Match(unsigned len, unsigned dist) {
    unsigned s = kLengthOf.sym[len];
    bits_.Put(1, 1);
    bits_.Put(dcl::kLengthCode[s], dcl::kLengthBits[s]);
    if (dcl::kLengthExtraBits[s]) bits_.Put(len - 2 - dcl::kLengthBase[s], dcl::kLengthExtraBits[s]);
    unsigned low_bits = len == dcl::kMinMatch ? dcl::kShortMatchLowBits : dict_code_;
    unsigned high = (dist - 1) >> low_bits;
    bits_.Put(dcl::kDistanceCode[high], dcl::kDistanceBits[high]);
    bits_.Put((dist - 1) & ((1u << low_bits) - 1), low_bits);
    if (stats_) {
      ++stats_->lengths[len];
      ++(len == dcl::kMinMatch ? stats_->short_form : stats_->long_form);
    }
  }

  std::uint64_t n_;
  std::uint8_t mode_;
  unsigned dict_code_;
  unsigned window_;
  const ImplodeSource& read_;
  BitWriter bits_;
  ImplodeStats* stats_;
  std::vector<std::uint8_t> buf_;  // stream bytes base_ .. end_
  std::uint64_t base_ = 0;
  std::uint64_t end_ = 0;
  bool short_input_ = false;
  std::vector<std::int64_t> head_;
  std::vector<std::int64_t> prev_;
  std::vector<std::int64_t> last2_;
  std::int64_t inserted_ = 0;
};

}  // namespace

unsigned DictCode(unsigned dict_size) {
  switch (dict_size) {
    case 1024: return 4;
    case 2048: return 5;
    case 4096: return 6;
    default: return 0;
  }
}

bool ImplodeStream(std::uint64_t size, std::uint8_t mode, unsigned dict_size, const ImplodeSource& read,
                   const ImplodeSink& write, ImplodeStats* stats) {
  unsigned code = DictCode(dict_size);
  if (code == 0 || (mode != dcl::kModeBinary && mode != dcl::kModeAscii)) return false;
  if (stats) *stats = ImplodeStats{};
  Encoder enc(size, mode, code, read, write, stats);
  return enc.Stream();
}

ImplodeSource MemorySource(const void* data, std::size_t size) {
  const auto* bytes = static_cast<const std::uint8_t*>(data);
  return [bytes, size, at = std::size_t{0}](std::uint8_t* buf, std::size_t n) mutable {
    n = std::min(n, size - at);
    std::memcpy(buf, bytes + at, n);
    at += n;
    return n;
  };
}

bool Implode(const void* data, std::size_t size, std::uint8_t mode, unsigned dict_size, std::vector<std::uint8_t>& out,
             ImplodeStats* stats) {
  if (DictCode(dict_size) == 0 || (mode != dcl::kModeBinary && mode != dcl::kModeAscii)) return false;
  out.clear();
  ImplodeSource read = MemorySource(data, size);
  ImplodeSink write = [&](const std::uint8_t* block, std::size_t n) {
    out.insert(out.end(), block, block + n);
    return true;
  };
  return ImplodeStream(size, mode, dict_size, read, write, stats);
}

}  // namespace qsetup
