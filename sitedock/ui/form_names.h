// The forms' own names for their controls and menu commands, so that a
// ui-script can say `click Button2` or `menu UpdateNow1`.
#pragma once

#include "platform/ui/names.h"

namespace sitedock {

plat::ui::FormNames Form1Names();
plat::ui::FormNames AboutBoxNames();

}  // namespace sitedock
