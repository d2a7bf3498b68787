// The desktop backend: the window model drawn with FLTK 1.3.
//
// Model and widgets are kept in step both ways:
//   - model -> widgets: every change marks (window, control) dirty; one
//     task posted to the desktop thread's loop brings all dirty widgets up
//     to date from the model, so a thousand list insertions from a worker
//     thread cost one refresh, and FLTK is only ever touched on its thread;
//   - widgets -> model: widget callbacks call the user actions of the model
//     (plat::ui::user), exactly as the headless tests do, so a real click
//     and a test's click take the same path. They read what they need from
//     the widget first and touch it no more afterwards, since the handler
//     may destroy the window.
//
// Event integration: our EventLoop owns the waiting. FLTK's X connection
// is one more fd the loop watches; when it is readable we let FLTK handle
// what is pending without blocking (Fl::check) and repeat while Xlib still
// holds queued events (events read into Xlib's buffer during a round trip
// leave the fd quiet, so the fd alone would let them wait). FLTK's own
// timeouts (tooltips, scroll repeat) need a tick: a hidden window of ours
// with a 50 ms timer calls Fl::check while the desktop is open. Redraws are
// flushed at the end of every refresh task. Thus timers, sockets and posted
// messages keep running while FLTK windows are open, and modal dialogs are
// nested EventLoop::run_until loops like every other modal loop. FLTK's
// drop-down menus and popup menus run their own short loop while open.
#include <FL/Fl.H>
#include <FL/Fl_Box.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Check_Button.H>
#include <FL/Fl_Choice.H>
#include <FL/Fl_Double_Window.H>
#include <FL/Fl_File_Chooser.H>
#include <FL/Fl_Group.H>
#include <FL/Fl_Hold_Browser.H>
#include <FL/Fl_Input.H>
#include <FL/Fl_Input_Choice.H>
#include <FL/Fl_Int_Input.H>
#include <FL/Fl_Menu_Bar.H>
#include <FL/Fl_Menu_Item.H>
#include <FL/Fl_Multi_Browser.H>
#include <FL/Fl_Multiline_Input.H>
#include <FL/Fl_Progress.H>
#include <FL/Fl_RGB_Image.H>
#include <FL/Fl_Return_Button.H>
#include <FL/Fl_Round_Button.H>
#include <FL/Fl_Secret_Input.H>
#include <FL/Fl_Tabs.H>
#include <FL/Fl_Tree.H>
#include <FL/fl_draw.H>
#include <FL/x.H>
#include <sys/stat.h>

#include <algorithm>
#include <deque>
#include <future>
#include <set>

#include "platform/ui/app.h"
#include "platform/ui/backend.h"
#include "platform/ui/desktop_test.h"
#include "platform/ui/png.h"

namespace plat::ui {

namespace {

using detail::Ctl;
using detail::Dlg;

// Mirrors each model window created on the opening thread as FLTK widgets. created builds a Win
// holding one Widgets record per addressed control and the Ref objects handed to FLTK as callback
// data, then marks the window and every control dirty. changed, callable from any thread, adds
// (window, control) pairs to the dirty map under dirty_m and posts at most one refresh; refresh
// copies each control's model state under the model mutex and applies it, with control 0 standing
// for the window itself. destroyed hides the window, leaves its deletion to FLTK and parks the Win
// in the graveyard until the next refresh. Message boxes, file choosers, popup menus and clipboard
// access run on the desktop thread even for callers on other threads, and open_desktop and
// close_desktop install and remove the backend, its X fd watch and the ticker window.
constexpr int kMenuHeight = 25;      // menu bar above the client area
constexpr int kTabHeader = 25;       // tab row of a tab control
constexpr int kHeaderHeight = 20;    // column titles of a list view
constexpr int kFontSize = 12;
constexpr unsigned kTickMs = 50;     // FLTK's own timeouts
// When Xlib still has queued events after this many rounds, drain posts itself again instead of
// looping on, so posted tasks and timers of the loop get a turn in between.
constexpr int kMaxDrain = 16;        // rounds of Fl::check per X wake-up

// FLTK draws "@name" as a symbol; labels show every character as it is.
std::string label_text(const std::string& s) {
  // Each '@' is doubled and each carriage return dropped, so "a@b\r\nc" becomes "a@@b\nc".
  std::string o;
  for (char c : s) {
    if (c == '@') o += '@';
    if (c != '\r') o += c;
  }
  return o;
}
std::string to_widget(const std::string& s) {   // "\r\n" -> "\n"
  std::string o;
  for (char c : s)
    if (c != '\r') o += c;
  return o;
}
std::string from_widget(const char* v, bool multiline) {   // "\n" -> "\r\n"
  std::string o;
  // A null value reads as empty. Only a multiline field gets '\r' inserted, so "a\nb" becomes
  // "a\r\nb" there and stays "a\nb" in a single-line field.
  for (const char* p = v ? v : ""; *p; ++p) {
    if (*p == '\n' && multiline) o += '\r';
    o += *p;
  }
  return o;
}

// Small coloured icons for the image indices of lists and trees.
Fl_RGB_Image* icon(int index) {
  static auto& icons = *new std::map<int, Fl_RGB_Image*>;   // kept for the process
  // A negative image index means no icon, and the caller gets nullptr.
  if (index < 0) return nullptr;
  auto it = icons.find(index);
  if (it != icons.end()) return it->second;
  // The colour is picked by index modulo 6, so indices 1 and 7 draw the same icon colour but are
  // still cached separately.
  static const unsigned char colors[][3] = {{230, 190, 60}, {90, 140, 220}, {210, 60, 60},
                                            {80, 170, 90},  {150, 90, 190}, {120, 120, 120}};
  const unsigned char* c = colors[static_cast<std::size_t>(index) % 6];
  auto* px = new unsigned char[14 * 14 * 3];
  for (int y = 0; y < 14; ++y)
    for (int x = 0; x < 14; ++x) {
      // The one-pixel border uses half of each fill component, for example 230 becomes 115.
      bool edge = x == 0 || y == 0 || x == 13 || y == 13;
      for (int k = 0; k < 3; ++k)
        px[(y * 14 + x) * 3 + k] = edge ? static_cast<unsigned char>(c[k] / 2) : c[k];
    }
  auto* img = new Fl_RGB_Image(px, 14, 14, 3);
  // With alloc_array set, FLTK frees px together with the image, so px needs no other owner.
  img->alloc_array = 1;
  // Each index is built once; later calls return the cached image from the map.
  icons[index] = img;
  return img;
}

struct Win;
struct Desktop;

// What a widget's callback needs: which control of which window.
struct Ref {
  Desktop* desk;
  Hwnd hwnd;
  int id;
  int column = -1;   // list header buttons
};

// FLTK side of one addressed control. For list boxes and list views, main is the enclosing group
// and browser the list inside it. rect holds the model rectangle last applied, which sync_control
// compares against to decide whether to resize.
struct Widgets {
  Kind kind = Kind::Static;
  Fl_Widget* main = nullptr;          // the widget that is the control
  Fl_Group* page_parent = nullptr;    // tab control: unused
  Fl_Browser* browser = nullptr;      // list box, list view
  std::vector<Fl_Button*> headers;    // list view column titles
  Fl_Tree* tree = nullptr;
  Fl_Tabs* tabs = nullptr;
  std::vector<Fl_Group*> pages;
  // Its data() is handed to the combo widget, so the vector is rebuilt as a whole in sync_combo
  // and then passed again.
  std::vector<Fl_Menu_Item> items;    // combo items
  // A deque, because pushing onto it leaves earlier strings in place, so the c_str pointers
  // already stored in items stay valid.
  std::deque<std::string> item_text;
  // FLTK's column_widths reads the widths up to the terminating 0.
  std::vector<int> widths;            // list view columns, 0-terminated
  Rect rect;
  bool multiline = false;
};

class DlgWindow;

// Everything the desktop keeps for one model window. Only controls with a positive id get an entry
// in ctl.
struct Win {
  Hwnd hwnd = 0;
  DlgWindow* window = nullptr;
  Fl_Menu_Bar* menubar = nullptr;
  std::vector<Fl_Menu_Item> menu_items;
  // Kept in a deque for the same reason as item_text: the menu items point at these strings.
  std::deque<std::string> menu_text;
  std::map<int, Widgets> ctl;            // by control id
  std::deque<std::unique_ptr<Ref>> refs;
  // kMenuHeight when the model window has a menu, else 0; it is added to every control's y and to
  // the window height.
  int top = 0;                            // y offset of the client area
  bool shown = false;
};

class DlgWindow : public Fl_Double_Window {
 public:
  DlgWindow(int w, int h, const char* t) : Fl_Double_Window(w, h, t) {}
};

struct Desktop final : detail::Backend {
  // The thread that opened the desktop; FLTK and wins are touched only from it.
  std::thread::id thread;
  // Used to post refresh and question tasks from any thread onto the desktop loop.
  std::shared_ptr<EventLoop::Handle> loop;
  int watch = 0;
  Hwnd ticker = 0;
  std::map<Hwnd, std::unique_ptr<Win>> wins;
  std::vector<std::unique_ptr<Win>> graveyard;   // refs of destroyed windows, freed at the next refresh

