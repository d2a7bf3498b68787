// The window model: dialogs from templates, control state by id.
//
// Every dialog's state sits in one table guarded by one mutex, so worker
// threads may update controls while the window's thread reads them. The
// lock is never held while a window procedure or a backend runs: changes are
// made under the lock, then the backend is told (changed()), then, for user
// actions, the notification is sent to the procedure.
#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdlib>
#include <optional>
#include <set>

#include "platform/ui/backend.h"

namespace plat::ui {

using detail::Ctl;
using detail::Dlg;
using detail::Row;
using detail::TreeNode;

namespace detail {

namespace {
struct Table {
  std::map<Hwnd, std::shared_ptr<Dlg>> dialogs;
  std::vector<Hwnd> order;   // creation order, for top_dialog()
};
Table& table() {
  static Table* t = new Table;   // lives to the end of the process
  return *t;
}
}  // namespace

std::mutex& model_mutex() {
  static std::mutex* m = new std::mutex;
  return *m;
}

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

bool Dlg::shown(const Ctl& c) const {
  if (!c.visible) return false;
  if (c.tab < 0) return true;
  const Ctl& t = ctls[static_cast<std::size_t>(c.tab)];
  return t.cur_page == c.page && shown(t);
}

}  // namespace detail

namespace {

using Lock = std::unique_lock<std::mutex>;

Lock lock() { return Lock(detail::model_mutex()); }

bool lower_less(const std::string& a, const std::string& b) {
  return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    return std::tolower(static_cast<unsigned char>(x)) < std::tolower(static_cast<unsigned char>(y));
  });
}
bool lower_prefix(const std::string& s, const std::string& prefix, bool exact) {
  if (exact ? s.size() != prefix.size() : s.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(s[i])) != std::tolower(static_cast<unsigned char>(prefix[i])))
      return false;
  return true;
}

bool is_list_kind(Kind k) { return k == Kind::ListBox || k == Kind::ListView || k == Kind::Combo; }
bool has_text(Kind k) {
  return k == Kind::Static || k == Kind::Button || k == Kind::CheckBox || k == Kind::Radio ||
         k == Kind::Edit || k == Kind::Combo || k == Kind::GroupBox || k == Kind::StatusBar;
}

void tell(Hwnd h, int id) { detail::backend().changed(h, id); }

