#include "queryhound/ui/art.h"

#include <cstdint>
#include <functional>
#include <optional>

namespace queryhound {

namespace {

constexpr long kNavy = 0x000090;
constexpr long kYellow = 0xFFFF00;
constexpr long kWhite = 0xFFFFFF;
constexpr long kLens = 0xB0D8FF;

// A bottom-up 24-bit bitmap of `colour(x, y)`, y counted from the top.
plat::ui::Picture Bitmap(int width, int height, const std::function<long(int, int)>& colour) {
  return plat::ui::picture_from_pixels(width, height, colour);
}

// The magnifying glass centred at (cx, cy) with ring radius r: ring,
// lens, the handle down to the right; nullopt outside it.
std::optional<long> Glass(int x, int y, int cx, int cy, int r) {
  const int dx = x - cx, dy = y - cy;
  const int d2 = dx * dx + dy * dy;
  const int ring = r / 4 + 1;
  if (d2 <= r * r && d2 >= (r - ring) * (r - ring)) return kYellow;
  if (d2 < (r - ring) * (r - ring)) return kLens;
  // The handle: a thick bar along the diagonal, from the ring outwards.
  const int along = dx + dy, across = dx - dy;
  if (along > r && along < 3 * r && across >= -ring && across <= ring) return kYellow;
  return std::nullopt;
}

long Blend(long a, long b, int part, int whole) {
  long out = 0;
  for (int shift = 0; shift <= 16; shift += 8) {
    const long ca = (a >> shift) & 0xFF, cb = (b >> shift) & 0xFF;
    out |= ((ca + (cb - ca) * part / whole) & 0xFF) << shift;
  }
  return out;
}

}  // namespace

plat::ui::Picture BannerBitmap() {
  return Bitmap(kBannerWidth, kBannerHeight, [](int x, int y) {
    if (auto glass = Glass(x, y, 34, 24, 16)) return *glass;
    // Thin yellow rules above and below, the band fading to blue.
    if (y == 3 || y == kBannerHeight - 4) return kYellow;
    const long band = Blend(kNavy, 0x3070E0, x, kBannerWidth);
    // A trail of paw marks leading to the glass.
    const int px = (x - 80) % 48, py = y - (((x - 80) / 48) % 2 == 0 ? 22 : 32);
    if (x >= 80 && px * px / 4 + py * py <= 9) return Blend(band, kWhite, 2, 3);
    return band;
  });
}

plat::ui::Picture ProgramIcon() {
  return Bitmap(kIconSide, kIconSide, [](int x, int y) { return Glass(x, y, 13, 13, 11).value_or(kWhite); });
}

plat::ui::Picture LoadArt(const std::string& path, const plat::ui::Picture& drawn) {
  std::optional<plat::ui::Picture> file = plat::ui::load_picture(path);
  return file ? *file : drawn;
}

}  // namespace queryhound
