// sitedock's windows for `--screens DIR`: the main window on its "Sites"
// page filled from the shipped data, and the about box.
#pragma once

#include <string>
#include <vector>

#include "platform/ui/screens.h"

namespace sitedock {

// `data`: the folder with the shipped stations.dat, favorites.dat and
// banners.
std::vector<plat::ui::Screen> Screens(const std::string& data);

}  // namespace sitedock
