// queryhound's pictures, drawn here: the banner bitmap at the top of the
// main window (resource 150) and the program icon (resource 142). The same
// pictures are shipped as queryhound/data/banner.bmp and icon.bmp; a file
// of that name in the working directory takes their place.
//
//   ui::Picture banner = LoadArt(kBannerFile, BannerBitmap());
#pragma once

#include <string>

#include "platform/ui/ui.h"

namespace queryhound {

inline constexpr const char* kBannerFile = "banner.bmp";
inline constexpr const char* kIconFile = "icon.bmp";
inline constexpr int kBannerWidth = 400;
inline constexpr int kBannerHeight = 56;
inline constexpr int kIconSide = 32;

// A 24-bit Windows bitmap file of the banner: a hound's magnifying glass
// over a navy band fading into blue. Empty only if the reader refused it.
plat::ui::Picture BannerBitmap();
// The 32 x 32 icon: the magnifying glass on white.
plat::ui::Picture ProgramIcon();
// The picture in `path` when it can be read, else `drawn`.
plat::ui::Picture LoadArt(const std::string& path, const plat::ui::Picture& drawn);

}  // namespace queryhound
