// For the Qt desktop backend's own tests: a look at the widgets behind the
// model. Not for programs.
//
//   open_desktop();
//   Hwnd h = create_dialog(...);
//   QWidget* edit = desktop_test::widget(h, kEdit);   // send it events
//   desktop_test::widget_text(h, kEdit);              // what it shows
//   desktop_test::pixels(h, w, hh);                   // the drawn window
//
// Desktop thread only. Every function answers empty / null / false for a
// window that has no widgets (unknown, headless, or made on another thread).
#pragma once

#include <string>
#include <vector>

#include "platform/ui/ui.h"

class QWidget;

namespace plat::ui::desktop_test {

// What the control's widget shows: an edit's or combo's text, "1"/"0" for
// a check box or radio button, "rows:selected row" for a list (sub-items
// joined by "\t"), the selected tree node's text, the current tab page's
// title, a progress bar's value, a status bar's panes joined by "|", else
// the label as drawn (mnemonic marks removed). Windows-1252 bytes.
std::string widget_text(Hwnd h, int id);
// The control's widget (id 0: the top-level window widget); null when none.
QWidget* widget(Hwnd h, int id);
// The native (X) window of a shown dialog, 0 otherwise.
unsigned long native_window(Hwnd h);
// The widget's rectangle in the top-level widget's coordinates (menu bar
// included).
bool widget_rect(Hwnd h, int id, int& x, int& y, int& w, int& hh);
// The window's pixels as RGB rows, drawn from the model's state of now;
// empty when it is not shown.
std::vector<unsigned char> pixels(Hwnd h, int& width, int& height);
// Runs the pending refresh now, so the widgets show the model's state.
void flush();

}  // namespace plat::ui::desktop_test
