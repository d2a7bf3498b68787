// The window model: what the user does. Each action checks that the user
// can reach the control now (window's thread, window and control enabled
// and shown), changes the state as the user would, tells the backend, then
// sends the notification to the window's procedure, never under the lock.
#include <algorithm>
#include <cctype>
#include <cstdint>
#include <optional>
#include <utility>

#include "platform/ui/model_internal.h"

namespace plat::ui {

using namespace model_impl;

namespace user {
namespace {
// Under the lock: the control when the user can reach it now.
// The window when the user can act on it now: it lives on this thread, is
// enabled and shown.
Dlg* usable(Hwnd h) {
  Dlg* d = detail::find_locked(h);
  return d && on_thread(*d) && d->enabled && d->visible ? d : nullptr;
}
Ctl* reachable(Hwnd h, int id, Dlg** out = nullptr) {
  Dlg* d = usable(h);
  if (!d) return nullptr;
  Ctl* c = d->ctl(id);
  if (!c || !c->enabled || !d->shown(*c)) return nullptr;
  // A disabled tab, panel or splitter disables what sits on it.
  for (int up = Dlg::container(*c); up >= 0; up = Dlg::container(d->ctls[static_cast<std::size_t>(up)]))
    if (!d->ctls[static_cast<std::size_t>(up)].enabled) return nullptr;
  if (out) *out = d;
  return c;
}
// Kinds a plain click notifies with STN_CLICKED.
bool clickable_picture(Kind k) {
  return k == Kind::Static || k == Kind::Image || k == Kind::Animation || k == Kind::Panel;
}
}  // namespace

bool click(Hwnd h, int id) {
  std::vector<int> changed;
  std::uint16_t code = BN_CLICKED;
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
    } else if (clickable_picture(c->kind)) {
      code = STN_CLICKED;
    } else if (c->kind != Kind::Button) {
      return false;
    }
  }
  tell_all(h, changed);
  notify(h, id, code);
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
    if (t == c->text) return true;  // nothing changed: no notification
    c->text = t;
    c->sel_start = c->sel_end = static_cast<int>(std::min<std::size_t>(t.size(), INT32_MAX));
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
      default: return false;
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
    if (!c || c->kind != Kind::ListView || column < 0 || column >= static_cast<int>(c->columns.size())) return false;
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
    Dlg* d = usable(h);
    if (!d) return false;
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
    // A multi-line edit takes Enter for itself (unless kNoReturn);
    // elsewhere it presses the default button.
    Lock l = lock();
    Dlg* d = detail::find_locked(h);
    Ctl* c = d ? d->ctl(id) : nullptr;
    if (!c || (c->kind == Kind::Edit && (c->style & kMultiLine) && !(c->style & kNoReturn))) return true;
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

bool activate(Hwnd h, bool active) {
  {
    Lock l = lock();
    Dlg* d = detail::find_locked(h);
    if (!d || !on_thread(*d)) return false;
  }
  send(h, WM_ACTIVATE, active ? WA_ACTIVE : WA_INACTIVE, 0);
  return true;
}

namespace {
// The focus notifications of a control's kind: {set, kill}.
std::pair<std::uint16_t, std::uint16_t> focus_codes(Kind k) {
  return k == Kind::Edit ? std::pair(EN_SETFOCUS, EN_KILLFOCUS) : std::pair(NM_SETFOCUS, NM_KILLFOCUS);
}
}  // namespace

bool focus(Hwnd h, int id) {
  int old = 0;
  std::optional<Kind> old_kind;
  Kind kind = Kind::Static;
  {
    Lock l = lock();
    Dlg* d = nullptr;
    Ctl* c = reachable(h, id, &d);
    if (!c) return false;
    if (d->focus == id) return true;  // already there: nothing happens
    old = std::exchange(d->focus, id);
    if (Ctl* o = old ? d->ctl(old) : nullptr) old_kind = o->kind;
    kind = c->kind;
  }
  if (old_kind) {
    tell(h, old);
    notify(h, old, focus_codes(*old_kind).second);
  }
  tell(h, id);
  notify(h, id, focus_codes(kind).first);
  return true;
}

namespace {
// The pointer enters or leaves control id: NM_MOUSEENTER / NM_MOUSELEAVE.
bool hover(Hwnd h, int id, bool inside) {
  {
    Lock l = lock();
    Dlg* d = nullptr;
    if (!reachable(h, id, &d)) return false;
    if (inside)
      d->hover = id;
    else if (d->hover == id)
      d->hover = 0;
  }
  notify(h, id, inside ? NM_MOUSEENTER : NM_MOUSELEAVE);
  return true;
}
// Highest virtual key number; 0 is none.
constexpr int kMaxVirtualKey = 0xFE;
}  // namespace

bool mouse_enter(Hwnd h, int id) { return hover(h, id, true); }
bool mouse_leave(Hwnd h, int id) { return hover(h, id, false); }

bool key(Hwnd h, int id, int vk, bool down) {
  if (vk <= 0 || vk > kMaxVirtualKey) return false;
  {
    Lock l = lock();
    if (!reachable(h, id)) return false;
  }
  notify(h, id, down ? NM_KEYDOWN : NM_KEYUP, vk);
  return true;
}

bool escape(Hwnd h) {
  bool modal = false;
  {
    Lock l = lock();
    Dlg* d = usable(h);
    if (!d) return false;
    // A disabled Cancel button makes Escape do nothing, as in a dialog.
    Ctl* cancel = d->ctl(IDCANCEL);
    if (cancel && !cancel->enabled) return false;
    modal = d->modal;
  }
  // IDCANCEL to the procedure. A modal dialog that leaves it unhandled ends
  // as with its close box; a modeless window is never closed by Escape
  // alone: its procedure decides.
  if (notify(h, IDCANCEL, BN_CLICKED) != 0 || !modal) return true;
  bool open = false;
  {
    Lock l = lock();
    Dlg* d = detail::find_locked(h);
    open = d && !d->ended;
  }
  if (open) end_dialog(h, IDCANCEL);
  return true;
}

namespace {
// Under the lock: the toolbar button `cmd` of the window when the user can
// reach it (its toolbar reachable, the button enabled), with its toolbar.
detail::ToolState* reachable_tool(Hwnd h, int cmd, Dlg** out) {
  Dlg* d = usable(h);
  if (!d || cmd == 0) return nullptr;
  for (Ctl& c : d->ctls) {
    if (c.kind != Kind::ToolBar) continue;
    for (detail::ToolState& t : c.tools)
      if (t.button.id == cmd) {
        if (!reachable(h, c.id) || !t.enabled) return nullptr;
        if (out) *out = d;
        return &t;
      }
  }
  return nullptr;
}
}  // namespace

bool tool(Hwnd h, int cmd) {
  {
    Lock l = lock();
    if (!reachable_tool(h, cmd, nullptr)) return false;
  }
  send(h, WM_COMMAND, make_wparam(static_cast<std::uint16_t>(cmd), 0), 0);
  return true;
}

bool hover_tool(Hwnd h, int cmd) {
  int bar_id = 0;
  {
    Lock l = lock();
    Dlg* d = nullptr;
    std::string prompt;
    if (cmd != 0) {
      detail::ToolState* t = reachable_tool(h, cmd, &d);
      if (!t) return false;
      prompt = t->button.prompt;
    } else {
      d = usable(h);
      if (!d) return false;
    }
    d->hover_tool = cmd;
    Ctl* bar = status_bar_of(*d);
    if (!bar) return true;
    if (cmd != 0 && !prompt.empty()) {
      if (!d->saved_status) d->saved_status = bar->text;
      set_status_text(*bar, prompt);
    } else if (d->saved_status) {
      set_status_text(*bar, *d->saved_status);
      d->saved_status.reset();
    } else {
      return true;
    }
    bar_id = bar->id;
  }
  if (bar_id > 0) tell(h, bar_id);
  return true;
}

}  // namespace user

}  // namespace plat::ui
