// The window model: dialogs built from templates, control state by id,
// notifications to the dialog's procedure, and the desktop services that go
// with them (message boxes, file and folder dialogs, clipboard, shell open).
//
// A program describes each window the way a resource script does: a list of
// controls, each with a kind, an id, a text, a rectangle and style flags,
// plus an optional menu bar. create_dialog() turns a template into a
// plat::Hwnd window (see platform/loop.h) whose procedure receives
//
//   WM_INITDIALOG             once, after every control exists, before the
//                             window is shown; fill the controls here;
//   WM_COMMAND                for every user action: loword(wParam) is the
//                             control or menu command id, hiword(wParam) the
//                             notification code (BN_CLICKED, EN_CHANGE, ...);
//                             lParam is the item index for item notifications
//                             (list, combo, tab page, tree node, column) and
//                             0 otherwise;
//   WM_CLOSE                  when the user closes the window (title bar);
//   WM_DESTROY                when the window goes away;
//   WM_TIMER and the rest     as any other window (platform/loop.h).
//
// Like a dialog procedure, the procedure returns non-zero for a message it
// handled. Unhandled messages get the usual defaults: in a modal dialog the
// buttons IDOK and IDCANCEL end the dialog with their id (unless the
// procedure already ended it with a code of its own), and WM_CLOSE and the
// Escape key act as IDCANCEL; in a modeless window an unhandled WM_CLOSE
// destroys it, while Escape only sends IDCANCEL: the procedure decides.
//
// All state lives in the model, so a program's behaviour is the same with or
// without a display: the headless backend (platform/ui/headless.h) keeps
// state only and answers questions from a script; the desktop backend
// (platform/ui/app.h, Qt 6) draws the same state and feeds real clicks,
// keys, focus and pointer moves through the same user actions
// (plat::ui::user below).
//
// Thread use: the state functions (set_text, list_add, progress_step, ...)
// may be called from any thread (worker threads report into status
// windows); notifications are delivered only on the window's own thread.
// Programmatic changes never notify; only user actions do.
//
// Every function takes the dialog's handle and a control id. An unknown
// window or id, or a control of the wrong kind, gives false / -1 / empty.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/loop.h"

