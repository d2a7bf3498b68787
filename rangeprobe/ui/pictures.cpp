#include "rangeprobe/ui/pictures.h"

#include <cmath>
#include <cstdint>
#include <functional>
#include <string>

#include "rangeprobe/ui/netsurfer.h"

namespace rangeprobe {

namespace {

constexpr int kIconSide = 32;          // pixels: the usual large icon
constexpr int kHeaderBytes = 14 + 40;  // file header + BITMAPINFOHEADER

void Put16(std::string& s, std::uint16_t v) {
  s += static_cast<char>(v & 0xFF);
  s += static_cast<char>(v >> 8);
}
void Put32(std::string& s, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) s += static_cast<char>((v >> (8 * i)) & 0xFF);
}

// A 24-bit BMP of `side` x `side` pixels, each the 0xRRGGBB that
// `colour_at(x, y)` gives (y counted from the top).
plat::ui::Picture DrawBmp(int side, const std::function<long(int x, int y)>& colour_at) {
  const int row_bytes = (side * 3 + 3) / 4 * 4;  // rows padded to 4 bytes
  const auto image_bytes = static_cast<std::uint32_t>(row_bytes * side);
  std::string bmp = "BM";
  Put32(bmp, kHeaderBytes + image_bytes);
  Put32(bmp, 0);
  Put32(bmp, kHeaderBytes);
  Put32(bmp, 40);
  Put32(bmp, static_cast<std::uint32_t>(side));
  Put32(bmp, static_cast<std::uint32_t>(side));  // positive: rows bottom-up
  Put16(bmp, 1);
  Put16(bmp, 24);
  Put32(bmp, 0);  // no compression
  Put32(bmp, image_bytes);
  Put32(bmp, 2835);  // 72 dpi
  Put32(bmp, 2835);
  Put32(bmp, 0);
  Put32(bmp, 0);
  for (int y = side - 1; y >= 0; --y) {
    for (int x = 0; x < side; ++x) {
      const long c = colour_at(x, y);
      bmp += static_cast<char>(c & 0xFF);          // blue
      bmp += static_cast<char>((c >> 8) & 0xFF);   // green
      bmp += static_cast<char>((c >> 16) & 0xFF);  // red
    }
    bmp.append(static_cast<std::size_t>(row_bytes - side * 3), '\0');
  }
  return plat::ui::picture_from_data(std::move(bmp)).value_or(plat::ui::Picture{});
}

// The icon at (x, y): ring, lamp or white.
long IconColourAt(int x, int y) {
  const int dx = 2 * x + 1 - kIconSide, dy = 2 * y + 1 - kIconSide;  // doubled, from the centre
  const int d2 = dx * dx + dy * dy;
  if (d2 <= 14 * 14 * 4 && d2 >= 11 * 11 * 4) return kNavy;
  if (d2 <= 6 * 6 * 4) return kGreen;
  return kWhite;
}

// The logo's colours.
constexpr long kSea = 0x0A1A5A;      // the globe
constexpr long kGrid = 0x4A68C0;     // its lines of latitude and longitude
constexpr long kRim = 0xC8D4FF;      // its edge
constexpr long kBeam = 0x1F7A3A;     // the sweeping beam over it
constexpr long kHitLamp = 0x50FF70;  // a named address found
constexpr double kPi = 3.14159265358979323846;

// Whether (dx, dy) from the globe's centre lies on one of its grid lines:
// the equator and two parallels each side, the central meridian and two
// pairs of meridians drawn as ellipses.
bool OnGrid(double dx, double dy, double radius) {
  constexpr double kHalfWidth = 0.6;
  for (double lat : {0.0, 0.38, 0.72}) {
    if (std::fabs(std::fabs(dy) - lat * radius) < kHalfWidth) return true;
  }
  const double ny = dy / radius;
  const double half_chord = radius * std::sqrt(std::max(0.0, 1 - ny * ny));
  for (double lon : {0.0, 0.45, 0.85}) {
    if (std::fabs(std::fabs(dx) - lon * half_chord) < kHalfWidth) return true;
  }
  return false;
}

// The logo at (x, y): the navy of the splash around a globe with its grid,
// a beam sweeping from 20 to 65 degrees above the east, and three hits.
long LogoColourAt(int x, int y) {
  const double c = (kLogoSide - 1) / 2.0;
  const double radius = c - 4;
  const double dx = x - c, dy = y - c;
  const double d = std::hypot(dx, dy);
  struct Dot {
    double x, y;
  };
  for (const Dot& hit : {Dot{36, -28}, Dot{-30, 22}, Dot{12, 44}}) {
    if (std::hypot(dx - hit.x, dy - hit.y) <= 4.5) return kHitLamp;
  }
  if (d > radius + 2.5) return kNavy;
  if (d > radius - 0.5) return kRim;
  if (OnGrid(dx, dy, radius)) return kGrid;
  const double angle = std::atan2(-dy, dx) * 180 / kPi;  // up is positive
  if (angle >= 20 && angle <= 65) return kBeam;
  return kSea;
}

}  // namespace

plat::ui::Picture ProgramIcon() { return DrawBmp(kIconSide, IconColourAt); }

plat::ui::Picture SplashLogo() { return DrawBmp(kLogoSide, LogoColourAt); }

}  // namespace rangeprobe
