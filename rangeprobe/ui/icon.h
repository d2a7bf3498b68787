// The program's icon, drawn here rather than shipped as a file: a lamp
// (the scan's green light) inside a ring of the window's navy.
#pragma once

#include "platform/ui/ui.h"

namespace rangeprobe {

// A 32 x 32 picture; empty only if the picture reader refused it.
plat::ui::Picture ProgramIcon();

}  // namespace rangeprobe
