// Names of windows and controls, for the ui-script driver.
//
// Controls are addressed by number in the window model. Where a program
// knows its forms' own names for them (a form "TForm2" whose controls are
// "Button30", "ComboBox1", "LookForAddress", a template number 101), it gives
// each window those names, and a script (platform/ui/script.h) may then say
// `window TForm2` and `click Button30` instead of numbers. The names are kept
// here, beside the model, so neither templates nor procedures change:
//
//   Hwnd h = create_dialog(t, proc);           // or in proc's WM_INITDIALOG
//   name_window(h, {"TForm2", 101, {{"Button30", 30}, {"FileOpen", 40001}}});
//   ...
//   id_by_name(h, "Button30");                 // 30
//
// One table serves a window's controls and its menu and toolbar commands.
// Names are matched exactly (case matters, as in the forms). A window's
// names go when the window does. Any thread.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/ui/ui.h"

namespace plat::ui {

struct FormNames {
  std::string form;                              // "TForm2"; empty: none
  int number = 0;                                // template number (101); 0: none
  std::vector<std::pair<std::string, int>> ids;  // control or command name -> id
};

// Gives window `dlg` its names, replacing any it had. False for a window
// that is not a live dialog.
[[nodiscard]] bool name_window(Hwnd dlg, FormNames names);
// The window's names; null when it has none (or is gone).
std::shared_ptr<const FormNames> window_names(Hwnd dlg);
// The id named `name` in the window; nullopt when the window has no such
// name.
std::optional<int> id_by_name(Hwnd dlg, const std::string& name);
// The first name of `id` in the window; "" when it has none.
std::string name_of_id(Hwnd dlg, int id);

}  // namespace plat::ui
