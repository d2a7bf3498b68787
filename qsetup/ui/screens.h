// Every window of the installer, opened with demo data for `--screens DIR`
// (platform/ui/screens.h): the background, the welcome dialog, the folder
// chooser on a few demo drives and folders, and the progress window.
#pragma once

#include <vector>

#include "platform/ui/screens.h"

namespace qsetup {

std::vector<plat::ui::Screen> Screens();

}  // namespace qsetup