  // Guards dirty and refresh_posted. It is never held together with the model mutex: refresh
  // releases it before syncing.
  std::mutex dirty_m;
  // Per window the control ids to bring up to date, where id 0 means the window itself.
  std::map<Hwnd, std::set<int>> dirty;
  bool refresh_posted = false;

  std::optional<std::string> clip;   // what we last put on the clipboard

  bool here() const { return std::this_thread::get_id() == thread; }

  // ---- building ----------------------------------------------------------
  Ref* ref(Win& w, int id, int column = -1) {
    w.refs.push_back(std::make_unique<Ref>(Ref{this, w.hwnd, id, column}));
    return w.refs.back().get();
  }

  static void on_button(Fl_Widget*, void* p) {
    auto* r = static_cast<Ref*>(p);
    Desktop* desk = r->desk;   // r may be gone once the handler has run
    Hwnd h = r->hwnd;
    int id = r->id;
    // The handler runs synchronously and may destroy the window, so only the copies taken above
    // are used after it.
    user::click(h, id);
    desk->touch(h, id);
  }
  static void on_input(Fl_Widget* w, void* p) {
    auto* r = static_cast<Ref*>(p);
    Desktop* desk = r->desk;   // r may be gone once the handler has run
    auto* in = static_cast<Fl_Input_*>(w);
    Hwnd h = r->hwnd;
    int id = r->id;
    const bool multi = in->input_type() == FL_MULTILINE_INPUT;
    std::string v = from_widget(in->value(), multi);
    // Enter reaches this callback even with an unchanged value, because build_control set
    // FL_WHEN_ENTER_KEY_ALWAYS.
    const bool enter = Fl::event() == FL_KEYBOARD && (Fl::event_key() == FL_Enter || Fl::event_key() == FL_KP_Enter);
    // Typing "a" into an empty field differs from the model and is sent as typing. Enter in a
    // single-line field leaves the value equal to the model and is sent as press_enter. In a
    // multiline field Enter adds a line, so it is sent as typing.
    if (v != get_text(h, id))
      user::type(h, id, v);
    else if (enter && !multi)
      user::press_enter(h, id);
    desk->touch(h, id);
  }
  static void on_choice(Fl_Widget* w, void* p) {
    auto* r = static_cast<Ref*>(p);
    Desktop* desk = r->desk;   // r may be gone once the handler has run
    // The index of the chosen item counts from 0, as the model's rows do.
    int v = static_cast<Fl_Choice*>(w)->value();
    Hwnd h = r->hwnd;
    int id = r->id;
    user::select(h, id, v);
    desk->touch(h, id);
  }
  static void on_input_choice(Fl_Widget* w, void* p) {
    auto* r = static_cast<Ref*>(p);
    Desktop* desk = r->desk;   // r may be gone once the handler has run
    auto* ic = static_cast<Fl_Input_Choice*>(w);
    Hwnd h = r->hwnd;
    int id = r->id;
    std::string v = ic->value() ? ic->value() : "";
    const bool typed = Fl::event() == FL_KEYBOARD || Fl::event() == FL_PASTE;
    // A keystroke or paste always counts as typing, even when the text matches a row. A pick from
    // the drop-down is looked up among the model's rows and is reported as a selection only when
    // that row's text equals it exactly.
    int row = typed ? -1 : list_find(h, id, v, true);
    if (row >= 0 && list_get_text(h, id, row) == v)
      user::select(h, id, row);
    else if (v != get_text(h, id))
      user::type(h, id, v);
    desk->touch(h, id);
  }
  static void on_browser(Fl_Widget* w, void* p) {
    auto* r = static_cast<Ref*>(p);
    Desktop* desk = r->desk;   // r may be gone once the handler has run
    auto* b = static_cast<Fl_Browser*>(w);
    Hwnd h = r->hwnd;
    int id = r->id;
    // With nothing selected value() is 0, so row is -1.
    int row = b->value() - 1;   // FLTK lines count from 1
    // A double click counts only on the button release that ends it, so the press of the second
    // click falls through to the plain select branch.
    const bool dbl = Fl::event() == FL_RELEASE && Fl::event_clicks() > 0;
    const bool right = Fl::event_button() == FL_RIGHT_MOUSE;
    // Selection is copied row by row into the model before the handlers run, so they see the
    // widget's current selection.
    if (b->type() == FL_MULTI_BROWSER) {
      // Several rows: the model takes the widget's selection as it stands.
      for (int i = 1; i <= b->size(); ++i) list_set_selected(h, id, i - 1, b->selected(i) != 0);
      row = list_selection(h, id);
    }
    // Right click wins over double click, and a plain click in a single-selection list is reported
    // only when it moves the selection; in a multi-selection list every click is reported.
    if (right)
      user::right_click(h, id, row);
    else if (dbl)
      user::double_click(h, id, row);
    else if (row != list_selection(h, id) || b->type() == FL_MULTI_BROWSER)
      user::select(h, id, row);
    desk->touch(h, id);
  }
  static void on_header(Fl_Widget*, void* p) {
    auto* r = static_cast<Ref*>(p);
    // Unlike the other callbacks, this one asks for no refresh afterwards.
    user::column_click(r->hwnd, r->id, r->column);
  }
  static void on_tree(Fl_Widget* w, void* p) {
    auto* r = static_cast<Ref*>(p);
    Desktop* desk = r->desk;   // r may be gone once the handler has run
    auto* t = static_cast<Fl_Tree*>(w);
    Hwnd h = r->hwnd;
    int id = r->id;
    Fl_Tree_Item* item = t->callback_item();
    // add_tree stored the model node id as the item's user data; without an item the node is 0.
    Node n = item ? static_cast<Node>(reinterpret_cast<std::intptr_t>(item->user_data())) : 0;
    switch (t->callback_reason()) {
      case FL_TREE_REASON_SELECTED:
        // A right click or double click that selects an item is reported as that gesture instead
        // of as a selection. A plain click on the item already selected in the model is not
        // reported again.
        if (Fl::event_button() == FL_RIGHT_MOUSE)
          user::right_click(h, id, n);
        else if (Fl::event_clicks() > 0)
          user::double_click(h, id, n);
        else if (n != tree_selection(h, id))
          user::select(h, id, n);
        break;
      case FL_TREE_REASON_OPENED: user::expand(h, id, n, true); break;
      case FL_TREE_REASON_CLOSED: user::expand(h, id, n, false); break;
      default: break;
    }
    desk->touch(h, id);
  }
  static void on_tabs(Fl_Widget* w, void* p) {
    auto* r = static_cast<Ref*>(p);
    Desktop* desk = r->desk;   // r may be gone once the handler has run
    auto* t = static_cast<Fl_Tabs*>(w);
    Hwnd h = r->hwnd;
    int id = r->id;
    // Only pages are ever added to the Fl_Tabs, so a page's position among its children equals the
    // model's page index.
    int page = t->find(t->value());
    user::select(h, id, page);
    desk->touch(h, id);
  }
  static void on_menu(Fl_Widget*, void* p) {
    auto* r = static_cast<Ref*>(p);
    Desktop* desk = r->desk;   // r may be gone once the handler has run
    Hwnd h = r->hwnd;
    user::menu(h, r->id);
    // Control id 0 makes the next refresh run sync_window, which rebuilds the menu so check marks
    // and enabled states follow the model again.
    desk->touch(h, 0);
  }
  static void on_close(Fl_Widget*, void* p) {
    auto* r = static_cast<Ref*>(p);
    // Replacing the window callback keeps FLTK from hiding the window on its own; it closes only
    // if the model hides or destroys it.
    user::close(r->hwnd);
  }

