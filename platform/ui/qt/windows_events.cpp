// The pointer, focus and key events of every control, as user actions:
//
//   double click (left)      user::double_click(h, id, row or node or -1)
//   right button press       user::right_click(h, id, row or node or -1)
//   left click on a label,
//   an image or a panel      user::click (STN_CLICKED)
//   pointer enters / leaves  user::mouse_enter / user::mouse_leave
//   focus in (not a refresh) user::focus (the model notifies out and in)
//   Enter in a one-line edit,
//   a kNoReturn multi-line
//   one or an editable combo user::press_enter (NM_RETURN, else the default button)
//   key down / up on a combo user::key (NM_KEYDOWN / NM_KEYUP, virtual key)
//
// The filter never eats an event (but Enter, which it answers itself): the
// widget still does what it does with it. It reads what it needs before
// the action, since the procedure may destroy the window.
#include <QApplication>
#include <QEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>

#include "platform/ui/qt/windows_internal.h"

namespace plat::ui::qt::win {

namespace {

bool clicks_notify(Kind k) { return k == Kind::Static || k == Kind::Image || k == Kind::Animation || k == Kind::Panel; }

bool takes_enter(const Spec& s) {
  if (s.kind == Kind::Edit) return !(s.style & kMultiLine) || (s.style & kNoReturn);
  return s.kind == Kind::Combo && !(s.style & kDropDownList);
}

class ControlEvents final : public QObject {
 public:
  ControlEvents(Hwnd h, const Spec& s, QWidget* main, QObject* parent)
      : QObject(parent), hwnd_(h), id_(s.id), kind_(s.kind), enter_(takes_enter(s)), main_(main) {}

 protected:
  bool eventFilter(QObject* o, QEvent* e) override {
    if (refreshing()) return false;
    switch (e->type()) {
      case QEvent::MouseButtonDblClick: {
        auto* m = static_cast<QMouseEvent*>(e);
        if (m->button() == Qt::LeftButton) user::double_click(hwnd_, id_, item(o, m->position().toPoint()));
        return false;
      }
      case QEvent::MouseButtonPress: {
        auto* m = static_cast<QMouseEvent*>(e);
        if (m->button() == Qt::RightButton) user::right_click(hwnd_, id_, item(o, m->position().toPoint()));
        return false;
      }
      case QEvent::MouseButtonRelease: {
        auto* m = static_cast<QMouseEvent*>(e);
        auto* w = qobject_cast<QWidget*>(o);
        if (m->button() == Qt::LeftButton && clicks_notify(kind_) && w && w->rect().contains(m->position().toPoint()))
          user::click(hwnd_, id_);
        return false;
      }
      case QEvent::Enter:
        if (o == main_) user::mouse_enter(hwnd_, id_);
        return false;
      case QEvent::Leave:
        if (o == main_) user::mouse_leave(hwnd_, id_);
        return false;
      case QEvent::FocusIn:
        // Also the focus a window gives its first control when activated;
        // coming back to the control the model already has notifies nothing.
        if (focused_control(hwnd_) != id_) user::focus(hwnd_, id_);
        return false;
      case QEvent::KeyPress:
      case QEvent::KeyRelease: return key(o, static_cast<QKeyEvent*>(e));
      default: return false;
    }
  }

 private:
  int item(QObject* o, QPoint p) const {
    Window* w = find_window(hwnd_);
    View* v = w ? w->view(id_) : nullptr;
    auto* wd = qobject_cast<QWidget*>(o);
    return v && wd ? v->item_at(wd, p) : -1;
  }

  bool key(QObject* o, QKeyEvent* k) {
    // A key reaches the focused widget first and, when it ignores it, its
    // parents (a combo's edit field, then the combo): act once, for the
    // focused one.
    if (o != QApplication::focusWidget()) return false;
    const bool down = k->type() == QEvent::KeyPress;
    if (down && enter_ && (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) &&
        k->modifiers() == Qt::NoModifier) {
      user::press_enter(hwnd_, id_);
      return true;
    }
    if (kind_ == Kind::Combo && !k->isAutoRepeat())
      if (const int vk = virtual_key(k->key()); vk > 0) user::key(hwnd_, id_, vk, down);
    return false;
  }

  Hwnd hwnd_;
  int id_;
  Kind kind_;
  bool enter_;
  QWidget* main_;
};

}  // namespace

void watch_events(View& v) {
  if (v.spec().id <= 0 || !v.widget()) return;
  auto* f = new ControlEvents(v.hwnd(), v.spec(), v.widget(), v.widget());
  for (QWidget* w : v.event_widgets()) w->installEventFilter(f);
}

}  // namespace plat::ui::qt::win
