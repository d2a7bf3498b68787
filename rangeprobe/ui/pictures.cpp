#include "rangeprobe/ui/pictures.h"

#include <cmath>
#include <cstdint>
#include <functional>
#include <string>

#include "rangeprobe/ui/netsurfer.h"

namespace rangeprobe {

namespace {

constexpr int kIconSide = 32;  // pixels: the usual large icon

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

plat::ui::Picture ProgramIcon() { return plat::ui::picture_from_pixels(kIconSide, kIconSide, IconColourAt); }

plat::ui::Picture SplashLogo() { return plat::ui::picture_from_pixels(kLogoSide, kLogoSide, LogoColourAt); }

}  // namespace rangeprobe