  // After a user action the widget may show what the model refused (a
  // radio button unticked, a disabled tab): bring it back in step.
  void touch(Hwnd h, int id) { changed(h, id); }

  // An item with empty text, id 0 and no children is a separator: it puts a divider under the
  // previous item, and a leading one is dropped. A submenu is laid out inline, its heading flagged
  // FL_SUBMENU and its items closed by an empty entry. The text from the model's menu state, when
  // present, replaces the item's own text.
  void add_menu_items(Win& w, const Dlg& d, const std::vector<MenuItem>& items) {
    for (const MenuItem& m : items) {
      Fl_Menu_Item it{};
      if (m.text.empty() && m.id == 0 && m.children.empty()) {
        if (!w.menu_items.empty()) w.menu_items.back().flags |= FL_MENU_DIVIDER;
        continue;
      }
      std::string text = m.text;
      auto st = d.menu_state.find(m.id);
      if (m.id && st != d.menu_state.end()) text = st->second.text;
      w.menu_text.push_back(label_text(text));
      it.text = w.menu_text.back().c_str();
      if (!m.children.empty()) {
        it.flags = FL_SUBMENU;
        w.menu_items.push_back(it);
        add_menu_items(w, d, m.children);
        w.menu_items.push_back(Fl_Menu_Item{});   // end of the submenu
        continue;
      }
      it.callback_ = on_menu;
      it.user_data_ = ref(w, m.id);
      if (st != d.menu_state.end()) {
        if (st->second.checked) it.flags |= FL_MENU_TOGGLE | FL_MENU_VALUE;
        if (!st->second.enabled) it.flags |= FL_MENU_INACTIVE;
      }
      w.menu_items.push_back(it);
    }
  }
  // The array is rebuilt from scratch each time. It is passed to the menu bar again after the last
  // push because the vector may have moved while it grew.
  void rebuild_menu(Win& w, const Dlg& d) {
    if (!w.menubar) return;
    w.menu_items.clear();
    w.menu_text.clear();
    add_menu_items(w, d, d.menu);
    w.menu_items.push_back(Fl_Menu_Item{});
    w.menubar->menu(w.menu_items.data());
    w.menubar->redraw();
  }

  static void style_text(Fl_Widget* wd) {
    wd->labelsize(kFontSize);
  }

  void build_control(Win& w, const Dlg& d, const Ctl& c, Fl_Group* parent) {
    // Widths and heights below 1 become 1, and y is shifted down below the menu bar.
    const int x = c.rect.x, y = c.rect.y + w.top, cw = std::max(1, c.rect.w), ch = std::max(1, c.rect.h);
    Widgets g;
    g.kind = c.kind;
    g.rect = c.rect;
    // New FLTK widgets add themselves to the current group; clearing it keeps them loose until the
    // explicit add to parent below.
    Fl_Group::current(nullptr);
    Fl_Widget* wd = nullptr;
    switch (c.kind) {
      case Kind::Static:
      case Kind::StatusBar: {
        auto* b = new Fl_Box(x, y, cw, ch);
        unsigned al = FL_ALIGN_INSIDE | FL_ALIGN_CLIP | FL_ALIGN_WRAP;
        al |= (c.style & kCenter) ? FL_ALIGN_CENTER : (c.style & kRight) ? FL_ALIGN_RIGHT : FL_ALIGN_LEFT;
        if (c.kind == Kind::StatusBar) al = FL_ALIGN_INSIDE | FL_ALIGN_CLIP | FL_ALIGN_LEFT;
        // A box taller than 2 * 12 + 8 = 32 pixels gets its text at the top, so a 40-pixel label
        // starts at its top edge while a 20-pixel one is centred vertically.
        b->align(static_cast<Fl_Align>(al | (ch > 2 * kFontSize + 8 ? FL_ALIGN_TOP : 0)));
        if (c.kind == Kind::StatusBar || (c.style & kBorder)) b->box(FL_THIN_DOWN_BOX);
        wd = b;
        break;
      }
      case Kind::Button:
        // A default button is a return button, which also answers the Enter key.
        wd = (c.style & kDefault) ? new Fl_Return_Button(x, y, cw, ch) : new Fl_Button(x, y, cw, ch);
        wd->callback(on_button, ref(w, c.id));
        break;
      case Kind::CheckBox:
        wd = new Fl_Check_Button(x, y, cw, ch);
        wd->callback(on_button, ref(w, c.id));
        break;
      case Kind::Radio:
        wd = new Fl_Round_Button(x, y, cw, ch);   // toggle type: the model keeps the group
        wd->callback(on_button, ref(w, c.id));
        break;
      case Kind::Edit: {
        Fl_Input* in;
        if (c.style & kMultiLine) {
          in = new Fl_Multiline_Input(x, y, cw, ch);
          g.multiline = true;
        } else if (c.style & kPassword) {
          in = new Fl_Secret_Input(x, y, cw, ch);
        } else if (c.style & kNumber) {
          in = new Fl_Int_Input(x, y, cw, ch);
        } else {
          in = new Fl_Input(x, y, cw, ch);
        }
        in->textsize(kFontSize);
        in->readonly(c.style & kReadOnly ? 1 : 0);
        // The callback runs on every change, and on Enter even when the text is unchanged.
        in->when(FL_WHEN_CHANGED | FL_WHEN_ENTER_KEY_ALWAYS);
        in->callback(on_input, ref(w, c.id));
        wd = in;
        break;
      }
      case Kind::Combo:
        if (c.style & kDropDownList) {
          // The height is capped at 24 pixels, so a taller model rectangle does not turn into a
          // tall drop-down field.
          auto* ch2 = new Fl_Choice(x, y, cw, std::min(ch, 24));
          ch2->textsize(kFontSize);
          ch2->callback(on_choice, ref(w, c.id));
          wd = ch2;
        } else {
          auto* ic = new Fl_Input_Choice(x, y, cw, std::min(ch, 24));
          ic->textsize(kFontSize);
          ic->when(FL_WHEN_CHANGED);
          ic->callback(on_input_choice, ref(w, c.id));
          wd = ic;
        }
        break;
      case Kind::ListBox:
      case Kind::ListView: {
        const bool view = c.kind == Kind::ListView;
        // The group holds the list and, for a list view, the header buttons that sync_list adds
        // above it later.
        auto* grp = new Fl_Group(x, y, cw, ch);
        int by = y;
        if (view) by += kHeaderHeight;
        Fl_Browser* b = (c.style & kMultiSel) ? static_cast<Fl_Browser*>(new Fl_Multi_Browser(x, by, cw, ch - (by - y)))
                                              : new Fl_Hold_Browser(x, by, cw, ch - (by - y));
        // A format character of 0 stops the browser from reading leading '@' codes in rows, and
        // tabs split each row into columns.
        b->format_char(0);
        b->column_char('\t');
        b->textsize(kFontSize);
        b->callback(on_browser, ref(w, c.id));
        // The callback also runs when the clicked row was already selected, which the double-click
        // and right-click reports need.
        b->when(FL_WHEN_CHANGED | FL_WHEN_NOT_CHANGED);
        grp->end();
        grp->resizable(b);
        g.browser = b;
        wd = grp;
        break;
      }
      case Kind::TreeView: {
        auto* t = new Fl_Tree(x, y, cw, ch);
        // The model's root node is not shown; its children are the top-level items.
        t->showroot(0);
        t->item_labelsize(kFontSize);
        t->selectmode(FL_TREE_SELECT_SINGLE);
        t->callback(on_tree, ref(w, c.id));
        t->end();
        g.tree = t;
        wd = t;
        break;
      }
      case Kind::Tab: {
        auto* t = new Fl_Tabs(x, y, cw, ch);
        // Pages are added later by sync_pages, right after the control is built and again on each
        // refresh.
        t->end();
        t->callback(on_tabs, ref(w, c.id));
        t->when(FL_WHEN_CHANGED);
        g.tabs = t;
        wd = t;
        break;
      }
      case Kind::Progress: {
        auto* p = new Fl_Progress(x, y, cw, ch);
        p->selection_color(fl_rgb_color(0, 0, 128));
        wd = p;
        break;
      }
      case Kind::GroupBox: {
        // The frame starts 6 pixels lower than the model rectangle, and the label sits inside it
        // at the top left.
        auto* b = new Fl_Box(x, y + 6, cw, std::max(1, ch - 6));
        b->box(FL_ENGRAVED_FRAME);
        b->align(FL_ALIGN_TOP_LEFT | FL_ALIGN_INSIDE);
        wd = b;
        break;
      }
    }
    style_text(wd);
    parent->add(wd);
    g.main = wd;
    // Controls without a positive id are added to their parent but not recorded, so no refresh
    // ever reaches them.
    if (c.id > 0) w.ctl[c.id] = std::move(g);
    (void)d;
  }