// Runs `f(Dlg&, Ctl&)` under the lock for an existing control of an
// accepted kind; tells the backend when `f` reports a change.
template <class F>
auto with_ctl(Hwnd h, int id, F f, bool notify_change = true) -> decltype(f(std::declval<Dlg&>(), std::declval<Ctl&>())) {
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

// ---- template flattening ---------------------------------------------------

bool flatten(const std::vector<Control>& in, int tab, int page, Dlg& d, int& group, std::string& err) {
  bool prev_radio = false;
  for (const Control& c : in) {
    if (!c.pages.empty() && c.kind != Kind::Tab) {
      err = "pages on a control that is not a tab";
      return false;
    }
    Ctl x;
    x.kind = c.kind;
    x.id = c.id;
    x.text = c.text;
    x.rect = c.rect;
    x.style = c.style;
    x.enabled = !(c.style & kDisabled);
    x.visible = !(c.style & kHidden);
    x.tab = tab;
    x.page = page;
    if (c.kind == Kind::Radio) {
      if (!prev_radio || (c.style & kGroup)) ++group;
      x.group = group;
    }
    prev_radio = c.kind == Kind::Radio;
    if (c.kind == Kind::TreeView) x.nodes[kRoot] = TreeNode{};
    if (c.kind == Kind::ListBox || c.kind == Kind::Combo) x.columns.push_back({"", c.rect.w});
    if (c.kind == Kind::Tab) {
      for (const TabPage& p : c.pages) x.page_titles.push_back(p.title);
      x.cur_page = c.pages.empty() ? -1 : 0;
    }
    if (c.id > 0) {
      if (d.by_id.count(c.id)) {
        err = "two controls with id " + std::to_string(c.id);
        return false;
      }
      d.by_id[c.id] = static_cast<int>(d.ctls.size());
    }
    const int self = static_cast<int>(d.ctls.size());
    d.ctls.push_back(std::move(x));
    for (std::size_t p = 0; p < c.pages.size(); ++p)
      if (!flatten(c.pages[p].controls, self, static_cast<int>(p), d, group, err)) return false;
  }
  return true;
}

void collect_menu(const std::vector<MenuItem>& items, Dlg& d) {
  for (const MenuItem& m : items) {
    if (m.id != 0) d.menu_state[m.id] = detail::MenuState{m.text, m.checked, !m.disabled};
    collect_menu(m.children, d);
  }
}

LParam send(Hwnd h, unsigned msg, WParam wp, LParam lp) { return send_message(h, msg, wp, lp).value_or(0); }

LParam notify(Hwnd h, int id, std::uint16_t code, LParam lp = 0) {
  return send(h, WM_COMMAND, make_wparam(static_cast<std::uint16_t>(id), code), lp);
}

// The procedure installed for every dialog: the program's procedure first,
// then the defaults of a dialog for what it left unhandled.
LParam dialog_proc(const std::shared_ptr<WindowProc>& proc, Hwnd h, unsigned msg, WParam wp, LParam lp) {
  LParam r = (*proc) ? (*proc)(h, msg, wp, lp) : 0;
  if (msg == WM_DESTROY) {
    {
      Lock l = lock();
      auto& t = detail::table();
      t.dialogs.erase(h);
      t.order.erase(std::remove(t.order.begin(), t.order.end(), h), t.order.end());
    }
    detail::backend().destroyed(h);
    return r;
  }
  if (r != 0) return r;
  if (msg == WM_CLOSE) {
    // A modal dialog's close box is its Cancel; left unhandled, it ends the
    // dialog even when the template has no Cancel button.
    if (!is_modal(h))
      destroy_window(h);
    else if (notify(h, IDCANCEL, BN_CLICKED) == 0 && is_window(h))
      end_dialog(h, IDCANCEL);
  } else if (msg == WM_COMMAND && hiword(static_cast<LParam>(wp)) == BN_CLICKED && lp == 0 &&
             (loword(static_cast<LParam>(wp)) == IDOK || loword(static_cast<LParam>(wp)) == IDCANCEL) &&
             is_modal(h) && has_control(h, loword(static_cast<LParam>(wp)))) {
    end_dialog(h, loword(static_cast<LParam>(wp)));
  }
  return 0;
}

Hwnd create_impl(const Template& t, WindowProc proc, Hwnd owner, bool visible, bool modal) {
  auto d = std::make_shared<Dlg>();
  std::string err;
  int group = 0;
  if (!flatten(t.controls, -1, -1, *d, group, err)) return 0;
  d->menu = t.menu;
  collect_menu(t.menu, *d);
  d->owner = owner;
  d->thread = std::this_thread::get_id();
  d->proc = std::make_shared<WindowProc>(std::move(proc));
  d->caption = t.caption;
  d->width = t.width;
  d->height = t.height;
  d->resizable = t.resizable;
  d->topmost = t.topmost;
  d->centered = t.centered;
  d->modal = modal;
  Rect s = detail::backend().screen_rect();
  d->wrect = Rect{t.centered ? s.x + (s.w - t.width) / 2 : 0, t.centered ? s.y + (s.h - t.height) / 2 : 0, t.width,
                  t.height};
  auto p = d->proc;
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

bool on_thread(const Dlg& d) { return d.thread == std::this_thread::get_id(); }

}  // namespace

// ---------------------------------------------------------------------------

Rect dlu(int x, int y, int w, int h) { return Rect{x * 6 / 4, y * 13 / 8, w * 6 / 4, h * 13 / 8}; }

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

Control static_text(int id, std::string text, Rect r, unsigned style) { return make(Kind::Static, id, std::move(text), r, style); }
Control button(int id, std::string text, Rect r, unsigned style) { return make(Kind::Button, id, std::move(text), r, style); }
Control check_box(int id, std::string text, Rect r, unsigned style) { return make(Kind::CheckBox, id, std::move(text), r, style); }
Control radio(int id, std::string text, Rect r, unsigned style) { return make(Kind::Radio, id, std::move(text), r, style); }
Control edit(int id, std::string text, Rect r, unsigned style) { return make(Kind::Edit, id, std::move(text), r, style); }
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
Control group_box(int id, std::string text, Rect r, unsigned style) { return make(Kind::GroupBox, id, std::move(text), r, style); }
Control status_bar(int id, std::string text, Rect r, unsigned style) { return make(Kind::StatusBar, id, std::move(text), r, style); }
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
MenuItem menu_separator() { return MenuItem{}; }

// ---- windows ----------------------------------------------------------------

Hwnd create_dialog(const Template& t, WindowProc proc, Hwnd owner, bool visible) {
  return create_impl(t, std::move(proc), owner, visible, false);
}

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
  return with_dlg(h, [&](Dlg& d) { d.caption = text; return true; }, true);
}
std::string get_caption(Hwnd h) {
  return with_dlg(h, [](Dlg& d) { return d.caption; }, false);
}
bool show_window(Hwnd h, bool visible) {
  return with_dlg(h, [&](Dlg& d) { d.visible = visible; return true; }, true);
}
bool is_window_visible(Hwnd h) {
  return with_dlg(h, [](Dlg& d) { return d.visible; }, false);
}
bool enable_window(Hwnd h, bool on) {
  return with_dlg(h, [&](Dlg& d) { d.enabled = on; return true; }, true);
}
bool is_window_enabled(Hwnd h) {
  return with_dlg(h, [](Dlg& d) { return d.enabled; }, false);
}
bool set_window_rect(Hwnd h, Rect r) {
  if (r.w < 0 || r.h < 0) return false;
  return with_dlg(h, [&](Dlg& d) { d.wrect = r; return true; }, true);
}
Rect get_window_rect(Hwnd h) {
  return with_dlg(h, [](Dlg& d) { return d.wrect; }, false);
}
bool set_topmost(Hwnd h, bool on) {
  return with_dlg(h, [&](Dlg& d) { d.topmost = on; return true; }, true);
}
bool bring_to_front(Hwnd h) {
  bool ok = false;
  {
    Lock l = lock();
    Dlg* d = detail::find_locked(h);
    if (d) {
      ok = true;
      auto& o = detail::table().order;
      o.erase(std::remove(o.begin(), o.end(), h), o.end());
      o.push_back(h);
    }
  }
  if (ok) tell(h, 0);
  return ok;
}
Rect screen_rect() { return detail::backend().screen_rect(); }

// ---- any control ------------------------------------------------------------

bool has_control(Hwnd h, int id) {
  return read_ctl(h, id, [](Dlg&, Ctl&) { return true; });
}
std::optional<Kind> control_kind(Hwnd h, int id) {
  return read_ctl(h, id, [](Dlg&, Ctl& c) { return std::optional<Kind>(c.kind); });
}

