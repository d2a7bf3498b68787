#include "sitedock/ui/icon.h"

#include <cstdint>
#include <string>

namespace sitedock {

namespace {

constexpr int kSide = 32;  // pixels: the usual large icon

constexpr long kWhite = 0xFFFFFF;
constexpr long kDock = 0x1F4E99;
constexpr long kTiles[3] = {0xE8A317, 0x2E9E4F, 0xC8372D};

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

plat::ui::Picture ProgramIcon() { return plat::ui::picture_from_pixels(kSide, kSide, ColourAt); }

}  // namespace sitedock
