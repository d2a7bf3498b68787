// Push buttons, check boxes and radio buttons. The model keeps the checked
// state (a radio group is the model's): a click does not toggle the widget
// itself; it asks the model (user::click), and the widget then shows what
// the model decided.
#include <QCheckBox>
#include <QPushButton>
#include <QRadioButton>

#include "platform/ui/qt/windows_internal.h"

namespace plat::ui::qt::win {

namespace {

template <class Base>
class ModelChecked final : public Base {
 public:
  using Base::Base;

 protected:
  void nextCheckState() override {}  // the model decides
};

class ButtonView final : public View {
 public:
  ButtonView(Window& w, const Spec& s, QWidget* parent) : View(w, s) {
    switch (s.kind) {
      case Kind::CheckBox: button_ = new ModelChecked<QCheckBox>(parent); break;
      case Kind::Radio:
        button_ = new ModelChecked<QRadioButton>(parent);
        button_->setAutoExclusive(false);
        break;
      default: {
        auto* b = new QPushButton(parent);
        b->setAutoDefault(false);
        b->setDefault((s.style & kDefault) != 0);
        button_ = b;
        break;
      }
    }
    if (s.kind != Kind::Button) button_->setCheckable(true);
    set_widget(button_);
    const Hwnd h = w.hwnd();
    const int id = s.id;
    if (id > 0)
      QObject::connect(button_, &QAbstractButton::clicked, button_, [h, id] {
        if (refreshing()) return;
        user::click(h, id);
        touch(h, id);
      });
  }
  void sync_kind(const Common&) override {
    std::string text;
    bool checked = false;
    read([&](Dlg&, detail::Ctl& c) {
      text = c.text;
      checked = c.checked;
    });
    Quiet q(button_);
    const QString t = label(text, (spec_.style & kNoPrefix) != 0);
    if (button_->text() != t) button_->setText(t);
    if (button_->isCheckable() && button_->isChecked() != checked) button_->setChecked(checked);
  }
  std::string shown_text() const override {
    if (button_->isCheckable()) return button_->isChecked() ? "1" : "0";
    return drawn_label(button_->text());
  }

 private:
  QAbstractButton* button_;
};

}  // namespace

std::unique_ptr<View> make_button_view(Window& w, const Spec& s, QWidget* parent) {
  return std::make_unique<ButtonView>(w, s, parent);
}

}  // namespace plat::ui::qt::win
