// The implode decoder and encoder, the fixed code tables, the check register
// and the scrambler.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "qsetup/engine/check.h"
#include "qsetup/engine/dcl_tables.h"
#include "qsetup/engine/explode.h"
#include "qsetup/engine/implode.h"
#include "qsetup/engine/scramble.h"
#include "qsetup/tests/test_util.h"

namespace qsetup {
namespace {

using testutil::Bytes;

// Feeds a stream to Explode in pieces of `chunk` bytes and collects output.
struct MemStream {
  const Bytes* in = nullptr;
  std::size_t pos = 0;
  std::size_t chunk = kExplodeInBlock;
  Bytes out;
  std::vector<unsigned> out_blocks;
  bool asked_other_size = false;

  static unsigned Read(char* buf, unsigned* size, void* param) {
    auto* m = static_cast<MemStream*>(param);
    if (*size != kExplodeInBlock) m->asked_other_size = true;
    std::size_t n = std::min({static_cast<std::size_t>(*size), m->chunk, m->in->size() - m->pos});
    if (n > 0) std::memcpy(buf, m->in->data() + m->pos, n);
    m->pos += n;
    return static_cast<unsigned>(n);
  }
  static void Write(char* buf, unsigned* size, void* param) {
    auto* m = static_cast<MemStream*>(param);
    m->out.insert(m->out.end(), buf, buf + *size);
    m->out_blocks.push_back(*size);
  }
};

unsigned Decode(const Bytes& stream, Bytes& out, std::size_t chunk = kExplodeInBlock, MemStream* seen = nullptr) {
  MemStream m;
  m.in = &stream;
  m.chunk = chunk;
  // An odd offset shows the work area needs no alignment.
  std::vector<char> work(kExplodeWorkSize + 1);
  unsigned r = Explode(MemStream::Read, MemStream::Write, work.data() + 1, &m);
  out = m.out;
  if (seen) *seen = m;
  return r;
}

// Writes codes least significant bit first, like the encoder.
struct Bits {
  Bytes b;
  unsigned n = 0;
  void Put(unsigned v, unsigned count) {
    for (unsigned i = 0; i < count; ++i, ++n) {
      if (n % 8 == 0) b.push_back(0);
      if ((v >> i) & 1) b.back() |= static_cast<std::uint8_t>(1u << (n % 8));
    }
  }
};

// ---- the fixed tables --------------------------------------------------

// Every table must be prefix-free and complete in the stream's bit order;
// a slip in transcribing one code breaks one or the other.
template <typename Code>
void ExpectCompletePrefixCode(const std::uint8_t* bits, const Code* codes, int count, const char* what) {
  double kraft = 0;
  for (int i = 0; i < count; ++i) {
    kraft += 1.0 / static_cast<double>(1u << bits[i]);
    ASSERT_LT(static_cast<unsigned>(codes[i]), 1u << bits[i]) << what << " symbol " << i;
    for (int j = 0; j < count; ++j) {
      if (i == j || bits[j] < bits[i]) continue;
      unsigned prefix = static_cast<unsigned>(codes[j]) & ((1u << bits[i]) - 1);
      EXPECT_NE(prefix, static_cast<unsigned>(codes[i])) << what << ": " << i << " is a prefix of " << j;
    }
  }
  EXPECT_DOUBLE_EQ(kraft, 1.0) << what;
}

TEST(DclTables, CodesArePrefixFreeAndComplete) {
  ExpectCompletePrefixCode(dcl::kLengthBits, dcl::kLengthCode, dcl::kLengthSymbols, "length");
  ExpectCompletePrefixCode(dcl::kDistanceBits, dcl::kDistanceCode, dcl::kDistanceSymbols, "distance");
  ExpectCompletePrefixCode(dcl::kLiteralBits, dcl::kLiteralCode, dcl::kLiteralSymbols, "literal");
}

TEST(DclTables, LengthsRunFromTwoToTheEndCode) {
  // Each symbol's range continues the previous one; the last symbol with all
  // extra bits set is the end-of-stream code 519.
  for (int s = 1; s < dcl::kLengthSymbols; ++s) {
    EXPECT_EQ(dcl::kLengthBase[s], dcl::kLengthBase[s - 1] + (1u << dcl::kLengthExtraBits[s - 1])) << s;
  }
  int last = dcl::kLengthSymbols - 1;
  EXPECT_EQ(dcl::kLengthBase[0] + 2u, dcl::kMinMatch);
  EXPECT_EQ(dcl::kLengthBase[last] + ((1u << dcl::kLengthExtraBits[last]) - 1) + 2, dcl::kEndOfStream);
}

TEST(DclTables, KnownStreamStartsWithA) {
  // 00 04 82 24: binary mode, 1024-byte window, first literal 'A'. The
  // stream has no end code, so the decoder stops with "aborted".
  Bytes stream = {0x00, 0x04, 0x82, 0x24, 0x00};
  Bytes out;
  EXPECT_EQ(Decode(stream, out), kExplodeAborted);
  ASSERT_FALSE(out.empty());
  EXPECT_EQ(out[0], 'A');
}

TEST(DclTables, EveryAsciiLiteralDecodes) {
  // All 256 literal codes, short and long, through the decoder's tables.
  Bits s;
  s.Put(dcl::kModeAscii, 8);
  s.Put(6, 8);
  Bytes want;
  for (int b = 0; b < 256; ++b) {
    s.Put(0, 1);
    s.Put(dcl::kLiteralCode[b], dcl::kLiteralBits[b]);
    want.push_back(static_cast<std::uint8_t>(b));
  }
  s.Put(1, 1);
  s.Put(dcl::kLengthCode[15], dcl::kLengthBits[15]);
  s.Put(0xFF, 8);
  Bytes out;
  EXPECT_EQ(Decode(s.b, out), kExplodeOk);
  EXPECT_EQ(out, want);
}

// ---- round trips ------------------------------------------------------

struct Sample {
  const char* name;
  Bytes data;
};

std::vector<Sample> Samples() {
  Bytes runs;
  for (int i = 0; i < 40; ++i) runs.insert(runs.end(), 100 + 37 * i, static_cast<std::uint8_t>(i * 7));
  return {
      {"empty", {}},
      {"one byte", {0x5A}},
      {"text", testutil::Text(30000, 1)},
      {"binary", testutil::RandomBytes(20000, 2)},
      {"long runs", runs},
      {"mixed over 64 KiB", testutil::Mixed(200000, 3)},
  };
}

TEST(Implode, RoundTripsInEveryModeAndDictionarySize) {
  for (std::uint8_t mode : {dcl::kModeBinary, dcl::kModeAscii}) {
    for (unsigned dict : kDictSizes) {
      for (const Sample& s : Samples()) {
        SCOPED_TRACE(testing::Message() << s.name << ", mode " << int(mode) << ", dict " << dict);
        Bytes packed, out;
        ASSERT_TRUE(Implode(s.data.data(), s.data.size(), mode, dict, packed));
        EXPECT_EQ(packed[0], mode);
        EXPECT_EQ(packed[1], DictCode(dict));
        MemStream seen;
        unsigned r = Decode(packed, out, kExplodeInBlock, &seen);
        if (s.data.empty()) {
          // The empty stream is 4 bytes, which the decoder refuses as a
          // first block: the archive reader's empty-file rule covers it.
          EXPECT_EQ(packed.size(), 4u);
          EXPECT_EQ(r, kExplodeBadData);
          continue;
        }
        EXPECT_EQ(r, kExplodeOk);
        EXPECT_TRUE(out == s.data);
        EXPECT_FALSE(seen.asked_other_size);
        for (std::size_t i = 0; i + 1 < seen.out_blocks.size(); ++i) EXPECT_EQ(seen.out_blocks[i], kExplodeOutBlock);
      }
    }
  }
}

TEST(Implode, CompressesTextMixedDataAndRunsInEveryModeAndWindow) {
  struct Case {
    const char* name;
    Bytes data;
    std::size_t at_most;  // bytes of output
  } cases[] = {
      {"text", testutil::Text(100000, 9), 100000 * 30 / 100},
      {"mixed", testutil::Mixed(200000, 3), 200000 * 45 / 100},
      {"run", Bytes(100000, 'x'), 1000},
  };
  for (std::uint8_t mode : {dcl::kModeBinary, dcl::kModeAscii}) {
    for (unsigned dict : kDictSizes) {
      for (const Case& c : cases) {
        Bytes packed;
        ASSERT_TRUE(Implode(c.data.data(), c.data.size(), mode, dict, packed));
        EXPECT_LE(packed.size(), c.at_most) << c.name << ", mode " << int(mode) << ", dict " << dict;
      }
    }
  }
}

TEST(Implode, EmitsEveryMatchLengthAndBothDistanceForms) {
  // Blocks of every length 3..518, each repeated once right after itself.
  // The blocks and separators are made of 3-byte sequences never seen
  // before, so no chance match disturbs the one intended per block.
  Bytes data;
  testutil::Lcg g(77);
  std::vector<bool> seen(1u << 24);
  auto fresh = [&] {
    for (;;) {
      std::uint8_t b = static_cast<std::uint8_t>(g.Next());
      std::size_t n = data.size();
      if (n < 2) return data.push_back(b);
      std::uint32_t tri = static_cast<std::uint32_t>(data[n - 2]) << 16 | data[n - 1] << 8 | b;
      if (!seen[tri]) {
        seen[tri] = true;
        return data.push_back(b);
      }
    }
  };
  auto tri = [](std::uint8_t x, std::uint8_t y, std::uint8_t z) {
    return static_cast<std::uint32_t>(x) << 16 | static_cast<std::uint32_t>(y) << 8 | z;
  };
  for (unsigned len = 3; len <= dcl::kMaxMatch; ++len) {
    std::size_t start = data.size();
    for (unsigned i = 0; i < len; ++i) fresh();
    Bytes block(data.begin() + static_cast<std::ptrdiff_t>(start), data.end());
    // The separator must also make fresh sequences with the copy behind it.
    for (;;) {
      std::uint8_t sep = static_cast<std::uint8_t>(g.Next());
      std::uint32_t t[3] = {tri(block[len - 2], block[len - 1], sep), tri(block[len - 1], sep, block[0]),
                            tri(sep, block[0], block[1])};
      if (seen[t[0]] || seen[t[1]] || seen[t[2]] || t[0] == t[1] || t[1] == t[2] || t[0] == t[2]) continue;
      for (std::uint32_t x : t) seen[x] = true;
      data.push_back(sep);
      break;
    }
    data.insert(data.end(), block.begin(), block.end());
  }
  // Pairs of bytes met again shortly after: only a length-2 match fits.
  Bytes tail = testutil::RandomBytes(4000, 5);
  for (std::size_t i = 0; i + 40 < tail.size(); i += 40) tail[i + 20] = tail[i], tail[i + 21] = tail[i + 1];
  data.insert(data.end(), tail.begin(), tail.end());

  for (std::uint8_t mode : {dcl::kModeBinary, dcl::kModeAscii}) {
    for (unsigned dict : kDictSizes) {
      SCOPED_TRACE(testing::Message() << "mode " << int(mode) << ", dict " << dict);
      ImplodeStats stats;
      Bytes packed, out;
      ASSERT_TRUE(Implode(data.data(), data.size(), mode, dict, packed, &stats));
      for (unsigned len = 3; len <= dcl::kMaxMatch; ++len) EXPECT_GT(stats.lengths[len], 0u) << "length " << len;
      EXPECT_GT(stats.short_form, 0u);
      EXPECT_GT(stats.long_form, 0u);
      EXPECT_GT(stats.literals, 0u);
      EXPECT_EQ(Decode(packed, out), kExplodeOk);
      EXPECT_TRUE(out == data);
    }
  }
}

TEST(Implode, MatchesAtTheFarEndOfEachWindow) {
  for (unsigned dict : kDictSizes) {
    Bytes block = testutil::RandomBytes(64, dict);
    Bytes data = block;
    Bytes gap = testutil::RandomBytes(dict - block.size(), dict + 1);
    data.insert(data.end(), gap.begin(), gap.end());
    data.insert(data.end(), block.begin(), block.end());  // exactly dict bytes back
    for (std::uint8_t mode : {dcl::kModeBinary, dcl::kModeAscii}) {
      ImplodeStats stats;
      Bytes packed, out;
      ASSERT_TRUE(Implode(data.data(), data.size(), mode, dict, packed, &stats));
      EXPECT_GT(stats.lengths[64], 0u) << dict;
      EXPECT_EQ(Decode(packed, out), kExplodeOk);
      EXPECT_TRUE(out == data);
    }
  }
}

TEST(Implode, RefusesWhatTheFormatLacks) {
  Bytes packed;
  EXPECT_FALSE(Implode("x", 1, dcl::kModeBinary, 8192, packed));
  EXPECT_FALSE(Implode("x", 1, 2, 4096, packed));
}

// ---- decoder results ----------------------------------------------------

TEST(Explode, InputInSmallPiecesGivesTheSameOutput) {
  Bytes data = testutil::Mixed(50000, 4);
  Bytes packed, out;
  ASSERT_TRUE(Implode(data.data(), data.size(), dcl::kModeAscii, 2048, packed));
  for (std::size_t chunk : {std::size_t{5}, std::size_t{7}, std::size_t{1000}}) {
    EXPECT_EQ(Decode(packed, out, chunk), kExplodeOk) << chunk;
    EXPECT_TRUE(out == data) << chunk;
  }
}

TEST(Explode, BadHeadersAndStreams) {
  Bytes good;
  Bytes data = testutil::Text(20000, 5);
  ASSERT_TRUE(Implode(data.data(), data.size(), dcl::kModeBinary, 4096, good));
  Bytes no_end(good.begin(), good.end() - 3);  // the end code is the last 16 bits

  Bits before_start;  // a match reaching back before the first byte
  before_start.Put(0, 8);
  before_start.Put(4, 8);
  before_start.Put(1, 1);
  before_start.Put(dcl::kLengthCode[1], dcl::kLengthBits[1]);
  before_start.Put(dcl::kDistanceCode[0], dcl::kDistanceBits[0]);
  before_start.Put(0, 4);
  before_start.Put(0, 16);

  struct Case {
    const char* name;
    Bytes stream;
    unsigned result;
  } cases[] = {
      {"no input", {}, kExplodeBadData},
      {"first block of 4 bytes", {0, 4, 0, 0}, kExplodeBadData},
      {"literal mode 2", {2, 4, 0, 0, 0}, kExplodeBadMode},
      {"literal mode 255", {255, 6, 0, 0, 0}, kExplodeBadMode},
      {"dictionary byte 7", {0, 7, 0, 0, 0}, kExplodeBadDict},
      {"dictionary byte 3", {1, 3, 0, 0, 0}, kExplodeBadDict},
      {"no end code", no_end, kExplodeAborted},
      {"distance before the start", before_start.b, kExplodeAborted},
  };
  for (const Case& c : cases) {
    Bytes out;
    EXPECT_EQ(Decode(c.stream, out), c.result) << c.name;
  }
  // What was decoded before the stream broke off is still delivered.
  Bytes out;
  Decode(no_end, out);
  ASSERT_GT(out.size(), 15000u);
  EXPECT_TRUE(std::equal(out.begin(), out.end(), data.begin()));
}

TEST(Explode, InputEndingInsideTheEndCodeExtraBitsIsTheEnd) {
  // 'Z', then the last length symbol: its code ends on bit 32, so byte 4
  // carries 7 of the 8 extra bits and the input ends there. All ones is the
  // end-of-stream code cut short; any zero among them makes it a long match
  // that lost its end.
  struct Case {
    unsigned extra7;
    unsigned result;
  } cases[] = {{0x7F, kExplodeOk}, {0x3F, kExplodeAborted}, {0x7E, kExplodeAborted}};
  for (const Case& c : cases) {
    Bits s;
    s.Put(0, 8);
    s.Put(6, 8);
    s.Put(0, 1);
    s.Put('Z', 8);
    s.Put(1, 1);
    s.Put(dcl::kLengthCode[15], dcl::kLengthBits[15]);
    s.Put(c.extra7, 7);
    ASSERT_EQ(s.b.size(), 5u);
    Bytes out;
    EXPECT_EQ(Decode(s.b, out), c.result) << c.extra7;
    EXPECT_EQ(out, Bytes{'Z'});
  }
}

// ---- check register and scrambler -------------------------------------

TEST(Check, IsTheUninvertedCrc32BlockByBlock) {
  const char* digits = "123456789";
  unsigned n = 9;
  EXPECT_EQ(UpdateCheck(digits, &n, kCheckPreset), ~0xCBF43926u);
  unsigned a = 4, b = 5;
  EXPECT_EQ(UpdateCheck(digits + 4, &b, UpdateCheck(digits, &a, kCheckPreset)), ~0xCBF43926u);
  unsigned zero = 0;
  EXPECT_EQ(UpdateCheck(digits, &zero, kCheckPreset), kCheckPreset);
}

// The register and the keystream run several bytes per step; every start
// and length around those steps gives what one byte at a time gives.
TEST(Check, AndScrambleMatchTheByteAtATimeRuleAtEveryStartAndLength) {
  Bytes data = testutil::RandomBytes(100, 77);
  for (std::size_t start = 0; start < 9; ++start) {
    for (std::size_t len = 0; start + len <= data.size(); ++len) {
      std::uint32_t want = kCheckPreset;
      std::uint32_t seed = 0x12345678u;
      Bytes scrambled(data.begin() + static_cast<std::ptrdiff_t>(start),
                      data.begin() + static_cast<std::ptrdiff_t>(start + len));
      Bytes want_scrambled = scrambled;
      for (std::uint8_t& b : want_scrambled) {
        std::uint32_t r = (want ^ b) & 0xFF;
        for (int k = 0; k < 8; ++k) r = (r & 1) ? 0xEDB88320u ^ (r >> 1) : r >> 1;
        want = r ^ (want >> 8);
        seed = seed * 134775813u + 1;
        b ^= static_cast<std::uint8_t>(seed >> 24);
      }
      unsigned n = static_cast<unsigned>(len);
      ASSERT_EQ(UpdateCheck(data.data() + start, &n, kCheckPreset), want) << start << "+" << len;
      ScrambleState state{0x12345678u};
      ScrambleBytes(state, scrambled.data(), scrambled.size());
      ASSERT_EQ(scrambled, want_scrambled) << start << "+" << len;
      ASSERT_EQ(state.seed, seed) << start << "+" << len;
    }
  }
}

TEST(Scramble, SeedFromKey) {
  EXPECT_EQ(ScrambleSeed(nullptr), 0u);
  EXPECT_EQ(ScrambleSeed(""), 0u);
  // Positions 1..5 shift by 8, 16, 24, 0, 8 bits.
  EXPECT_EQ(ScrambleSeed("ABCDE"), (0x41u << 8) + (0x42u << 16) + (0x43u << 24) + 0x44u + (0x45u << 8));
  EXPECT_EQ(ScrambleSeed("\xFF\xFF\xFF\xFF\xFF"), 0xFFu * 0x01010101u + (0xFFu << 8));  // wraps
}

TEST(Scramble, KeystreamRunsOnAcrossBlocksAndOwnsItsState) {
  Bytes data = testutil::Text(5000, 6);
  Bytes whole = data;
  ScrambleState one{ScrambleSeed("non-default key")};
  ScrambleBytes(one, whole.data(), whole.size());
  EXPECT_NE(whole, data);
  // Keystream byte 1 for seed 0 is the top byte of 1, byte 2 of 134775814.
  Bytes zeros(2, 0);
  ScrambleState zero{};
  ScrambleBytes(zero, zeros.data(), zeros.size());
  EXPECT_EQ(zeros, (Bytes{0x00, 0x08}));

  // The reader's unscrambler, fed in odd blocks with other random numbers
  // and another keystream drawn in between, restores the data.
  SetScrambleKey("non-default key");
  Bytes back = whole;
  std::size_t at = 0;
  for (std::size_t step : {1u, 1000u, 12596u}) {
    std::size_t n = std::min(step, back.size() - at);
    Unscramble(back.data() + at, static_cast<unsigned>(n));
    at += n;
    (void)std::rand();
    ScrambleState other{42};
    Bytes junk(10);
    ScrambleBytes(other, junk.data(), junk.size());
  }
  Unscramble(back.data() + at, static_cast<unsigned>(back.size() - at));
  EXPECT_EQ(back, data);
}

}  // namespace
}  // namespace qsetup
