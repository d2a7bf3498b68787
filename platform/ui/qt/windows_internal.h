// Inside the Qt backend's windows (windows*.cpp, list_model.cpp): one
// Window per dialog, one View per control. Not for the rest of the backend,
// which uses parts.h.
//
// A Window is built from the model's flattened controls on the desktop
// thread; each View makes the widget for its control kind and brings it up
// to date from the model (sync). Widgets report what the user does through
// the user actions of the model (plat::ui::user), never by changing the
// model's state themselves:
//
//   window_created(h)  -> Window::build: top-level widget, menu bar, views
//   control_changed(h, id) (any thread) -> dirty mark, one posted refresh
//   refresh            -> Window::sync_window / View::sync for dirty ids
//   a click            -> user::click(h, id) -> procedure -> model changes
//                         -> control_changed -> the next refresh
//
// A handler may destroy the window: code that calls a user action reads
// what it needs first and finds the window again by handle afterwards
// (find_window), never through a pointer kept across the call.
#pragma once

#include <QAbstractTableModel>
#include <QFrame>
#include <QIcon>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/backend.h"
#include "platform/ui/qt/parts.h"

class QMenuBar;
class QAction;

namespace plat::ui::qt::win {

class Window;
using detail::Dlg;

// What a view is built from: the control as the model flattened it.
struct Spec {
  Kind kind = Kind::Static;
  int id = 0;
  std::string text;
  Rect rect;
  unsigned style = 0;
  int index = 0;       // in Dlg::ctls
  int container = -1;  // index of the tab, panel or splitter it sits on; -1: the client area
  int page = -1;       // its tab page
};

// The state every kind shares, read in one go under the model's lock.
struct Common {
  bool visible = true;
  bool enabled = true;
  Rect rect;
  long color = -1;
  long text_color = -1;
  Font font;
  std::string hint;
};

// Runs `f(Dlg&, Ctl&)` under the model's lock for control number `index`
// (in Dlg::ctls) of window h; false when there is no such window or
// control. `f` must not call the model's public functions (they lock).
template <class F>
bool read_ctl(Hwnd h, int index, F f) {
  std::lock_guard<std::mutex> l(detail::model_mutex());
  detail::Dlg* d = detail::find_locked(h);
  if (!d || index < 0 || static_cast<std::size_t>(index) >= d->ctls.size()) return false;
  f(*d, d->ctls[static_cast<std::size_t>(index)]);
  return true;
}

// One control's widget(s).
class View {
 public:
  View(Window& w, const Spec& s) : win_(w), spec_(s) {}
  virtual ~View() = default;
  View(const View&) = delete;
  View& operator=(const View&) = delete;

  const Spec& spec() const { return spec_; }
  Hwnd hwnd() const;
  // The widget placed at the control's rectangle.
  QWidget* widget() const { return widget_; }
  // Where the controls that sit on this one go (tab page, panel, splitter
  // pane); null when nothing can sit on it.
  virtual QWidget* holder(int /*page*/) { return nullptr; }
  // Adds a control's widget to this container (splitters take them as
  // panes; the others are parents at window coordinates).
  virtual void adopt(View& child, int page);
  // Brings the widgets up to date from the model.
  void sync();
  // The window-coordinates origin of the widget's parent: what a template
  // rectangle is relative to.
  QPoint origin() const;
  // Moves the widget to its rectangle (after a parent moved).
  void place();
  // What the widget shows, for desktop_test::widget_text.
  virtual std::string shown_text() const;
  // Row or node under a point of `w` (one of this view's widgets), -1 when
  // the view has no items or none is there.
  virtual int item_at(QWidget* /*w*/, QPoint /*p*/) const { return -1; }
  // Reads this control's state under the model's lock (see read_ctl).
  template <class F>
  bool read(F f) const {
    return read_ctl(hwnd(), spec_.index, f);
  }
  // The height the widget takes of its rectangle (a combo's rectangle
  // includes its drop-down list).
  virtual int placed_height(int h) const { return h; }
  // The kind-specific part of sync, with the shared state already read.
  virtual void sync_kind(const Common& c) = 0;
  // The widgets that receive the pointer and keys for this control.
  virtual std::vector<QWidget*> event_widgets() const { return {widget_}; }
  // Width of `text` in the control's font.
  int text_width(const std::string& text) const;
  bool in_splitter() const { return in_splitter_; }
  void set_in_splitter() { in_splitter_ = true; }

 protected:
  void set_widget(QWidget* w) { widget_ = w; }
  Window& win_;
  Spec spec_;

 private:
  void sync_common(const Common& c);
  QWidget* widget_ = nullptr;
  bool in_splitter_ = false;
  Rect rect_{-1, -1, -1, -1};
  long color_ = -2, text_color_ = -2;
  std::optional<Font> font_;
  std::optional<std::string> hint_;
};

// Builds the view for a control kind; its widget's parent is `parent`.
// Views never delete widgets: Qt deletes them with the top-level widget.
std::unique_ptr<View> make_view(Window& w, const Spec& s, QWidget* parent);
// Per kind (windows_*.cpp).
std::unique_ptr<View> make_text_view(Window& w, const Spec& s, QWidget* parent);    // static, group, status bar
std::unique_ptr<View> make_button_view(Window& w, const Spec& s, QWidget* parent);  // button, check, radio
std::unique_ptr<View> make_edit_view(Window& w, const Spec& s, QWidget* parent);
std::unique_ptr<View> make_list_view(Window& w, const Spec& s, QWidget* parent);  // list box, list view
std::unique_ptr<View> make_combo_view(Window& w, const Spec& s, QWidget* parent);
std::unique_ptr<View> make_tree_view(Window& w, const Spec& s, QWidget* parent);
std::unique_ptr<View> make_frame_view(Window& w, const Spec& s, QWidget* parent);  // tab, panel, splitter, progress
std::unique_ptr<View> make_image_view(Window& w, const Spec& s, QWidget* parent);  // image, animation
std::unique_ptr<View> make_bar_view(Window& w, const Spec& s, QWidget* parent);    // toolbar, status bar

// The top-level widget of a dialog: closing it and Escape go to the model.
class DialogWidget : public QWidget {
 public:
  explicit DialogWidget(Hwnd h);
  Hwnd hwnd() const { return hwnd_; }

