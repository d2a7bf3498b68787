// Inside the window model: the state behind each dialog and the interface
// a backend implements. Programs use platform/ui/ui.h; only the backends
// and the model itself include this file.
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/ui/ui.h"

namespace plat::ui::detail {

inline constexpr int kMaxSubItems = 64;   // sub-items kept per list row

struct Column {
  std::string title;
  int width = 0;
};

struct Row {
  std::vector<std::string> sub;   // at least one entry
  int image = -1;
  std::intptr_t data = 0;
  bool selected = false;
};

struct TreeNode {
  Node parent = 0;
  std::vector<Node> children;
  std::string text;
  int image = 0;
  std::intptr_t data = 0;
  bool expanded = false;
};

struct Ctl {
  Kind kind = Kind::Static;
  int id = 0;
  std::string text;
  Rect rect;
  unsigned style = 0;
  bool checked = false;
  bool enabled = true;
  bool visible = true;
  int limit = 0;
  long color = -1;
  int tab = -1;        // index (in Dlg::ctls) of the tab control it sits on, -1: none
  int page = -1;       // its page on that tab
  int group = 0;       // radio group number, 0: none
  // lists and combos
  std::vector<Column> columns;
  std::vector<Row> rows;
  // tree
  std::map<Node, TreeNode> nodes;   // node 0 is the root
  Node next_node = 1;
  Node tree_sel = 0;
  // progress
  int lo = 0, hi = 100, pos = 0, step = 10;
  // tab
  std::vector<std::string> page_titles;
  int cur_page = -1;
};

struct MenuState {
  std::string text;
  bool checked = false;
  bool enabled = true;
};

struct Dlg {
  Hwnd hwnd = 0;
  Hwnd owner = 0;
  std::thread::id thread;
  std::shared_ptr<WindowProc> proc;
  std::string caption;
  int width = 0, height = 0;
  Rect wrect;            // screen position and client size
  bool visible = false;
  bool enabled = true;
  bool topmost = false;
  bool resizable = false;
  bool centered = true;
  bool modal = false;
  bool ended = false;
  int result = IDCANCEL;
  std::vector<Ctl> ctls;            // template order, pages flattened after their tab
  std::map<int, int> by_id;         // control id -> index in ctls
  std::vector<MenuItem> menu;       // the menu bar's structure (texts as built)
  std::map<int, MenuState> menu_state;

  Ctl* ctl(int id) {
    auto it = by_id.find(id);
    return it == by_id.end() ? nullptr : &ctls[static_cast<std::size_t>(it->second)];
  }
  bool shown(const Ctl& c) const;
};

// The model's lock, held while state is read or changed. Never held while a
// window procedure or a backend runs.
std::mutex& model_mutex();
// The dialog's state or null. Call with model_mutex() held.
Dlg* find_locked(Hwnd h);

// What a backend provides. The model calls created/destroyed/changed on the
// window's thread (changed may also come from other threads) without its
// lock held; questions may come from any thread.
class Backend {
 public:
  virtual ~Backend() = default;
  virtual void created(Hwnd) {}
  virtual void destroyed(Hwnd) {}
  // Control `id` (0: the window itself, its caption, menu, position) changed.
  virtual void changed(Hwnd, int /*id*/) {}
  virtual int message_box(Hwnd owner, const std::string& text, const std::string& caption, unsigned type) = 0;
  virtual std::optional<std::string> file_dialog(Hwnd owner, const FileDialog& d) = 0;
  virtual std::optional<std::string> choose_folder(Hwnd owner, const std::string& title, const std::string& start) = 0;
  virtual int popup_menu(Hwnd owner, const std::vector<MenuItem>& items) = 0;
  virtual bool set_clipboard_text(const std::string& text) = 0;
  virtual std::optional<std::string> get_clipboard_text() = 0;
  virtual bool shell_open(const std::string& target) = 0;
  virtual Rect screen_rect() { return Rect{0, 0, 1024, 768}; }
};

Backend& backend();
// Installs `b` (null: the headless backend). The caller keeps ownership.
void set_backend(Backend* b);
Backend& headless_backend();

// Buttons of a message box type, in order, and the one Enter presses.
std::vector<int> message_buttons(unsigned type);
int message_default(unsigned type);
// The answer when the box is closed without a button.
int message_close_answer(unsigned type);

// Starts the browser for `target` ($BROWSER, else xdg-open) without a shell.
bool launch_browser(const std::string& target);

}  // namespace plat::ui::detail
