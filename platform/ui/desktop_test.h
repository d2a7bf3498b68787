// For the desktop backend's own tests: a look at the widgets behind the
// model. Not for programs.
#pragma once

#include <string>
#include <vector>

#include "platform/ui/ui.h"

namespace plat::ui::desktop_test {

// What the control's widget shows: an edit's or combo's text, "1"/"0" for
// a check box or radio button, "rows:selected row" for a list, the selected
// tree node's text, the current tab page's title, a progress bar's value,
// else the label.
std::string widget_text(Hwnd h, int id);
// The X window of a shown dialog, 0 otherwise.
unsigned long native_window(Hwnd h);
// The widget's rectangle in window coordinates (menu bar included).
bool widget_rect(Hwnd h, int id, int& x, int& y, int& w, int& hh);
// Where a tree node's label was last drawn, in window coordinates.
bool tree_node_rect(Hwnd h, int id, Node node, int& x, int& y, int& w, int& hh);
// The window's pixels as RGB rows, empty when it is not shown.
std::vector<unsigned char> pixels(Hwnd h, int& width, int& height);

}  // namespace plat::ui::desktop_test
