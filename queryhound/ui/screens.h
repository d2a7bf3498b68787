// Every window of queryhound, opened with demo data for `--screens DIR`
// (platform/ui/screens.h): the main window after a hunt, the About box
// and the status window.
#pragma once

#include <vector>

#include "platform/ui/screens.h"

namespace queryhound {

std::vector<plat::ui::Screen> Screens();

}  // namespace queryhound