bool set_text(Hwnd h, int id, const std::string& text) {
  return with_ctl(h, id, [&](Dlg&, Ctl& c) {
    if (!has_text(c.kind)) return false;
    c.text = text;
    return true;
  });
}
std::string get_text(Hwnd h, int id) {
  return read_ctl(h, id, [](Dlg&, Ctl& c) { return has_text(c.kind) ? c.text : std::string(); });
}
std::optional<long> get_int(Hwnd h, int id) {
  if (!has_control(h, id)) return std::nullopt;
  std::string s = get_text(h, id);
  std::size_t a = s.find_first_not_of(" \t");
  std::size_t b = s.find_last_not_of(" \t");
  if (a == std::string::npos) return std::nullopt;
  s = s.substr(a, b - a + 1);
  errno = 0;
  char* end = nullptr;
  long v = std::strtol(s.c_str(), &end, 10);
  if (errno == ERANGE || end != s.c_str() + s.size() || !std::isdigit(static_cast<unsigned char>(s.back())))
    return std::nullopt;
  return v;
}
bool set_int(Hwnd h, int id, long value) { return set_text(h, id, std::to_string(value)); }
bool set_limit(Hwnd h, int id, int max_chars) {
  if (max_chars < 0) return false;
  return with_ctl(h, id, [&](Dlg&, Ctl& c) {
    if (c.kind != Kind::Edit && c.kind != Kind::Combo) return false;
    c.limit = max_chars;
    return true;
  }, false);
}

namespace {
// Under the lock: sets a check state; radio buttons clear their group.
bool check_locked(Dlg& d, Ctl& c, bool on) {
  if (c.kind != Kind::CheckBox && c.kind != Kind::Radio) return false;
  if (c.kind == Kind::Radio && on)
    for (Ctl& o : d.ctls)
      if (o.kind == Kind::Radio && o.group == c.group) o.checked = false;
  c.checked = on;
  return true;
}
// The ids of the radio buttons in c's group (to tell the backend).
std::vector<int> group_ids(Dlg& d, Ctl& c) {
  std::vector<int> ids;
  if (c.kind == Kind::Radio)
    for (Ctl& o : d.ctls)
      if (o.kind == Kind::Radio && o.group == c.group && o.id > 0) ids.push_back(o.id);
  return ids;
}
}  // namespace

bool check(Hwnd h, int id, bool on) {
  std::vector<int> others;
  bool ok = with_ctl(h, id, [&](Dlg& d, Ctl& c) {
    if (!check_locked(d, c, on)) return false;
    others = group_ids(d, c);
    return true;
  });
  for (int o : others)
    if (o != id) tell(h, o);
  return ok;
}
bool is_checked(Hwnd h, int id) {
  return read_ctl(h, id, [](Dlg&, Ctl& c) { return c.checked; });
}
bool enable(Hwnd h, int id, bool on) {
  return with_ctl(h, id, [&](Dlg&, Ctl& c) { c.enabled = on; return true; });
}
bool is_enabled(Hwnd h, int id) {
  return read_ctl(h, id, [](Dlg&, Ctl& c) { return c.enabled; });
}
bool show(Hwnd h, int id, bool on) {
  return with_ctl(h, id, [&](Dlg&, Ctl& c) { c.visible = on; return true; });
}
bool is_visible(Hwnd h, int id) {
  return read_ctl(h, id, [](Dlg&, Ctl& c) { return c.visible; });
}
bool is_shown(Hwnd h, int id) {
  return read_ctl(h, id, [](Dlg& d, Ctl& c) { return d.shown(c); });
}
bool set_control_rect(Hwnd h, int id, Rect r) {
  if (r.w < 0 || r.h < 0) return false;
  return with_ctl(h, id, [&](Dlg&, Ctl& c) { c.rect = r; return true; });
}
Rect get_control_rect(Hwnd h, int id) {
  return read_ctl(h, id, [](Dlg&, Ctl& c) { return c.rect; });
}
bool set_color(Hwnd h, int id, long rgb) {
  if (rgb < -1 || rgb > 0xFFFFFF) return false;
  return with_ctl(h, id, [&](Dlg&, Ctl& c) { c.color = rgb; return true; });
}
long get_color(Hwnd h, int id) {
  std::optional<long> v = read_ctl(h, id, [](Dlg&, Ctl& c) { return std::optional<long>(c.color); });
  return v.value_or(-1);
}

// ---- list items -------------------------------------------------------------

namespace {
int columns_of(const Ctl& c) { return std::max<int>(1, static_cast<int>(c.columns.size())); }
bool valid_row(const Ctl& c, int index) { return index >= 0 && index < static_cast<int>(c.rows.size()); }
int insert_row(Ctl& c, int index, const std::string& text, int image) {
  if (!is_list_kind(c.kind) || index < 0) return -1;
  Row r;
  r.sub.assign(static_cast<std::size_t>(columns_of(c)), std::string());
  r.sub[0] = text;
  r.image = image;
  int at = std::min<int>(index, static_cast<int>(c.rows.size()));
  if (c.style & kSort) {
    auto it = std::upper_bound(c.rows.begin(), c.rows.end(), text,
                               [](const std::string& t, const Row& row) { return lower_less(t, row.sub[0]); });
    at = static_cast<int>(it - c.rows.begin());
  }
  c.rows.insert(c.rows.begin() + at, std::move(r));
  return at;
}
void select_locked(Ctl& c, int index) {
  for (Row& r : c.rows) r.selected = false;
  if (valid_row(c, index)) {
    c.rows[static_cast<std::size_t>(index)].selected = true;
    if (c.kind == Kind::Combo) c.text = c.rows[static_cast<std::size_t>(index)].sub[0];
  }
}
int first_selected(const Ctl& c) {
  for (std::size_t i = 0; i < c.rows.size(); ++i)
    if (c.rows[i].selected) return static_cast<int>(i);
  return -1;
}
}  // namespace

