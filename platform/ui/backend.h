// Inside the window model: the state behind each dialog and the interface
// a backend implements. Programs use platform/ui/ui.h; only the backends
// and the model itself include this file.
#pragma once

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <type_traits>
#include <vector>

#include "platform/ui/ui.h"

namespace plat::ui::detail {

inline constexpr int kMaxSubItems = 64;  // sub-items kept per list row

struct Column {
  std::string title;
  int width = 0;
};

struct Row {
  std::vector<std::string> sub;  // at least one entry
  int image = -1;
  std::intptr_t data = 0;
  bool selected = false;
  int indent = 0;  // list box and combo rows: in icon widths
};

// The rows of a list, held in blocks of consecutive rows so that inserting
// into a long (sorted) list shifts the rows of one block, not every row after
// the insertion point. Reads like a vector: size(), rows[i], range-for.
// Indexing finds the block by binary search over the blocks' first indices.
class RowList {
  using Block = std::vector<std::unique_ptr<Row>>;

 public:
  // A block splits in two when it grows to this many rows. An insert shifts
  // at most this many row pointers and updates one start per block after
  // it: the two costs balance near the square root of the row count. 256
  // suits the longest lists (100,000 rows: 400 to 800 blocks), measured
  // fastest against 128 and 512.
  static constexpr std::size_t kBlockRows = 256;

  template <bool Const>
  class Iter {
   public:
    using List = std::conditional_t<Const, const RowList, RowList>;
    using value_type = Row;
    using reference = std::conditional_t<Const, const Row&, Row&>;
    using pointer = std::conditional_t<Const, const Row*, Row*>;
    using difference_type = std::ptrdiff_t;
    using iterator_category = std::forward_iterator_tag;
    Iter() = default;
    Iter(List* l, std::size_t block, std::size_t at) : l_(l), block_(block), at_(at) {}
    reference operator*() const { return *l_->blocks_[block_][at_]; }
    pointer operator->() const { return &**this; }
    Iter& operator++() {
      if (++at_ == l_->blocks_[block_].size()) {
        ++block_;
        at_ = 0;
      }
      return *this;
    }
    Iter operator++(int) {
      Iter t = *this;
      ++*this;
      return t;
    }
    bool operator==(const Iter& o) const { return block_ == o.block_ && at_ == o.at_; }

   private:
    List* l_ = nullptr;
    std::size_t block_ = 0, at_ = 0;
  };
  using iterator = Iter<false>;
  using const_iterator = Iter<true>;

  RowList() = default;
  RowList(const RowList& o);  // copies every row
  RowList& operator=(const RowList& o);
  RowList(RowList&&) noexcept = default;
  RowList& operator=(RowList&&) noexcept = default;

  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  Row& operator[](std::size_t i);
  const Row& operator[](std::size_t i) const;
  // Inserts `r` before row `at` (at == size(): appends).
  void insert(std::size_t at, Row r);
  void erase(std::size_t at);
  void clear();
  // The index after every row whose sub-item 0 is not greater than `key`
  // in `less` order (rows must already be in that order): where a sorted
  // insert of `key` goes.
  template <class Less>
  std::size_t upper_bound(const std::string& key, Less less) const {
    // The first block whose last row is greater than key holds the place.
    auto b = std::upper_bound(blocks_.begin(), blocks_.end(), key,
                              [&](const std::string& k, const Block& blk) { return less(k, blk.back()->sub[0]); });
    if (b == blocks_.end()) return size_;
    auto r = std::upper_bound(b->begin(), b->end(), key, [&](const std::string& k, const std::unique_ptr<Row>& row) {
      return less(k, row->sub[0]);
    });
    const auto bi = static_cast<std::size_t>(b - blocks_.begin());
    return starts_[bi] + static_cast<std::size_t>(r - b->begin());
  }

  iterator begin() { return iterator(this, 0, 0); }
  iterator end() { return iterator(this, blocks_.size(), 0); }
  const_iterator begin() const { return const_iterator(this, 0, 0); }
  const_iterator end() const { return const_iterator(this, blocks_.size(), 0); }

 private:
  // The block holding row i (i < size()).
  std::size_t block_of(std::size_t i) const;

