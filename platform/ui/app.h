// What a program's main() uses to get real windows.
//
// open_desktop() installs the Qt 6 Widgets desktop backend on the calling
// thread when the program was built with it and a display is there
// ($DISPLAY or $WAYLAND_DISPLAY, or any QT_QPA_PLATFORM, such as the
// tests' "offscreen"). From then on every dialog created on this thread is
// a real window; message boxes, file dialogs, popup menus, the clipboard
// and shell "open" are the real ones; and the thread's EventLoop waits in
// Qt's event dispatcher, so timers, sockets and posted messages keep running
// beside the windows (one thread, one wait). It returns false (and the
// headless backend stays) when there is no display or no desktop backend
// in the build: the same program then runs without windows.
//
//   int main(int argc, char** argv) {
//     plat::ui::set_app_identity({"rangeprobe", "RangeProbe", icon});
//     if (plat::ui::open_desktop(argc, argv)) ...   // Qt takes --style NAME
//
// Call it once, on the thread that runs the windows' loop and lives as long
// as the desktop (the main thread). Dialogs created on other threads stay
// headless; questions asked from other threads (message boxes, file
// dialogs) are shown by the desktop thread while the asking thread waits.
//
// The look: Qt's "Windows" style unless `--style NAME` is on the command
// line, AppIdentity::style names one, or QT_STYLE_OVERRIDE is set; the
// dialog font is Liberation Sans 8 pt (Arial's metrics).
#pragma once

#include <string>

#include "platform/ui/ui.h"

namespace plat::ui {

// Who the program is on the desktop. Set before open_desktop().
struct AppIdentity {
  std::string name;          // "rangeprobe": desktop file name (Wayland app id), X11 WM_CLASS instance
  std::string window_class;  // "RangeProbe": X11 WM_CLASS class; empty: `name` with a capital
  Picture icon;              // every window's icon unless its template has one; empty: none
  std::string style;         // a Qt style name ("Fusion"); empty: the default rule above
};
void set_app_identity(const AppIdentity& id);

// Without the command line: no Qt options are read.
[[nodiscard]] bool open_desktop();
// Qt reads (and removes from argv) its own options, such as --style NAME,
// before the program parses the rest. Qt keeps argc and argv: pass main's.
[[nodiscard]] bool open_desktop(int& argc, char** argv);
bool desktop_active();
// Back to the headless backend: every window's widgets are destroyed (the
// windows themselves stay in the model, headless) and the loop waits in
// poll() again. Qt's application object stays for the rest of the process;
// a later open_desktop() on the same thread uses it again, on another
// thread it answers false.
void close_desktop();

// Desktop only: writes a PNG of the window as drawn (menu bar included).
// False without a desktop backend, when the window is not shown, or on a
// write error.
[[nodiscard]] bool screenshot(Hwnd dlg, const std::string& png_path);

}  // namespace plat::ui
