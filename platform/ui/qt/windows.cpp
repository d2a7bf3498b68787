// The Qt backend's windows: one top-level widget per dialog, kept in step
// with the model.
//
// Model -> widgets: control_changed() may come from any thread. It marks
// (window, control) dirty and posts one refresh to the desktop thread while
// none is pending, so ten thousand list insertions from a worker cost one
// refresh; the refresh brings every dirty widget up to date from the model
// with the widgets' signals blocked (programmatic changes never notify).
// Widgets -> model: see windows_events.cpp and the views' signal handlers;
// they call the user actions of the model, as the headless tests do.
//
// Windows are released with deleteLater: a window is often destroyed by
// its own procedure from inside a widget's signal handler, and Qt deletes
// the widgets once that handler has returned to the event loop.
#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QFile>
#include <QImage>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <QStyle>
#include <QThread>
#include <QWindow>
#include <algorithm>
#include <cstdio>
#include <mutex>
#include <set>

#include "platform/ui/desktop_test.h"
#include "platform/ui/qt/windows_internal.h"

namespace plat::ui::qt {

namespace win {

namespace {

// Windows on the desktop thread, by handle.
std::map<Hwnd, std::unique_ptr<Window>>& windows() {
  static auto* w = new std::map<Hwnd, std::unique_ptr<Window>>;  // lives for the process
  return *w;
}

// Destroyed windows whose widgets Qt has not deleted yet.
std::map<Window*, std::unique_ptr<Window>>& graveyard() {
  static auto* g = new std::map<Window*, std::unique_ptr<Window>>;  // lives for the process
  return *g;
}

// Dirty marks from any thread, and whether a refresh is already posted.
struct Dirty {
  std::mutex m;
  std::map<Hwnd, std::set<int>> ids;
  bool posted = false;
};
Dirty& dirty() {
  static auto* d = new Dirty;  // lives for the process: workers may still call in at exit
  return *d;
}

int g_refreshing = 0;

void refresh();

void post_refresh_locked(Dirty& d) {
  if (d.posted || !qApp) return;
  d.posted = true;
  QMetaObject::invokeMethod(
      qApp, [] { refresh(); }, Qt::QueuedConnection);
}

void refresh() {
  std::map<Hwnd, std::set<int>> todo;
  {
    Dirty& d = dirty();
    std::lock_guard<std::mutex> l(d.m);
    todo.swap(d.ids);
    d.posted = false;
  }
  ++g_refreshing;
  for (auto& [h, ids] : todo) {
    Window* w = find_window(h);
    if (!w) continue;
    for (int id : ids) {
      if (id == 0)
        w->sync_window();
      else
        w->sync_control(id);
    }
  }
  --g_refreshing;
}

// Extra pixels beside a menu bar's own height? None: Qt's menu bar sizes
// itself from the font.
constexpr int kMinSide = 1;  // Qt refuses windows and widgets of size 0

// "&Save\tCtrl+S" -> caption and accelerator.
std::pair<std::string, std::string> split_accelerator(const std::string& text) {
  const std::size_t tab = text.find('\t');
  if (tab == std::string::npos) return {text, {}};
  return {text.substr(0, tab), text.substr(tab + 1)};
}

// The offscreen platform has no stacking order (and says so on stderr).
bool can_raise() { return QGuiApplication::platformName() != QLatin1String("offscreen"); }

}  // namespace

bool refreshing() { return g_refreshing > 0; }
void refresh_now() { refresh(); }

Window* find_window(Hwnd h) {
  auto it = windows().find(h);
  return it == windows().end() ? nullptr : it->second.get();
}

void touch(Hwnd h, int id) {
  if (Window* w = find_window(h)) {
    ++g_refreshing;
    if (id == 0)
      w->sync_window();
    else
      w->sync_control(id);
    --g_refreshing;
  }
  // What else the action changed (the other radio buttons of a group, a
  // status bar the procedure wrote to) is shown now too, not a loop turn
  // later.
  refresh();
}

Quiet::Quiet(QObject* o) : o_(o), was_(o ? o->blockSignals(true) : false) {}
Quiet::~Quiet() {
  if (o_) o_->blockSignals(was_);
}

// ---------------------------------------------------------------------------
// The top-level widget.

DialogWidget::DialogWidget(Hwnd h) : hwnd_(h) { setAttribute(Qt::WA_DeleteOnClose, false); }

void DialogWidget::closeEvent(QCloseEvent* e) {
  // The close box sends WM_CLOSE; the procedure (or the model's default)
  // decides whether the window goes.
  e->ignore();
  if (!refreshing()) user::close(hwnd_);
}

void DialogWidget::keyPressEvent(QKeyEvent* e) {
  // Keys no control took: Escape is the dialog's Cancel, Enter its default
  // button. Neither closes anything by itself.
  const Hwnd h = hwnd_;
  if (e->key() == Qt::Key_Escape && e->modifiers() == Qt::NoModifier) {
    e->accept();
    user::escape(h);
    return;
  }
  if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && e->modifiers() == Qt::NoModifier) {
    e->accept();
    user::press_enter(h, 0);
    return;
  }
  QWidget::keyPressEvent(e);
}

void DialogWidget::changeEvent(QEvent* e) {
  QWidget::changeEvent(e);
  // The window manager made this window the active one, or another.
  if (e->type() == QEvent::ActivationChange && !refreshing()) user::activate(hwnd_, isActiveWindow());
}

void DialogWidget::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  if (Window* w = find_window(hwnd_); w && w->top() == this) {
    const QList<QMenuBar*> bars = findChildren<QMenuBar*>(QString(), Qt::FindDirectChildrenOnly);
    int top = 0;
    for (QMenuBar* b : bars) {
      b->setGeometry(0, 0, width(), b->sizeHint().height());
      top = b->height();
    }
    if (w->client()) w->client()->setGeometry(0, top, width(), std::max(kMinSide, height() - top));
  }
}