  // Rows are held by pointer so that shifting a block moves pointers, not
  // rows with their strings.
  std::vector<Block> blocks_;        // none empty
  std::vector<std::size_t> starts_;  // index of each block's first row
  std::size_t size_ = 0;
};

struct TreeNode {
  Node parent = 0;
  std::vector<Node> children;
  std::string text;
  int image = 0;
  std::intptr_t data = 0;
  bool expanded = false;
};

struct ToolState {
  ToolButton button;
  bool enabled = true;
};

struct PaneState {
  StatusPane spec;
  std::string text;
  int meter = 0;  // meter panes: percent filled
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
  long color = -1;       // background 0xRRGGBB, -1: default
  long text_color = -1;  // 0xRRGGBB, -1: default
  Font font;             // Font{}: the dialog's
  std::string hint;      // tool tip, "": none
  int tab = -1;          // index (in Dlg::ctls) of the tab control it sits on, -1: none
  int page = -1;         // its page on that tab; a splitter's pane: 0 left, 1 right
  int parent = -1;       // index of the panel or splitter it sits on, -1: none
  int group = 0;         // radio group number, 0: none
  // edit (and a combo's edit field): selection [sel_start, sel_end), clamped
  // to the text when read
  int sel_start = 0, sel_end = 0;
  int top_index = 0;  // multi-line edit, list: first line or row scrolled to
  // image, animation
  Picture picture;
  bool playing = false;
  // list, combo, tree: the small icons that image numbers index
  std::vector<Picture> image_list;
  // toolbar
  std::vector<ToolState> tools;
  // status bar: empty when the bar is one pane; else panes[0].text == text
  std::vector<PaneState> panes;
  // splitter: widths of the left and right pane
  int split_left = 0, split_right = 0;
  // lists and combos
  std::vector<Column> columns;
  RowList rows;
  // tree
  std::map<Node, TreeNode> nodes;  // node 0 is the root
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
  Rect wrect;  // screen position and client size
  bool visible = false;
  bool enabled = true;
  bool topmost = false;
  bool resizable = false;  // frame == Frame::Resizable
  bool centered = true;
  Frame frame = Frame::Dialog;
  Picture icon;  // empty: the program's
  bool modal = false;
  bool opened = false;  // shown at least once (the observer was told)
  int focus = 0;        // control id with the keyboard focus, 0: none
  int hover = 0;        // control id under the pointer, 0: none
  int hover_tool = 0;   // toolbar command under the pointer, 0: none
  // The status text that a tool's prompt replaced, put back when the
  // pointer leaves the tool.
  std::optional<std::string> saved_status;
  bool ended = false;
  int result = IDCANCEL;
  std::vector<Ctl> ctls;       // template order, pages flattened after their tab
  std::map<int, int> by_id;    // control id -> index in ctls
  std::vector<MenuItem> menu;  // the menu bar's structure (texts as built)
  std::map<int, MenuState> menu_state;

  Ctl* ctl(int id) {
    auto it = by_id.find(id);
    return it == by_id.end() ? nullptr : &ctls[static_cast<std::size_t>(it->second)];
  }
  // Really drawn: visible, and so is every tab page, panel and splitter
  // it sits in.
  bool shown(const Ctl& c) const;
  // The tab, panel or splitter that c sits on directly, -1: none.
  static int container(const Ctl& c) { return c.tab >= 0 ? c.tab : c.parent; }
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
  // Pixels of one average character of the dialog font (width) and of its
  // line (height): what dlu() converts through. The classic 8-point dialog
  // font's 6 x 13 without a display.
  virtual Rect base_units() { return Rect{0, 0, 6, 13}; }
  // Width of `text` in control `id`'s font; the headless answer is 6
  // pixels a character (7 when the control's font is bold).
  virtual int text_width(Hwnd, int /*id*/, const std::string& text, bool bold) {
    return static_cast<int>(text.size()) * (bold ? 7 : 6);
  }
  // Program-wide state changed (minimized, wait cursor); read it from
  // app_state().
  virtual void app_changed() {}
  virtual void beep() {}
};

// Program-wide window state, kept by the model.
struct AppState {
  bool minimized = false;
  int wait_cursor = 0;  // nesting depth of set_wait_cursor(true)
  int beeps = 0;        // how often beep() was called
};
AppState app_state();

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
