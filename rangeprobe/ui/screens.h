// The scanner's windows as a reviewer sees them, filled with demo data, for
// `rangeprobe --screens DIR` (platform/ui/screens.h).
#pragma once

#include <vector>

#include "platform/ui/screens.h"

namespace rangeprobe {

// The main window mid-scan, and the same with its options panel open.
// Lookups go to an empty table: nothing leaves the machine.
std::vector<plat::ui::Screen> Screens();

}  // namespace rangeprobe