  // Tab pages: one group per page title, filling the tab control below its header.
  void sync_pages(Widgets& g, const Ctl& c) {
    // Pages are only ever added, never removed. Each fills the tab control below its 25-pixel
    // header row.
    while (g.pages.size() < c.page_titles.size()) {
      Fl_Group::current(nullptr);
      auto* p = new Fl_Group(g.tabs->x(), g.tabs->y() + kTabHeader, g.tabs->w(), g.tabs->h() - kTabHeader);
      p->end();
      p->labelsize(kFontSize);
      g.tabs->add(p);
      g.pages.push_back(p);
    }
    for (std::size_t i = 0; i < g.pages.size() && i < c.page_titles.size(); ++i)
      g.pages[i]->copy_label(label_text(c.page_titles[i]).c_str());
  }

  void created(Hwnd h) override {
    // Windows created on other threads stay headless; changed later drops their ids because
    // refresh finds no Win for them.
    if (!here()) return;   // windows of other threads stay headless
    auto w = std::make_unique<Win>();
    w->hwnd = h;
    {
      std::lock_guard<std::mutex> l(detail::model_mutex());
      Dlg* d = detail::find_locked(h);
      if (!d) return;
      // Everything is built while holding the model mutex, so the model cannot change between
      // reading the layout and recording the controls.
      w->top = d->menu.empty() ? 0 : kMenuHeight;
      Fl_Group::current(nullptr);
      // The window height includes the menu bar on top of the model's client height.
      w->window = new DlgWindow(std::max(1, d->width), std::max(1, d->height + w->top), "");
      w->window->end();
      w->window->copy_label(d->caption.c_str());
      w->window->callback(on_close, ref(*w, 0));
      if (d->modal) w->window->set_modal();
      if (d->resizable) w->window->resizable(w->window);
      if (!d->menu.empty()) {
        Fl_Group::current(nullptr);
        w->menubar = new Fl_Menu_Bar(0, 0, std::max(1, d->width), kMenuHeight);
        w->menubar->textsize(kFontSize);
        w->window->add(w->menubar);
        rebuild_menu(*w, *d);
      }
      for (std::size_t i = 0; i < d->ctls.size(); ++i) {
        const Ctl& c = d->ctls[i];
        Fl_Group* parent = w->window;
        // A control inside a tab control goes onto that page's group. This works only when the tab
        // control comes earlier in ctls; otherwise it is not yet in ctl and the control lands on
        // the window.
        if (c.tab >= 0) {
          const Ctl& t = d->ctls[static_cast<std::size_t>(c.tab)];
          auto it = w->ctl.find(t.id);
          if (it != w->ctl.end()) {
            sync_pages(it->second, t);
            if (c.page >= 0 && c.page < static_cast<int>(it->second.pages.size()))
              parent = it->second.pages[static_cast<std::size_t>(c.page)];
          }
        }
        if (c.id <= 0) {
          // Labels nobody addresses: built once, never refreshed.
          build_control(*w, *d, c, parent);
          // The widget just built is the parent's last child, so the text is set on it directly.
          if (Fl_Widget* wd = parent->child(parent->children() - 1)) wd->copy_label(label_text(c.text).c_str());
          continue;
        }
        build_control(*w, *d, c, parent);
        // Pages are made right after the tab control, so the controls that follow can be placed on
        // them.
        if (c.kind == Kind::Tab) sync_pages(w->ctl[c.id], c);
      }
    }
    // Reference taken before the unique_ptr is moved into wins.
    Win& ref_w = *w;
    wins[h] = std::move(w);
    std::lock_guard<std::mutex> l(dirty_m);
    // Marking id 0 and every control lets the first refresh apply text, state and visibility, and
    // show the window if the model says it is visible.
    auto& s = dirty[h];
    s.insert(0);
    for (auto& [id, g] : ref_w.ctl) s.insert(id);
    post_refresh_locked();
  }

  void destroyed(Hwnd h) override {
    if (!here()) return;
    auto it = wins.find(h);
    if (it == wins.end()) return;
    // The window may be destroyed from inside one of its callbacks: FLTK
    // deletes it later, and the callbacks' data lives until the next refresh.
    it->second->window->hide();
    // FLTK deletes the window later, so callbacks still on the stack can finish; the Win, with its
    // Refs, moves to the graveyard until refresh clears it.
    Fl::delete_widget(it->second->window);
    graveyard.push_back(std::move(it->second));
    wins.erase(it);
    {
      std::lock_guard<std::mutex> l(dirty_m);
      // Pending updates for this window are dropped, and the refresh posted next also empties the
      // graveyard.
      dirty.erase(h);
      post_refresh_locked();
    }
  }

  void changed(Hwnd h, int id) override {
    std::lock_guard<std::mutex> l(dirty_m);
    // Called from any thread. wins is read only on the desktop thread, where windows it does not
    // hold are ignored. Ids from other threads are always queued, and refresh skips the windows it
    // does not know.
    if (here() && !wins.count(h)) return;
    dirty[h].insert(id);
    post_refresh_locked();
  }

  // The caller holds dirty_m. The flag keeps a single refresh task queued until refresh clears it.
  void post_refresh_locked() {
    if (refresh_posted) return;
    refresh_posted = true;
    loop->post([this] { refresh(); });
  }

