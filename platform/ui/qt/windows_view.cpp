// What every control's view shares: placement at the template rectangle,
// visibility, enabled state, font, colours and tool tip, read from the
// model and applied only when they changed.
#include <QApplication>
#include <QFontMetrics>
#include <QPalette>

#include "platform/ui/qt/windows_internal.h"

namespace plat::ui::qt::win {

namespace {

// Kinds whose background is their own area (filled), as opposed to the
// input field (Base) or the button face (Button) of the others.
bool fills_background(Kind k) {
  return k == Kind::Static || k == Kind::CheckBox || k == Kind::Radio || k == Kind::Panel || k == Kind::Image ||
         k == Kind::Animation || k == Kind::GroupBox || k == Kind::StatusBar || k == Kind::ToolBar;
}

// A palette that sets only what the program chose; everything else comes
// from the parent, so -1 is the style's colour again.
QPalette palette_for(Kind k, long color, long text_color) {
  QPalette p;
  if (text_color >= 0) {
    const QColor c = to_qcolor(text_color);
    for (QPalette::ColorRole r : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) p.setColor(r, c);
  }
  if (color >= 0) {
    const QColor c = to_qcolor(color);
    if (fills_background(k))
      p.setColor(QPalette::Window, c);
    else if (k == Kind::Button)
      p.setColor(QPalette::Button, c);
    else
      p.setColor(QPalette::Base, c);
  }
  return p;
}

QFont font_for(const Font& f) {
  if (f == Font{}) return QFont();  // no resolved attributes: the parent's font
  QFont q = QApplication::font();
  if (!f.family.empty()) q.setFamily(from_ansi(f.family));
  if (f.points > 0) q.setPointSize(f.points);
  q.setBold(f.bold);
  q.setUnderline(f.underline);
  return q;
}

}  // namespace

Hwnd View::hwnd() const { return win_.hwnd(); }

void View::adopt(View&, int) {}

QPoint View::origin() const {
  QWidget* p = widget_ ? widget_->parentWidget() : nullptr;
  if (!p || p == win_.client()) return QPoint(0, 0);
  return p->mapTo(win_.client(), QPoint(0, 0));
}

void View::place() {
  if (!widget_ || in_splitter_) return;
  const Rect r = rect_.w < 0 ? spec_.rect : rect_;
  const QPoint o = origin();
  widget_->setGeometry(r.x - o.x(), r.y - o.y(), std::max(1, r.w), std::max(1, placed_height(r.h)));
}

void View::sync() {
  Common c;
  if (!read([&](Dlg&, detail::Ctl& x) {
        c.visible = x.visible;
        c.enabled = x.enabled;
        c.rect = x.rect;
        c.color = x.color;
        c.text_color = x.text_color;
        c.font = x.font;
        c.hint = x.hint;
      }))
    return;
  sync_common(c);
  sync_kind(c);
}

void View::sync_common(const Common& c) {
  QWidget* w = widget_;
  if (!w) return;
  if (c.rect.x != rect_.x || c.rect.y != rect_.y || c.rect.w != rect_.w || c.rect.h != rect_.h) {
    rect_ = c.rect;
    place();
  }
  if (!font_ || *font_ != c.font) {
    font_ = c.font;
    w->setFont(font_for(c.font));
  }
  if (c.color != color_ || c.text_color != text_color_) {
    color_ = c.color;
    text_color_ = c.text_color;
    w->setPalette(palette_for(spec_.kind, c.color, c.text_color));
    // A panel paints itself; a lamp's colour fills only its disc.
    const bool own_paint = spec_.kind == Kind::Panel || (spec_.style & (kRound | kBlackFrame)) != 0;
    if (fills_background(spec_.kind) && !own_paint) w->setAutoFillBackground(c.color >= 0);
    w->update();
  }
  if (!hint_ || *hint_ != c.hint) {
    hint_ = c.hint;
    w->setToolTip(from_ansi(c.hint));
  }
  if (w->isEnabled() != c.enabled) w->setEnabled(c.enabled);
  if (w->isVisibleTo(w->parentWidget()) != c.visible) w->setVisible(c.visible);
}

std::string View::shown_text() const { return {}; }

int View::text_width(const std::string& text) const {
  const QFont f = widget_ ? widget_->font() : QApplication::font();
  return QFontMetrics(f).horizontalAdvance(from_ansi(text));
}

std::unique_ptr<View> make_view(Window& w, const Spec& s, QWidget* parent) {
  switch (s.kind) {
    case Kind::Static:
    case Kind::GroupBox: return make_text_view(w, s, parent);
    case Kind::Button:
    case Kind::CheckBox:
    case Kind::Radio: return make_button_view(w, s, parent);
    case Kind::Edit: return make_edit_view(w, s, parent);
    case Kind::Combo: return make_combo_view(w, s, parent);
    case Kind::ListBox:
    case Kind::ListView: return make_list_view(w, s, parent);
    case Kind::TreeView: return make_tree_view(w, s, parent);
    case Kind::Tab:
    case Kind::Panel:
    case Kind::Splitter:
    case Kind::Progress: return make_frame_view(w, s, parent);
    case Kind::Image:
    case Kind::Animation: return make_image_view(w, s, parent);
    case Kind::StatusBar:
    case Kind::ToolBar: return make_bar_view(w, s, parent);
  }
  return make_text_view(w, s, parent);
}

}  // namespace plat::ui::qt::win
