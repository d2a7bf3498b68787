// The window model: state of any control (text, check, enabled, shown,
// rectangle, colours, font, hint, focus), edits, pictures, the frames
// (status bar panes, splitter, toolbar), progress bars, tabs and menus.
// The pattern every function follows is in model_internal.h.
#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <optional>
#include <utility>

#include "platform/ui/model_internal.h"

namespace plat::ui {

using namespace model_impl;

namespace model_impl {

// Climbs from each control through Dlg::container until it returns a negative index, so a control
// in a panel inside the tab at index 3 is found when the climb reaches 3. Controls without a
// positive id are left out, because the backend is told by id.
std::vector<int> inner_ids(const Dlg& d, int index) {
  std::vector<int> ids;
  for (const Ctl& c : d.ctls) {
    for (int up = Dlg::container(c); up >= 0; up = Dlg::container(d.ctls[static_cast<std::size_t>(up)]))
      if (up == index) {
        // Stopping at the first match lists each control at most once.
        if (c.id > 0) ids.push_back(c.id);
        break;
      }
  }
  return ids;
}

bool check_locked(Dlg& d, Ctl& c, bool on) {
  if (c.kind != Kind::CheckBox && c.kind != Kind::Radio) return false;
  // Checking a radio clears every radio in the dialog with the same group value, c included,
  // before c is set; unchecking a radio touches only c.
  if (c.kind == Kind::Radio && on)
    for (Ctl& o : d.ctls)
      if (o.kind == Kind::Radio && o.group == c.group) o.checked = false;
  c.checked = on;
  return true;
}

std::vector<int> group_ids(const Dlg& d, const Ctl& c) {
  std::vector<int> ids;
  // A non-radio gives an empty list, so check tells no other control; a radio's own id is included
  // when positive.
  if (c.kind == Kind::Radio)
    for (const Ctl& o : d.ctls)
      if (o.kind == Kind::Radio && o.group == c.group && o.id > 0) ids.push_back(o.id);
  return ids;
}

// Scans d.ctls in order, so when a window has several status bars the first one is returned.
Ctl* status_bar_of(Dlg& d) {
  for (Ctl& c : d.ctls)
    if (c.kind == Kind::StatusBar) return &c;
  return nullptr;
}

void set_status_text(Ctl& bar, const std::string& text) {
  bar.text = text;
  // Pane 0 mirrors the bar's own text; with no panes only bar.text holds it.
  if (!bar.panes.empty()) bar.panes[0].text = text;
}

}  // namespace model_impl

namespace {
// The index of control `id` in d.ctls (it exists).
int index_of(Dlg& d, int id) { return d.by_id.at(id); }
// Combo boxes count as edit fields for limits and selections, but edit_copy_all accepts only
// Kind::Edit.
bool is_edit_field(const Ctl& c) { return c.kind == Kind::Edit || c.kind == Kind::Combo; }
// The program writes a status text: it replaces a tool's prompt shown
// there, and the text the prompt hid is no longer worth putting back.
void program_status_text(Dlg& d, Ctl& bar, const std::string& text) {
  set_status_text(bar, text);
  // Only the window's first status bar drops saved_status; writing another bar's text leaves it in
  // place.
  if (&bar == status_bar_of(d)) d.saved_status.reset();
}
}  // namespace

// ---- any control ------------------------------------------------------------

bool has_control(Hwnd h, int id) {
  // True whenever with_ctl reaches the lambda; an unknown window or id gives the value-initialised
  // false.
  return read_ctl(h, id, [](Dlg&, Ctl&) { return true; });
}
std::optional<Kind> control_kind(Hwnd h, int id) {
  return read_ctl(h, id, [](Dlg&, Ctl& c) { return std::optional<Kind>(c.kind); });
}

bool set_text(Hwnd h, int id, const std::string& text) {
  return with_ctl(h, id, [&](Dlg& d, Ctl& c) {
    // Controls that has_text rejects refuse, so set_int on them fails too.
    if (!has_text(c.kind)) return false;
    // Status bars go through program_status_text, so pane 0 stays equal to the bar text.
    if (c.kind == Kind::StatusBar)
      program_status_text(d, c, text);
    else
      c.text = text;
    c.sel_start = c.sel_end = 0;  // as after setting a window's text: caret at the start
    return true;
  });
}
std::string get_text(Hwnd h, int id) {
  // A control without text reads as an empty string, the same as an unknown control.
  return read_ctl(h, id, [](Dlg&, Ctl& c) { return has_text(c.kind) ? c.text : std::string(); });
}
std::optional<long> get_int(Hwnd h, int id) {
  // Each call takes the lock on its own; if the control is gone by the time get_text runs, the
  // empty text gives nullopt below.
  if (!has_control(h, id)) return std::nullopt;
  std::string s = get_text(h, id);
  // Trims spaces and tabs at both ends, so " 42\t" becomes "42"; blank or empty text gives
  // nullopt.
  std::size_t a = s.find_first_not_of(" \t");
  std::size_t b = s.find_last_not_of(" \t");
  if (a == std::string::npos) return std::nullopt;
  s = s.substr(a, b - a + 1);
  errno = 0;
  char* end = nullptr;
  // strtol accepts a leading sign, so "-7" parses. The whole trimmed text must be consumed and end
  // in a digit, so "12a" and "-" give nullopt, as does a value beyond long (ERANGE).
  long v = std::strtol(s.c_str(), &end, 10);
  if (errno == ERANGE || end != s.c_str() + s.size() || !std::isdigit(static_cast<unsigned char>(s.back())))
    return std::nullopt;
  return v;
}
// Goes through set_text, so the control is told and its selection reset as for any text.
bool set_int(Hwnd h, int id, long value) { return set_text(h, id, std::to_string(value)); }
bool set_limit(Hwnd h, int id, int max_chars) {
  // A negative limit is refused before the lock; 0 is stored as given. The change is not passed to
  // the backend (notify_change false).
  if (max_chars < 0) return false;
  return with_ctl(
      h, id,
      [&](Dlg&, Ctl& c) {
        if (!is_edit_field(c)) return false;
        c.limit = max_chars;
        return true;
      },
      false);
}

bool check(Hwnd h, int id, bool on) {
  std::vector<int> others;
  // The group's ids are collected under the lock and told only after with_ctl has dropped it and
  // told id itself, which is why id is skipped below.
  bool ok = with_ctl(h, id, [&](Dlg& d, Ctl& c) {
    if (!check_locked(d, c, on)) return false;
    others = group_ids(d, c);
    return true;
  });
  // When check_locked fails, others stays empty and no extra notification is sent.
  for (int o : others)
    if (o != id) tell(h, o);
  return ok;
}
bool is_checked(Hwnd h, int id) {
  return read_ctl(h, id, [](Dlg&, Ctl& c) { return c.checked; });
}
bool enable(Hwnd h, int id, bool on) {
  std::vector<int> inner;
  bool ok = with_ctl(h, id, [&](Dlg& d, Ctl& c) {
    // Only this control's own flag changes; the controls inside it keep theirs and are each told
    // after the lock is dropped.
    c.enabled = on;
    // index_of is used only once with_ctl has found the control, the condition its own comment
    // states.
    inner = inner_ids(d, index_of(d, id));
    return true;
  });
  tell_all(h, inner);
  return ok;
}
bool is_enabled(Hwnd h, int id) {
  return read_ctl(h, id, [](Dlg&, Ctl& c) { return c.enabled; });
}
bool show(Hwnd h, int id, bool on) {
  // Showing or hiding a tab, panel or splitter shows or hides what is on it.
  std::vector<int> inner;
  bool ok = with_ctl(h, id, [&](Dlg& d, Ctl& c) {
    c.visible = on;
    inner = inner_ids(d, index_of(d, id));
    return true;
  });
  tell_all(h, inner);
  return ok;
}
bool is_visible(Hwnd h, int id) {
  return read_ctl(h, id, [](Dlg&, Ctl& c) { return c.visible; });
}
// is_visible reports the control's own flag; is_shown defers to Dlg::shown.
bool is_shown(Hwnd h, int id) {
  return read_ctl(h, id, [](Dlg& d, Ctl& c) { return d.shown(c); });
}
bool set_control_rect(Hwnd h, int id, Rect r) {
  // A negative width or height is refused before the lock; zero sizes are stored.
  if (r.w < 0 || r.h < 0) return false;
  return with_ctl(h, id, [&](Dlg&, Ctl& c) {
    c.rect = r;
    return true;
  });
}
Rect get_control_rect(Hwnd h, int id) {
  return read_ctl(h, id, [](Dlg&, Ctl& c) { return c.rect; });
}

// ---- look: colours, font, hint --------------------------------------------------

namespace {
// Accepts -1 besides 0 to 0xFFFFFF; get_color and get_text_color also return -1 for an unknown
// control, so a stored -1 and a missing control read alike.
bool valid_rgb(long rgb) { return rgb >= -1 && rgb <= 0xFFFFFF; }
}  // namespace

bool set_color(Hwnd h, int id, long rgb) {
  if (!valid_rgb(rgb)) return false;
  return with_ctl(h, id, [&](Dlg&, Ctl& c) {
    c.color = rgb;
    return true;
  });
}
long get_color(Hwnd h, int id) {
  return read_ctl(h, id, [](Dlg&, Ctl& c) { return std::optional<long>(c.color); }).value_or(-1);
}
bool set_text_color(Hwnd h, int id, long rgb) {
  if (!valid_rgb(rgb)) return false;
  return with_ctl(h, id, [&](Dlg&, Ctl& c) {
    c.text_color = rgb;
    return true;
  });
}
long get_text_color(Hwnd h, int id) {
  return read_ctl(h, id, [](Dlg&, Ctl& c) { return std::optional<long>(c.text_color); }).value_or(-1);
}
bool set_font(Hwnd h, int id, const Font& f) {
  // Only a negative point size is refused.
  if (f.points < 0) return false;
  return with_ctl(h, id, [&](Dlg&, Ctl& c) {
    c.font = f;
    return true;
  });
}
Font get_font(Hwnd h, int id) {
  return read_ctl(h, id, [](Dlg&, Ctl& c) { return c.font; });
}
bool set_hint(Hwnd h, int id, const std::string& hint) {
  return with_ctl(h, id, [&](Dlg&, Ctl& c) {
    c.hint = hint;
    return true;
  });
}
std::string get_hint(Hwnd h, int id) {
  return read_ctl(h, id, [](Dlg&, Ctl& c) { return c.hint; });
}
int text_width(Hwnd h, int id, const std::string& text) {
  // The backend measures without the model's lock (it may read the font).
  std::optional<bool> bold = read_ctl(h, id, [](Dlg&, Ctl& c) { return std::optional<bool>(c.font.bold); });
  // -1 for an unknown window or control; only the bold flag is read under the lock and passed on
  // with h and id.
  if (!bold) return -1;
  return detail::backend().text_width(h, id, text, *bold);
}

// ---- focus ------------------------------------------------------------------------

bool set_focus(Hwnd h, int id) {
  int old = 0;
  bool ok = with_dlg(
      h,
      [&](Dlg& d) {
        // Id 0 means no focused control and needs no lookup; any other id must name an existing
        // control.
        if (id != 0 && !d.ctl(id)) return false;
        old = std::exchange(d.focus, id);
        return true;
      },
      false);
  // An unknown window or control returns false without any notification.
  if (!ok) return false;
  // Only a real change notifies: moving focus from 5 to 7 tells 5, then 7; setting 7 again tells
  // nothing; clearing to 0 tells only the old control.
  if (old != id) {
    if (old) tell(h, old);
    if (id) tell(h, id);
  }
  return true;
}
int focused_control(Hwnd h) {
  // Reads 0 both for an unknown window and for one with no focused control.
  return with_dlg(
      h, [](Dlg& d) { return d.focus; }, false);
}

// ---- edits ------------------------------------------------------------------------

namespace {
// Caps the byte length at INT32_MAX so it fits the int positions used for selections.
int text_size(const Ctl& c) { return static_cast<int>(std::min<std::size_t>(c.text.size(), INT32_MAX)); }
}  // namespace

bool edit_set_selection(Hwnd h, int id, int start, int end) {
  return with_ctl(h, id, [&](Dlg&, Ctl& c) {
    if (!is_edit_field(c)) return false;
    const int n = text_size(c);
    // Both ends are clamped to [0, n] and then ordered: with "hello" (n 5), start 7 and end 2 give
    // 5 and 2, swapped to 2..5. An end below 0 means the end of the text.
    int a = std::clamp(start, 0, n);
    int b = end < 0 ? n : std::clamp(end, 0, n);
    if (b < a) std::swap(a, b);
    c.sel_start = a;
    c.sel_end = b;
    return true;
  });
}
std::pair<int, int> edit_selection(Hwnd h, int id) {
  return read_ctl(h, id,
                  [](Dlg&, Ctl& c) {
                    // A non-edit control gives nullopt and so reads as (-1, -1), like an unknown
                    // one; stored ends are clamped on read, not rewritten.
                    if (!is_edit_field(c)) return std::optional<std::pair<int, int>>();
                    const int n = text_size(c);  // the text may have shrunk since
                    return std::optional<std::pair<int, int>>({std::min(c.sel_start, n), std::min(c.sel_end, n)});
                  })
      .value_or(std::pair<int, int>(-1, -1));
}
bool edit_copy_all(Hwnd h, int id) {
  std::optional<std::string> text = with_ctl(h, id, [](Dlg&, Ctl& c) {
    // The whole text is selected and copied out under the lock, so the clipboard call below runs
    // after it is dropped.
    if (c.kind != Kind::Edit) return std::optional<std::string>();
    c.sel_start = 0;
    c.sel_end = text_size(c);
    return std::optional<std::string>(c.text);
  });
  // False for an unknown or non-edit control or when set_clipboard_text fails; in the last case
  // the whole-text selection has already been made and told.
  return text && set_clipboard_text(*text);
}
bool scroll_to(Hwnd h, int id, int index) {
  // A negative index is refused; an empty list gives count 0, so max(0, -1) keeps top_index at 0.
  if (index < 0) return false;
  return with_ctl(h, id, [&](Dlg&, Ctl& c) {
    int count = 0;
    // A multi-line edit counts newlines plus one: "a\nb" has 2 lines, so index 5 sets top_index 1.
    // Single-line edits and other non-list kinds return false.
    if (c.kind == Kind::Edit && (c.style & kMultiLine))
      count = 1 + static_cast<int>(std::count(c.text.begin(), c.text.end(), '\n'));
    else if (is_list_kind(c.kind))
      count = static_cast<int>(c.rows.size());
    else
      return false;
    // Past the end scrolls as far as it goes.
    c.top_index = std::clamp(index, 0, std::max(0, count - 1));
    return true;
  });
}

// ---- pictures ---------------------------------------------------------------------

namespace {
// Only image and animation controls hold a picture; get_picture gives any other kind a default
// Picture.
bool shows_picture(Kind k) { return k == Kind::Image || k == Kind::Animation; }
bool has_image_list(Kind k) { return is_list_kind(k) || k == Kind::TreeView; }
}  // namespace

bool set_picture(Hwnd h, int id, const Picture& pic) {
  return with_ctl(h, id, [&](Dlg&, Ctl& c) {
    if (!shows_picture(c.kind)) return false;
    c.picture = pic;
    return true;
  });
}
Picture get_picture(Hwnd h, int id) {
  return read_ctl(h, id, [](Dlg&, Ctl& c) { return shows_picture(c.kind) ? c.picture : Picture{}; });
}
bool animation_play(Hwnd h, int id, bool on) {
  return with_ctl(h, id, [&](Dlg&, Ctl& c) {
    if (c.kind != Kind::Animation) return false;
    c.playing = on;
    return true;
  });
}
bool animation_playing(Hwnd h, int id) {
  // Other kinds, like unknown controls, read as not playing.
  return read_ctl(h, id, [](Dlg&, Ctl& c) { return c.kind == Kind::Animation && c.playing; });
}
bool set_image_list(Hwnd h, int id, std::vector<Picture> icons) {
  return with_ctl(h, id, [&](Dlg&, Ctl& c) {
    if (!has_image_list(c.kind)) return false;
    // icons is taken by value and moved into the control.
    c.image_list = std::move(icons);
    return true;
  });
}
int image_list_count(Hwnd h, int id) {
  return read_ctl(h, id,
                  [](Dlg&, Ctl& c) {
                    // -1 means an unknown control or a kind without an image list; 0 means one
                    // that is empty.
                    return std::optional<int>(has_image_list(c.kind) ? static_cast<int>(c.image_list.size()) : -1);
                  })
      .value_or(-1);
}

// ---- status bar panes ---------------------------------------------------------------

namespace {
// Border and padding around a pane's text (headless layout).
constexpr int kPaneBorder = 8;

bool valid_pane(const Ctl& c, int pane) {
  // A bar with no pane specs still has pane 0, the bar text itself, so only 0 is valid then; with
  // 3 specs, 0 to 2 are.
  return c.kind == Kind::StatusBar && pane >= 0 && pane < std::max<int>(1, static_cast<int>(c.panes.size()));
}
}  // namespace

bool status_set_panes(Hwnd h, int id, const std::vector<StatusPane>& panes) {
  // A stretching pane has width -1 and no sample; at most one may exist, since status_pane_width
  // gives it whatever width the others leave.
  const auto rest = std::count_if(panes.begin(), panes.end(),
                                  [](const StatusPane& p) { return p.width == -1 && p.sample.empty(); });
  // -1 is the only negative width allowed.
  const bool bad_width = std::any_of(panes.begin(), panes.end(), [](const StatusPane& p) { return p.width < -1; });
  if (rest > 1 || bad_width) return false;
  return with_ctl(h, id, [&](Dlg&, Ctl& c) {
    if (c.kind != Kind::StatusBar) return false;
    c.panes.clear();
    // Each pane starts from its spec with empty text and a zero meter; pane 0 then takes the bar's
    // current text, so a status message survives the new layout.
    for (const StatusPane& p : panes) c.panes.push_back({p, "", 0});
    if (!c.panes.empty()) c.panes[0].text = c.text;
    return true;
  });
}
int status_pane_count(Hwnd h, int id) {
  return read_ctl(h, id,
                  [](Dlg&, Ctl& c) {
                    // A status bar reports at least 1 pane; other kinds give -1.
                    return std::optional<int>(
                        c.kind == Kind::StatusBar ? std::max<int>(1, static_cast<int>(c.panes.size())) : -1);
                  })
      .value_or(-1);
}
bool status_set_pane_text(Hwnd h, int id, int pane, const std::string& text) {
  return with_ctl(h, id, [&](Dlg& d, Ctl& c) {
    if (!valid_pane(c, pane)) return false;
    // Pane 0 is the bar text, so it goes through program_status_text; other panes only store their
    // own text.
    if (pane == 0)
      program_status_text(d, c, text);
    else
      c.panes[static_cast<std::size_t>(pane)].text = text;
    return true;
  });
}
std::string status_pane_text(Hwnd h, int id, int pane) {
  return read_ctl(h, id, [&](Dlg&, Ctl& c) {
    if (!valid_pane(c, pane)) return std::string();
    // Pane 0 reads c.text, which set_status_text keeps equal to panes[0].text.
    return pane == 0 ? c.text : c.panes[static_cast<std::size_t>(pane)].text;
  });
}
int status_pane_width(Hwnd h, int id, int pane) {
  struct Layout {
    std::vector<StatusPane> panes;
    int bar_width = 0;
  };
  // Specs and bar width are copied out under the lock, because text_width below takes the lock
  // itself.
  std::optional<Layout> lay = read_ctl(h, id, [&](Dlg&, Ctl& c) {
    if (!valid_pane(c, pane)) return std::optional<Layout>();
    Layout l;
    for (const detail::PaneState& p : c.panes) l.panes.push_back(p.spec);
    l.bar_width = c.rect.w;
    return std::optional<Layout>(l);
  });
  if (!lay) return -1;
  // With no specs the single pane 0 covers the whole bar.
  if (lay->panes.empty()) return lay->bar_width;
  // Measured outside the lock: the backend reads the bar's font.
  std::vector<int> w;
  int fixed = 0;
  for (const StatusPane& p : lay->panes) {
    // A sample's measured width plus kPaneBorder wins over the width field; otherwise the fixed
    // width, or -1 for the stretching pane, is kept.
    int x = !p.sample.empty() ? text_width(h, id, p.sample) + kPaneBorder : p.width;
    w.push_back(x);
    if (x >= 0) fixed += x;
  }
  const int mine = w[static_cast<std::size_t>(pane)];
  // The stretching pane gets what the others leave, never below 0: a bar 300 wide with panes 100,
  // a sample measuring 42 (50 with border) and -1 gives the last 300 - 150 = 150.
  return mine >= 0 ? mine : std::max(0, lay->bar_width - fixed);
}
bool status_set_meter(Hwnd h, int id, int pane, int percent) {
  return with_ctl(h, id, [&](Dlg&, Ctl& c) {
    // A bar without specs has no meter, and the pane must be marked meter; the percent is clamped,
    // so 150 stores 100 and -5 stores 0.
    if (!valid_pane(c, pane) || c.panes.empty() || !c.panes[static_cast<std::size_t>(pane)].spec.meter) return false;
    c.panes[static_cast<std::size_t>(pane)].meter = std::clamp(percent, 0, 100);
    return true;
  });
}
int status_meter(Hwnd h, int id, int pane) {
  return read_ctl(h, id,
                  [&](Dlg&, Ctl& c) {
                    // -1 for a bad pane, a pane without meter, or (through value_or) an unknown
                    // control.
                    if (!valid_pane(c, pane) || c.panes.empty() || !c.panes[static_cast<std::size_t>(pane)].spec.meter)
                      return std::optional<int>(-1);
                    return std::optional<int>(c.panes[static_cast<std::size_t>(pane)].meter);
                  })
      .value_or(-1);
}

// ---- splitter and toolbar -------------------------------------------------------------

bool splitter_set_widths(Hwnd h, int id, int left, int right) {
  // Negative widths are refused before the lock.
  if (left < 0 || right < 0) return false;
  std::vector<int> panes;
  bool ok = with_ctl(h, id, [&](Dlg& d, Ctl& c) {
    if (c.kind != Kind::Splitter) return false;
    c.split_left = left;
    c.split_right = right;
    const int self = index_of(d, id);
    // Only direct children are moved: page 0 at the splitter's left edge, every other page left
    // pixels further right. A splitter at x 10 with left 120 and right 200 puts page 0 at x 10,
    // width 120, and page 1 at x 130, width 200, both as tall as the splitter.
    for (Ctl& p : d.ctls)
      if (p.parent == self) {
        p.rect = p.page == 0 ? Rect{c.rect.x, c.rect.y, left, c.rect.h}
                             : Rect{c.rect.x + left, c.rect.y, right, c.rect.h};
        if (p.id > 0) panes.push_back(p.id);
      }
    return true;
  });
  // The moved children are told after the lock; with_ctl has already told the splitter.
  tell_all(h, panes);
  return ok;
}
std::pair<int, int> splitter_widths(Hwnd h, int id) {
  return read_ctl(h, id,
                  [](Dlg&, Ctl& c) {
                    return c.kind == Kind::Splitter ? std::optional<std::pair<int, int>>({c.split_left, c.split_right})
                                                    : std::nullopt;
                  })
      .value_or(std::pair<int, int>(-1, -1));
}

namespace {
detail::ToolState* tool_of(Ctl& c, int cmd) {
  // Command 0 never names a button; the first button with a matching id wins.
  if (c.kind != Kind::ToolBar || cmd == 0) return nullptr;
  for (detail::ToolState& t : c.tools)
    if (t.button.id == cmd) return &t;
  return nullptr;
}
}  // namespace

bool tool_enable(Hwnd h, int id, int cmd, bool on) {
  return with_ctl(h, id, [&](Dlg&, Ctl& c) {
    detail::ToolState* t = tool_of(c, cmd);
    if (!t) return false;
    t->enabled = on;
    return true;
  });
}
bool tool_is_enabled(Hwnd h, int id, int cmd) {
  return read_ctl(h, id, [&](Dlg&, Ctl& c) {
    detail::ToolState* t = tool_of(c, cmd);
    return t && t->enabled;
  });
}

// ---- progress ----------------------------------------------------------------

bool progress_set_range(Hwnd h, int id, int lo, int hi) {
  return with_ctl(h, id, [&](Dlg&, Ctl& c) {
    // Equal bounds are allowed; the position is pulled into the new range, so 80 under a new range
    // 0..50 becomes 50.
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
    // Out-of-range positions are clamped, not refused.
    c.pos = std::clamp(pos, c.lo, c.hi);
    return true;
  });
}
bool progress_set_step(Hwnd h, int id, int step) {
  return with_ctl(
      h, id,
      [&](Dlg&, Ctl& c) {
        if (c.kind != Kind::Progress) return false;
        // The step is stored without a backend notification; the position moves only on
        // progress_step.
        c.step = step;
        return true;
      },
      false);
}
bool progress_step(Hwnd h, int id) {
  return with_ctl(h, id, [&](Dlg&, Ctl& c) {
    if (c.kind != Kind::Progress) return false;
    // Summing in long long keeps a large step from overflowing int before the clamp: position 90,
    // step 25, range 0..100 gives 100; a negative step moves toward lo.
    long long p = static_cast<long long>(c.pos) + c.step;
    c.pos = static_cast<int>(std::clamp<long long>(p, c.lo, c.hi));
    return true;
  });
}
int progress_pos(Hwnd h, int id) {
  // -1 for an unknown or non-progress control, a value a range containing -1 can also hold.
  return read_ctl(h, id, [](Dlg&, Ctl& c) { return std::optional<int>(c.kind == Kind::Progress ? c.pos : -1); })
      .value_or(-1);
}
std::optional<std::pair<int, int>> progress_range(Hwnd h, int id) {
  return read_ctl(h, id, [](Dlg&, Ctl& c) {
    return c.kind == Kind::Progress ? std::optional<std::pair<int, int>>({c.lo, c.hi}) : std::nullopt;
  });
}

// ---- tabs ---------------------------------------------------------------------

int tab_add(Hwnd h, int id, const std::string& title) {
  return with_ctl(h, id,
                  [&](Dlg&, Ctl& c) {
                    if (c.kind != Kind::Tab) return std::optional<int>(-1);
                    c.page_titles.push_back(title);
                    // The first page added becomes the selection; later pages leave it as it is.
                    if (c.cur_page < 0) c.cur_page = 0;
                    return std::optional<int>(static_cast<int>(c.page_titles.size()) - 1);
                  })
      .value_or(-1);
}
int tab_count(Hwnd h, int id) {
  return read_ctl(h, id,
                  [](Dlg&, Ctl& c) {
                    return std::optional<int>(c.kind == Kind::Tab ? static_cast<int>(c.page_titles.size()) : -1);
                  })
      .value_or(-1);
}
bool tab_select(Hwnd h, int id, int page) {
  std::vector<int> ids;
  bool ok = with_ctl(h, id, [&](Dlg& d, Ctl& c) {
    // Pages outside 0 to count - 1 are refused; on success the inner controls are told, since
    // their shown state follows the tab.
    if (c.kind != Kind::Tab || page < 0 || page >= static_cast<int>(c.page_titles.size())) return false;
    c.cur_page = page;
    ids = inner_ids(d, index_of(d, id));
    return true;
  });
  tell_all(h, ids);
  return ok;
}
int tab_selection(Hwnd h, int id) {
  return read_ctl(h, id, [](Dlg&, Ctl& c) { return std::optional<int>(c.kind == Kind::Tab ? c.cur_page : -1); })
      .value_or(-1);
}
std::string tab_title(Hwnd h, int id, int page) {
  return read_ctl(h, id, [&](Dlg&, Ctl& c) {
    // Empty for a page out of range, a non-tab or an unknown control.
    return c.kind == Kind::Tab && page >= 0 && page < static_cast<int>(c.page_titles.size())
               ? c.page_titles[static_cast<std::size_t>(page)]
               : std::string();
  });
}

// ---- menu ---------------------------------------------------------------------

namespace {
// Runs f on the MenuState of cmd under the lock; an unknown window or command gives R{}, false or
// an empty string. decltype only names f's result type, so the end iterator is never dereferenced.
// With notify_change the window (id 0) is told, not a control.
template <class F>
auto with_menu(Hwnd h, int cmd, F f, bool notify_change) {
  return with_dlg(
      h,
      [&](Dlg& d) {
        auto it = d.menu_state.find(cmd);
        using R = decltype(f(it->second));
        if (it == d.menu_state.end()) return R{};
        return f(it->second);
      },
      notify_change);
}
}  // namespace

// Menu setters tell the window; the getters never notify.
bool menu_check(Hwnd h, int cmd, bool on) {
  return with_menu(
      h, cmd,
      [&](detail::MenuState& m) {
        m.checked = on;
        return true;
      },
      true);
}
bool menu_is_checked(Hwnd h, int cmd) {
  return with_menu(
      h, cmd, [](detail::MenuState& m) { return m.checked; }, false);
}
bool menu_enable(Hwnd h, int cmd, bool on) {
  return with_menu(
      h, cmd,
      [&](detail::MenuState& m) {
        m.enabled = on;
        return true;
      },
      true);
}
bool menu_is_enabled(Hwnd h, int cmd) {
  return with_menu(
      h, cmd, [](detail::MenuState& m) { return m.enabled; }, false);
}
bool menu_set_text(Hwnd h, int cmd, const std::string& text) {
  return with_menu(
      h, cmd,
      [&](detail::MenuState& m) {
        m.text = text;
        return true;
      },
      true);
}
std::string menu_get_text(Hwnd h, int cmd) {
  return with_menu(
      h, cmd, [](detail::MenuState& m) { return m.text; }, false);
}
// True exactly when cmd has an entry in menu_state.
bool has_menu_item(Hwnd h, int cmd) {
  return with_menu(
      h, cmd, [](detail::MenuState&) { return true; }, false);
}

}  // namespace plat::ui