int list_add_column(Hwnd h, int id, const std::string& title, int width) {
  std::optional<int> r = with_ctl(h, id, [&](Dlg&, Ctl& c) -> std::optional<int> {
    if (c.kind != Kind::ListView || width < 0 || static_cast<int>(c.columns.size()) >= detail::kMaxSubItems)
      return std::nullopt;
    c.columns.push_back({title, width});
    for (Row& row : c.rows)
      if (row.sub.size() < c.columns.size()) row.sub.resize(c.columns.size());
    return static_cast<int>(c.columns.size()) - 1;
  });
  return r.value_or(-1);
}
int list_column_count(Hwnd h, int id) {
  return read_ctl(h, id, [](Dlg&, Ctl& c) {
    return std::optional<int>(c.kind == Kind::ListView ? static_cast<int>(c.columns.size()) : -1);
  }).value_or(-1);
}
std::string list_column_title(Hwnd h, int id, int column) {
  return read_ctl(h, id, [&](Dlg&, Ctl& c) {
    return c.kind == Kind::ListView && column >= 0 && column < static_cast<int>(c.columns.size())
               ? c.columns[static_cast<std::size_t>(column)].title
               : std::string();
  });
}
int list_column_width(Hwnd h, int id, int column) {
  return read_ctl(h, id, [&](Dlg&, Ctl& c) {
    return std::optional<int>(c.kind == Kind::ListView && column >= 0 && column < static_cast<int>(c.columns.size())
                                  ? c.columns[static_cast<std::size_t>(column)].width
                                  : -1);
  }).value_or(-1);
}

int list_add(Hwnd h, int id, const std::string& text, int image) {
  return list_insert(h, id, INT_MAX, text, image);
}
int list_insert(Hwnd h, int id, int index, const std::string& text, int image) {
  return with_ctl(h, id, [&](Dlg&, Ctl& c) { return std::optional<int>(insert_row(c, index, text, image)); })
      .value_or(-1);
}
bool list_delete(Hwnd h, int id, int index) {
  return with_ctl(h, id, [&](Dlg&, Ctl& c) {
    if (!is_list_kind(c.kind) || !valid_row(c, index)) return false;
    c.rows.erase(c.rows.begin() + index);
    return true;
  });
}
bool list_clear(Hwnd h, int id) {
  return with_ctl(h, id, [](Dlg&, Ctl& c) {
    if (!is_list_kind(c.kind)) return false;
    c.rows.clear();
    return true;
  });
}
int list_count(Hwnd h, int id) {
  return read_ctl(h, id, [](Dlg&, Ctl& c) {
    return std::optional<int>(is_list_kind(c.kind) ? static_cast<int>(c.rows.size()) : -1);
  }).value_or(-1);
}
bool list_set_text(Hwnd h, int id, int index, int sub, const std::string& text) {
  return with_ctl(h, id, [&](Dlg&, Ctl& c) {
    if (!is_list_kind(c.kind) || !valid_row(c, index) || sub < 0) return false;
    if (sub >= (c.kind == Kind::ListView ? detail::kMaxSubItems : 1)) return false;
    Row& r = c.rows[static_cast<std::size_t>(index)];
    if (r.sub.size() <= static_cast<std::size_t>(sub)) r.sub.resize(static_cast<std::size_t>(sub) + 1);
    r.sub[static_cast<std::size_t>(sub)] = text;
    if (c.kind == Kind::Combo && r.selected) c.text = text;
    return true;
  });
}
std::string list_get_text(Hwnd h, int id, int index, int sub) {
  return read_ctl(h, id, [&](Dlg&, Ctl& c) {
    if (!is_list_kind(c.kind) || !valid_row(c, index) || sub < 0) return std::string();
    const Row& r = c.rows[static_cast<std::size_t>(index)];
    return static_cast<std::size_t>(sub) < r.sub.size() ? r.sub[static_cast<std::size_t>(sub)] : std::string();
  });
}
bool list_set_image(Hwnd h, int id, int index, int image) {
  return with_ctl(h, id, [&](Dlg&, Ctl& c) {
    if (!is_list_kind(c.kind) || !valid_row(c, index)) return false;
    c.rows[static_cast<std::size_t>(index)].image = image;
    return true;
  });
}
int list_get_image(Hwnd h, int id, int index) {
  return read_ctl(h, id, [&](Dlg&, Ctl& c) {
    return std::optional<int>(is_list_kind(c.kind) && valid_row(c, index) ? c.rows[static_cast<std::size_t>(index)].image
                                                                          : -1);
  }).value_or(-1);
}
bool list_set_data(Hwnd h, int id, int index, std::intptr_t data) {
  return with_ctl(h, id, [&](Dlg&, Ctl& c) {
    if (!is_list_kind(c.kind) || !valid_row(c, index)) return false;
    c.rows[static_cast<std::size_t>(index)].data = data;
    return true;
  }, false);
}
std::intptr_t list_get_data(Hwnd h, int id, int index) {
  return read_ctl(h, id, [&](Dlg&, Ctl& c) {
    return is_list_kind(c.kind) && valid_row(c, index) ? c.rows[static_cast<std::size_t>(index)].data
                                                       : std::intptr_t(0);
  });
}
bool list_select(Hwnd h, int id, int index) {
  return with_ctl(h, id, [&](Dlg&, Ctl& c) {
    if (!is_list_kind(c.kind) || (index != -1 && !valid_row(c, index))) return false;
    select_locked(c, index);
    return true;
  });
}
bool list_set_selected(Hwnd h, int id, int index, bool on) {
  return with_ctl(h, id, [&](Dlg&, Ctl& c) {
    if (!is_list_kind(c.kind) || !valid_row(c, index)) return false;
    if (on && !(c.style & kMultiSel)) {
      select_locked(c, index);
      return true;
    }
    c.rows[static_cast<std::size_t>(index)].selected = on;
    return true;
  });
}
bool list_is_selected(Hwnd h, int id, int index) {
  return read_ctl(h, id, [&](Dlg&, Ctl& c) {
    return is_list_kind(c.kind) && valid_row(c, index) && c.rows[static_cast<std::size_t>(index)].selected;
  });
}
int list_selection(Hwnd h, int id) {
  return read_ctl(h, id, [](Dlg&, Ctl& c) {
    return std::optional<int>(is_list_kind(c.kind) ? first_selected(c) : -1);
  }).value_or(-1);
}
std::vector<int> list_selected(Hwnd h, int id) {
  return read_ctl(h, id, [](Dlg&, Ctl& c) {
    std::vector<int> v;
    if (is_list_kind(c.kind))
      for (std::size_t i = 0; i < c.rows.size(); ++i)
        if (c.rows[i].selected) v.push_back(static_cast<int>(i));
    return v;
  });
}
int list_find(Hwnd h, int id, const std::string& text, bool exact, int start) {
  return read_ctl(h, id, [&](Dlg&, Ctl& c) {
    if (!is_list_kind(c.kind)) return std::optional<int>(-1);
    for (int i = std::max(0, start + 1); i < static_cast<int>(c.rows.size()); ++i)
      if (lower_prefix(c.rows[static_cast<std::size_t>(i)].sub[0], text, exact)) return std::optional<int>(i);
    return std::optional<int>(-1);
  }).value_or(-1);
}