// ---------------------------------------------------------------------------
// Window.

Window::~Window() {
  views_.clear();
  if (!released_) delete top_.data();
}

View* Window::view(int id) const {
  auto it = by_id_.find(id);
  return it == by_id_.end() ? nullptr : it->second;
}

Qt::WindowFlags Window::flags_for(Frame f, bool topmost) const {
  Qt::WindowFlags fl = Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                       Qt::WindowCloseButtonHint;
  switch (f) {
    case Frame::Dialog: break;
    case Frame::Resizable: fl |= Qt::WindowMinMaxButtonsHint; break;
    case Frame::MinimizeBox: fl |= Qt::WindowMinimizeButtonHint; break;
    case Frame::Tool: fl = Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint; break;
    case Frame::NoSystemMenu: fl = Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint; break;
    case Frame::Background:
      // Behind everything, no caption or border, clicks go to what is below.
      return Qt::Window | Qt::FramelessWindowHint | Qt::WindowTransparentForInput | Qt::WindowStaysOnBottomHint |
             Qt::WindowDoesNotAcceptFocus;
  }
  if (topmost) fl |= Qt::WindowStaysOnTopHint;
  return fl;
}

bool Window::build() {
  std::vector<Spec> specs;
  std::vector<MenuItem> menu;
  Frame frame = Frame::Dialog;
  int width = 0, height = 0;
  {
    std::lock_guard<std::mutex> l(detail::model_mutex());
    detail::Dlg* d = detail::find_locked(hwnd_);
    if (!d) return false;
    for (std::size_t i = 0; i < d->ctls.size(); ++i) {
      const detail::Ctl& c = d->ctls[i];
      specs.push_back(
          Spec{c.kind, c.id, c.text, c.rect, c.style, static_cast<int>(i), detail::Dlg::container(c), c.page});
    }
    menu = d->menu;
    frame = d->frame;
    if (d->resizable && frame == Frame::Dialog) frame = Frame::Resizable;
    width = d->width;
    height = d->height;
  }
  top_ = new DialogWidget(hwnd_);
  top_->setAttribute(Qt::WA_DeleteOnClose, false);
  int top = 0;
  if (!menu.empty()) {
    menubar_ = new QMenuBar(top_);
    build_menu(menu, menubar_);
    top = menubar_->sizeHint().height();
    menubar_->setGeometry(0, 0, std::max(kMinSide, width), top);
  }
  client_ = new QWidget(top_);
  client_->setGeometry(0, top, std::max(kMinSide, width), std::max(kMinSide, height));
  for (const Spec& s : specs) {
    QWidget* parent = client_;
    View* holder = nullptr;
    if (s.container >= 0 && s.container < static_cast<int>(views_.size())) {
      holder = views_[static_cast<std::size_t>(s.container)].get();
      if (QWidget* on = holder->holder(s.page)) parent = on;
    }
    std::unique_ptr<View> v = make_view(*this, s, parent);
    if (holder) holder->adopt(*v, s.page);
    if (s.id > 0) by_id_[s.id] = v.get();
    views_.push_back(std::move(v));
  }
  // Later controls lie over earlier ones (a group box under the controls
  // it frames, which follow it); panels over every control but their own.
  for (auto& v : views_)
    if (v->spec().kind == Kind::Panel) v->widget()->raise();
  ++g_refreshing;
  for (auto& v : views_) {
    v->place();
    v->sync();
    watch_events(*v);
  }
  frame_ = frame;
  top_->resize(std::max(kMinSide, width), std::max(kMinSide, height + top));
  sync_window();
  --g_refreshing;
  return true;
}

