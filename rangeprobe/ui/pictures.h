// The program's pictures, drawn here rather than shipped as files: the
// icon (a lamp, the scan's green light, inside a ring of the window's
// navy) and the splash's logo (a globe under a sweeping beam, with the
// lamps of three hits).
#pragma once

#include "platform/ui/ui.h"

namespace rangeprobe {

// A 32 x 32 picture; empty only if the picture reader refused it.
plat::ui::Picture ProgramIcon();

// The splash's logo, kLogoSide pixels square, on the splash's navy.
inline constexpr int kLogoSide = 150;
plat::ui::Picture SplashLogo();

}  // namespace rangeprobe