namespace plat::ui {

// ---------------------------------------------------------------------------
// Messages, notification codes, results.

inline constexpr unsigned WM_INITDIALOG = 0x0110;
// The window became the active one (wParam WA_ACTIVE) or stopped being it
// (WA_INACTIVE).
inline constexpr unsigned WM_ACTIVATE = 0x0006;
inline constexpr unsigned WA_INACTIVE = 0;
inline constexpr unsigned WA_ACTIVE = 1;

inline constexpr int IDOK = 1;
inline constexpr int IDCANCEL = 2;
inline constexpr int IDABORT = 3;
inline constexpr int IDRETRY = 4;
inline constexpr int IDIGNORE = 5;
inline constexpr int IDYES = 6;
inline constexpr int IDNO = 7;

// Notification codes in hiword(wParam) of WM_COMMAND. The common-control
// codes keep their usual (negative) values, cut to 16 bits.
inline constexpr std::uint16_t BN_CLICKED = 0;
inline constexpr std::uint16_t EN_CHANGE = 0x0300;
inline constexpr std::uint16_t EN_SETFOCUS = 0x0100;
inline constexpr std::uint16_t EN_KILLFOCUS = 0x0200;
inline constexpr std::uint16_t CBN_SELCHANGE = 1;
inline constexpr std::uint16_t CBN_EDITCHANGE = 5;
inline constexpr std::uint16_t LBN_SELCHANGE = 1;
inline constexpr std::uint16_t LBN_DBLCLK = 2;
constexpr std::uint16_t notify_code(int code) { return static_cast<std::uint16_t>(code & 0xFFFF); }
inline constexpr std::uint16_t NM_CLICK = notify_code(-2);
inline constexpr std::uint16_t NM_DBLCLK = notify_code(-3);  // any control kind
inline constexpr std::uint16_t NM_RETURN = notify_code(-4);  // Enter in an edit/combo
inline constexpr std::uint16_t NM_RCLICK = notify_code(-5);
inline constexpr std::uint16_t LVN_ITEMCHANGED = notify_code(-101);   // lParam: item
inline constexpr std::uint16_t LVN_COLUMNCLICK = notify_code(-108);   // lParam: column
inline constexpr std::uint16_t TVN_SELCHANGED = notify_code(-402);    // lParam: node
inline constexpr std::uint16_t TVN_ITEMEXPANDED = notify_code(-406);  // lParam: node
inline constexpr std::uint16_t TCN_SELCHANGE = notify_code(-551);     // lParam: page
inline constexpr std::uint16_t STN_CLICKED = 0;                       // image or static clicked
inline constexpr std::uint16_t NM_SETFOCUS = notify_code(-7);         // any kind but an edit
inline constexpr std::uint16_t NM_KILLFOCUS = notify_code(-8);
// Not in the programs' platform under these names (their forms have
// OnMouseEnter / OnKeyDown events); codes from a range no control uses.
inline constexpr std::uint16_t NM_MOUSEENTER = notify_code(-1001);
inline constexpr std::uint16_t NM_MOUSELEAVE = notify_code(-1002);
inline constexpr std::uint16_t NM_KEYDOWN = notify_code(-1003);  // lParam: virtual key
inline constexpr std::uint16_t NM_KEYUP = notify_code(-1004);    // lParam: virtual key

// Virtual key codes for key notifications and user::key: letters and digits
// are their upper-case ASCII codes; these name the rest that scripts use.
inline constexpr int VK_BACK = 0x08;
inline constexpr int VK_TAB = 0x09;
inline constexpr int VK_RETURN = 0x0D;
inline constexpr int VK_ESCAPE = 0x1B;
inline constexpr int VK_SPACE = 0x20;
inline constexpr int VK_PRIOR = 0x21;
inline constexpr int VK_NEXT = 0x22;
inline constexpr int VK_END = 0x23;
inline constexpr int VK_HOME = 0x24;
inline constexpr int VK_LEFT = 0x25;
inline constexpr int VK_UP = 0x26;
inline constexpr int VK_RIGHT = 0x27;
inline constexpr int VK_DOWN = 0x28;
inline constexpr int VK_DELETE = 0x2E;
// The key's number for a name a script may use ("Down", "Return", "A",
// "F1"); -1 for an unknown name. key_name is the reverse ("" when unknown).
int key_from_name(const std::string& name);
std::string key_name(int vk);

constexpr WParam make_wparam(std::uint16_t lo, std::uint16_t hi) {
  return static_cast<WParam>(static_cast<std::uint32_t>(lo) | (static_cast<std::uint32_t>(hi) << 16));
}

// ---------------------------------------------------------------------------
// Templates.

enum class Kind {
  Static,  // text label
  Button,  // push button (kDefault: the default button)
  CheckBox,
  Radio,      // kGroup on the first radio of each group
  Edit,       // kMultiLine, kReadOnly, kPassword, kNumber
  Combo,      // editable combo; kDropDownList: choose from the list only
  ListBox,    // one column of strings; kSort, kMultiSel
  ListView,   // report view: columns, items with sub-items and images
  TreeView,   // nodes with text and image, parent/child, expand, selection
  Tab,        // tab control; its pages hold controls
  Progress,   // range, position, step
  GroupBox,   // frame with a caption
  StatusBar,  // sunken one-line text along the bottom edge; panes: status_set_panes
  Image,      // picture (PNG, GIF, BMP); an animated GIF plays; a click notifies STN_CLICKED
  Animation,  // an animation control: plays its picture's frames while animation_play is on
  Panel,      // opaque rectangle with a background colour; `children` drawn on it
  ToolBar,    // row of icon buttons (`tools`); a click sends WM_COMMAND like a menu command
  Splitter,   // two panes side by side: `children` [0] left, [1] right, fill the panes
};

// Style flags (any combination; those that do not apply to a kind are ignored).
inline constexpr unsigned kDefault = 1u << 0;       // default push button
inline constexpr unsigned kGroup = 1u << 1;         // starts a radio group
inline constexpr unsigned kMultiLine = 1u << 2;     // edit
inline constexpr unsigned kReadOnly = 1u << 3;      // edit
inline constexpr unsigned kPassword = 1u << 4;      // edit
inline constexpr unsigned kNumber = 1u << 5;        // edit: digits only
inline constexpr unsigned kDropDownList = 1u << 6;  // combo without an edit field
inline constexpr unsigned kSort = 1u << 7;          // list box, list view, combo: ascending
inline constexpr unsigned kMultiSel = 1u << 8;      // list box, list view
inline constexpr unsigned kDisabled = 1u << 9;      // starts disabled
inline constexpr unsigned kHidden = 1u << 10;       // starts hidden
inline constexpr unsigned kBorder = 1u << 11;       // static: sunken frame
inline constexpr unsigned kCenter = 1u << 12;       // static: centred text
inline constexpr unsigned kRight = 1u << 13;        // static: right-aligned text
inline constexpr unsigned kVScroll = 1u << 14;      // multi-line edit, list: scroll bar
inline constexpr unsigned kWordWrap = 1u << 15;     // multi-line edit: wrap at the right edge
inline constexpr unsigned kStretch = 1u << 16;      // image: scale the picture to the rect
inline constexpr unsigned kNoHeader = 1u << 17;     // list view: no column titles
inline constexpr unsigned kNoHideSel = 1u << 18;    // list, tree: selection shown without focus
inline constexpr unsigned kTreeLines = 1u << 19;    // tree: buttons and lines, also at the root
inline constexpr unsigned kNoPrefix = 1u << 20;     // static, button: "&" is a plain character
inline constexpr unsigned kRaised = 1u << 21;       // panel: raised bevel (default: flat)
inline constexpr unsigned kRound = 1u << 22;        // static: a lamp, a disc filled with its colour
inline constexpr unsigned kBlackFrame = 1u << 23;   // static: a black outline, clear inside, never clicked
inline constexpr unsigned kNoReturn = 1u << 24;     // multi-line edit: Enter presses the default button, no line break
// List box, combo: rows of a fixed 16 pixels, each drawn as an owner-drawn
// list draws it: the icon at the row's left edge plus its indent plus 2
// pixels, the text 20 pixels further right.
inline constexpr unsigned kFixedRows = 1u << 25;

// Positions in pixels of the window's client area (below its menu bar).
struct Rect {
  int x = 0, y = 0, w = 0, h = 0;
};
// Dialog units of the classic 8-point dialog font (4 x 8 units per average
// character of 6 x 13 pixels) to pixels, for templates copied from a
// resource script.
Rect dlu(int x, int y, int w, int h);

struct Control;

// A picture as its file bytes (PNG, GIF or BMP) with what its header says.
// Made by load_picture / picture_from_data, which check the format; an
// empty Picture (no data) clears an image.
struct Picture {
  std::string data;
  int width = 0;
  int height = 0;
  int frames = 0;  // GIF: frames counted; PNG and BMP: 1
  bool empty() const { return data.empty(); }
};
// nullopt when the file is missing, empty, or not a PNG, GIF or BMP whose
// header gives a size (damaged pictures are refused here, not drawn).
std::optional<Picture> load_picture(const std::string& path);
std::optional<Picture> picture_from_data(std::string bytes);
// A picture drawn in code: `width` x `height` pixels (1..4096 each), each
// the 0xRRGGBB that `colour_at(x, y)` gives, y counted from the top, as a
// 24-bit BMP. Empty for a size out of range.
Picture picture_from_pixels(int width, int height, const std::function<long(int x, int y)>& colour_at);

// One toolbar button. id 0 is a separator.
struct ToolButton {
  int id = 0;          // command id sent as WM_COMMAND, as from a menu
  Picture icon;        // 16 x 16 (15) is the usual size; empty: text only
  std::string hint;    // tool tip
  std::string prompt;  // shown in pane 0 of the window's status bar while pointed at
};

// One status bar pane. Widths: `width` pixels, or the width of `sample`
// in the bar's font (plus the pane's border) when sample is not empty, or
// the rest of the bar when width is -1 (at most one such pane).
struct StatusPane {
  int width = -1;
  std::string sample;
  bool meter = false;  // drawn by the program: status_set_meter fills it
};

// One page of a tab control: its title and the controls drawn on it.
// Page controls use the same coordinates as the rest of the dialog.
struct TabPage {
  std::string title;
  std::vector<Control> controls;
};

struct Control {
  Kind kind = Kind::Static;
  int id = 0;        // unique within the dialog (pages included); -1 or 0 for labels nobody addresses
  std::string text;  // caption, initial edit text, or group title
  Rect rect;
  unsigned style = 0;
  std::vector<TabPage> pages;  // Kind::Tab only
  // Panel: controls drawn on it (window coordinates, like tab pages); they
  // are shown only while the panel is. Splitter: exactly two, the left and
  // right pane (their rects are ignored; the left pane's initial width is
  // children[0].rect.w). Other kinds: none.
  std::vector<Control> children;
  std::vector<ToolButton> tools;  // Kind::ToolBar only
  std::string hint;               // tool tip; empty: none
  Picture picture;                // Kind::Image, Kind::Animation: what it shows
};

// Menu bar items. A popup has children and no id; a command has an id.
struct MenuItem {
  // "&Open\tCtrl+O": after a tab, the accelerator, which works while the
  // window is active (Ctrl+letter, F1..F12, Del, Ins; Shift+, Alt+).
  std::string text;  // empty text with no id and no children = separator
  int id = 0;
  std::vector<MenuItem> children;
  bool checked = false;
  bool disabled = false;
  bool column_break = false;  // starts a new column of the drop-down
};

// How a window is framed.
enum class Frame {
  Dialog,        // fixed border, caption, close box
  Resizable,     // sizing border, minimize and maximize boxes
  MinimizeBox,   // fixed border, caption, close and minimize boxes only
  Tool,          // small caption, no task-bar entry
  NoSystemMenu,  // fixed border, caption, no close box (a setup step that must not be closed)
  Background,    // no caption or border, fills the screen, takes no input
};

struct Template {
  std::string caption;
  int width = 0;  // client area, pixels
  int height = 0;
  std::vector<Control> controls;
  std::vector<MenuItem> menu;  // empty: no menu bar
  bool resizable = false;      // same as frame = Frame::Resizable
  bool topmost = false;
  bool centered = true;  // false: at `x`, `y` on the screen
  Frame frame = Frame::Dialog;
  int x = 0, y = 0;  // screen position when not centered
  Picture icon;      // the window's icon; empty: the program's
};

// Shorthands for writing templates compactly.
Control static_text(int id, std::string text, Rect r, unsigned style = 0);
Control button(int id, std::string text, Rect r, unsigned style = 0);
Control check_box(int id, std::string text, Rect r, unsigned style = 0);
Control radio(int id, std::string text, Rect r, unsigned style = 0);
Control edit(int id, std::string text, Rect r, unsigned style = 0);
Control combo(int id, Rect r, unsigned style = 0);
Control list_box(int id, Rect r, unsigned style = 0);
Control list_view(int id, Rect r, unsigned style = 0);
Control tree_view(int id, Rect r, unsigned style = 0);
Control tab(int id, Rect r, std::vector<TabPage> pages, unsigned style = 0);
Control progress(int id, Rect r, unsigned style = 0);
Control group_box(int id, std::string text, Rect r, unsigned style = 0);
Control status_bar(int id, std::string text, Rect r, unsigned style = 0);
Control image(int id, Rect r, Picture pic = {}, unsigned style = 0);
Control animation(int id, Rect r, Picture pic = {}, unsigned style = 0);
Control panel(int id, Rect r, std::vector<Control> children, unsigned style = 0);
Control tool_bar(int id, Rect r, std::vector<ToolButton> tools, unsigned style = 0);
Control splitter(int id, Rect r, Control left, Control right, unsigned style = 0);
MenuItem menu_popup(std::string text, std::vector<MenuItem> children);
MenuItem menu_command(std::string text, int id, bool checked = false, bool disabled = false);
MenuItem menu_separator();

// ---------------------------------------------------------------------------
// Windows.

// Builds the window from the template on the calling thread, sends
// WM_INITDIALOG to `proc`, then shows it (unless `visible` is false).
// Returns 0 when the template is invalid (two controls share an id > 0,
// a page control is not on a tab, ...). `owner` may be 0.
Hwnd create_dialog(const Template& t, WindowProc proc, Hwnd owner = 0, bool visible = true);

// Modal dialog: creates the dialog, disables the owner, runs a nested loop
// (EventLoop::run_until) until end_dialog() is called or the window is
// destroyed, destroys the dialog, re-enables the owner and returns the code
// given to end_dialog (IDCANCEL when the window went away without one;
// -1 when the template is invalid).
int do_modal(const Template& t, WindowProc proc, Hwnd owner = 0);
// Ends a modal dialog with `result` (returned by do_modal). For a modeless
// window it destroys the window. False for an unknown window.
bool end_dialog(Hwnd dlg, int result);

bool is_dialog(Hwnd dlg);  // a live window made by create_dialog
bool is_modal(Hwnd dlg);
// The most recently created visible dialog of the calling thread (the
// innermost modal dialog while one runs); 0 when there is none.
Hwnd top_dialog();

bool set_caption(Hwnd dlg, const std::string& text);
std::string get_caption(Hwnd dlg);
bool show_window(Hwnd dlg, bool visible);
bool is_window_visible(Hwnd dlg);
bool enable_window(Hwnd dlg, bool enabled);  // a disabled window takes no input
bool is_window_enabled(Hwnd dlg);
bool set_window_rect(Hwnd dlg, Rect r);  // screen position and client size
Rect get_window_rect(Hwnd dlg);
bool set_topmost(Hwnd dlg, bool on);
bool is_topmost(Hwnd dlg);
// Raises the window above the others and gives it the keyboard focus.
bool bring_to_front(Hwnd dlg);
bool set_window_icon(Hwnd dlg, const Picture& icon);
// Minimizes every window of the program (its task-bar button stays).
bool minimize_app();
bool is_app_minimized();
// The hourglass over every window of the program while on (nests: each
// true needs a false).
void set_wait_cursor(bool on);
bool wait_cursor_shown();
// The platform's warning sound (recorded headless).
void beep();
// Size of the screen (a fixed 1024 x 768 without a display).
Rect screen_rect();

// ---------------------------------------------------------------------------
// Control state, any kind.

bool has_control(Hwnd dlg, int id);
std::optional<Kind> control_kind(Hwnd dlg, int id);

// Text of a static, button, edit, combo (its edit field / chosen item),
// group box or status bar. Multi-line edits use "\r\n" between lines.
// An edit's text limit (set_limit) is applied to what the user types, not
// to set_text, as in the programs' platform.
bool set_text(Hwnd dlg, int id, const std::string& text);
std::string get_text(Hwnd dlg, int id);
// Decimal number in the control's text; nullopt when it is not a whole
// number (leading and trailing spaces are allowed).
std::optional<long> get_int(Hwnd dlg, int id);
bool set_int(Hwnd dlg, int id, long value);
bool set_limit(Hwnd dlg, int id, int max_chars);  // 0: no limit

// Check boxes and radio buttons. Checking a radio button unchecks the
// others of its group.
bool check(Hwnd dlg, int id, bool on);
bool is_checked(Hwnd dlg, int id);

bool enable(Hwnd dlg, int id, bool on);
bool is_enabled(Hwnd dlg, int id);
bool show(Hwnd dlg, int id, bool on);
bool is_visible(Hwnd dlg, int id);  // the control's own flag
// Really drawn: visible, and on the current page of every tab it sits on.
bool is_shown(Hwnd dlg, int id);
bool set_control_rect(Hwnd dlg, int id, Rect r);
Rect get_control_rect(Hwnd dlg, int id);
// True when the control's rectangle is not wholly inside the window's
// client area (the template's width x height). Such a control is kept and
// drawn clipped; checks of templates report it. False for an unknown id.
bool control_outside(Hwnd dlg, int id);
// Background colour 0xRRGGBB of a static (lamps, colour fields); -1: default.
// Also the background of a panel.
bool set_color(Hwnd dlg, int id, long rgb);
long get_color(Hwnd dlg, int id);
// Text colour 0xRRGGBB; -1: default.
bool set_text_color(Hwnd dlg, int id, long rgb);
long get_text_color(Hwnd dlg, int id);
// Font of one control. An empty family and size 0 mean the dialog's own.
struct Font {
  std::string family;
  int points = 0;
  bool bold = false;
  bool underline = false;
  bool operator==(const Font&) const = default;
};
bool set_font(Hwnd dlg, int id, const Font& f);  // Font{}: back to the default
Font get_font(Hwnd dlg, int id);
// Tool tip; "" removes it.
bool set_hint(Hwnd dlg, int id, const std::string& hint);
std::string get_hint(Hwnd dlg, int id);
// Width in pixels of `text` drawn in the control's font (what a list's
// column or a status pane needs); headless: 6 pixels a character, 7 bold.
int text_width(Hwnd dlg, int id, const std::string& text);
// Keyboard focus. A user's focus change notifies (EN_SETFOCUS/EN_KILLFOCUS
// for edits, NM_SETFOCUS/NM_KILLFOCUS for others); set_focus does not.
bool set_focus(Hwnd dlg, int id);
int focused_control(Hwnd dlg);  // 0: none

// ---------------------------------------------------------------------------
// Edits.
// Selection as character offsets [start, end) into get_text; end -1: to the
// end of the text. Out-of-range offsets are clamped.
bool edit_set_selection(Hwnd dlg, int id, int start, int end);
std::pair<int, int> edit_selection(Hwnd dlg, int id);  // {-1, -1} on error
// Selects all of the edit's text and puts it on the clipboard.
bool edit_copy_all(Hwnd dlg, int id);
// Scrolls a multi-line edit or a list so that line or row `index` is at
// the top.
bool scroll_to(Hwnd dlg, int id, int index);

// ---------------------------------------------------------------------------
// Images, animations and icons.
// Image or Animation control: shows `pic` (an empty Picture clears it). An
// image plays an animated GIF by itself.
bool set_picture(Hwnd dlg, int id, const Picture& pic);
Picture get_picture(Hwnd dlg, int id);
bool animation_play(Hwnd dlg, int id, bool on);
bool animation_playing(Hwnd dlg, int id);
// Small (16 x 16) icons of a list view, list box, combo or tree: the image
// numbers of rows and nodes index this list. Empty pictures draw nothing.
bool set_image_list(Hwnd dlg, int id, std::vector<Picture> icons);
int image_list_count(Hwnd dlg, int id);

// ---------------------------------------------------------------------------
// Frames: toolbar, status bar panes, splitter.
bool status_set_panes(Hwnd dlg, int id, const std::vector<StatusPane>& panes);
int status_pane_count(Hwnd dlg, int id);
// Pane 0 of a bar without panes is its text (set_text).
bool status_set_pane_text(Hwnd dlg, int id, int pane, const std::string& text);
std::string status_pane_text(Hwnd dlg, int id, int pane);
// Width of a pane in pixels as laid out (headless: from the pane's width or
// text_width of its sample, plus 8).
int status_pane_width(Hwnd dlg, int id, int pane);
// A meter pane: the part 0..100 percent of its area filled with the text
// colour from the left; 0 clears it to the button face.
bool status_set_meter(Hwnd dlg, int id, int pane, int percent);
int status_meter(Hwnd dlg, int id, int pane);
bool splitter_set_widths(Hwnd dlg, int id, int left, int right);
std::pair<int, int> splitter_widths(Hwnd dlg, int id);  // {-1, -1} on error
bool tool_enable(Hwnd dlg, int id, int cmd, bool on);
bool tool_is_enabled(Hwnd dlg, int id, int cmd);

// ---------------------------------------------------------------------------
// Items: list box, list view and combo box share these. A list view row has
// sub-items 1..columns-1; a list box or combo row has only sub-item 0.
// With kSort, add/insert put the row at its place in ascending order of
// sub-item 0 (ignoring case) and return where it went.

int list_add_column(Hwnd dlg, int id, const std::string& title, int width);
int list_column_count(Hwnd dlg, int id);
std::string list_column_title(Hwnd dlg, int id, int column);
int list_column_width(Hwnd dlg, int id, int column);
bool list_set_column_width(Hwnd dlg, int id, int column, int width);
// List box and combo rows: indentation in pixels (the folder chooser's
// drive and folder rows).
bool list_set_indent(Hwnd dlg, int id, int index, int indent);
int list_get_indent(Hwnd dlg, int id, int index);

// Index of the new row, -1 on error. Index past the end appends.
int list_add(Hwnd dlg, int id, const std::string& text, int image = -1);
int list_insert(Hwnd dlg, int id, int index, const std::string& text, int image = -1);
bool list_delete(Hwnd dlg, int id, int index);
bool list_clear(Hwnd dlg, int id);
int list_count(Hwnd dlg, int id);
bool list_set_text(Hwnd dlg, int id, int index, int sub, const std::string& text);
std::string list_get_text(Hwnd dlg, int id, int index, int sub = 0);
bool list_set_image(Hwnd dlg, int id, int index, int image);
int list_get_image(Hwnd dlg, int id, int index);
bool list_set_data(Hwnd dlg, int id, int index, std::intptr_t data);
std::intptr_t list_get_data(Hwnd dlg, int id, int index);
// Selection. list_select makes `index` the only selected row (-1: none) and
// the focused one; list_set_selected adds/removes one row (kMultiSel).
bool list_select(Hwnd dlg, int id, int index);
bool list_set_selected(Hwnd dlg, int id, int index, bool on);
bool list_is_selected(Hwnd dlg, int id, int index);
int list_selection(Hwnd dlg, int id);  // first selected row or -1
std::vector<int> list_selected(Hwnd dlg, int id);
// First row at or after `start` + 1 (start -1: from the top) whose text is
// `text` (exact) or begins with it (not exact), ignoring case; -1 if none.
int list_find(Hwnd dlg, int id, const std::string& text, bool exact, int start = -1);

// Combo boxes by their usual names. Selecting a row also sets the text.
inline int combo_add(Hwnd d, int id, const std::string& t) { return list_add(d, id, t); }
inline bool combo_select(Hwnd d, int id, int index) { return list_select(d, id, index); }
inline int combo_selection(Hwnd d, int id) { return list_selection(d, id); }
inline int combo_find(Hwnd d, int id, const std::string& t, bool exact = true) { return list_find(d, id, t, exact); }
inline int combo_count(Hwnd d, int id) { return list_count(d, id); }
inline bool combo_clear(Hwnd d, int id) { return list_clear(d, id); }

// ---------------------------------------------------------------------------
// Tree view. Nodes are numbered > 0 and never reused within a window;
// kRoot (0) stands for the invisible root when inserting and listing.
using Node = int;
inline constexpr Node kRoot = 0;
inline constexpr Node kLast = -1;  // `after` for tree_insert: append

// Inserts a child of `parent` after sibling `after` (kLast: at the end,
// kRoot: first). Returns the node, 0 on error.
Node tree_insert(Hwnd dlg, int id, Node parent, const std::string& text, int image = 0, Node after = kLast);
bool tree_delete(Hwnd dlg, int id, Node node);  // with all nodes under it
bool tree_clear(Hwnd dlg, int id);
bool tree_exists(Hwnd dlg, int id, Node node);
bool tree_set_text(Hwnd dlg, int id, Node node, const std::string& text);
std::string tree_get_text(Hwnd dlg, int id, Node node);
bool tree_set_image(Hwnd dlg, int id, Node node, int image);
int tree_get_image(Hwnd dlg, int id, Node node);  // -1 for an unknown node
bool tree_set_data(Hwnd dlg, int id, Node node, std::intptr_t data);
std::intptr_t tree_get_data(Hwnd dlg, int id, Node node);
std::vector<Node> tree_children(Hwnd dlg, int id, Node node);
Node tree_parent(Hwnd dlg, int id, Node node);        // kRoot for a top node, 0 if unknown
Node tree_next_sibling(Hwnd dlg, int id, Node node);  // 0 at the end
bool tree_expand(Hwnd dlg, int id, Node node, bool expanded);
bool tree_is_expanded(Hwnd dlg, int id, Node node);
bool tree_select(Hwnd dlg, int id, Node node);  // 0: no selection
Node tree_selection(Hwnd dlg, int id);          // 0 when none
int tree_count(Hwnd dlg, int id);

// ---------------------------------------------------------------------------
// Progress bar. The position stays within the range; step() stops at the top.
bool progress_set_range(Hwnd dlg, int id, int lo, int hi);
bool progress_set_pos(Hwnd dlg, int id, int pos);
bool progress_set_step(Hwnd dlg, int id, int step);
bool progress_step(Hwnd dlg, int id);
int progress_pos(Hwnd dlg, int id);
std::optional<std::pair<int, int>> progress_range(Hwnd dlg, int id);

// ---------------------------------------------------------------------------
// Tab control.
int tab_add(Hwnd dlg, int id, const std::string& title);  // a page without controls
int tab_count(Hwnd dlg, int id);
bool tab_select(Hwnd dlg, int id, int page);
int tab_selection(Hwnd dlg, int id);
std::string tab_title(Hwnd dlg, int id, int page);

// ---------------------------------------------------------------------------
// Menu bar items by command id.
bool menu_check(Hwnd dlg, int cmd, bool on);
bool menu_is_checked(Hwnd dlg, int cmd);
bool menu_enable(Hwnd dlg, int cmd, bool on);
bool menu_is_enabled(Hwnd dlg, int cmd);
bool menu_set_text(Hwnd dlg, int cmd, const std::string& text);
std::string menu_get_text(Hwnd dlg, int cmd);
bool has_menu_item(Hwnd dlg, int cmd);
// A context menu at the pointer; returns the chosen command id, 0 when
// dismissed.
int popup_menu(Hwnd owner, const std::vector<MenuItem>& items);

// ---------------------------------------------------------------------------
// User actions: what a click or a key does, through the same path in both
// backends. Each changes the state as the user would, then delivers the
// notification to the dialog's procedure. Window's thread only. False when
// the window or control does not exist, is disabled or hidden, or is of a
// kind the action does not apply to (a disabled control ignores the user).
namespace user {
// Button, check box, radio: BN_CLICKED; static, image, animation, panel:
// STN_CLICKED.
bool click(Hwnd dlg, int id);
bool type(Hwnd dlg, int id, const std::string& text);  // replaces an edit's / combo's text
bool select(Hwnd dlg, int id, int index);              // list, combo, tab page, or tree node
// Any kind, labels and images included: NM_DBLCLK (a list box:
// LBN_DBLCLK) and NM_RCLICK, lParam the row or node (0 for none). A row
// double clicked is selected first; a list view row right clicked too.
bool double_click(Hwnd dlg, int id, int index = -1);
bool right_click(Hwnd dlg, int id, int index = -1);
bool column_click(Hwnd dlg, int id, int column);
// Moves the keyboard focus: the control losing it hears *_KILLFOCUS first,
// then the one gaining it *_SETFOCUS. Clicks and typing do not move it; a
// backend reports real focus changes through this.
bool focus(Hwnd dlg, int id);
bool mouse_enter(Hwnd dlg, int id);  // the pointer enters / leaves the control
bool mouse_leave(Hwnd dlg, int id);
// NM_KEYDOWN / NM_KEYUP, lParam = vk (1..254). Only notifies: Enter and
// Escape do their work through press_enter and escape.
bool key(Hwnd dlg, int id, int vk, bool down);
// The Escape key: WM_COMMAND(IDCANCEL, BN_CLICKED) to the procedure; an
// unhandled one ends a modal dialog with IDCANCEL. A modeless window is
// left open unless its procedure closes it. False while a Cancel button
// of the window is disabled.
bool escape(Hwnd dlg);
// A toolbar button: WM_COMMAND(cmd, 0) as from a menu. False when no
// reachable toolbar has an enabled button `cmd`.
bool tool(Hwnd dlg, int cmd);
// The pointer rests on toolbar button `cmd` (0: it left the buttons): the
// button's prompt replaces the text of pane 0 of the window's status bar,
// which comes back when the pointer leaves. No notification.
bool hover_tool(Hwnd dlg, int cmd);
bool expand(Hwnd dlg, int id, Node node, bool expanded);
bool press_enter(Hwnd dlg, int id);  // edit/combo: NM_RETURN; 0: default button
bool menu(Hwnd dlg, int cmd);        // a menu bar command or its accelerator
bool close(Hwnd dlg);                // the title bar's close box
// The window becomes the active one, or stops being it: WM_ACTIVATE with
// WA_ACTIVE or WA_INACTIVE. A backend reports real activation through this.
bool activate(Hwnd dlg, bool active);
}  // namespace user

// ---------------------------------------------------------------------------
// Questions and services, through the backend.

// Message box buttons and icons (combine one of each).
inline constexpr unsigned MB_OK = 0x0;
inline constexpr unsigned MB_OKCANCEL = 0x1;
inline constexpr unsigned MB_YESNOCANCEL = 0x3;
inline constexpr unsigned MB_YESNO = 0x4;
inline constexpr unsigned MB_ICONERROR = 0x10;
inline constexpr unsigned MB_ICONQUESTION = 0x20;
inline constexpr unsigned MB_ICONWARNING = 0x30;
inline constexpr unsigned MB_ICONINFORMATION = 0x40;
inline constexpr unsigned MB_DEFBUTTON2 = 0x100;
inline constexpr unsigned MB_DEFBUTTON3 = 0x200;
inline constexpr unsigned MB_SYSTEMMODAL = 0x1000;
inline constexpr unsigned MB_TOPMOST = 0x40000;

// Shows the box modally over `owner` (0: none) and returns the button
// pressed: IDOK, IDCANCEL, IDYES or IDNO. Closing the box answers IDCANCEL
// when it has a Cancel button, IDNO for Yes/No, IDOK for OK. Any thread.
int message_box(Hwnd owner, const std::string& text, const std::string& caption, unsigned type = MB_OK);

struct FileDialog {
  bool save = false;
  std::string title;  // empty: "Open" / "Save As"
  // Filter pairs in the framework's form: "CSV Files (*.csv)|*.csv|All Files (*.*)|*.*||"
  std::string filter;
  std::string default_ext;   // "csv": added when the chosen name has no extension
  std::string initial_name;  // proposed file name (may include a folder)
  std::string initial_dir;
  bool overwrite_prompt = false;  // save: ask before replacing an existing file
  bool must_exist = false;        // open: refuse a name that does not exist
};
// The chosen path, or nullopt when cancelled.
std::optional<std::string> file_dialog(Hwnd owner, const FileDialog& d);
// The chosen folder, or nullopt when cancelled.
std::optional<std::string> choose_folder(Hwnd owner, const std::string& title, const std::string& start);

bool set_clipboard_text(const std::string& text);
// nullopt when the clipboard holds no text.
std::optional<std::string> get_clipboard_text();

// The shell's "open" of a URL or a file: the browser ($BROWSER when set,
// else xdg-open) is started with `target` as its one argument. False when
// it could not be started. The headless backend records instead.
bool shell_open(const std::string& target);

}  // namespace plat::ui
