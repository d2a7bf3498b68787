#include "rangeprobe/ui/icon.h"

#include <cstdint>
#include <string>

#include "rangeprobe/ui/netsurfer.h"

namespace rangeprobe {

namespace {

constexpr int kSide = 32;              // pixels: the usual large icon
constexpr int kHeaderBytes = 14 + 40;  // file header + BITMAPINFOHEADER
constexpr int kRowBytes = kSide * 3;   // 24-bit rows, already a multiple of 4

void Put16(std::string& s, std::uint16_t v) {
  s += static_cast<char>(v & 0xFF);
  s += static_cast<char>(v >> 8);
}
void Put32(std::string& s, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) s += static_cast<char>((v >> (8 * i)) & 0xFF);
}

// The colour at (x, y), y counted from the top: ring, lamp or white.
long ColourAt(int x, int y) {
  const int dx = 2 * x + 1 - kSide, dy = 2 * y + 1 - kSide;  // doubled, from the centre
  const int d2 = dx * dx + dy * dy;
  if (d2 <= 14 * 14 * 4 && d2 >= 11 * 11 * 4) return kNavy;
  if (d2 <= 6 * 6 * 4) return kGreen;
  return kWhite;
}

}  // namespace

plat::ui::Picture ProgramIcon() {
  std::string bmp = "BM";
  Put32(bmp, kHeaderBytes + kRowBytes * kSide);
  Put32(bmp, 0);
  Put32(bmp, kHeaderBytes);
  Put32(bmp, 40);
  Put32(bmp, kSide);
  Put32(bmp, kSide);  // positive: rows bottom-up
  Put16(bmp, 1);
  Put16(bmp, 24);
  Put32(bmp, 0);  // no compression
  Put32(bmp, kRowBytes * kSide);
  Put32(bmp, 2835);  // 72 dpi
  Put32(bmp, 2835);
  Put32(bmp, 0);
  Put32(bmp, 0);
  for (int y = kSide - 1; y >= 0; --y)
    for (int x = 0; x < kSide; ++x) {
      const long c = ColourAt(x, y);
      bmp += static_cast<char>(c & 0xFF);          // blue
      bmp += static_cast<char>((c >> 8) & 0xFF);   // green
      bmp += static_cast<char>((c >> 16) & 0xFF);  // red
    }
  return plat::ui::picture_from_data(std::move(bmp)).value_or(plat::ui::Picture{});
}

}  // namespace rangeprobe
