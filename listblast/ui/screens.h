// listblast's windows as a reviewer sees them, filled with demo data, for
// `listblast --screens DIR` (platform/ui/screens.h).
#pragma once

#include <vector>

#include "platform/ui/screens.h"

namespace listblast {

// The main window with sites and engines, the "listblast" and "URL
// Details" sheets (both pages), the about box, the loading window and a
// status window after a submission.
std::vector<plat::ui::Screen> Screens();

}  // namespace listblast