 protected:
  void closeEvent(QCloseEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  void changeEvent(QEvent* e) override;

 private:
  Hwnd hwnd_;
};

// A label drawn as a dialog's static text: "&" marks a mnemonic (never
// shown), wrapped at word boundaries, optional sunken edge.
class TextLabel : public QFrame {
 public:
  explicit TextLabel(QWidget* parent);
  void set_label(const QString& text);  // text as qt::label made it
  const QString& label_text() const { return text_; }
  void set_alignment(Qt::Alignment a);
  void set_wrap(bool on);

 protected:
  void paintEvent(QPaintEvent* e) override;

 private:
  QString text_;
  Qt::Alignment align_ = Qt::AlignLeft | Qt::AlignTop;
  bool wrap_ = true;
};

class Window {
 public:
  explicit Window(Hwnd h) : hwnd_(h) {}
  ~Window();
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  // Builds the widgets; false when the model has no such dialog.
  bool build();
  Hwnd hwnd() const { return hwnd_; }
  DialogWidget* top() const { return top_; }
  QWidget* client() const { return client_; }
  View* view(int id) const;
  const std::vector<std::unique_ptr<View>>& views() const { return views_; }
  void sync_window();
  void sync_control(int id);
  // Hides and releases the widgets later (a handler of one of them may be
  // running).
  void release();
  // Re-places the views sitting on `holder` (a tab page moved).
  void place_children(QWidget* holder);

 private:
  void build_menu(const std::vector<MenuItem>& items, QWidget* into);
  void sync_menu();
  // Gives control `focus` the keyboard focus when the model says it has it.
  void apply_focus(int focus);
  void apply_frame(Frame f, bool resizable, bool topmost);
  Qt::WindowFlags flags_for(Frame f, bool topmost) const;

  Hwnd hwnd_;
  QPointer<DialogWidget> top_;
  QMenuBar* menubar_ = nullptr;
  QWidget* client_ = nullptr;
  std::vector<std::unique_ptr<View>> views_;  // template order
  std::map<int, View*> by_id_;
  std::map<int, QAction*> actions_;  // menu commands by id
  Frame frame_ = Frame::Dialog;
  bool front_ = false;     // the model's front window at the last sync
  bool released_ = false;  // widgets handed to Qt's deferred deletion
  std::string icon_data_;
  Rect wrect_{-1, -1, -1, -1};
};

// The window of a handle on the desktop thread, null when it has none.
Window* find_window(Hwnd h);
// After a user action: bring the control (0: the window) back in step with
// the model now, when the window still exists.
void touch(Hwnd h, int id);

// The rows of a list box, list view or combo for Qt's item views, read
// from the model row by row as the view asks (only visible rows are). sync()
// turns the change of the row count since the last sync into inserted or
// removed rows at the end, and marks the rest changed, so a view keeps its
// selection and scroll position (list_model.cpp).
class RowsModel final : public QAbstractTableModel {
 public:
  static constexpr int kIndentRole = Qt::UserRole + 1;  // list box and combo rows: indent in pixels
  RowsModel(Hwnd h, int index, Kind kind, QObject* parent);
  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation o, int role) const override;
  // Brings rows, columns and icons up to date with the model.
  void sync();
  // Column widths as the model holds them (list views).
  const std::vector<int>& widths() const { return widths_; }
  bool has_indent() const { return has_indent_; }

 private:
  Hwnd h_;
  int index_;
  Kind kind_;
  int rows_ = 0;
  std::vector<std::string> titles_;
  std::vector<int> widths_;
  std::vector<std::string> icon_data_;
  std::vector<QIcon> icons_;
  bool has_indent_ = false;
};

// Shared helpers (windows_util.cpp).
QColor to_qcolor(long rgb);
// "\r\n" -> "\n" and back, for multi-line edits.
QString from_model_text(const std::string& s);
std::string to_model_text(const QString& s);
// A label's text as drawn: mnemonic marks removed, "&&" as "&".
std::string drawn_label(const QString& label);
// A picture's bytes decoded; null image when they are damaged.
QImage decode(const Picture& p);
// A 16 x 16 icon from a picture; null icon for an empty or damaged one.
QIcon small_icon(const Picture& p);
// The virtual key of a Qt key, -1 when it has none.
int virtual_key(int qt_key);
// Installs the filter that turns the pointer, focus and key events of
// `v`'s widgets into user actions.
void watch_events(View& v);
// Runs `f` with the window's widgets' signals blocked: programmatic changes
// never notify.
class Quiet {
 public:
  explicit Quiet(QObject* o);
  ~Quiet();
  Quiet(const Quiet&) = delete;
  Quiet& operator=(const Quiet&) = delete;

 private:
  QObject* o_;
  bool was_;
};

// True while a refresh is bringing widgets up to date: events it causes
// (focus moved by set_focus) are not the user's.
bool refreshing();
// Runs the pending refresh now (screenshots, tests).
void refresh_now();

}  // namespace plat::ui::qt::win