void Window::build_menu(const std::vector<MenuItem>& items, QWidget* into) {
  auto* bar = qobject_cast<QMenuBar*>(into);
  auto* menu = qobject_cast<QMenu*>(into);
  const Hwnd h = hwnd_;
  for (const MenuItem& m : items) {
    if (m.text.empty() && m.id == 0 && m.children.empty()) {
      if (menu) menu->addSeparator();
      continue;
    }
    // Qt menus have no second column: a column break becomes a separator,
    // the nearest look that still groups the items.
    if (m.column_break && menu) menu->addSeparator();
    if (!m.children.empty()) {
      QMenu* sub = bar ? bar->addMenu(label(m.text)) : menu->addMenu(label(m.text));
      build_menu(m.children, sub);
      continue;
    }
    auto [caption, keys] = split_accelerator(m.text);
    auto* a = new QAction(label(caption), into);
    if (!keys.empty()) {
      a->setShortcut(QKeySequence::fromString(from_ansi(keys), QKeySequence::PortableText));
      a->setShortcutContext(Qt::WindowShortcut);
    }
    a->setCheckable(true);
    const int cmd = m.id;
    QObject::connect(a, &QAction::triggered, a, [h, cmd] {
      if (refreshing()) return;
      user::menu(h, cmd);
      touch(h, 0);
    });
    if (bar)
      bar->addAction(a);
    else
      menu->addAction(a);
    // The shortcut works while the window is active even when the menu
    // was never opened.
    top_->addAction(a);
    actions_[cmd] = a;
  }
}

void Window::sync_menu() {
  std::map<int, detail::MenuState> st;
  {
    std::lock_guard<std::mutex> l(detail::model_mutex());
    detail::Dlg* d = detail::find_locked(hwnd_);
    if (!d) return;
    st = d->menu_state;
  }
  for (auto& [cmd, a] : actions_) {
    auto it = st.find(cmd);
    if (it == st.end()) continue;
    auto [caption, keys] = split_accelerator(it->second.text);
    Quiet q(a);
    const QString text = label(caption);
    if (a->text() != text) a->setText(text);
    if (!keys.empty()) {
      QKeySequence k = QKeySequence::fromString(from_ansi(keys), QKeySequence::PortableText);
      if (a->shortcut() != k) a->setShortcut(k);
    }
    a->setChecked(it->second.checked);
    a->setEnabled(it->second.enabled);
  }
}

void Window::apply_frame(Frame f, bool resizable, bool topmost) {
  if (resizable && f == Frame::Dialog) f = Frame::Resizable;
  const Qt::WindowFlags want = flags_for(f, topmost && f != Frame::Background);
  if (top_->windowFlags() != want) {
    // Changing the flags of a shown window hides it; sync_window shows it again.
    top_->setWindowFlags(want);
  }
  frame_ = f;
  if (f == Frame::Background) {
    top_->setAttribute(Qt::WA_ShowWithoutActivating, true);
    top_->setAttribute(Qt::WA_TransparentForMouseEvents, true);
  }
}