// ---- tree -------------------------------------------------------------------

namespace {
TreeNode* node_of(Ctl& c, Node n) {
  if (c.kind != Kind::TreeView) return nullptr;
  auto it = c.nodes.find(n);
  return it == c.nodes.end() ? nullptr : &it->second;
}
void erase_subtree(Ctl& c, Node n) {
  auto it = c.nodes.find(n);
  if (it == c.nodes.end()) return;
  std::vector<Node> kids = it->second.children;
  for (Node k : kids) erase_subtree(c, k);
  if (c.tree_sel == n) c.tree_sel = 0;
  c.nodes.erase(n);
}
}  // namespace

Node tree_insert(Hwnd h, int id, Node parent, const std::string& text, int image, Node after) {
  return with_ctl(h, id, [&](Dlg&, Ctl& c) {
    TreeNode* p = node_of(c, parent);
    if (!p) return std::optional<Node>(0);
    Node n = c.next_node++;
    auto& kids = p->children;
    auto pos = kids.end();
    if (after == kRoot)
      pos = kids.begin();
    else if (after != kLast) {
      auto f = std::find(kids.begin(), kids.end(), after);
      if (f != kids.end()) pos = f + 1;
    }
    kids.insert(pos, n);
    TreeNode t;
    t.parent = parent;
    t.text = text;
    t.image = image;
    c.nodes[n] = std::move(t);
    return std::optional<Node>(n);
  }).value_or(0);
}
bool tree_delete(Hwnd h, int id, Node node) {
  return with_ctl(h, id, [&](Dlg&, Ctl& c) {
    TreeNode* t = node_of(c, node);
    if (!t || node == kRoot) return false;
    auto& sib = c.nodes[t->parent].children;
    sib.erase(std::remove(sib.begin(), sib.end(), node), sib.end());
    erase_subtree(c, node);
    return true;
  });
}
bool tree_clear(Hwnd h, int id) {
  return with_ctl(h, id, [](Dlg&, Ctl& c) {
    if (c.kind != Kind::TreeView) return false;
    c.nodes.clear();
    c.nodes[kRoot] = TreeNode{};
    c.tree_sel = 0;
    return true;
  });
}
bool tree_exists(Hwnd h, int id, Node node) {
  return read_ctl(h, id, [&](Dlg&, Ctl& c) { return node != kRoot && node_of(c, node) != nullptr; });
}
bool tree_set_text(Hwnd h, int id, Node node, const std::string& text) {
  return with_ctl(h, id, [&](Dlg&, Ctl& c) {
    TreeNode* t = node_of(c, node);
    if (!t || node == kRoot) return false;
    t->text = text;
    return true;
  });
}
std::string tree_get_text(Hwnd h, int id, Node node) {
  return read_ctl(h, id, [&](Dlg&, Ctl& c) {
    TreeNode* t = node_of(c, node);
    return t ? t->text : std::string();
  });
}
bool tree_set_image(Hwnd h, int id, Node node, int image) {
  return with_ctl(h, id, [&](Dlg&, Ctl& c) {
    TreeNode* t = node_of(c, node);
    if (!t || node == kRoot) return false;
    t->image = image;
    return true;
  });
}
int tree_get_image(Hwnd h, int id, Node node) {
  return read_ctl(h, id, [&](Dlg&, Ctl& c) {
    TreeNode* t = node_of(c, node);
    return std::optional<int>(t && node != kRoot ? t->image : -1);
  }).value_or(-1);
}
bool tree_set_data(Hwnd h, int id, Node node, std::intptr_t data) {
  return with_ctl(h, id, [&](Dlg&, Ctl& c) {
    TreeNode* t = node_of(c, node);
    if (!t || node == kRoot) return false;
    t->data = data;
    return true;
  }, false);
}
std::intptr_t tree_get_data(Hwnd h, int id, Node node) {
  return read_ctl(h, id, [&](Dlg&, Ctl& c) {
    TreeNode* t = node_of(c, node);
    return t ? t->data : std::intptr_t(0);
  });
}
std::vector<Node> tree_children(Hwnd h, int id, Node node) {
  return read_ctl(h, id, [&](Dlg&, Ctl& c) {
    TreeNode* t = node_of(c, node);
    return t ? t->children : std::vector<Node>();
  });
}
Node tree_parent(Hwnd h, int id, Node node) {
  return read_ctl(h, id, [&](Dlg&, Ctl& c) {
    TreeNode* t = node_of(c, node);
    return t && node != kRoot ? t->parent : Node(0);
  });
}
Node tree_next_sibling(Hwnd h, int id, Node node) {
  return read_ctl(h, id, [&](Dlg&, Ctl& c) {
    TreeNode* t = node_of(c, node);
    if (!t || node == kRoot) return Node(0);
    const auto& sib = c.nodes[t->parent].children;
    auto f = std::find(sib.begin(), sib.end(), node);
    return f != sib.end() && f + 1 != sib.end() ? *(f + 1) : Node(0);
  });
}
bool tree_expand(Hwnd h, int id, Node node, bool expanded) {
  return with_ctl(h, id, [&](Dlg&, Ctl& c) {
    TreeNode* t = node_of(c, node);
    if (!t || node == kRoot) return false;
    t->expanded = expanded;
    return true;
  });
}
bool tree_is_expanded(Hwnd h, int id, Node node) {
  return read_ctl(h, id, [&](Dlg&, Ctl& c) {
    TreeNode* t = node_of(c, node);
    return t && node != kRoot && t->expanded;
  });
}
bool tree_select(Hwnd h, int id, Node node) {
  return with_ctl(h, id, [&](Dlg&, Ctl& c) {
    if (c.kind != Kind::TreeView || (node != 0 && !node_of(c, node))) return false;
    c.tree_sel = node;
    // A selected node is made visible: its ancestors open.
    for (Node p = node ? c.nodes[node].parent : 0; p != kRoot; p = c.nodes[p].parent) c.nodes[p].expanded = true;
    return true;
  });
}
Node tree_selection(Hwnd h, int id) {
  return read_ctl(h, id, [](Dlg&, Ctl& c) { return c.kind == Kind::TreeView ? c.tree_sel : Node(0); });
}
int tree_count(Hwnd h, int id) {
  return read_ctl(h, id, [](Dlg&, Ctl& c) {
    return std::optional<int>(c.kind == Kind::TreeView ? static_cast<int>(c.nodes.size()) - 1 : -1);
  }).value_or(-1);
}

