// Pictures: what the header of a PNG, GIF or BMP says (size, frames).
//
// Only headers are read here; the backend decodes the pixels. Every read
// checks that the bytes are there (a reader over a byte span), numbers are
// read with their explicit width and byte order (PNG big-endian, GIF and
// BMP little-endian), and anything short, inconsistent or unknown gives
// nullopt rather than a picture the backend would choke on.
#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

#include "platform/ui/ui.h"

namespace plat::ui {

namespace {

// Larger files are refused: the programs ship icons, banners and small
// animations; a wrong path to a huge file must not fill memory.
constexpr std::uintmax_t kMaxPictureBytes = 32u << 20;

// Sequential reads over the bytes; a read past the end fails and the
// reader stays failed.
class Reader {
 public:
  explicit Reader(std::string_view s, std::size_t at = 0) : s_(s), at_(at) {}
  bool ok() const { return ok_; }
  std::size_t at() const { return at_; }
  bool has(std::size_t n) const { return ok_ && at_ <= s_.size() && s_.size() - at_ >= n; }
  std::uint8_t u8() { return static_cast<std::uint8_t>(take(1) ? s_[at_ - 1] : 0); }
  std::uint16_t le16() {
    if (!take(2)) return 0;
    return static_cast<std::uint16_t>(byte(at_ - 2) | (byte(at_ - 1) << 8));
  }
  std::uint32_t le32() {
    if (!take(4)) return 0;
    return byte(at_ - 4) | (byte(at_ - 3) << 8) | (byte(at_ - 2) << 16) | (byte(at_ - 1) << 24);
  }
  std::uint32_t be32() {
    if (!take(4)) return 0;
    return (byte(at_ - 4) << 24) | (byte(at_ - 3) << 16) | (byte(at_ - 2) << 8) | byte(at_ - 1);
  }
  std::string_view bytes(std::size_t n) { return take(n) ? s_.substr(at_ - n, n) : std::string_view(); }
  bool skip(std::size_t n) { return take(n); }

 private:
  bool take(std::size_t n) {
    if (!has(n)) {
      ok_ = false;
      return false;
    }
    at_ += n;
    return true;
  }
  std::uint32_t byte(std::size_t i) const { return static_cast<unsigned char>(s_[i]); }
  std::string_view s_;
  std::size_t at_;
  bool ok_ = true;
};

struct Header {
  int width = 0;
  int height = 0;
  int frames = 1;
};

bool sane_size(std::uint64_t w, std::uint64_t h) {
  constexpr std::uint64_t kMax = static_cast<std::uint64_t>(std::numeric_limits<int>::max());
  return w > 0 && h > 0 && w <= kMax && h <= kMax;
}

// ---- PNG: the signature, then the IHDR chunk -------------------------------------

constexpr std::string_view kPngSignature("\x89PNG\r\n\x1a\n", 8);
constexpr std::uint32_t kIhdrLength = 13;

std::optional<Header> png_header(std::string_view s) {
  Reader r(s);
  if (r.bytes(kPngSignature.size()) != kPngSignature) return std::nullopt;
  const std::uint32_t length = r.be32();
  if (r.bytes(4) != "IHDR" || length != kIhdrLength) return std::nullopt;
  const std::uint32_t w = r.be32();
  const std::uint32_t h = r.be32();
  const std::uint8_t depth = r.u8();
  const std::uint8_t colour = r.u8();
  r.skip(3 + 4);  // compression, filter, interlace; the chunk's CRC
  if (!r.ok() || !sane_size(w, h) || depth == 0 || depth > 16 || colour > 6) return std::nullopt;
  return Header{static_cast<int>(w), static_cast<int>(h), 1};
}

// ---- GIF: the logical screen, then blocks up to the trailer -----------------------

constexpr std::uint8_t kGifImage = 0x2C;
constexpr std::uint8_t kGifExtension = 0x21;
constexpr std::uint8_t kGifTrailer = 0x3B;
constexpr std::uint8_t kColourTableFlag = 0x80;

// Skips a colour table given by a packed byte's flag and size bits.
bool skip_colour_table(Reader& r, std::uint8_t packed) {
  if (!(packed & kColourTableFlag)) return true;
  return r.skip(3u * (2u << (packed & 0x07)));
}
// Skips data sub-blocks up to and including the empty one that ends them.
bool skip_sub_blocks(Reader& r) {
  for (;;) {
    const std::uint8_t n = r.u8();
    if (!r.ok()) return false;
    if (n == 0) return true;
    if (!r.skip(n)) return false;
  }
}

std::optional<Header> gif_header(std::string_view s) {
  Reader r(s);
  const std::string_view magic = r.bytes(6);
  if (magic != "GIF87a" && magic != "GIF89a") return std::nullopt;
  Header hd;
  hd.width = r.le16();
  hd.height = r.le16();
  const std::uint8_t packed = r.u8();
  r.skip(2);  // background colour, aspect ratio
  if (!r.ok() || !sane_size(static_cast<std::uint64_t>(hd.width), static_cast<std::uint64_t>(hd.height)) ||
      !skip_colour_table(r, packed))
    return std::nullopt;
  hd.frames = 0;
  // Each frame is an image descriptor, its colour table and its data. A
  // file cut off after whole frames (no trailer) still shows them.
  while (r.has(1)) {
    const std::uint8_t block = r.u8();
    if (block == kGifTrailer) break;
    if (block == kGifExtension) {
      r.skip(1);  // label
      if (!skip_sub_blocks(r)) return std::nullopt;
    } else if (block == kGifImage) {
      r.skip(8);  // left, top, width, height
      const std::uint8_t local = r.u8();
      if (!r.ok() || !skip_colour_table(r, local)) return std::nullopt;
      r.skip(1);  // LZW minimum code size
      if (!skip_sub_blocks(r)) return std::nullopt;
      ++hd.frames;
    } else {
      return std::nullopt;
    }
  }
  if (hd.frames == 0) return std::nullopt;
  return hd;
}

// ---- BMP: the file header, then the bitmap's info header ---------------------------

constexpr std::uint32_t kBmpCoreHeader = 12;  // OS/2: 16-bit sizes
constexpr std::uint32_t kBmpInfoHeader = 40;  // and its longer versions
constexpr std::size_t kBmpFileHeader = 14;
constexpr std::uint32_t kBmpUncompressed = 0;  // BI_RGB
constexpr std::uint32_t kBmpBitFields = 3;     // BI_BITFIELDS: uncompressed too

std::optional<Header> bmp_header(std::string_view s) {
  Reader r(s);
  if (r.bytes(2) != "BM") return std::nullopt;
  r.skip(8);  // file size (often wrong), reserved
  const std::uint32_t pixels_at = r.le32();
  const std::uint32_t info = r.le32();
  std::int64_t w = 0, h = 0;
  std::uint32_t compression = kBmpUncompressed;
  if (info == kBmpCoreHeader) {
    w = r.le16();
    h = r.le16();
  } else if (info >= kBmpInfoHeader) {
    w = static_cast<std::int32_t>(r.le32());
    h = static_cast<std::int32_t>(r.le32());  // negative: rows top-down
  } else {
    return std::nullopt;
  }
  const std::uint16_t planes = r.le16();
  const std::uint16_t bits = r.le16();
  if (info >= kBmpInfoHeader) compression = r.le32();
  if (!r.ok() || planes != 1 || pixels_at > s.size() || pixels_at < kBmpFileHeader + kBmpCoreHeader)
    return std::nullopt;
  if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32) return std::nullopt;
  if (h < 0) h = -h;
  if (!sane_size(static_cast<std::uint64_t>(std::max<std::int64_t>(w, 0)), static_cast<std::uint64_t>(h)))
    return std::nullopt;
  // Uncompressed rows (padded to 4 bytes) must all be there.
  if (compression == kBmpUncompressed || compression == kBmpBitFields) {
    const std::uint64_t row = (static_cast<std::uint64_t>(w) * bits + 31) / 32 * 4;
    if (static_cast<std::uint64_t>(h) > (s.size() - pixels_at) / row) return std::nullopt;
  }
  return Header{static_cast<int>(w), static_cast<int>(h), 1};
}

}  // namespace

