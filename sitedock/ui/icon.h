// The program's icon, drawn here rather than shipped as a file: a blue
// dock (a rounded bar) with three site tiles in the banners' colours.
#pragma once

#include "platform/ui/ui.h"

namespace sitedock {

// A 32 x 32 picture; empty only if the picture reader refused it.
plat::ui::Picture ProgramIcon();

}  // namespace sitedock
