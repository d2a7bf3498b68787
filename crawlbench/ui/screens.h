// Every window of the crawler, opened with demo data, for `--screens DIR`.
#pragma once

#include <vector>

#include "platform/ui/screens.h"

namespace crawlbench::ui {

std::vector<plat::ui::Screen> Screens();

}  // namespace crawlbench::ui
