#include "sitedock/ui/icon.h"

#include <cstdint>
#include <string>

namespace sitedock {

namespace {

constexpr int kSide = 32;              // pixels: the usual large icon
constexpr int kHeaderBytes = 14 + 40;  // file header + BITMAPINFOHEADER
constexpr int kRowBytes = kSide * 3;   // 24-bit rows, already a multiple of 4

constexpr long kWhite = 0xFFFFFF;
constexpr long kDock = 0x1F4E99;
constexpr long kTiles[3] = {0xE8A317, 0x2E9E4F, 0xC8372D};

void Put16(std::string& s, std::uint16_t v) {
  s += static_cast<char>(v & 0xFF);
  s += static_cast<char>(v >> 8);
}
void Put32(std::string& s, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) s += static_cast<char>((v >> (8 * i)) & 0xFF);
}

// The colour at (x, y), y counted from the top: three tiles standing on
// the dock bar, white around them.
long ColourAt(int x, int y) {
  if (y >= 22 && y <= 27 && x >= 2 && x <= 29) return kDock;
  for (int i = 0; i < 3; ++i) {
    const int left = 4 + i * 9;
    if (x >= left && x < left + 7 && y >= 10 + (i % 2) * 3 && y <= 20) return kTiles[i];
  }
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

}  // namespace sitedock