void Window::sync_window() {
  if (!top_) return;
  std::string caption;
  Rect wr;
  bool visible = false, enabled = true;
  int focus = 0;
  Picture icon;
  Frame frame = Frame::Dialog;
  bool resizable = false, topmost = false;
  {
    std::lock_guard<std::mutex> l(detail::model_mutex());
    detail::Dlg* d = detail::find_locked(hwnd_);
    if (!d) return;
    frame = d->frame;
    resizable = d->resizable;
    topmost = d->topmost;
    caption = d->caption;
    wr = d->wrect;
    visible = d->visible;
    enabled = d->enabled;
    focus = d->focus;
    if (d->icon.data != icon_data_) icon = d->icon;
  }
  ++g_refreshing;
  apply_frame(frame, resizable, topmost);
  const QString title = from_ansi(caption);
  if (top_->windowTitle() != title) top_->setWindowTitle(title);
  if (!icon.empty()) {
    icon_data_ = icon.data;
    QImage img = decode(icon);
    if (!img.isNull()) top_->setWindowIcon(QIcon(QPixmap::fromImage(img)));
  }
  const int menu_h = menubar_ ? menubar_->height() : 0;
  if (frame_ == Frame::Background) {
    QScreen* s = top_->screen() ? top_->screen() : QGuiApplication::primaryScreen();
    if (s && top_->geometry() != s->geometry()) top_->setGeometry(s->geometry());
  } else if (wr.x != wrect_.x || wr.y != wrect_.y || wr.w != wrect_.w || wr.h != wrect_.h) {
    wrect_ = wr;
    const QSize size(std::max(kMinSide, wr.w), std::max(kMinSide, wr.h + menu_h));
    if (frame_ == Frame::Resizable) {
      top_->setMinimumSize(0, 0);
      top_->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
      top_->resize(size);
    } else {
      top_->setFixedSize(size);
    }
    top_->move(wr.x, wr.y);
  }
  if (top_->isEnabled() != enabled) top_->setEnabled(enabled);
  sync_menu();
  const bool front = visible && top_dialog() == hwnd_;
  if (visible && !top_->isVisible()) {
    top_->show();
    if (frame_ == Frame::Background && can_raise()) top_->lower();
  } else if (!visible && top_->isVisible()) {
    top_->hide();
  }
  if (front && !front_ && frame_ != Frame::Background) {
    // The model made this window the front one (bring_to_front, or a new
    // window): raise it and give it the keyboard.
    if (can_raise()) top_->raise();
    top_->activateWindow();
    for (auto& [h, w] : windows())
      if (w.get() != this) w->front_ = false;
  }
  front_ = front;
  apply_focus(focus);
  --g_refreshing;
}

void Window::apply_focus(int focus) {
  if (focus == 0 || !top_ || !top_->isVisible()) return;
  View* v = view(focus);
  if (!v || !v->widget()) return;
  QWidget* target = v->widget()->focusProxy() ? v->widget()->focusProxy() : v->widget();
  QWidget* now = QApplication::focusWidget();
  if (now == target || (now && target->isAncestorOf(now))) return;
  ++g_refreshing;
  target->setFocus(Qt::OtherFocusReason);
  --g_refreshing;
}

void Window::sync_control(int id) {
  if (View* v = view(id)) {
    v->sync();
    int focus = 0;
    {
      std::lock_guard<std::mutex> l(detail::model_mutex());
      if (detail::Dlg* d = detail::find_locked(hwnd_)) focus = d->focus;
    }
    if (focus == id) apply_focus(focus);
    if (v->spec().kind == Kind::Tab || v->spec().kind == Kind::Panel || v->spec().kind == Kind::Splitter)
      for (auto& c : views_)
        if (c->spec().container == v->spec().index) c->sync();
  }
}

void Window::release() {
  released_ = true;
  if (!top_) return;
  top_->hide();
  top_->deleteLater();
}

void Window::place_children(QWidget* holder) {
  for (auto& v : views_)
    if (v->widget() && v->widget()->parentWidget() == holder) v->place();
}

}  // namespace win

// ---------------------------------------------------------------------------
// parts.h

using win::Window;

void window_created(Hwnd h) {
  if (!qApp || QThread::currentThread() != qApp->thread()) return;  // other threads' windows stay headless
  auto w = std::make_unique<Window>(h);
  win::windows()[h] = std::move(w);
  if (!win::windows()[h]->build()) win::windows().erase(h);
}

void window_destroyed(Hwnd h) {
  auto& all = win::windows();
  auto it = all.find(h);
  if (it == all.end()) return;
  std::unique_ptr<Window> w = std::move(it->second);
  all.erase(it);
  {
    win::Dirty& d = win::dirty();
    std::lock_guard<std::mutex> l(d.m);
    d.ids.erase(h);
  }
  // The widgets go once control is back in the event loop: the procedure
  // that destroyed the window may run inside one of their handlers. Their
  // views (which those handlers use) live as long as the widgets.
  win::Window* raw = w.get();
  QWidget* top = w->top();
  if (!top) return;
  win::graveyard()[raw] = std::move(w);
  QObject::connect(top, &QObject::destroyed, qApp, [raw] { win::graveyard().erase(raw); });
  raw->release();
}