// ---- progress ----------------------------------------------------------------

bool progress_set_range(Hwnd h, int id, int lo, int hi) {
  return with_ctl(h, id, [&](Dlg&, Ctl& c) {
    if (c.kind != Kind::Progress || hi < lo) return false;
    c.lo = lo;
    c.hi = hi;
    c.pos = std::clamp(c.pos, lo, hi);
    return true;
  });
}
bool progress_set_pos(Hwnd h, int id, int pos) {
  return with_ctl(h, id, [&](Dlg&, Ctl& c) {
    if (c.kind != Kind::Progress) return false;
    c.pos = std::clamp(pos, c.lo, c.hi);
    return true;
  });
}
bool progress_set_step(Hwnd h, int id, int step) {
  return with_ctl(h, id, [&](Dlg&, Ctl& c) {
    if (c.kind != Kind::Progress) return false;
    c.step = step;
    return true;
  }, false);
}
bool progress_step(Hwnd h, int id) {
  return with_ctl(h, id, [&](Dlg&, Ctl& c) {
    if (c.kind != Kind::Progress) return false;
    long long p = static_cast<long long>(c.pos) + c.step;
    c.pos = static_cast<int>(std::clamp<long long>(p, c.lo, c.hi));
    return true;
  });
}
int progress_pos(Hwnd h, int id) {
  return read_ctl(h, id, [](Dlg&, Ctl& c) {
    return std::optional<int>(c.kind == Kind::Progress ? c.pos : -1);
  }).value_or(-1);
}
std::optional<std::pair<int, int>> progress_range(Hwnd h, int id) {
  return read_ctl(h, id, [](Dlg&, Ctl& c) {
    return c.kind == Kind::Progress ? std::optional<std::pair<int, int>>({c.lo, c.hi}) : std::nullopt;
  });
}

// ---- tabs ---------------------------------------------------------------------

namespace {
// Ids of the controls on a tab's pages (their shown state follows the page).
std::vector<int> page_ids(Dlg& d, int tab_index) {
  std::vector<int> ids;
  for (std::size_t i = 0; i < d.ctls.size(); ++i) {
    for (int t = d.ctls[i].tab; t >= 0; t = d.ctls[static_cast<std::size_t>(t)].tab)
      if (t == tab_index) {
        if (d.ctls[i].id > 0) ids.push_back(d.ctls[i].id);
        break;
      }
  }
  return ids;
}
}  // namespace