  // ---- model -> widgets ----------------------------------------------------
  void refresh() {
    std::map<Hwnd, std::set<int>> todo;
    {
      std::lock_guard<std::mutex> l(dirty_m);
      todo.swap(dirty);
      // The flag is cleared before syncing, so a change made while syncing posts a new refresh
      // instead of being lost.
      refresh_posted = false;
    }
    for (auto& [h, ids] : todo) {
      auto it = wins.find(h);
      if (it == wins.end()) continue;
      Win& w = *it->second;
      // The ids come out of the set in ascending order, so id 0 syncs the window before its
      // controls.
      for (int id : ids) {
        if (id == 0)
          sync_window(w);
        else
          sync_control(w, id);
      }
    }
    // The graveyard is cleared only here, in a task of its own, after any callback that destroyed
    // a window has returned.
    graveyard.clear();
    Fl::flush();
  }

  // Takes caption, menu and geometry from the model under its mutex, then shows or hides the
  // window after the lock is released.
  void sync_window(Win& w) {
    bool visible;
    {
      std::lock_guard<std::mutex> l(detail::model_mutex());
      Dlg* d = detail::find_locked(w.hwnd);
      if (!d) return;
      if (std::string(w.window->label() ? w.window->label() : "") != d->caption)
        w.window->copy_label(d->caption.c_str());
      rebuild_menu(w, *d);
      // The model's client height plus the menu bar height is compared with the FLTK window
      // height; for a 200-pixel client with a menu the window is 225 pixels tall.
      if (w.window->x() != d->wrect.x || w.window->y() != d->wrect.y || w.window->w() != d->wrect.w ||
          w.window->h() != d->wrect.h + w.top)
        w.window->resize(d->wrect.x, d->wrect.y, std::max(1, d->wrect.w), std::max(1, d->wrect.h + w.top));
      visible = d->visible;
    }
    // The first show maps the window; a window that was shown and later hidden is shown again
    // through the second branch.
    if (visible && !w.window->shown()) {
      w.window->show();
      w.shown = true;
    } else if (visible && !w.window->visible()) {
      w.window->show();
    } else if (!visible && w.window->shown()) {
      w.window->hide();
    }
  }

  void sync_control(Win& w, int id) {
    auto git = w.ctl.find(id);
    if (git == w.ctl.end()) return;
    Widgets& g = git->second;
    // The control is copied under the model mutex, and the FLTK calls below run without holding
    // it.
    Ctl c;
    {
      std::lock_guard<std::mutex> l(detail::model_mutex());
      Dlg* d = detail::find_locked(w.hwnd);
      if (!d) return;
      Ctl* p = d->ctl(id);
      if (!p) return;
      c = *p;
    }
    Fl_Widget* wd = g.main;
    if (c.visible && !wd->visible())
      wd->show();
    else if (!c.visible && wd->visible())
      wd->hide();
    if (c.enabled && !wd->active())
      wd->activate();
    else if (!c.enabled && wd->active())
      wd->deactivate();
    // The widget is resized only when the model rectangle differs from the one last applied. The
    // whole window is redrawn so the old area is repainted.
    if (c.rect.x != g.rect.x || c.rect.y != g.rect.y || c.rect.w != g.rect.w || c.rect.h != g.rect.h) {
      wd->resize(c.rect.x, c.rect.y + w.top, std::max(1, c.rect.w), std::max(1, c.rect.h));
      g.rect = c.rect;
      w.window->redraw();
    }
    // The label is copied and redrawn only when its text changes. The parent is redrawn too, so
    // the old text is cleared when the widget draws no background.
    auto set_label = [&](const std::string& t) {
      std::string l = label_text(t);
      if (!wd->label() || l != wd->label()) {
        wd->copy_label(l.c_str());
        wd->redraw();
        if (wd->parent()) wd->parent()->redraw();
      }
    };
    switch (c.kind) {
      case Kind::Static:
      case Kind::StatusBar:
      case Kind::GroupBox:
        set_label(c.text);
        // color is 0xRRGGBB and negative means the default look; 0x336699 gives red 0x33, green
        // 0x66 and blue 0x99, each cast keeping the low byte.
        if (c.color >= 0) {
          wd->box(c.kind == Kind::GroupBox ? FL_ENGRAVED_FRAME : FL_FLAT_BOX);
          wd->color(fl_rgb_color(static_cast<uchar>(c.color >> 16), static_cast<uchar>(c.color >> 8),
                                 static_cast<uchar>(c.color)));
          wd->redraw();
        }
        break;
      case Kind::Button:
        set_label(c.text);
        break;
      case Kind::CheckBox:
      case Kind::Radio: {
        set_label(c.text);
        auto* b = static_cast<Fl_Button*>(wd);
        if (b->value() != (c.checked ? 1 : 0)) b->value(c.checked ? 1 : 0);
        break;
      }
      case Kind::Edit: {
        auto* in = static_cast<Fl_Input_*>(wd);
        std::string v = to_widget(c.text);
        // The value is written only when it differs, so an unchanged field is left alone on every
        // refresh.
        if (v != (in->value() ? in->value() : "")) in->value(v.c_str());
        if (c.limit > 0) in->maximum_size(c.limit);
        break;
      }
      case Kind::Combo:
        sync_combo(g, c);
        break;
      case Kind::ListBox:
      case Kind::ListView:
        sync_list(w, g, c);
        break;
      case Kind::TreeView:
        sync_tree(g, c);
        break;
      case Kind::Tab: {
        sync_pages(g, c);
        // A current page out of range leaves the shown page as it is.
        if (c.cur_page >= 0 && c.cur_page < static_cast<int>(g.pages.size()) &&
            g.tabs->value() != g.pages[static_cast<std::size_t>(c.cur_page)])
          g.tabs->value(g.pages[static_cast<std::size_t>(c.cur_page)]);
        g.tabs->redraw();
        break;
      }
      case Kind::Progress: {
        auto* p = static_cast<Fl_Progress*>(wd);
        p->minimum(static_cast<float>(c.lo));
        // An empty range gets a maximum one above the minimum: lo = hi = 0 shows 0 to 1.
        p->maximum(static_cast<float>(c.hi > c.lo ? c.hi : c.lo + 1));
        p->value(static_cast<float>(c.pos));
        break;
      }
    }
  }

  // Items are rebuilt from the first column of each row, so every row needs at least one entry.
  // When several rows are flagged selected, the last one wins.
  void sync_combo(Widgets& g, const Ctl& c) {
    g.items.clear();
    g.item_text.clear();
    for (const detail::Row& r : c.rows) {
      g.item_text.push_back(label_text(r.sub[0]));
      Fl_Menu_Item it{};
      it.text = g.item_text.back().c_str();
      g.items.push_back(it);
    }
    g.items.push_back(Fl_Menu_Item{});
    int sel = -1;
    for (std::size_t i = 0; i < c.rows.size(); ++i)
      if (c.rows[i].selected) sel = static_cast<int>(i);
    if (c.style & kDropDownList) {
      auto* ch = static_cast<Fl_Choice*>(g.main);
      ch->menu(g.items.data());
      // With no selected row, the drop-down keeps showing its previous choice.
      if (sel >= 0) ch->value(sel);
      ch->redraw();
    } else {
      auto* ic = static_cast<Fl_Input_Choice*>(g.main);
      ic->menu(g.items.data());
      // An editable combo shows the model's text, not the selected row.
      if (c.text != (ic->value() ? ic->value() : "")) ic->value(c.text.c_str());
      ic->redraw();
    }
  }

