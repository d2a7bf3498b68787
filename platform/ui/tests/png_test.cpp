// The screenshot PNG writer: checksums against known values, and a file
// whose image data needs several stored blocks still holds every byte.
#include <gtest/gtest.h>

#include <cstring>

#include "platform/ui/png.h"

namespace plat::ui::png {
namespace {

// Reads the big-endian 32-bit values PNG uses for chunk lengths, CRCs and IHDR sizes.
std::uint32_t be32(const unsigned char* p) {
  return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) | p[3];
}

TEST(UiPng, ChecksumsMatchKnownValues) {
  const unsigned char digits[] = "123456789";
  EXPECT_EQ(crc32(digits, 9), 0xCBF43926u);
  const unsigned char wiki[] = "Wikipedia";
  EXPECT_EQ(adler32(wiki, 9), 0x11E60398u);
  // An empty input gives Adler-32's starting value 1.
  EXPECT_EQ(adler32(nullptr, 0), 1u);
  // Adler-32 over more than 5552 bytes of 0xFF must stay reduced modulo 65521.
  std::vector<unsigned char> ff(100000, 0xFF);
  // The reference sums are reduced after every byte, so they stay exact however long the input is.
  std::uint32_t a = 1, b = 0;
  for (unsigned char c : ff) a = (a + c) % 65521, b = (b + a) % 65521;
  EXPECT_EQ(adler32(ff.data(), ff.size()), (b << 16) | a);
}

TEST(UiPng, LargeImageRoundTripsThroughStoredBlocks) {
  // Each row is a filter byte plus 300*3 bytes: 901*100 = 90,100. That is more than a stored
  // block's limit of 65,535, so two blocks are needed.
  const int w = 300, h = 100;  // 90,100 bytes of rows: two stored blocks
  std::vector<unsigned char> rgb(w * h * 3);
  for (std::size_t i = 0; i < rgb.size(); ++i) rgb[i] = static_cast<unsigned char>(i * 7);
  std::vector<unsigned char> f = encode(w, h, rgb.data());
  ASSERT_GT(f.size(), 8u);
  ASSERT_EQ(std::memcmp(f.data(), "\x89PNG\r\n\x1a\n", 8), 0);
  std::vector<unsigned char> z;
  std::size_t p = 8;
  std::vector<std::string> types;
  // Each chunk is a 4-byte length, a 4-byte type, the data and a 4-byte CRC, which covers type
  // plus data. That makes 12 bytes around the data.
  while (p + 12 <= f.size()) {
    std::uint32_t len = be32(&f[p]);
    std::string type(reinterpret_cast<const char*>(&f[p + 4]), 4);
    types.push_back(type);
    EXPECT_EQ(crc32(&f[p + 4], len + 4), be32(&f[p + 8 + len])) << type;
    if (type == "IHDR") {
      EXPECT_EQ(be32(&f[p + 8]), std::uint32_t(w));
      EXPECT_EQ(be32(&f[p + 12]), std::uint32_t(h));
    }
    const auto at = f.begin() + static_cast<std::ptrdiff_t>(p + 8);
    if (type == "IDAT") z.assign(at, at + static_cast<std::ptrdiff_t>(len));
    p += 12 + len;
  }
  EXPECT_EQ(p, f.size());
  EXPECT_EQ(types, (std::vector<std::string>{"IHDR", "IDAT", "IEND"}));
  // Inflate the stored blocks by hand.
  std::vector<unsigned char> raw;
  // Skips the 2-byte zlib header.
  std::size_t q = 2;
  int blocks = 0;
  for (bool last = false; !last;) {
    ASSERT_LT(q + 5, z.size());
    // Bit 0 of the block header marks the last block, and the bits above must be zero for a stored
    // block.
    last = z[q] & 1;
    EXPECT_EQ(z[q] >> 1, 0);  // stored
    // LEN and its complement NLEN are little-endian, unlike the PNG fields.
    unsigned n = z[q + 1] | (z[q + 2] << 8), nn = z[q + 3] | (z[q + 4] << 8);
    EXPECT_EQ(n ^ 0xFFFF, nn);
    const auto at = z.begin() + static_cast<std::ptrdiff_t>(q + 5);
    raw.insert(raw.end(), at, at + static_cast<std::ptrdiff_t>(n));
    q += 5 + n;
    ++blocks;
  }
  EXPECT_EQ(blocks, 2);
  ASSERT_EQ(raw.size(), std::size_t((w * 3 + 1) * h));
  // The zlib stream ends with the big-endian Adler-32 of the inflated bytes.
  EXPECT_EQ(be32(&z[q]), adler32(raw.data(), raw.size()));
  for (int y = 0; y < h; ++y) {
    // Every row starts with filter type 0 (none), followed by the row's pixels unchanged.
    EXPECT_EQ(raw[y * (w * 3 + 1)], 0);
    ASSERT_EQ(std::memcmp(&raw[y * (w * 3 + 1) + 1], &rgb[y * w * 3], w * 3), 0) << y;
  }
}

TEST(UiPng, BadSizesGiveNothing) {
  unsigned char px[3] = {};
  // Zero or negative sizes and a null pixel pointer each give an empty result, and writing into a
  // directory that does not exist reports failure.
  EXPECT_TRUE(encode(0, 1, px).empty());
  EXPECT_TRUE(encode(1, -1, px).empty());
  EXPECT_TRUE(encode(1, 1, nullptr).empty());
  EXPECT_FALSE(write_file("/nonexistent-dir/x.png", 1, 1, px));
}

}  // namespace
}  // namespace plat::ui::png
