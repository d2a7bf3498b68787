// The forms' own names for their controls, so that a ui-script can say
// `window TForm2` and `type Edit4 "Ann"`, `click Button35`.
#pragma once

#include "platform/ui/names.h"

namespace submitpad {

plat::ui::FormNames Form1Names();
plat::ui::FormNames Form2Names();
plat::ui::FormNames Form3Names();
plat::ui::FormNames Form4Names();

}  // namespace submitpad
