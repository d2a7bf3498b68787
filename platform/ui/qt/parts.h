// The Qt desktop backend's parts and how they meet. Not for programs:
// they use platform/ui/app.h and platform/ui/ui.h.
//
//   app.cpp      QApplication, style and font, open_desktop/close_desktop,
//                the Backend object (services: message boxes, file and
//                folder dialogs, popup menus, clipboard, shell "open",
//                beep, wait cursor, minimize); it forwards window events
//                to windows.cpp
//   loop.cpp     the thread's EventLoop waiting inside Qt's dispatcher
//   text.cpp     Windows-1252 <-> QString, mnemonics
//   windows.cpp  one top-level QWidget per dialog, one widget per control,
//                model -> widget refreshes and widget -> user actions;
//                its pieces (windows_internal.h): windows_view.cpp (what
//                every control shares), windows_text/buttons/edit/lists/
//                tree/frames/images/bars.cpp (one file per group of kinds),
//                list_model.cpp (list rows for Qt's item views),
//                windows_events.cpp (pointer, focus and keys as user
//                actions), windows_util.cpp (colours, pictures, keys)
//
// Everything here runs on the desktop thread (the one that called
// open_desktop); the backend marshals calls from other threads to it.
#pragma once

#include <QtCore/qcontainerfwd.h>  // QString, QStringList

#include <optional>
#include <string>
#include <vector>

#include "platform/ui/ui.h"

class QWidget;

namespace plat::ui::qt {

// ---- text.cpp ---------------------------------------------------------------
// Windows-1252 bytes to Unicode and back through one 256-entry table. The
// five bytes the code page leaves undefined (0x81 0x8D 0x8F 0x90 0x9D) map
// to the C1 controls of the same number, so every byte round-trips. A
// character the code page lacks becomes '?' (one '?' per surrogate pair).
QString from_ansi(const std::string& s);
std::string to_ansi(const QString& s);
// A label as Qt shows it: "&" marks the mnemonic (kept), "&&" a literal
// "&" (kept, Qt reads it the same); with `no_prefix` every "&" is literal
// (each becomes "&&"). Buttons, check boxes, radios, group boxes, tabs and
// menus take it as it is. A QLabel only draws the underline and answers
// the key when it has a buddy: give a static the next control in the
// template as its buddy (as a dialog manager moves the focus there); a
// static without one would show the "&", so pass its text through label()
// and then drop the markers with QString::remove / replace("&&", "&").
QString label(const std::string& s, bool no_prefix = false);

// ---- windows.cpp ------------------------------------------------------------
// Builds the widgets of a window made on the desktop thread (others stay
// headless); nothing for an unknown window.
void window_created(Hwnd h);
// Hides the window's widgets at once and deletes them when control is back
// in the event loop (a handler of theirs may be running).
void window_destroyed(Hwnd h);
// Control `id` of window `h` changed (0: the window itself). May be called
// from any thread; the refresh runs on the desktop thread, coalesced.
void control_changed(Hwnd h, int id);
// The top-level widget of a window, null when it has none (unknown window,
// or one made on another thread).
QWidget* widget_of(Hwnd h);
// Destroys every window's widgets (close_desktop).
void forget_all();
// Width of `text` in the font of control `id` of window `h`; for a window
// without widgets, in the control's font as the model holds it.
int text_width(Hwnd h, int id, const std::string& text);
// Grabs the window, drawn as the model says now, into a PNG file; false
// when it is not shown or the file cannot be written.
bool grab(Hwnd h, const std::string& png_path);

// ---- app.cpp ----------------------------------------------------------------
// The dialog font (Liberation Sans 8 pt unless overridden) and its base
// units (average character width, line height), measured at open_desktop
// as a dialog manager does: the average advance of "A".."Z" + "a".."z",
// rounded, and the font's height. Any thread.
Rect base_units();
// True on the thread that opened the desktop (the only one that may touch
// widgets). The backend only calls window_created / window_destroyed there.
bool on_desktop_thread();

// ---- loop.cpp ---------------------------------------------------------------
// Makes the calling thread's EventLoop wait inside Qt's event dispatcher
// (fd watches as QSocketNotifiers, the next deadline as a single-shot
// QTimer), or in poll() again. The loop's own waits run
// QAbstractEventDispatcher::processEvents directly, outside any
// QEventLoop::exec, so QObject::deleteLater requested outside a Qt event
// is carried out when the outermost wait returns; prefer plain delete of
// widgets once no handler of theirs is on the stack.
void attach_loop();
void detach_loop();

// ---- services.cpp -----------------------------------------------------------
// The questions, shown as Qt widgets and answered inside a nested
// EventLoop::run_until (never QDialog::exec), so the program's timers,
// sockets and posted messages keep running. Desktop thread only (app.cpp
// marshals calls from other threads).
int ask_message(Hwnd owner, const std::string& text, const std::string& caption, unsigned type);
std::optional<std::string> ask_file(Hwnd owner, const FileDialog& d);
std::optional<std::string> ask_folder(Hwnd owner, const std::string& title, const std::string& start);
int ask_popup(Hwnd owner, const std::vector<MenuItem>& items);
bool put_clipboard(const std::string& text);
std::optional<std::string> read_clipboard();
// $BROWSER when set, else QDesktopServices, else xdg-open.
bool open_target(const std::string& target);
// The programs' filter string ("LBL Files (*.lbl)|*.lbl|All Files (*.*)|*.*||")
// as Qt name filters ("LBL Files (*.lbl)", "All Files (*)"): patterns are
// separated by spaces, "*.*" is "*". Empty for an empty filter.
QStringList name_filters(const std::string& filter);

}  // namespace plat::ui::qt
