// Toolbars (a QToolBar of icon buttons with tool tips; pointing at one
// shows its prompt in the status bar, through the model) and status bars
// (sunken panes: text panes, fixed-width panes, and meter panes the
// program fills with its text colour on the button face).
#include <QAction>
#include <QPainter>
#include <QToolBar>

#include "platform/ui/qt/windows_internal.h"

namespace plat::ui::qt::win {

namespace {

constexpr int kToolIcon = 16;  // toolbar icons are small icons

// A QToolBar that reports the pointer leaving it as hover_tool with command 0; pointing at a
// button is reported by that button's hovered signal in ToolBarView::build. Unlike those handlers,
// this call is made even while a refresh runs.
class ToolBarWidget final : public QToolBar {
 public:
  ToolBarWidget(Hwnd h, QWidget* parent) : QToolBar(parent), hwnd_(h) {}

 protected:
  void leaveEvent(QEvent* e) override {
    QToolBar::leaveEvent(e);
    user::hover_tool(hwnd_, 0);  // the status bar's own text again
  }

 private:
  Hwnd hwnd_;
};

// The buttons are made once, at the first sync that finds tools in the model; later syncs change
// only each button's enabled state, matched by command id.
class ToolBarView final : public View {
 public:
  ToolBarView(Window& w, const Spec& s, QWidget* parent) : View(w, s) {
    bar_ = new ToolBarWidget(w.hwnd(), parent);
    bar_->setMovable(false);
    bar_->setFloatable(false);
    bar_->setIconSize(QSize(kToolIcon, kToolIcon));
    bar_->setToolButtonStyle(Qt::ToolButtonIconOnly);
    set_widget(bar_);
  }

  void sync_kind(const Common&) override {
    std::vector<detail::ToolState> tools;
    read([&](Dlg&, detail::Ctl& c) { tools = c.tools; });
    // With no tools in the model yet, building waits for a later sync; once any action exists it
    // is never built again.
    if (actions_.empty() && !tools.empty()) build(tools);
    for (const detail::ToolState& t : tools) {
      auto it = actions_.find(t.button.id);
      if (it != actions_.end() && it->second->isEnabled() != t.enabled) it->second->setEnabled(t.enabled);
    }
  }

  // One character per action in bar order: "|" for a separator, "T" enabled, "t" disabled; two
  // enabled buttons, a separator and a disabled button give "TT|t".
  std::string shown_text() const override {
    std::string s;
    for (QAction* a : bar_->actions()) s += a->isSeparator() ? "|" : a->isEnabled() ? "T" : "t";
    return s;
  }

  // Null for an unknown command; separators are never stored, so command 0 finds none.
  QAction* action(int cmd) const {
    auto it = actions_.find(cmd);
    return it == actions_.end() ? nullptr : it->second;
  }

 private:
  // Id 0 makes a separator. A button whose icon yields a null QIcon shows its hint as text
  // instead. A click is ignored during a refresh, otherwise it goes to user::tool and then
  // touch(h, 0) brings the whole window up to date.
  void build(const std::vector<detail::ToolState>& tools) {
    const Hwnd h = hwnd();
    for (const detail::ToolState& t : tools) {
      if (t.button.id == 0) {
        bar_->addSeparator();
        continue;
      }
      const QIcon icon = small_icon(t.button.icon);
      QAction* a = icon.isNull() ? bar_->addAction(from_ansi(t.button.hint)) : bar_->addAction(icon, QString());
      a->setToolTip(from_ansi(t.button.hint));
      const int cmd = t.button.id;
      QObject::connect(a, &QAction::triggered, bar_, [h, cmd] {
        if (refreshing()) return;
        user::tool(h, cmd);
        touch(h, 0);
      });
      QObject::connect(a, &QAction::hovered, bar_, [h, cmd] {
        if (!refreshing()) user::hover_tool(h, cmd);
      });
      actions_[cmd] = a;
    }
  }

  ToolBarWidget* bar_;
  // Keyed by command id: a repeated id keeps only its last action here, though every action stays
  // on the bar.
  std::map<int, QAction*> actions_;
};

// A meter pane: the part `percent` of its area from the left in the text
// colour, the rest the button face.
class MeterPane final : public QFrame {
 public:
  explicit MeterPane(QWidget* parent) : QFrame(parent) {
    setFrameStyle(QFrame::Panel | QFrame::Sunken);
    setLineWidth(1);
  }
  // Clamps to 0..100 and repaints only on a change; 150 becomes 100.
  void set_percent(int p) {
    p = std::clamp(p, 0, 100);
    if (p == percent_) return;
    percent_ = p;
    update();
  }
  int percent() const { return percent_; }

 protected:
  void paintEvent(QPaintEvent* e) override {
    QFrame::paintEvent(e);
    QPainter p(this);
    const QRect r = contentsRect();
    p.fillRect(r, palette().color(QPalette::Button));
    // Integer division rounds the filled part down: 33 percent of a 98-pixel contents rect fills
    // 32 pixels.
    p.fillRect(QRect(r.left(), r.top(), r.width() * percent_ / 100, r.height()), palette().color(QPalette::WindowText));
  }

