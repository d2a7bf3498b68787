// What a program's main() uses to get real windows.
//
// open_desktop() installs the FLTK desktop backend on the calling thread
// when the program was built with it and a display can be opened ($DISPLAY);
// from then on every dialog created on this thread is a real window, and
// message boxes, file dialogs, the clipboard and shell "open" are the real
// ones. It returns false (and the headless backend stays) when there is no
// display or no desktop backend in the build: the same program then runs
// without windows. Call it once, before creating windows; it must be called
// on the thread that runs the windows' loop. Dialogs created on other
// threads keep working, but headless (FLTK runs on one thread only);
// message boxes and file dialogs asked from other threads are shown by the
// desktop thread while the asking thread waits for the answer.
//
// Not drawn by the desktop backend: set_topmost (kept in the model only).
#pragma once

#include <string>

#include "platform/ui/ui.h"

namespace plat::ui {

bool open_desktop();
bool desktop_active();
// Back to the headless backend. Windows still open are destroyed first.
// The X connection stays open for the rest of the process (FLTK cannot
// reopen a display); a later open_desktop() uses it again.
void close_desktop();

// Desktop only: writes a PNG of the window's client area (menu bar
// included). False without a desktop backend or on a write error.
bool screenshot(Hwnd dlg, const std::string& png_path);

}  // namespace plat::ui
