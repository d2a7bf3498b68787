// The scanner window's controls by their form names (Start4Address, G,
// ListBox2, ...), so that a ui-script can name them as the form does.
//
//   ui::name_window(form.hwnd(), NetSurferNames());
#pragma once

#include "platform/ui/names.h"

namespace rangeprobe {

// The names of every control of TNetSurfer with its id (rangeprobe/ui/ids.h).
plat::ui::FormNames NetSurferNames();

}  // namespace rangeprobe
