// submitpad's windows for `--screens DIR`: the tool window in full and in
// compact mode, the site-information dialog filled with the example
// profile, the about box and the engine-list editor.
#pragma once

#include <string>
#include <vector>

#include "platform/ui/screens.h"

namespace submitpad {

// `data`: the folder with the shipped "spde.ini" and "example.spd"; the
// backup "spdebk.ini" is written there, as at every start.
std::vector<plat::ui::Screen> Screens(const std::string& data);

}  // namespace submitpad
