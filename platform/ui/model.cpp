// The window model: dialogs from templates, their windows and the program's
// window-wide state (minimized, wait cursor, beeps).
//
// Every dialog's state sits in one table guarded by one mutex, so worker
// threads may update controls while the window's thread reads them. The
// lock is never held while a window procedure or a backend runs: changes are
// made under the lock, then the backend is told (changed()), then, for user
// actions, the notification is sent to the procedure. The controls' state
// functions are in model_controls.cpp and model_lists.cpp, the user's
// actions in model_user.cpp.
#include <algorithm>
#include <climits>
#include <optional>
#include <utility>

#include "platform/ui/model_internal.h"
#include "platform/ui/observer.h"

namespace plat::ui {

using namespace model_impl;

namespace detail {

namespace {
// One entry per live dialog, keyed by its window handle; `order` may hold handles whose dialog has
// already left `dialogs`, so readers look each one up.
struct Table {
  std::map<Hwnd, std::shared_ptr<Dlg>> dialogs;
  std::vector<Hwnd> order;  // creation order, for top_dialog()
  AppState app;
};
Table& table() {
  static Table* t = new Table;  // lives to the end of the process
  return *t;
}
}  // namespace

// The mutex that guards table(); like the table, it is never freed.
std::mutex& model_mutex() {
  static std::mutex* m = new std::mutex;
  return *m;
}

// The caller holds the model mutex. The pointer stays valid only while it does, since another
// thread may erase the entry once the lock is released.
Dlg* find_locked(Hwnd h) {
  auto& t = table();
  auto it = t.dialogs.find(h);
  if (it == t.dialogs.end()) return nullptr;
  if (!is_window(h)) {
    // Its thread ended and took the window without WM_DESTROY.
    t.dialogs.erase(it);
    t.order.erase(std::remove(t.order.begin(), t.order.end(), h), t.order.end());
    return nullptr;
  }
  return it->second.get();
}

// A control counts as shown only if it and each of its containers are: on a tab page it needs its
// page to be the tab's current one and the tab shown, and inside a panel or splitter it needs the
// parent shown. Parents always come before their children in ctls, so the recursion ends.
bool Dlg::shown(const Ctl& c) const {
  if (!c.visible) return false;
  if (c.tab >= 0) {
    const Ctl& t = ctls[static_cast<std::size_t>(c.tab)];
    return t.cur_page == c.page && shown(t);
  }
  if (c.parent >= 0) return shown(ctls[static_cast<std::size_t>(c.parent)]);
  return true;
}

AppState app_state() {
  Lock l = lock();
  return table().app;
}

}  // namespace detail

namespace {

// ---- template flattening ---------------------------------------------------

// Why a control of the template cannot be built, or "" when it can.
std::string misplaced(const Control& c) {
  // The checks run in this order and the first mismatch is the one reported.
  if (!c.pages.empty() && c.kind != Kind::Tab) return "pages on a control that is not a tab";
  if (!c.children.empty() && c.kind != Kind::Panel && c.kind != Kind::Splitter)
    return "children on a control that is not a panel or splitter";
  if (c.kind == Kind::Splitter && c.children.size() != 2) return "a splitter without exactly two panes";
  if (!c.tools.empty() && c.kind != Kind::ToolBar) return "tools on a control that is not a toolbar";
  return "";
}

// The state of one control as its template gives it.
Ctl state_of(const Control& c) {
  // Enabled and visible come from the kDisabled and kHidden style bits. A tree gets its root node,
  // a list box or combo gets one unnamed column as wide as the control, and a tab starts on page
  // 0, or -1 when it has no pages.
  Ctl x;
  x.kind = c.kind;
  x.id = c.id;
  x.text = c.text;
  x.rect = c.rect;
  x.style = c.style;
  x.hint = c.hint;
  x.picture = c.picture;
  x.enabled = !(c.style & kDisabled);
  x.visible = !(c.style & kHidden);
  if (c.kind == Kind::TreeView) x.nodes[kRoot] = TreeNode{};
  if (c.kind == Kind::ListBox || c.kind == Kind::Combo) x.columns.push_back({"", c.rect.w});
  if (c.kind == Kind::Tab) {
    for (const TabPage& p : c.pages) x.page_titles.push_back(p.title);
    x.cur_page = c.pages.empty() ? -1 : 0;
  }
  for (const ToolButton& b : c.tools) x.tools.push_back({b, true});
  return x;
}

// Lays a splitter's two panes side by side over its rectangle.
void place_panes(Dlg& d, const Ctl& s, int self) {
  // Page 0 is the left pane. For a splitter at x 10, 200 wide, with split_left 80, the left pane
  // gets x 10 and width 80 and the right pane x 90 and width split_right (120).
  for (Ctl& c : d.ctls) {
    if (c.parent != self) continue;
    const bool left = c.page == 0;
    c.rect = Rect{left ? s.rect.x : s.rect.x + s.split_left, s.rect.y, left ? s.split_left : s.split_right, s.rect.h};
  }
}

// The enclosing tab and page, or the enclosing panel or splitter, as indexes into Dlg::ctls; -1
// for none.
struct Place {
  int tab = -1, page = -1, parent = -1;
};

// Flattens the template depth first, each control before its contents, into d.ctls. `group` is
// shared across the recursion, so radio groups are numbered across the whole dialog. Stops at the
// first error with the reason in err, leaving d partly filled.
bool flatten(const std::vector<Control>& in, Place at, Dlg& d, int& group, std::string& err) {
  bool prev_radio = false;
  int pane = 0;
  for (const Control& c : in) {
    err = misplaced(c);
    if (!err.empty()) return false;
    Ctl x = state_of(c);
    x.tab = at.tab;
    x.page = at.tab >= 0 ? at.page : -1;
    x.parent = at.parent;
    // A splitter's panes remember which side they are (page 0: left).
    if (at.parent >= 0 && d.ctls[static_cast<std::size_t>(at.parent)].kind == Kind::Splitter) x.page = pane++;
    if (c.kind == Kind::Radio) {
      // A new radio group starts at a radio that follows a non-radio, or at one styled kGroup;
      // radio, radio, check box, radio gives groups 1, 1, none, 2. prev_radio restarts in every
      // nested list.
      if (!prev_radio || (c.style & kGroup)) ++group;
      x.group = group;
    }
    prev_radio = c.kind == Kind::Radio;
    if (c.kind == Kind::Splitter) {
      const int half = c.rect.w / 2;
      // The left pane's template width sets the divider, capped at the splitter's width; a width
      // of 0 or less splits in half. A 200-wide splitter with a 0-wide left pane gives 100 and
      // 100; with a 250-wide left pane, 200 and 0.
      x.split_left = c.children[0].rect.w > 0 ? std::min(c.children[0].rect.w, c.rect.w) : half;
      x.split_right = std::max(0, c.rect.w - x.split_left);
    }
    // Only positive ids are indexed and must be unique across the whole dialog, pages and panels
    // included; ids of 0 or below may repeat.
    if (c.id > 0) {
      if (d.by_id.contains(c.id)) {
        err = "two controls with id " + std::to_string(c.id);
        return false;
      }
      d.by_id[c.id] = static_cast<int>(d.ctls.size());
    }
    // Taken before the push, so by_id and the children's parent or tab fields point at this entry.
    const int self = static_cast<int>(d.ctls.size());
    d.ctls.push_back(std::move(x));
    for (std::size_t p = 0; p < c.pages.size(); ++p)
      if (!flatten(c.pages[p].controls, Place{self, static_cast<int>(p), -1}, d, group, err)) return false;
    if (!c.children.empty() && !flatten(c.children, Place{-1, -1, self}, d, group, err)) return false;
    // Runs after the panes are flattened and overwrites their template rectangles with the
    // splitter's geometry.
    if (c.kind == Kind::Splitter) place_panes(d, d.ctls[static_cast<std::size_t>(self)], self);
  }
  return true;
}

// Popups and separators have id 0 and get no state; when two commands share an id, the later one
// wins.
void collect_menu(const std::vector<MenuItem>& items, Dlg& d) {
  for (const MenuItem& m : items) {
    if (m.id != 0) d.menu_state[m.id] = detail::MenuState{m.text, m.checked, !m.disabled};
    collect_menu(m.children, d);
  }
}

// ---- the observer ---------------------------------------------------------------

// Tells the observer about a window's first showing.
void tell_opened(Hwnd h) {
  // The observer hears once per window, and only once it is visible; the caption is copied under
  // the lock and the observer is called after it is released.
  std::string caption;
  {
    Lock l = lock();
    Dlg* d = detail::find_locked(h);
    if (!d || d->opened || !d->visible) return;
    d->opened = true;
    caption = d->caption;
  }
  if (detail::Observer* o = detail::observer()) o->window_opened(h, caption);
}

// Ends a modal dialog with `result` unless the program already ended it
// with a code of its own.
void end_modal(Hwnd h, int result) {
  // The lock is released before end_dialog, which takes it again.
  bool open = false;
  {
    Lock l = lock();
    Dlg* d = detail::find_locked(h);
    open = d && !d->ended;
  }
  if (open) end_dialog(h, result);
}

// The window's state leaves the table; the backend and the observer hear.
void forget(Hwnd h) {
  // The handle is dropped from `order` even when the table has no entry for it. The backend always
  // hears; the observer hears only about a window it was told had opened.
  bool opened = false;
  std::string caption;
  {
    Lock l = lock();
    auto& t = detail::table();
    auto it = t.dialogs.find(h);
    if (it != t.dialogs.end()) {
      opened = it->second->opened;
      caption = it->second->caption;
      t.dialogs.erase(it);
    }
    t.order.erase(std::remove(t.order.begin(), t.order.end(), h), t.order.end());
  }
  detail::backend().destroyed(h);
  if (opened)
    if (detail::Observer* o = detail::observer()) o->window_closed(h, caption);
}

// The procedure installed for every dialog: the program's procedure first,
// then the defaults of a dialog for what it left unhandled.
LParam dialog_proc(const std::shared_ptr<WindowProc>& proc, Hwnd h, unsigned msg, WParam wp, LParam lp) {
  // A nonzero answer from the program's procedure means handled, and the defaults are skipped.
  // WM_DESTROY always removes the model state, whatever the procedure answers.
  LParam r = (*proc) ? (*proc)(h, msg, wp, lp) : 0;
  if (msg == WM_DESTROY) {
    forget(h);
    return r;
  }
  if (r != 0) return r;
  // The is_window check matters because the procedure's Cancel handling may already have destroyed
  // the window.
  if (msg == WM_CLOSE) {
    // A modal dialog's close box is its Cancel; left unhandled, it ends the
    // dialog even when the template has no Cancel button.
    if (!is_modal(h))
      destroy_window(h);
    else if (notify(h, IDCANCEL, BN_CLICKED) == 0 && is_window(h))
      end_modal(h, IDCANCEL);
  } else if (msg == WM_COMMAND && hiword(static_cast<LParam>(wp)) == BN_CLICKED && lp == 0 &&
             (loword(static_cast<LParam>(wp)) == IDOK || loword(static_cast<LParam>(wp)) == IDCANCEL) && is_modal(h) &&
             has_control(h, loword(static_cast<LParam>(wp)))) {
    end_modal(h, loword(static_cast<LParam>(wp)));
  }
  return 0;
}

// Where the window goes on the screen: centred, at x/y, or over the whole
// screen for a background window.
Rect placement(const Template& t, Frame frame) {
  // Centred on a 1920 x 1080 screen at 0,0, a 400 x 300 template lands at 760,390.
  Rect s = detail::backend().screen_rect();
  if (frame == Frame::Background) return s;
  if (!t.centered) return Rect{t.x, t.y, t.width, t.height};
  return Rect{s.x + (s.w - t.width) / 2, s.y + (s.h - t.height) / 2, t.width, t.height};
}

// Null when the template cannot be flattened; the reason is discarded. A resizable template always
// gets the Resizable frame, whatever frame it names.
std::shared_ptr<Dlg> dialog_of(const Template& t, WindowProc proc, Hwnd owner, bool modal) {
  auto d = std::make_shared<Dlg>();
  std::string err;
  int group = 0;
  if (!flatten(t.controls, Place{}, *d, group, err)) return nullptr;
  d->menu = t.menu;
  collect_menu(t.menu, *d);
  d->owner = owner;
  d->thread = std::this_thread::get_id();
  d->proc = std::make_shared<WindowProc>(std::move(proc));
  d->caption = t.caption;
  d->width = t.width;
  d->height = t.height;
  d->frame = t.resizable ? Frame::Resizable : t.frame;
  d->resizable = d->frame == Frame::Resizable;
  d->topmost = t.topmost;
  d->centered = t.centered;
  d->icon = t.icon;
  d->modal = modal;
  d->wrect = placement(t, d->frame);
  return d;
}

// The dialog is in the table before WM_INITDIALOG, so the procedure can already use the control
// functions then; it is shown afterwards only if initialization did not destroy it. Returns 0 when
// the template is invalid.
Hwnd create_impl(const Template& t, WindowProc proc, Hwnd owner, bool visible, bool modal) {
  std::shared_ptr<Dlg> d = dialog_of(t, std::move(proc), owner, modal);
  if (!d) return 0;
  auto p = d->proc;
  // The closure holds its own share of the procedure, so it outlives the table entry that forget()
  // erases during WM_DESTROY.
  Hwnd h = create_window([p](Hwnd w, unsigned m, WParam a, LParam b) { return dialog_proc(p, w, m, a, b); });
  d->hwnd = h;
  {
    Lock l = lock();
    auto& tb = detail::table();
    tb.dialogs[h] = d;
    tb.order.push_back(h);
  }
  detail::backend().created(h);
  send(h, WM_INITDIALOG, 0, 0);
  if (visible && is_window(h)) show_window(h, true);
  return h;
}

}  // namespace

// ---------------------------------------------------------------------------

Rect dlu(int x, int y, int w, int h) {
  // Horizontal units are a quarter of the base width and vertical ones an eighth of the base
  // height, truncated: with 6 x 13 base units, dlu(8, 8, 0, 0) is at 12,13.
  Rect bu = detail::backend().base_units();
  if (bu.w <= 0 || bu.h <= 0) bu = Rect{0, 0, 6, 13};  // a backend without a font yet
  return Rect{x * bu.w / 4, y * bu.h / 8, w * bu.w / 4, h * bu.h / 8};
}

namespace {
Control make(Kind k, int id, std::string text, Rect r, unsigned style) {
  Control c;
  c.kind = k;
  c.id = id;
  c.text = std::move(text);
  c.rect = r;
  c.style = style;
  return c;
}
}  // namespace

Control static_text(int id, std::string text, Rect r, unsigned style) {
  return make(Kind::Static, id, std::move(text), r, style);
}
Control button(int id, std::string text, Rect r, unsigned style) {
  return make(Kind::Button, id, std::move(text), r, style);
}
Control check_box(int id, std::string text, Rect r, unsigned style) {
  return make(Kind::CheckBox, id, std::move(text), r, style);
}
Control radio(int id, std::string text, Rect r, unsigned style) {
  return make(Kind::Radio, id, std::move(text), r, style);
}
Control edit(int id, std::string text, Rect r, unsigned style) {
  return make(Kind::Edit, id, std::move(text), r, style);
}
Control combo(int id, Rect r, unsigned style) { return make(Kind::Combo, id, "", r, style); }
Control list_box(int id, Rect r, unsigned style) { return make(Kind::ListBox, id, "", r, style); }
Control list_view(int id, Rect r, unsigned style) { return make(Kind::ListView, id, "", r, style); }
Control tree_view(int id, Rect r, unsigned style) { return make(Kind::TreeView, id, "", r, style); }
Control tab(int id, Rect r, std::vector<TabPage> pages, unsigned style) {
  Control c = make(Kind::Tab, id, "", r, style);
  c.pages = std::move(pages);
  return c;
}
Control progress(int id, Rect r, unsigned style) { return make(Kind::Progress, id, "", r, style); }
Control group_box(int id, std::string text, Rect r, unsigned style) {
  return make(Kind::GroupBox, id, std::move(text), r, style);
}
Control status_bar(int id, std::string text, Rect r, unsigned style) {
  return make(Kind::StatusBar, id, std::move(text), r, style);
}
Control image(int id, Rect r, Picture pic, unsigned style) {
  Control c = make(Kind::Image, id, "", r, style);
  c.picture = std::move(pic);
  return c;
}
Control animation(int id, Rect r, Picture pic, unsigned style) {
  Control c = make(Kind::Animation, id, "", r, style);
  c.picture = std::move(pic);
  return c;
}
Control panel(int id, Rect r, std::vector<Control> children, unsigned style) {
  Control c = make(Kind::Panel, id, "", r, style);
  c.children = std::move(children);
  return c;
}
Control tool_bar(int id, Rect r, std::vector<ToolButton> tools, unsigned style) {
  Control c = make(Kind::ToolBar, id, "", r, style);
  c.tools = std::move(tools);
  return c;
}
Control splitter(int id, Rect r, Control left, Control right, unsigned style) {
  Control c = make(Kind::Splitter, id, "", r, style);
  c.children = {std::move(left), std::move(right)};
  return c;
}
MenuItem menu_popup(std::string text, std::vector<MenuItem> children) {
  MenuItem m;
  m.text = std::move(text);
  m.children = std::move(children);
  return m;
}
MenuItem menu_command(std::string text, int id, bool checked, bool disabled) {
  MenuItem m;
  m.text = std::move(text);
  m.id = id;
  m.checked = checked;
  m.disabled = disabled;
  return m;
}
// A separator is an empty item: no text and id 0.
MenuItem menu_separator() { return MenuItem{}; }

// ---- windows ----------------------------------------------------------------

Hwnd create_dialog(const Template& t, WindowProc proc, Hwnd owner, bool visible) {
  return create_impl(t, std::move(proc), owner, visible, false);
}

// Returns -1 when the template is invalid, otherwise the end_dialog code, or IDCANCEL when the
// window vanished without one. The owner is disabled during the nested loop and re-enabled only if
// it was enabled before, so an owner disabled by the caller stays so.
int do_modal(const Template& t, WindowProc proc, Hwnd owner) {
  const bool owner_was_enabled = owner && is_window_enabled(owner);
  if (owner_was_enabled) enable_window(owner, false);
  Hwnd h = create_impl(t, std::move(proc), owner, true, true);
  if (!h) {
    if (owner_was_enabled) enable_window(owner, true);
    return -1;
  }
  auto ended = [h] {
    Lock l = lock();
    Dlg* d = detail::find_locked(h);
    return !d || d->ended;
  };
  EventLoop::current().run_until(ended);
  int result = IDCANCEL;
  {
    Lock l = lock();
    if (Dlg* d = detail::find_locked(h)) result = d->ended ? d->result : IDCANCEL;
  }
  if (is_window(h)) destroy_window(h);
  if (owner_was_enabled) enable_window(owner, true);
  return result;
}

// A modal dialog is only marked ended and hidden here; do_modal's loop sees the flag and destroys
// the window. Any other dialog is destroyed at once.
bool end_dialog(Hwnd h, int result) {
  bool modal = false;
  {
    Lock l = lock();
    Dlg* d = detail::find_locked(h);
    if (!d) return false;
    modal = d->modal;
    if (modal) {
      d->ended = true;
      d->result = result;
      d->visible = false;
    }
  }
  if (modal) {
    tell(h, 0);
    return true;
  }
  return destroy_window(h);
}

bool is_dialog(Hwnd h) {
  Lock l = lock();
  return detail::find_locked(h) != nullptr;
}
bool is_modal(Hwnd h) {
  Lock l = lock();
  Dlg* d = detail::find_locked(h);
  return d && d->modal;
}

// Walks from the newest handle back, picking the first dialog that is visible, owned by the
// calling thread and still a window; bring_to_front moves a handle to the end.
Hwnd top_dialog() {
  Lock l = lock();
  auto& t = detail::table();
  for (auto it = t.order.rbegin(); it != t.order.rend(); ++it) {
    auto f = t.dialogs.find(*it);
    if (f != t.dialogs.end() && f->second->visible && on_thread(*f->second) && is_window(*it)) return *it;
  }
  return 0;
}

bool set_caption(Hwnd h, const std::string& text) {
  // Setters here pass true as with_dlg's last argument and getters pass false.
  return with_dlg(
      h,
      [&](Dlg& d) {
        d.caption = text;
        return true;
      },
      true);
}
std::string get_caption(Hwnd h) {
  return with_dlg(
      h, [](Dlg& d) { return d.caption; }, false);
}
// The model changes first, then tell_opened reports a first showing to the observer.
bool show_window(Hwnd h, bool visible) {
  if (!with_dlg(
          h,
          [&](Dlg& d) {
            d.visible = visible;
            return true;
          },
          true))
    return false;
  if (visible) tell_opened(h);
  return true;
}
bool is_window_visible(Hwnd h) {
  return with_dlg(
      h, [](Dlg& d) { return d.visible; }, false);
}
bool enable_window(Hwnd h, bool on) {
  return with_dlg(
      h,
      [&](Dlg& d) {
        d.enabled = on;
        return true;
      },
      true);
}
bool is_window_enabled(Hwnd h) {
  return with_dlg(
      h, [](Dlg& d) { return d.enabled; }, false);
}
bool set_window_rect(Hwnd h, Rect r) {
  // Negative sizes are refused without touching the model.
  if (r.w < 0 || r.h < 0) return false;
  return with_dlg(
      h,
      [&](Dlg& d) {
        d.wrect = r;
        return true;
      },
      true);
}
Rect get_window_rect(Hwnd h) {
  return with_dlg(
      h, [](Dlg& d) { return d.wrect; }, false);
}
bool set_topmost(Hwnd h, bool on) {
  return with_dlg(
      h,
      [&](Dlg& d) {
        d.topmost = on;
        return true;
      },
      true);
}
bool is_topmost(Hwnd h) {
  return with_dlg(
      h, [](Dlg& d) { return d.topmost; }, false);
}
bool set_window_icon(Hwnd h, const Picture& icon) {
  return with_dlg(
      h,
      [&](Dlg& d) {
        d.icon = icon;
        return true;
      },
      true);
}

// Moving the handle to the end makes it top_dialog's first candidate. The backend hears about the
// program only if it was minimized.
bool bring_to_front(Hwnd h) {
  bool restored = false;
  {
    Lock l = lock();
    Dlg* d = detail::find_locked(h);
    if (!d) return false;
    auto& t = detail::table();
    t.order.erase(std::remove(t.order.begin(), t.order.end(), h), t.order.end());
    t.order.push_back(h);
    // Raising a window of a minimized program restores the program.
    restored = std::exchange(t.app.minimized, false);
  }
  tell(h, 0);
  if (restored) detail::backend().app_changed();
  return true;
}

// ---- the program's windows as a whole ----------------------------------------------

namespace {
// Changes the program-wide state under the lock; tells the backend when
// `f` reports a change.
template <class F>
bool change_app(F f) {
  // `f` runs under the lock; the backend is told after release, and only when `f` returns true.
  bool changed = false;
  {
    Lock l = lock();
    changed = f(detail::table().app);
  }
  if (changed) detail::backend().app_changed();
  return changed;
}
}  // namespace

bool minimize_app() {
  // Reports true even when already minimized; the backend hears only on the change.
  change_app([](detail::AppState& a) { return !std::exchange(a.minimized, true); });
  return true;
}
bool is_app_minimized() { return detail::app_state().minimized; }
void set_wait_cursor(bool on) {
  // An extra "off" is ignored rather than hiding a later "on".
  change_app([on](detail::AppState& a) {
    // A counter, so nested on/off pairs balance: on, on, off leaves 1 and the cursor stays; the
    // backend hears only when the count crosses between 0 and 1.
    const int before = a.wait_cursor;
    a.wait_cursor = on ? a.wait_cursor + 1 : std::max(0, a.wait_cursor - 1);
    return (before > 0) != (a.wait_cursor > 0);
  });
}
bool wait_cursor_shown() { return detail::app_state().wait_cursor > 0; }
void beep() {
  {
    // Counted under the lock; the backend beeps after it is released.
    Lock l = lock();
    ++detail::table().app.beeps;
  }
  detail::backend().beep();
}
Rect screen_rect() { return detail::backend().screen_rect(); }

bool control_outside(Hwnd h, int id) {
  // Compared with the template's width and height: in a 300-wide dialog, a control at x 250 that
  // is 60 wide lies outside.
  return read_ctl(h, id, [](Dlg& d, Ctl& c) {
    const Rect r = c.rect;
    return r.x < 0 || r.y < 0 || r.x + r.w > d.width || r.y + r.h > d.height;
  });
}

}  // namespace plat::ui