int tab_add(Hwnd h, int id, const std::string& title) {
  return with_ctl(h, id, [&](Dlg&, Ctl& c) {
    if (c.kind != Kind::Tab) return std::optional<int>(-1);
    c.page_titles.push_back(title);
    if (c.cur_page < 0) c.cur_page = 0;
    return std::optional<int>(static_cast<int>(c.page_titles.size()) - 1);
  }).value_or(-1);
}
int tab_count(Hwnd h, int id) {
  return read_ctl(h, id, [](Dlg&, Ctl& c) {
    return std::optional<int>(c.kind == Kind::Tab ? static_cast<int>(c.page_titles.size()) : -1);
  }).value_or(-1);
}
bool tab_select(Hwnd h, int id, int page) {
  std::vector<int> ids;
  bool ok = with_ctl(h, id, [&](Dlg& d, Ctl& c) {
    if (c.kind != Kind::Tab || page < 0 || page >= static_cast<int>(c.page_titles.size())) return false;
    c.cur_page = page;
    ids = page_ids(d, d.by_id[id]);
    return true;
  });
  for (int i : ids) tell(h, i);
  return ok;
}
int tab_selection(Hwnd h, int id) {
  return read_ctl(h, id, [](Dlg&, Ctl& c) {
    return std::optional<int>(c.kind == Kind::Tab ? c.cur_page : -1);
  }).value_or(-1);
}
std::string tab_title(Hwnd h, int id, int page) {
  return read_ctl(h, id, [&](Dlg&, Ctl& c) {
    return c.kind == Kind::Tab && page >= 0 && page < static_cast<int>(c.page_titles.size())
               ? c.page_titles[static_cast<std::size_t>(page)]
               : std::string();
  });
}

// ---- menu ---------------------------------------------------------------------

namespace {
template <class F>
auto with_menu(Hwnd h, int cmd, F f, bool notify_change) {
  return with_dlg(h, [&](Dlg& d) {
    auto it = d.menu_state.find(cmd);
    using R = decltype(f(it->second));
    if (it == d.menu_state.end()) return R{};
    return f(it->second);
  }, notify_change);
}
}  // namespace

bool menu_check(Hwnd h, int cmd, bool on) {
  return with_menu(h, cmd, [&](detail::MenuState& m) { m.checked = on; return true; }, true);
}
bool menu_is_checked(Hwnd h, int cmd) {
  return with_menu(h, cmd, [](detail::MenuState& m) { return m.checked; }, false);
}
bool menu_enable(Hwnd h, int cmd, bool on) {
  return with_menu(h, cmd, [&](detail::MenuState& m) { m.enabled = on; return true; }, true);
}
bool menu_is_enabled(Hwnd h, int cmd) {
  return with_menu(h, cmd, [](detail::MenuState& m) { return m.enabled; }, false);
}
bool menu_set_text(Hwnd h, int cmd, const std::string& text) {
  return with_menu(h, cmd, [&](detail::MenuState& m) { m.text = text; return true; }, true);
}
std::string menu_get_text(Hwnd h, int cmd) {
  return with_menu(h, cmd, [](detail::MenuState& m) { return m.text; }, false);
}
bool has_menu_item(Hwnd h, int cmd) {
  return with_menu(h, cmd, [](detail::MenuState&) { return true; }, false);
}

// ---- user actions ---------------------------------------------------------------

