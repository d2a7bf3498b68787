// Every window a program can show, opened with demo data: scripts/screens
// draws each to a PNG for a reviewer, and the layout check finds text that
// does not fit its control and controls that lie outside their window.
//
// A program lists its windows once, in its ui/ folder:
//
//   std::vector<plat::ui::Screen> Screens() {
//     return {{"main", [] { return OpenMainWindowWithDemoData(); }},
//             {"options", [] { return plat::ui::create_dialog(OptionsTemplate(), OptionsProc); }}};
//   }
//
// and its command line takes `--screens DIR` (run_windows does this): each
// screen is opened on the desktop, drawn to DIR/PROGRAM-NAME.png, checked,
// and closed. The status is 0 when every window was drawn and no fault was
// found; the faults are printed one a line.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/ui/ui.h"

namespace plat::ui {

struct Screen {
  std::string name;            // "main": the file is PROGRAM-main.png
  std::function<Hwnd()> open;  // the window, shown and filled; 0 on failure
};

// The layout faults of an open window, one text each:
//   "control 1012 text \"Total Try's\" needs 74 pixels, has 60"
//   "control 1012 lies outside the window (0,0 300x200)"
// Text is measured in the control's font through the backend (6 pixels a
// character headless). Checked: statics (word-wrapped when the rectangle
// holds more than one line), buttons, check boxes and radio buttons.
// Empty for an unknown window.
std::vector<std::string> layout_faults(Hwnd dlg);

// Opens each screen in turn, writes DIR/PROGRAM-NAME.png when `dir` is not
// empty (desktop only), collects its layout faults prefixed with
// "PROGRAM-NAME: " and destroys the window. A screen that does not open,
// or whose picture cannot be written, is a fault too.
std::vector<std::string> check_screens(const std::string& program, const std::vector<Screen>& screens,
                                       const std::string& dir);

// What `--screens DIR` does: opens the desktop (Qt's offscreen platform
// when no display is set), makes DIR, runs check_screens and prints each
// fault on stderr. 0 when every window was drawn and fits, 1 otherwise
// (also when no desktop can be opened).
int run_screens(const std::string& program, const std::vector<Screen>& screens, const std::string& dir);

}  // namespace plat::ui
