// What the user is shown and what a script answers in the user's place.
//
// The ui-script driver (platform/ui/script.h) installs one Observer for the
// run. The model tells it when a window opens or closes; the services
// (message boxes, file and folder dialogs, popup menus, clipboard, shell
// "open") ask it first for a scripted answer and tell it what was asked and
// answered, whichever backend is active. Without an observer nothing
// changes.
//
//   detail::set_observer(&driver);   // before the program's first window
//   ...                              // windows run; the driver records
//   detail::set_observer(nullptr);
//
// Calls come on the thread where the event happens, without the model's
// lock held; an observer guards its own state.
#pragma once

#include <optional>
#include <string>

#include "platform/ui/ui.h"

namespace plat::ui::detail {

class Observer {
 public:
  virtual ~Observer() = default;

  virtual void window_opened(Hwnd, const std::string& /*caption*/) {}
  virtual void window_closed(Hwnd, const std::string& /*caption*/) {}

  // Scripted answers: nullopt lets the backend ask the user.
  virtual std::optional<int> answer_message(const std::string& /*text*/, const std::string& /*caption*/,
                                            unsigned /*type*/) {
    return std::nullopt;
  }
  // The outer optional: is there a scripted answer; the inner: the path or
  // cancel.
  virtual std::optional<std::optional<std::string>> answer_file(const std::string& /*title*/,
                                                                const std::string& /*filter*/) {
    return std::nullopt;
  }

  // What was asked and how it was answered (by the script or the user).
  virtual void message_shown(const std::string& /*caption*/, const std::string& /*text*/, int /*answer*/) {}
  virtual void file_chosen(const std::string& /*title*/, const std::string& /*filter*/,
                           const std::optional<std::string>& /*path*/) {}
  virtual void opened(const std::string& /*target*/) {}
  virtual void clipboard_set(const std::string& /*text*/) {}
};

// The installed observer or null. Any thread.
Observer* observer();
void set_observer(Observer* o);

}  // namespace plat::ui::detail
