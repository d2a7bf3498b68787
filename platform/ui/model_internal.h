// Inside the window model: what its source files (model.cpp for windows,
// model_controls.cpp, model_lists.cpp, model_user.cpp) share. Not for
// backends or programs.
//
// Every state function follows one pattern: take the model's lock, find
// the dialog and the control, change or read the state, drop the lock, and
// only then tell the backend (changed) or send a notification, so that no
// window procedure or backend ever runs under the lock:
//
//   return with_ctl(h, id, [&](Dlg& d, Ctl& c) { ...; return true; });
#pragma once

#include <algorithm>
#include <mutex>
#include <string>
#include <vector>

#include "platform/ui/backend.h"

namespace plat::ui::model_impl {

using detail::Ctl;
using detail::Dlg;
using detail::Row;
using detail::TreeNode;
using Lock = std::unique_lock<std::mutex>;

inline Lock lock() { return Lock(detail::model_mutex()); }

// Tells the backend that control `id` (0: the window) changed.
inline void tell(Hwnd h, int id) { detail::backend().changed(h, id); }
inline void tell_all(Hwnd h, const std::vector<int>& ids) {
  for (int i : ids) tell(h, i);
}

// Runs `f(Dlg&, Ctl&)` under the lock for an existing control; tells the
// backend afterwards when `notify_change`. Returns f's result, or a
// value-initialised result (false, empty, nullopt) for an unknown window
// or control.
template <class F>
auto with_ctl(Hwnd h, int id, F f, bool notify_change = true)
    -> decltype(f(std::declval<Dlg&>(), std::declval<Ctl&>())) {
  using R = decltype(f(std::declval<Dlg&>(), std::declval<Ctl&>()));
  R r{};
  {
    Lock l = lock();
    Dlg* d = detail::find_locked(h);
    if (!d) return r;
    Ctl* c = d->ctl(id);
    if (!c) return r;
    r = f(*d, *c);
  }
  if (notify_change) tell(h, id);
  return r;
}
// Read-only access: no backend call.
template <class F>
auto read_ctl(Hwnd h, int id, F f) {
  return with_ctl(h, id, f, false);
}
// The same for the window itself (backend told with id 0).
template <class F>
auto with_dlg(Hwnd h, F f, bool notify_change) -> decltype(f(std::declval<Dlg&>())) {
  using R = decltype(f(std::declval<Dlg&>()));
  R r{};
  {
    Lock l = lock();
    Dlg* d = detail::find_locked(h);
    if (!d) return r;
    r = f(*d);
  }
  if (notify_change) tell(h, 0);
  return r;
}

inline bool on_thread(const Dlg& d) { return d.thread == std::this_thread::get_id(); }

// Case folding of the programs' 8-bit text: ASCII letters only, as the
// "C" locale they run in folds them (and without a call per character).
inline unsigned char fold(char c) {
  const auto u = static_cast<unsigned char>(c);
  return u >= 'A' && u <= 'Z' ? static_cast<unsigned char>(u + ('a' - 'A')) : u;
}
// a < b ignoring case: the order of sorted lists.
inline bool lower_less(const std::string& a, const std::string& b) {
  const std::size_t n = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i) {
    const unsigned char x = fold(a[i]), y = fold(b[i]);
    if (x != y) return x < y;
  }
  return a.size() < b.size();
}
// s equals `prefix` (exact) or begins with it, ignoring case.
inline bool lower_prefix(const std::string& s, const std::string& prefix, bool exact) {
  if (exact ? s.size() != prefix.size() : s.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i)
    if (fold(s[i]) != fold(prefix[i])) return false;
  return true;
}

inline bool is_list_kind(Kind k) { return k == Kind::ListBox || k == Kind::ListView || k == Kind::Combo; }
inline bool has_text(Kind k) {
  return k == Kind::Static || k == Kind::Button || k == Kind::CheckBox || k == Kind::Radio || k == Kind::Edit ||
         k == Kind::Combo || k == Kind::GroupBox || k == Kind::StatusBar;
}

// Sends a message to the window (its thread only); 0 when it does not exist.
inline LParam send(Hwnd h, unsigned msg, WParam wp, LParam lp) { return send_message(h, msg, wp, lp).value_or(0); }
// WM_COMMAND (id, code) with lParam `lp` to the window's procedure.
inline LParam notify(Hwnd h, int id, std::uint16_t code, LParam lp = 0) {
  return send(h, WM_COMMAND, make_wparam(static_cast<std::uint16_t>(id), code), lp);
}

// ---- shared under the lock (model_controls.cpp, model_lists.cpp) -------------

// Ids of the controls inside the tab, panel or splitter at `index` of
// d.ctls, at any depth: their shown state follows it.
std::vector<int> inner_ids(const Dlg& d, int index);
// Checks or unchecks; a radio button clears its group. False for a control
// without a check state.
bool check_locked(Dlg& d, Ctl& c, bool on);
// The ids of the radio buttons in c's group (to tell the backend).
std::vector<int> group_ids(const Dlg& d, const Ctl& c);
bool valid_row(const Ctl& c, int index);
// Makes `index` the only selected row (-1: none); a combo takes its text.
void select_locked(Ctl& c, int index);
// The node of a tree, null for an unknown node or a control that is no tree.
TreeNode* node_of(Ctl& c, Node n);
// The first status bar of the window, null when it has none.
Ctl* status_bar_of(Dlg& d);
// Sets the text of a status bar's pane 0 (also its text).
void set_status_text(Ctl& bar, const std::string& text);

}  // namespace plat::ui::model_impl
