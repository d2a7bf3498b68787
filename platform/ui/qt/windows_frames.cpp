// Controls that hold others (tab control, panel, splitter) and the
// progress bar.
//
// Tab pages, panels and splitter panes are the parents of the controls on
// them, so Qt shows and hides those with their holder. Template rectangles
// are in window coordinates; a control on a page or panel is placed at its
// rectangle less the holder's position in the client area, again whenever
// the holder moves (a tab page is laid out by its tab widget).
#include <QMoveEvent>
#include <QProgressBar>
#include <QSplitter>
#include <QTabWidget>
#include <functional>

#include "platform/ui/qt/windows_internal.h"

namespace plat::ui::qt::win {

namespace {

// A tab page: re-places its controls whenever the tab widget lays it out.
class PageWidget final : public QWidget {
 public:
  explicit PageWidget(Hwnd h) : hwnd_(h) {}

 protected:
  void moveEvent(QMoveEvent* e) override {
    QWidget::moveEvent(e);
    replace();
  }
  void resizeEvent(QResizeEvent* e) override {
    QWidget::resizeEvent(e);
    replace();
  }
  void showEvent(QShowEvent* e) override {
    QWidget::showEvent(e);
    replace();
  }

 private:
  void replace() {
    if (Window* w = find_window(hwnd_)) w->place_children(this);
  }
  Hwnd hwnd_;
};

class TabView final : public View {
 public:
  TabView(Window& w, const Spec& s, QWidget* parent) : View(w, s) {
    tabs_ = new QTabWidget(parent);
    set_widget(tabs_);
    std::size_t titles = 0;
    read([&](Dlg&, detail::Ctl& c) { titles = c.page_titles.size(); });
    add_pages(titles);
    if (s.id <= 0) return;
    const Hwnd h = w.hwnd();
    const int id = s.id;
    QObject::connect(tabs_, &QTabWidget::currentChanged, tabs_, [h, id](int page) {
      if (refreshing() || page < 0) return;
      user::select(h, id, page);
      touch(h, id);
    });
  }

  QWidget* holder(int page) override {
    if (page < 0) return nullptr;
    add_pages(static_cast<std::size_t>(page) + 1);
    return tabs_->widget(page);
  }

  void sync_kind(const Common&) override {
    std::vector<std::string> titles;
    int cur = -1;
    read([&](Dlg&, detail::Ctl& c) {
      titles = c.page_titles;
      cur = c.cur_page;
    });
    Quiet q(tabs_);
    add_pages(titles.size());
    for (std::size_t i = 0; i < titles.size(); ++i) {
      const QString t = label(titles[i]);
      if (tabs_->tabText(static_cast<int>(i)) != t) tabs_->setTabText(static_cast<int>(i), t);
    }
    if (cur >= 0 && cur < tabs_->count() && tabs_->currentIndex() != cur) tabs_->setCurrentIndex(cur);
  }

  std::string shown_text() const override { return drawn_label(tabs_->tabText(tabs_->currentIndex())); }

 private:
  void add_pages(std::size_t n) {
    Quiet q(tabs_);
    while (static_cast<std::size_t>(tabs_->count()) < n) tabs_->addTab(new PageWidget(hwnd()), QString());
  }
  QTabWidget* tabs_;
};

// An opaque panel in its background colour (the button face by default)
// over the controls before it; the controls on it are its children.
class PanelView final : public View {
 public:
  PanelView(Window& w, const Spec& s, QWidget* parent) : View(w, s) {
    frame_ = new QFrame(parent);
    frame_->setAutoFillBackground(true);
    if (s.style & kRaised) {
      frame_->setFrameStyle(QFrame::Panel | QFrame::Raised);
      frame_->setLineWidth(1);
    }
    set_widget(frame_);
  }
  QWidget* holder(int) override { return frame_; }
  void sync_kind(const Common&) override {}

 private:
  QFrame* frame_;
};

// A splitter that keeps the left pane's width when it is resized (Qt's
// scales both panes).
class SplitterWidget final : public QSplitter {
 public:
  SplitterWidget(QWidget* parent, std::function<void()> resized)
      : QSplitter(Qt::Horizontal, parent), resized_(std::move(resized)) {}

 protected:
  void resizeEvent(QResizeEvent* e) override {
    QSplitter::resizeEvent(e);
    resized_();
  }

 private:
  std::function<void()> resized_;
};

// Two panes side by side; the controls of the panes fill them. The left
// pane has the model's width, the right one the rest.
class SplitterView final : public View {
 public:
  SplitterView(Window& w, const Spec& s, QWidget* parent) : View(w, s) {
    split_ = new SplitterWidget(parent, [this] { apply_widths(); });
    split_->setChildrenCollapsible(false);
    set_widget(split_);
    if (s.id <= 0) return;
    const Hwnd h = w.hwnd();
    const int id = s.id;
    QObject::connect(split_, &QSplitter::splitterMoved, split_, [this, h, id] {
      if (refreshing() || applying_) return;
      const QList<int> sizes = split_->sizes();
      if (sizes.size() == 2) splitter_set_widths(h, id, sizes[0], sizes[1]);
    });
  }
  QWidget* holder(int) override { return split_; }
  void adopt(View& child, int) override {
    split_->addWidget(child.widget());
    child.set_in_splitter();
  }
  void sync_kind(const Common&) override { apply_widths(); }
  std::string shown_text() const override {
    const QList<int> s = split_->sizes();
    return s.size() == 2 ? std::to_string(s[0]) + "," + std::to_string(s[1]) : std::string();
  }

 private:
  void apply_widths() {
    int left = 0;
    read([&](Dlg&, detail::Ctl& c) { left = c.split_left; });
    const QList<int> now = split_->sizes();
    if (split_->count() != 2 || now.size() != 2) return;
    const int room = now[0] + now[1];
    const QList<int> want{std::min(left, room), std::max(0, room - left)};
    if (now == want) return;
    ++applying_;
    split_->setSizes(want);
    --applying_;
  }

  QSplitter* split_;
  int applying_ = 0;
};

class ProgressView final : public View {
 public:
  ProgressView(Window& w, const Spec& s, QWidget* parent) : View(w, s) {
    bar_ = new QProgressBar(parent);
    bar_->setTextVisible(false);
    set_widget(bar_);
  }
  void sync_kind(const Common&) override {
    int lo = 0, hi = 100, pos = 0;
    read([&](Dlg&, detail::Ctl& c) {
      lo = c.lo;
      hi = c.hi;
      pos = c.pos;
    });
    if (hi <= lo) hi = lo + 1;  // Qt shows a busy bar for an empty range
    if (bar_->minimum() != lo || bar_->maximum() != hi) bar_->setRange(lo, hi);
    if (bar_->value() != pos) bar_->setValue(pos);
  }
  std::string shown_text() const override { return std::to_string(bar_->value()); }

 private:
  QProgressBar* bar_;
};

}  // namespace

std::unique_ptr<View> make_frame_view(Window& w, const Spec& s, QWidget* parent) {
  switch (s.kind) {
    case Kind::Tab: return std::make_unique<TabView>(w, s, parent);
    case Kind::Panel: return std::make_unique<PanelView>(w, s, parent);
    case Kind::Splitter: return std::make_unique<SplitterView>(w, s, parent);
    default: return std::make_unique<ProgressView>(w, s, parent);
  }
}

}  // namespace plat::ui::qt::win