namespace user {
namespace {
// Under the lock: the control when the user can reach it now.
Ctl* reachable(Hwnd h, int id, Dlg** out = nullptr) {
  Dlg* d = detail::find_locked(h);
  if (!d || !on_thread(*d) || !d->enabled || !d->visible) return nullptr;
  Ctl* c = d->ctl(id);
  if (!c || !c->enabled || !d->shown(*c)) return nullptr;
  if (c->tab >= 0 && !d->ctls[static_cast<std::size_t>(c->tab)].enabled) return nullptr;
  if (out) *out = d;
  return c;
}
}  // namespace

bool click(Hwnd h, int id) {
  std::vector<int> changed;
  {
    Lock l = lock();
    Dlg* d = nullptr;
    Ctl* c = reachable(h, id, &d);
    if (!c) return false;
    if (c->kind == Kind::CheckBox) {
      c->checked = !c->checked;
      changed.push_back(id);
    } else if (c->kind == Kind::Radio) {
      check_locked(*d, *c, true);
      changed = group_ids(*d, *c);
    } else if (c->kind != Kind::Button) {
      return false;
    }
  }
  for (int i : changed) tell(h, i);
  notify(h, id, BN_CLICKED);
  return true;
}

bool type(Hwnd h, int id, const std::string& text) {
  std::uint16_t code = 0;
  {
    Lock l = lock();
    Ctl* c = reachable(h, id);
    if (!c) return false;
    if (c->kind == Kind::Edit) {
      if (c->style & kReadOnly) return false;
      if ((c->style & kNumber) &&
          !std::all_of(text.begin(), text.end(), [](char ch) { return std::isdigit(static_cast<unsigned char>(ch)); }))
        return false;
      code = EN_CHANGE;
    } else if (c->kind == Kind::Combo) {
      if (c->style & kDropDownList) return false;
      code = CBN_EDITCHANGE;
    } else {
      return false;
    }
    std::string t = text;
    if (c->limit > 0 && static_cast<int>(t.size()) > c->limit) t.resize(static_cast<std::size_t>(c->limit));
    if (!(c->style & kMultiLine) || c->kind != Kind::Edit) {
      std::size_t nl = t.find_first_of("\r\n");
      if (nl != std::string::npos) t.resize(nl);
    }
    if (t == c->text) return true;   // nothing changed: no notification
    c->text = t;
    if (c->kind == Kind::Combo) {
      for (Row& r : c->rows) r.selected = false;
    }
  }
  tell(h, id);
  notify(h, id, code);
  return true;
}

bool select(Hwnd h, int id, int index) {
  std::uint16_t code = 0;
  {
    Lock l = lock();
    Ctl* c = reachable(h, id);
    if (!c) return false;
    switch (c->kind) {
      case Kind::ListBox:
      case Kind::ListView:
      case Kind::Combo:
        if (index != -1 && !valid_row(*c, index)) return false;
        if (c->kind == Kind::Combo && index == -1) return false;
        select_locked(*c, index);
        code = c->kind == Kind::ListView ? LVN_ITEMCHANGED : c->kind == Kind::Combo ? CBN_SELCHANGE : LBN_SELCHANGE;
        break;
      case Kind::Tab:
        if (index < 0 || index >= static_cast<int>(c->page_titles.size())) return false;
        code = TCN_SELCHANGE;
        break;
      case Kind::TreeView:
        if (index == kRoot || !node_of(*c, index)) return false;
        code = TVN_SELCHANGED;
        break;
      default:
        return false;
    }
  }
  if (code == TCN_SELCHANGE)
    tab_select(h, id, index);
  else if (code == TVN_SELCHANGED)
    tree_select(h, id, index);
  else
    tell(h, id);
  notify(h, id, code, index);
  return true;
}

namespace {

// The kind of a control the user clicks on, with `index` a row of a list or
// a node of a tree (negative, or 0 for a tree: the control itself); nullopt
// when the control cannot be reached or holds no such item.
std::optional<Kind> clicked_kind(Hwnd h, int id, int index) {
  Lock l = lock();
  Ctl* c = reachable(h, id);
  if (!c) return std::nullopt;
  const Kind k = c->kind;
  if (index >= 0 && (k == Kind::ListBox || k == Kind::ListView) && !valid_row(*c, index)) return std::nullopt;
  if (index > 0 && k == Kind::TreeView && !node_of(*c, index)) return std::nullopt;
  return k;
}

}  // namespace

bool double_click(Hwnd h, int id, int index) {
  std::optional<Kind> kind = clicked_kind(h, id, index);
  if (!kind) return false;
  const Kind k = *kind;
  if (index >= 0 && (k == Kind::ListBox || k == Kind::ListView)) list_select(h, id, index);
  if (index > 0 && k == Kind::TreeView) tree_select(h, id, index);
  notify(h, id, k == Kind::ListBox ? LBN_DBLCLK : NM_DBLCLK, index < 0 ? 0 : index);
  return true;
}

bool right_click(Hwnd h, int id, int index) {
  std::optional<Kind> kind = clicked_kind(h, id, index);
  if (!kind) return false;
  const Kind k = *kind;
  // A list selects the row under the pointer; a tree leaves its selection.
  if (index >= 0 && k == Kind::ListView) list_select(h, id, index);
  notify(h, id, NM_RCLICK, index < 0 ? 0 : index);
  return true;
}

bool column_click(Hwnd h, int id, int column) {
  {
    Lock l = lock();
    Ctl* c = reachable(h, id);
    if (!c || c->kind != Kind::ListView || column < 0 || column >= static_cast<int>(c->columns.size()))
      return false;
  }
  notify(h, id, LVN_COLUMNCLICK, column);
  return true;
}

bool expand(Hwnd h, int id, Node node, bool expanded) {
  {
    Lock l = lock();
    Ctl* c = reachable(h, id);
    if (!c || c->kind != Kind::TreeView || node == kRoot || !node_of(*c, node)) return false;
  }
  tree_expand(h, id, node, expanded);
  notify(h, id, TVN_ITEMEXPANDED, node);
  return true;
}

bool press_enter(Hwnd h, int id) {
  int def = 0;
  {
    Lock l = lock();
    Dlg* d = detail::find_locked(h);
    if (!d || !on_thread(*d) || !d->enabled || !d->visible) return false;
    if (id != 0) {
      Ctl* c = reachable(h, id);
      if (!c || (c->kind != Kind::Edit && c->kind != Kind::Combo)) return false;
    }
    for (Ctl& c : d->ctls)
      if (c.kind == Kind::Button && (c.style & kDefault) && c.id > 0 && c.enabled && d->shown(c)) {
        def = c.id;
        break;
      }
  }
  if (id != 0) {
    if (notify(h, id, NM_RETURN) != 0) return true;
    // A multi-line edit takes Enter for itself; elsewhere it presses the
    // default button.
    Lock l = lock();
    Dlg* d = detail::find_locked(h);
    Ctl* c = d ? d->ctl(id) : nullptr;
    if (!c || (c->kind == Kind::Edit && (c->style & kMultiLine))) return true;
  }
  if (def) return click(h, def);
  if (is_modal(h)) notify(h, IDOK, BN_CLICKED);
  return true;
}

bool menu(Hwnd h, int cmd) {
  {
    Lock l = lock();
    Dlg* d = detail::find_locked(h);
    if (!d || !on_thread(*d) || !d->enabled) return false;
    auto it = d->menu_state.find(cmd);
    if (it == d->menu_state.end() || !it->second.enabled) return false;
  }
  send(h, WM_COMMAND, make_wparam(static_cast<std::uint16_t>(cmd), 0), 0);
  return true;
}

bool close(Hwnd h) {
  {
    Lock l = lock();
    Dlg* d = detail::find_locked(h);
    if (!d || !on_thread(*d)) return false;
  }
  send(h, WM_CLOSE, 0, 0);
  return true;
}
}  // namespace user

}  // namespace plat::ui