 private:
  int percent_ = 0;
};

// The bar is a plain QFrame holding one widget per pane, laid left to right. Panes are recreated
// only when their specs, the bar's width or its font change; otherwise a sync only sets each
// pane's percent or text.
class StatusBarView final : public View {
 public:
  StatusBarView(Window& w, const Spec& s, QWidget* parent) : View(w, s) {
    bar_ = new QFrame(parent);
    set_widget(bar_);
  }

  void sync_kind(const Common& c) override {
    std::vector<detail::PaneState> panes;
    std::string text;
    read([&](Dlg&, detail::Ctl& x) {
      panes = x.panes;
      text = x.text;
    });
    // A status bar with no panes in the model shows its own text as one pane.
    if (panes.empty()) {
      detail::PaneState only;
      only.text = text;
      panes.push_back(only);
    }
    std::vector<StatusPane> specs;
    for (const detail::PaneState& p : panes) specs.push_back(p.spec);
    // same_specs compares only width, sample and meter of each pane.
    if (!same_specs(specs) || c.rect.w != width_ || c.font != font_) rebuild(specs, c);
    for (std::size_t i = 0; i < panes.size() && i < widgets_.size(); ++i) {
      if (auto* m = dynamic_cast<MeterPane*>(widgets_[i]))
        m->set_percent(panes[i].meter);
      else if (auto* l = dynamic_cast<TextLabel*>(widgets_[i]))
        l->set_label(label(panes[i].text, true));
    }
  }

  // Panes joined by "|", meters as a percentage: a text pane "Ready" and a meter at 40 give
  // "Ready|40%".
  std::string shown_text() const override {
    std::string s;
    for (std::size_t i = 0; i < widgets_.size(); ++i) {
      if (i) s += "|";
      if (auto* m = dynamic_cast<MeterPane*>(widgets_[i]))
        s += std::to_string(m->percent()) + "%";
      else if (auto* l = dynamic_cast<TextLabel*>(widgets_[i]))
        s += drawn_label(l->label_text());
    }
    return s;
  }

  // A pane's widget, for tests.
  QWidget* pane(int i) const {
    return i >= 0 && static_cast<std::size_t>(i) < widgets_.size() ? widgets_[static_cast<std::size_t>(i)] : nullptr;
  }

 private:
  bool same_specs(const std::vector<StatusPane>& s) const {
    if (s.size() != specs_.size()) return false;
    for (std::size_t i = 0; i < s.size(); ++i)
      if (s[i].width != specs_[i].width || s[i].sample != specs_[i].sample || s[i].meter != specs_[i].meter)
        return false;
    return true;
  }

  void rebuild(const std::vector<StatusPane>& specs, const Common& c) {
    for (QWidget* w : widgets_) delete w;
    widgets_.clear();
    specs_ = specs;
    width_ = c.rect.w;
    font_ = c.font;
    // One plain pane (width below 0, no sample, not a meter) spans the whole bar without asking
    // status_pane_width.
    const bool single = specs.size() == 1 && specs[0].width < 0 && specs[0].sample.empty() && !specs[0].meter;
    int x = 0;
    for (std::size_t i = 0; i < specs.size(); ++i) {
      // The widths the model reports (status_pane_width), measured in the
      // bar's font, so the program and the screen agree.
      int w = single ? c.rect.w : status_pane_width(hwnd(), spec_.id, static_cast<int>(i));
      if (w < 0) w = 0;
      // Each pane is clipped to what is left of the bar: on a bar 200 wide, panes of 120 and 120
      // get 120 and 80, and any further pane gets 0.
      w = std::min(w, std::max(0, c.rect.w - x));
      QWidget* pane = nullptr;
      if (specs[i].meter) {
        pane = new MeterPane(bar_);
      } else {
        auto* l = new TextLabel(bar_);
        l->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        l->setLineWidth(1);
        l->setContentsMargins(kTextInset, 0, kTextInset, 0);
        l->set_alignment(Qt::AlignLeft | Qt::AlignVCenter);
        l->set_wrap(false);
        pane = l;
      }
      // A pane of width 0 is still given 1 pixel, as Qt refuses size 0, but x advances by the
      // clipped width.
      pane->setGeometry(x, 0, std::max(1, w), std::max(1, c.rect.h));
      pane->show();
      widgets_.push_back(pane);
      x += w;
    }
  }

  static constexpr int kTextInset = 2;  // pixels between a pane's edge and its text

  QFrame* bar_;
  std::vector<QWidget*> widgets_;
  std::vector<StatusPane> specs_;
  int width_ = -1;
  Font font_;
};

}  // namespace

// Kind::ToolBar gets a toolbar view; every other kind gets a status bar view.
std::unique_ptr<View> make_bar_view(Window& w, const Spec& s, QWidget* parent) {
  if (s.kind == Kind::ToolBar) return std::make_unique<ToolBarView>(w, s, parent);
  return std::make_unique<StatusBarView>(w, s, parent);
}

}  // namespace plat::ui::qt::win
