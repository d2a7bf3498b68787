// The forms' own names for their controls, so that a ui-script can say
// `window TForm2` and `type Edit4 "Ann"`, `click Button35`.
#pragma once

#include <functional>

#include "platform/ui/names.h"
#include "platform/ui/ui.h"

namespace submitpad {

plat::ui::FormNames Form1Names();
plat::ui::FormNames Form2Names();
plat::ui::FormNames Form3Names();
plat::ui::FormNames Form4Names();

// A form's answer to one message of its window.
using FormProc = std::function<plat::LParam(unsigned msg, plat::WParam, plat::LParam)>;

// Makes a form's window from its template, hidden and without owner, its
// controls named for scripts. `hwnd` is set by the first message already
// (WM_INITDIALOG comes before the window is returned), so the form's
// procedure can use it. False when the window could not be made.
bool CreateNamedForm(const plat::ui::Template& t, const plat::ui::FormNames& names, plat::Hwnd& hwnd, FormProc proc);

}  // namespace submitpad