  void sync_list(Win& w, Widgets& g, const Ctl& c) {
    Fl_Browser* b = g.browser;
    if (c.kind == Kind::ListView) {
      // Column titles as buttons above the rows; a click is a column click.
      if (g.headers.size() != c.columns.size()) {
        auto* grp = static_cast<Fl_Group*>(g.main);
        for (Fl_Button* hb : g.headers) {
          grp->remove(hb);
          Fl::delete_widget(hb);
        }
        g.headers.clear();
        int x = grp->x();
        for (std::size_t i = 0; i < c.columns.size(); ++i) {
          // The last column stretches to the group's right edge, and each button is clipped to the
          // width left over. In a 300-pixel group, columns 100, 100 and 50 give buttons 100, 100
          // and 100, while columns 200 and 200 give 200 and 100, after which the loop stops.
          int cw = static_cast<int>(i) + 1 == static_cast<int>(c.columns.size())
                       ? std::max(c.columns[i].width, grp->x() + grp->w() - x)
                       : c.columns[i].width;
          cw = std::max(1, std::min(cw, grp->x() + grp->w() - x));
          Fl_Group::current(nullptr);
          auto* hb = new Fl_Button(x, grp->y(), cw, kHeaderHeight);
          hb->labelsize(kFontSize);
          hb->align(FL_ALIGN_LEFT | FL_ALIGN_INSIDE | FL_ALIGN_CLIP);
          hb->box(FL_THIN_UP_BOX);
          hb->callback(on_header, ref(w, c.id, static_cast<int>(i)));
          grp->add(hb);
          g.headers.push_back(hb);
          x += cw;
          if (x >= grp->x() + grp->w()) break;
        }
      }
      for (std::size_t i = 0; i < g.headers.size() && i < c.columns.size(); ++i)
        g.headers[i]->copy_label(label_text(c.columns[i].title).c_str());
      g.widths.clear();
      for (const detail::Column& col : c.columns) g.widths.push_back(col.width);
      g.widths.push_back(0);
      b->column_widths(g.widths.data());
    }
    // The rows are cleared and rebuilt from the model. The first visible line is restored
    // afterwards if the list is still that long, so the scroll position survives a refresh.
    const int top = b->topline();
    b->clear();
    const std::size_t ncol = c.kind == Kind::ListView ? std::max<std::size_t>(1, c.columns.size()) : 1;
    for (const detail::Row& r : c.rows) {
      std::string line;
      for (std::size_t k = 0; k < ncol; ++k) {
        if (k) line += '\t';
        std::string s = k < r.sub.size() ? r.sub[k] : std::string();
        // A tab inside a cell would start a new column, so it becomes a space. Missing cells are
        // left empty.
        std::replace(s.begin(), s.end(), '\t', ' ');
        line += s;
      }
      b->add(line.c_str());
      // The row just added is the last one, and its 1-based line number is the browser's size.
      if (r.image >= 0) b->icon(b->size(), icon(r.image));
    }
    for (std::size_t i = 0; i < c.rows.size(); ++i)
      if (c.rows[i].selected) b->select(static_cast<int>(i) + 1, 1);
    if (top > 0 && top <= b->size()) b->topline(top);
    b->redraw();
  }

  // Adds the children of model node n under parent, or under the tree's root when parent is null,
  // recursing depth first. selected receives the item for the model's selected node.
  void add_tree(Fl_Tree* t, Fl_Tree_Item* parent, const Ctl& c, Node n, Fl_Tree_Item** selected) {
    const detail::TreeNode& node = c.nodes.at(n);
    for (Node k : node.children) {
      const detail::TreeNode& kid = c.nodes.at(k);
      Fl_Tree_Item* it = parent ? t->add(parent, kid.text.c_str()) : t->add(t->root(), kid.text.c_str());
      if (!it) continue;
      it->user_data(reinterpret_cast<void*>(static_cast<std::intptr_t>(k)));
      it->usericon(icon(kid.image));
      if (k == c.tree_sel) *selected = it;
      add_tree(t, it, c, k, selected);
      // Open or close is set after the children exist; a leaf without children is left as it is.
      if (kid.expanded)
        it->open();
      else if (!kid.children.empty())
        it->close();
    }
  }

  void sync_tree(Widgets& g, const Ctl& c) {
    Fl_Tree* t = g.tree;
    const int pos = t->vposition();
    // The tree is rebuilt from scratch, and the vertical scroll position is put back afterwards.
    t->clear_children(t->root());
    Fl_Tree_Item* selected = nullptr;
    add_tree(t, nullptr, c, kRoot, &selected);
    // The second argument 0 keeps FLTK from running on_tree, so a refresh is never reported as a
    // user selection.
    if (selected) t->select(selected, 0);
    t->vposition(pos);
    t->redraw();
  }

  // ---- questions --------------------------------------------------------------
  template <class R, class F>
  R on_desktop_thread(F f) {
    // On the desktop thread the call runs at once, and any dialog inside it runs its own nested
    // loop.
    if (here()) return f();
    // Another thread asks: the desktop thread shows the question while this
    // one waits for the answer, as a message box on a worker thread would.
    auto pr = std::make_shared<std::promise<R>>();
    std::future<R> fu = pr->get_future();
    // The caller thread blocks on the future until the desktop thread has run f. If the post
    // fails, a default R comes back at once.
    if (!loop->post([pr, f] { pr->set_value(f()); })) return R{};
    return fu.get();
  }

  int message_box(Hwnd owner, const std::string& text, const std::string& caption, unsigned type) override {
    return on_desktop_thread<int>([=] { return show_message(owner, text, caption, type); });
  }

  static int show_message(Hwnd owner, const std::string& text, const std::string& caption, unsigned type) {
    const std::vector<int> buttons = detail::message_buttons(type);
    const int def = detail::message_default(type);
    // Size the text the way FLTK will draw it.
    fl_font(FL_HELVETICA, kFontSize);
    // The text is measured with a 360-pixel wrap width, then kept between 200 and 520 wide and at
    // least 36 high.
    int tw = 360, th = 0;
    std::string shown = label_text(text);
    fl_measure(shown.c_str(), tw, th, 0);
    tw = std::clamp(tw, 200, 520);
    th = std::max(th, 36);
    const int bw = 80, bh = 26, gap = 10;
    // With two buttons, 2 * (80 + 10) + 10 = 190, so a 360-pixel text gives a width of max(450,
    // 190) = 450.
    const int width = std::max(tw + 90, static_cast<int>(buttons.size()) * (bw + gap) + gap);
    Template t;
    t.caption = caption;
    t.width = width;
    t.height = th + bh + 50;
    // The icon bits of type pick a one-letter mark drawn in a bordered box; without them no mark
    // is added.
    const char* mark = (type & 0xF0) == MB_ICONERROR         ? "X"
                       : (type & 0xF0) == MB_ICONQUESTION    ? "?"
                       : (type & 0xF0) == MB_ICONWARNING     ? "!"
                       : (type & 0xF0) == MB_ICONINFORMATION ? "i"
                                                             : "";
    if (*mark) t.controls.push_back(static_text(-1, mark, {16, 14, 36, 36}, kCenter | kBorder));
    t.controls.push_back(static_text(100, text, {66, 14, width - 80, th}));
    // Centres the row of buttons: two buttons in a 450-wide box start at (450 - 180 + 10) / 2 =
    // 140.
    int x = (width - static_cast<int>(buttons.size()) * (bw + gap) + gap) / 2;
    for (int b : buttons) {
      const char* name = b == IDOK ? "OK" : b == IDCANCEL ? "Cancel" : b == IDYES ? "&Yes" : "&No";
      t.controls.push_back(button(b, name, {x, th + 30, bw, bh}, b == def ? kDefault : 0));
      x += bw + gap;
    }
    const int close = detail::message_close_answer(type);
    // A button click ends the dialog with that button's id, and closing the window ends it with
    // the close answer.
    int r = do_modal(t, [close](Hwnd d, unsigned m, WParam wp, LParam) -> LParam {
      if (m == WM_COMMAND && hiword(static_cast<LParam>(wp)) == BN_CLICKED) {
        end_dialog(d, loword(static_cast<LParam>(wp)));
        return 1;
      }
      if (m == WM_CLOSE) {
        end_dialog(d, close);
        return 1;
      }
      return 0;
    }, owner);
    // A result of zero or below falls back to the close answer.
    return r > 0 ? r : close;
  }