std::optional<Picture> picture_from_data(std::string bytes) {
  const std::string_view s(bytes);
  std::optional<Header> hd = png_header(s);
  if (!hd) hd = gif_header(s);
  if (!hd) hd = bmp_header(s);
  if (!hd) return std::nullopt;
  Picture p;
  p.width = hd->width;
  p.height = hd->height;
  p.frames = hd->frames;
  p.data = std::move(bytes);
  return p;
}

std::optional<Picture> load_picture(const std::string& path) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec)) return std::nullopt;
  const std::uintmax_t size = std::filesystem::file_size(path, ec);
  if (ec || size == 0 || size > kMaxPictureBytes) return std::nullopt;
  std::ifstream in(path, std::ios::binary);
  std::string bytes(static_cast<std::size_t>(size), '\0');
  if (!in.read(bytes.data(), static_cast<std::streamsize>(size))) return std::nullopt;
  return picture_from_data(std::move(bytes));
}

namespace {

// Sides a drawn picture may have: an icon up to a screen-sized splash.
constexpr int kMaxDrawnSide = 4096;
constexpr std::uint32_t kBmpHeaderBytes = 14 + 40;  // file header + BITMAPINFOHEADER
constexpr std::uint32_t kBmpPixelsPerMetre = 2835;  // 72 dpi

void put16(std::string& s, std::uint16_t v) {
  s += static_cast<char>(v & 0xFF);
  s += static_cast<char>(v >> 8);
}
void put32(std::string& s, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) s += static_cast<char>((v >> (8 * i)) & 0xFF);
}

}  // namespace

Picture picture_from_pixels(int width, int height, const std::function<long(int x, int y)>& colour_at) {
  if (width < 1 || height < 1 || width > kMaxDrawnSide || height > kMaxDrawnSide) return {};
  const auto row_bytes = static_cast<std::uint32_t>((width * 3 + 3) / 4 * 4);  // rows padded to 4 bytes
  const std::uint32_t image_bytes = row_bytes * static_cast<std::uint32_t>(height);
  std::string bmp = "BM";
  put32(bmp, kBmpHeaderBytes + image_bytes);
  put32(bmp, 0);
  put32(bmp, kBmpHeaderBytes);
  put32(bmp, 40);
  put32(bmp, static_cast<std::uint32_t>(width));
  put32(bmp, static_cast<std::uint32_t>(height));  // positive: rows bottom-up
  put16(bmp, 1);
  put16(bmp, 24);
  put32(bmp, 0);  // no compression
  put32(bmp, image_bytes);
  put32(bmp, kBmpPixelsPerMetre);
  put32(bmp, kBmpPixelsPerMetre);
  put32(bmp, 0);
  put32(bmp, 0);
  const std::size_t padding = row_bytes - static_cast<std::size_t>(width) * 3;
  for (int y = height - 1; y >= 0; --y) {
    for (int x = 0; x < width; ++x) {
      const long c = colour_at(x, y);
      bmp += static_cast<char>(c & 0xFF);          // blue
      bmp += static_cast<char>((c >> 8) & 0xFF);   // green
      bmp += static_cast<char>((c >> 16) & 0xFF);  // red
    }
    bmp.append(padding, '\0');
  }
  return picture_from_data(std::move(bmp)).value_or(Picture{});
}

}  // namespace plat::ui
