/*
 * Builds a PNG from raw RGB rows and writes it to a file. encode puts filter byte 0 before each
 * row, wraps the rows in a zlib stream of stored deflate blocks ended by their Adler-32, then
 * emits the signature and IHDR, IDAT and IEND chunks, each closed by a CRC-32. write_file encodes
 * first, then removes the file when writing or closing fails.
 */
#include "platform/ui/png.h"

#include <algorithm>
#include <cstdio>

namespace plat::ui::png {

namespace {
// A stored block's length field is 16 bits, so no block holds more.
constexpr std::size_t kStoredMax = 65535;  // largest stored deflate block

void put32(std::vector<unsigned char>& o, std::uint32_t v) {
  o.push_back(static_cast<unsigned char>(v >> 24));
  o.push_back(static_cast<unsigned char>(v >> 16));
  o.push_back(static_cast<unsigned char>(v >> 8));
  o.push_back(static_cast<unsigned char>(v));
}

// The CRC covers the type and body but not the length, so `start` marks the end of the length.
void chunk(std::vector<unsigned char>& o, const char type[4], const std::vector<unsigned char>& body) {
  put32(o, static_cast<std::uint32_t>(body.size()));
  std::size_t start = o.size();
  o.insert(o.end(), type, type + 4);
  o.insert(o.end(), body.begin(), body.end());
  put32(o, crc32(o.data() + start, o.size() - start));
}
}  // namespace

std::uint32_t crc32(const unsigned char* data, std::size_t n, std::uint32_t crc) {
  // The lookup table for the reflected polynomial is built once, on the first call.
  static const auto table = [] {
    std::vector<std::uint32_t> t(256);
    for (std::uint32_t i = 0; i < 256; ++i) {
      std::uint32_t c = i;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[i] = c;
    }
    return t;
  }();
  // Inverting before and after lets the default of 0 give the standard CRC and a previous result
  // continue it.
  crc = ~crc;
  for (std::size_t i = 0; i < n; ++i) crc = table[(crc ^ data[i]) & 0xFF] ^ (crc >> 8);
  return ~crc;
}

std::uint32_t adler32(const unsigned char* data, std::size_t n, std::uint32_t adler) {
  std::uint32_t a = adler & 0xFFFF, b = adler >> 16;
  for (std::size_t i = 0; i < n; ++i) {
    // Both sums stay below 65521, the largest prime under 65536, so they never overflow.
    a = (a + data[i]) % 65521;
    b = (b + a) % 65521;
  }
  return (b << 16) | a;
}

std::vector<unsigned char> encode(int width, int height, const unsigned char* rgb) {
  // The width bound keeps a row within 2^24 bytes.
  if (width <= 0 || height <= 0 || !rgb || width > (1 << 24) / 3 || height > (1 << 24)) return {};
  const std::size_t row = static_cast<std::size_t>(width) * 3;
  std::vector<unsigned char> raw;  // filter byte 0, then the row
  raw.reserve((row + 1) * static_cast<std::size_t>(height));
  for (int y = 0; y < height; ++y) {
    raw.push_back(0);
    raw.insert(raw.end(), rgb + row * static_cast<std::size_t>(y), rgb + row * (static_cast<std::size_t>(y) + 1));
  }
  // The zlib header: 0x7801 is 30721 = 31 × 991, as the header check requires.
  std::vector<unsigned char> z = {0x78, 0x01};
  // A 100×300 image gives 301-byte rows and 90300 raw bytes: blocks of 65535 and then 24765 bytes,
  // the second marked last.
  for (std::size_t off = 0;;) {
    std::size_t n = std::min(kStoredMax, raw.size() - off);
    bool last = off + n == raw.size();
    z.push_back(last ? 1 : 0);
    z.push_back(static_cast<unsigned char>(n));
    z.push_back(static_cast<unsigned char>(n >> 8));
    // NLEN must be the ones' complement of LEN, both little-endian.
    z.push_back(static_cast<unsigned char>(~n));
    z.push_back(static_cast<unsigned char>(~n >> 8));
    z.insert(z.end(), raw.begin() + static_cast<std::ptrdiff_t>(off),
             raw.begin() + static_cast<std::ptrdiff_t>(off + n));
    off += n;
    if (last) break;
  }
  put32(z, adler32(raw.data(), raw.size()));

  std::vector<unsigned char> o = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  std::vector<unsigned char> ihdr;
  put32(ihdr, static_cast<std::uint32_t>(width));
  put32(ihdr, static_cast<std::uint32_t>(height));
  ihdr.insert(ihdr.end(), {8, 2, 0, 0, 0});  // 8-bit, RGB, deflate, no filter, no interlace
  chunk(o, "IHDR", ihdr);
  chunk(o, "IDAT", z);
  chunk(o, "IEND", {});
  return o;
}

bool write_file(const std::string& path, int width, int height, const unsigned char* rgb) {
  std::vector<unsigned char> data = encode(width, height, rgb);
  if (data.empty()) return false;
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  bool ok = std::fwrite(data.data(), 1, data.size(), f) == data.size();
  // fclose flushes, so a failed flush also makes the write fail.
  ok = std::fclose(f) == 0 && ok;
  if (!ok) std::remove(path.c_str());
  return ok;
}

}  // namespace plat::ui::png