  // "Name (*.a;*.b)|*.a;*.b|...||" -> "Name (*.{a,b})\t..."
  static std::string fltk_filter(const std::string& f) {
    std::vector<std::string> parts;
    std::string cur;
    // "Text (*.txt)|*.txt|All (*.*)|*.*||" splits into the two name and pattern pairs plus one
    // empty part, and gives "Text (*.txt)\tAll (*.*)".
    for (char c : f) {
      if (c == '|') {
        parts.push_back(cur);
        cur.clear();
      } else {
        cur += c;
      }
    }
    if (!cur.empty()) parts.push_back(cur);
    std::string out;
    for (std::size_t i = 0; i + 1 < parts.size(); i += 2) {
      // An empty name ends the list, and a name without a pattern is ignored.
      if (parts[i].empty()) break;
      std::string name = parts[i];
      // The name is cut at " (" and the bracket is rebuilt from the patterns themselves.
      if (std::size_t p = name.find(" ("); p != std::string::npos) name.resize(p);
      std::string pat = parts[i + 1], pattern;
      if (pat.find(';') != std::string::npos) {
        pattern = "{";
        for (char c : pat) pattern += c == ';' ? ',' : c;
        pattern += "}";
      } else {
        pattern = pat;
      }
      if (!out.empty()) out += '\t';
      out += name + " (" + pattern + ")";
    }
    // A filter with no usable pair shows every file.
    return out.empty() ? "*" : out;
  }

  // The chooser is shown without a modal loop of its own; a nested run of the event loop waits
  // until it is hidden, so timers and posted tasks keep running.
  static std::optional<std::string> run_chooser(const std::string& dir, const std::string& filter, int type,
                                                const std::string& title, const std::string& name) {
    Fl_File_Chooser fc(dir.empty() ? "." : dir.c_str(), filter.c_str(), type, title.c_str());
    if (!name.empty()) fc.value(name.c_str());
    fc.show();
    EventLoop::current().run_until([&] { return !fc.shown(); });
    // A count below 1 means the user cancelled.
    if (fc.count() < 1 || !fc.value()) return std::nullopt;
    return std::string(fc.value());
  }

  std::optional<std::string> file_dialog(Hwnd owner, const FileDialog& d) override {
    return on_desktop_thread<std::optional<std::string>>([=]() -> std::optional<std::string> {
      // After a warning the chooser opens again; only a cancel or an accepted path ends the loop.
      for (;;) {
        std::optional<std::string> r =
            run_chooser(d.initial_dir, fltk_filter(d.filter), d.save ? Fl_File_Chooser::CREATE : Fl_File_Chooser::SINGLE,
                        d.title.empty() ? (d.save ? "Save As" : "Open") : d.title, d.initial_name);
        if (!r) return r;
        struct stat st;
        // A path counts as existing when stat succeeds on it.
        const bool exists = ::stat(r->c_str(), &st) == 0;
        if (!d.save && d.must_exist && !exists) {
          show_message(owner, *r + "\nFile not found.", d.title.empty() ? "Open" : d.title, MB_OK | MB_ICONWARNING);
          continue;
        }
        if (d.save && d.overwrite_prompt && exists &&
            show_message(owner, *r + " already exists.\nDo you want to replace it?",
                         d.title.empty() ? "Save As" : d.title, MB_YESNO | MB_ICONWARNING) != IDYES)
          continue;
        return r;
      }
    });
  }

  std::optional<std::string> choose_folder(Hwnd, const std::string& title, const std::string& start) override {
    return on_desktop_thread<std::optional<std::string>>([=] {
      return run_chooser(start, "*", Fl_File_Chooser::DIRECTORY, title.empty() ? "Choose Folder" : title, "");
    });
  }

  int popup_menu(Hwnd, const std::vector<MenuItem>& items) override {
    // items is captured by reference; the caller is blocked on the future until this lambda has
    // run.
    return on_desktop_thread<int>([&items] {
      std::deque<std::string> text;
      std::vector<Fl_Menu_Item> m;
      for (const MenuItem& i : items) {
        if (i.text.empty() && i.id == 0) {
          if (!m.empty()) m.back().flags |= FL_MENU_DIVIDER;
          continue;
        }
        // Separators add a divider to the previous item, and items with children are left out.
        if (!i.children.empty()) continue;   // a context menu is one level
        text.push_back(label_text(i.text));
        Fl_Menu_Item it{};
        it.text = text.back().c_str();
        // The model id goes into each item's user data and is read back from the chosen item.
        it.user_data_ = reinterpret_cast<void*>(static_cast<std::intptr_t>(i.id));
        if (i.checked) it.flags |= FL_MENU_TOGGLE | FL_MENU_VALUE;
        if (i.disabled) it.flags |= FL_MENU_INACTIVE;
        m.push_back(it);
      }
      if (m.empty()) return 0;
      m.push_back(Fl_Menu_Item{});
      // The menu opens at the position of the last event and runs its own loop; a dismissed menu
      // returns 0.
      const Fl_Menu_Item* got = m[0].popup(Fl::event_x(), Fl::event_y());
      return got ? static_cast<int>(reinterpret_cast<std::intptr_t>(got->user_data())) : 0;
    });
  }

  bool set_clipboard_text(const std::string& text) override {
    return on_desktop_thread<bool>([this, text] {
      // The last argument 1 puts the text on the clipboard rather than on the primary selection.
      Fl::copy(text.data(), static_cast<int>(text.size()), 1);
      // Remembered as the answer get_clipboard_text gives when it cannot ask the X server.
      clip = text;
      return true;
    });
  }

  // Widget that receives the FL_PASTE event for get_clipboard_text; it is never placed in a window
  // and draws nothing.
  struct PasteTarget : Fl_Widget {
    PasteTarget() : Fl_Widget(0, 0, 1, 1) {}
    void draw() override {}
    int handle(int e) override {
      if (e != FL_PASTE) return 0;
      got = std::string(Fl::event_text() ? Fl::event_text() : "", static_cast<std::size_t>(Fl::event_length()));
      done = true;
      return 1;
    }
    std::string got;
    bool done = false;
  };

  std::optional<std::string> get_clipboard_text() override {
    return on_desktop_thread<std::optional<std::string>>([this]() -> std::optional<std::string> {
      if (!Fl::first_window()) return clip;   // FLTK needs a window to ask the X server
      PasteTarget t;
      Fl::paste(t, 1);
      // Waits in a nested loop for at most 1000 ms; without an answer in that time the remembered
      // text is returned.
      EventLoop::current().run_until([&] { return t.done; }, Millis(1000));
      if (!t.done) return clip;
      return t.got;
    });
  }

  bool shell_open(const std::string& target) override { return detail::launch_browser(target); }

  Rect screen_rect() override {
    int x = 0, y = 0, w = 0, h = 0;
    // Off the desktop thread, or when FLTK reports an empty screen, the answer is a 1024 by 768
    // rectangle at the origin.
    if (here()) Fl::screen_xywh(x, y, w, h);
    if (w <= 0 || h <= 0) return Rect{0, 0, 1024, 768};
    return Rect{x, y, w, h};
  }