void control_changed(Hwnd h, int id) {
  win::Dirty& d = win::dirty();
  std::lock_guard<std::mutex> l(d.m);
  d.ids[h].insert(id);
  win::post_refresh_locked(d);
}

QWidget* widget_of(Hwnd h) {
  Window* w = win::find_window(h);
  return w ? w->top() : nullptr;
}

void forget_all() {
  auto& all = win::windows();
  std::map<Hwnd, std::unique_ptr<Window>> gone;
  gone.swap(all);
  gone.clear();  // deletes the widgets now: no handler of theirs is running
  // Windows destroyed earlier whose deferred deletion has not run yet.
  std::vector<QPointer<QWidget>> late;
  for (auto& [raw, w] : win::graveyard()) late.emplace_back(w->top());
  for (QPointer<QWidget>& t : late) delete t.data();
  win::graveyard().clear();
  win::Dirty& d = win::dirty();
  std::lock_guard<std::mutex> l(d.m);
  d.ids.clear();
}

int text_width(Hwnd h, int id, const std::string& text) {
  if (Window* w = win::find_window(h))
    if (win::View* v = w->view(id)) return v->text_width(text);
  // A window without widgets: the dialog font, as the control's font would
  // draw it.
  QFont f = QApplication::font();
  Font cf = get_font(h, id);
  if (!cf.family.empty()) f.setFamily(from_ansi(cf.family));
  if (cf.points > 0) f.setPointSize(cf.points);
  f.setBold(cf.bold);
  f.setUnderline(cf.underline);
  return QFontMetrics(f).horizontalAdvance(from_ansi(text));
}

// The window's pixels once it has been drawn; a null image when it is not
// shown.
QImage drawn_image(Hwnd h) {
  Window* w = win::find_window(h);
  if (!w || !w->top() || !w->top()->isVisible()) return {};
  win::refresh_now();  // what the model says now, not what it said at the last refresh
  QApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
  w->top()->repaint();  // a paint before the picture: grab() renders the same widgets
  return w->top()->grab().toImage().convertToFormat(QImage::Format_RGB888);
}

bool grab(Hwnd h, const std::string& png_path) {
  QImage img = drawn_image(h);
  if (img.isNull()) return false;
  return img.save(QFile::decodeName(QByteArray::fromStdString(png_path)), "PNG");
}

}  // namespace plat::ui::qt

// ---------------------------------------------------------------------------
// desktop_test.h

namespace plat::ui::desktop_test {

namespace win = qt::win;
using win::Window;

std::string widget_text(Hwnd h, int id) {
  Window* w = win::find_window(h);
  win::View* v = w ? w->view(id) : nullptr;
  return v ? v->shown_text() : std::string();
}

QWidget* widget(Hwnd h, int id) {
  Window* w = win::find_window(h);
  if (!w) return nullptr;
  if (id == 0) return w->top();
  win::View* v = w->view(id);
  return v ? v->widget() : nullptr;
}

unsigned long native_window(Hwnd h) {
  Window* w = win::find_window(h);
  if (!w || !w->top() || !w->top()->isVisible()) return 0;
  return static_cast<unsigned long>(w->top()->winId());
}

bool widget_rect(Hwnd h, int id, int& x, int& y, int& width, int& height) {
  QWidget* wd = widget(h, id);
  Window* w = win::find_window(h);
  if (!wd || !w) return false;
  const QPoint p = wd->mapTo(w->top(), QPoint(0, 0));
  x = p.x();
  y = p.y();
  width = wd->width();
  height = wd->height();
  return true;
}

std::vector<unsigned char> pixels(Hwnd h, int& width, int& height) {
  width = height = 0;
  QImage img = qt::drawn_image(h);
  if (img.isNull()) return {};
  width = img.width();
  height = img.height();
  std::vector<unsigned char> out;
  out.reserve(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3);
  for (int y = 0; y < height; ++y) {
    const uchar* line = img.constScanLine(y);
    out.insert(out.end(), line, line + static_cast<std::size_t>(width) * 3);
  }
  return out;
}

void flush() { win::refresh_now(); }

}  // namespace plat::ui::desktop_test