  // ---- the X connection -------------------------------------------------------
  void drain() {
    for (int i = 0; i < kMaxDrain; ++i) {
      Fl::check();
      // XQLength counts events already read into Xlib's queue, which the fd no longer reports.
      if (!fl_display || XQLength(fl_display) == 0) return;
    }
    loop->post([this] { drain(); });
  }
};

// The single desktop instance, set by open_desktop and cleared by close_desktop.
Desktop* g_desktop = nullptr;

}  // namespace

bool open_desktop() {
  // A second call succeeds only on the thread that opened the desktop.
  if (g_desktop) return g_desktop->here();
  if (!fl_display) {
    const char* disp = std::getenv("DISPLAY");
    // Without a DISPLAY value there is no desktop, and the model stays headless.
    if (!disp || !*disp) return false;
    // FLTK's own fl_open_display() ends the process when it cannot
    // connect; we connect ourselves and hand it the connection.
    Display* dpy = XOpenDisplay(disp);
    if (!dpy) return false;
    fl_open_display(dpy);
    if (!fl_display) return false;
  }
  auto* d = new Desktop;
  d->thread = std::this_thread::get_id();
  d->loop = EventLoop::current().handle();
  // The loop calls drain whenever the X connection has data to read.
  d->watch = EventLoop::current().watch_fd(ConnectionNumber(fl_display), kFdRead, [d](short) { d->drain(); });
  // Headless model window whose timer gives FLTK's own timeouts a chance to run every kTickMs.
  d->ticker = create_window([](Hwnd, unsigned m, WParam, LParam) -> LParam {
    if (m == WM_TIMER) Fl::check();
    return 0;
  });
  set_timer(d->ticker, 1, kTickMs);
  Fl::scheme("gtk+");
  g_desktop = d;
  // From here on the model reports created, destroyed and changed windows to this instance.
  detail::set_backend(d);
  return true;
}

bool desktop_active() { return g_desktop != nullptr; }

void close_desktop() {
  if (!g_desktop || !g_desktop->here()) return;
  std::vector<Hwnd> open;
  // The handles are copied first, because each destroy_window erases its entry from wins through
  // destroyed.
  for (auto& [h, w] : g_desktop->wins) open.push_back(h);
  for (Hwnd h : open) destroy_window(h);
  // The backend is removed before the watch and the ticker go, so their destruction is no longer
  // reported here.
  detail::set_backend(nullptr);
  EventLoop::current().unwatch_fd(g_desktop->watch);
  destroy_window(g_desktop->ticker);
  Fl::check();   // runs FLTK's deferred deletions
  g_desktop->graveyard.clear();
  delete g_desktop;
  g_desktop = nullptr;
  // The X connection stays: FLTK keeps fonts and graphics contexts of the
  // display it opened and cannot open a second one in the same process.
}

namespace {
std::vector<unsigned char> read_pixels(Hwnd h, int& width, int& height) {
  width = height = 0;
  if (!g_desktop || !g_desktop->here()) return {};
  // A synchronous refresh applies pending model changes first, so the pixels show the current
  // state.
  g_desktop->refresh();
  auto it = g_desktop->wins.find(h);
  if (it == g_desktop->wins.end() || !it->second->window->shown()) return {};
  Fl_Window* w = it->second->window;
  Fl::flush();
  // Flushing and syncing with the server make sure the drawing has arrived before it is read back.
  XSync(fl_display, False);
  w->make_current();
  // fl_read_image returns 3 bytes of RGB per pixel, allocated with new[], hence the delete[]
  // below.
  uchar* px = fl_read_image(nullptr, 0, 0, w->w(), w->h());
  if (!px) return {};
  width = w->w();
  height = w->h();
  std::vector<unsigned char> v(px, px + static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3);
  delete[] px;
  return v;
}
}  // namespace

bool screenshot(Hwnd h, const std::string& png_path) {
  int w = 0, hh = 0;
  std::vector<unsigned char> px = read_pixels(h, w, hh);
  // An empty read, for example from a window not shown, gives false without writing a file.
  return !px.empty() && png::write_file(png_path, w, hh, px.data());
}

namespace desktop_test {
std::vector<unsigned char> pixels(Hwnd h, int& width, int& height) { return read_pixels(h, width, height); }
// Reports what a control's widget shows, in one string per kind: check boxes give "1" or "0", and
// lists give the row count and the selected line, such as "3:b". An unknown window or id gives an
// empty string.
std::string widget_text(Hwnd h, int id) {
  if (!g_desktop) return {};
  auto it = g_desktop->wins.find(h);
  if (it == g_desktop->wins.end()) return {};
  auto c = it->second->ctl.find(id);
  if (c == it->second->ctl.end()) return {};
  Fl_Widget* w = c->second.main;
  switch (c->second.kind) {
    case Kind::Edit: return static_cast<Fl_Input_*>(w)->value();
    case Kind::Combo:
      // The cast tells an editable combo from a drop-down one.
      if (auto* ic = dynamic_cast<Fl_Input_Choice*>(w)) return ic->value() ? ic->value() : "";
      return static_cast<Fl_Choice*>(w)->text() ? static_cast<Fl_Choice*>(w)->text() : "";
    case Kind::CheckBox:
    case Kind::Radio: return static_cast<Fl_Button*>(w)->value() ? "1" : "0";
    case Kind::Progress: return std::to_string(static_cast<int>(static_cast<Fl_Progress*>(w)->value()));
    case Kind::ListBox:
    case Kind::ListView: {
      Fl_Browser* b = c->second.browser;
      return std::to_string(b->size()) + ":" + (b->value() ? b->text(b->value()) : "");
    }
    case Kind::TreeView: {
      Fl_Tree_Item* s = c->second.tree->first_selected_item();
      return s && s->label() ? s->label() : "";
    }
    case Kind::Tab: {
      Fl_Widget* v = c->second.tabs->value();
      return v && v->label() ? v->label() : "";
    }
    default: return w->label() ? w->label() : "";
  }
}
// The X window id of a shown window, or 0 when it is unknown or not shown.
unsigned long native_window(Hwnd h) {
  if (!g_desktop) return 0;
  auto it = g_desktop->wins.find(h);
  if (it == g_desktop->wins.end() || !it->second->window->shown()) return 0;
  return fl_xid(it->second->window);
}
// Window coordinates of the control's main widget, menu bar offset included; for a list this is
// the group around the header and the list.
bool widget_rect(Hwnd h, int id, int& x, int& y, int& w, int& hh) {
  if (!g_desktop) return false;
  auto it = g_desktop->wins.find(h);
  if (it == g_desktop->wins.end()) return false;
  auto c = it->second->ctl.find(id);
  if (c == it->second->ctl.end()) return false;
  Fl_Widget* wd = c->second.main;
  x = wd->x();
  y = wd->y();
  w = wd->w();
  hh = wd->h();
  return true;
}
bool tree_node_rect(Hwnd h, int id, Node node, int& x, int& y, int& w, int& hh) {
  if (!g_desktop) return false;
  auto it = g_desktop->wins.find(h);
  if (it == g_desktop->wins.end()) return false;
  auto c = it->second->ctl.find(id);
  if (c == it->second->ctl.end() || !c->second.tree) return false;
  // Items are walked in display order and matched on the node id that add_tree stored.
  for (Fl_Tree_Item* i = c->second.tree->first(); i; i = c->second.tree->next(i)) {
    if (static_cast<Node>(reinterpret_cast<std::intptr_t>(i->user_data())) != node) continue;
    x = i->label_x();
    y = i->label_y();
    w = i->label_w();
    hh = i->label_h();
    // A label of zero width or height gives false, even though the node was found.
    return w > 0 && hh > 0;
  }
  return false;
}
}  // namespace desktop_test

}  // namespace plat::ui
