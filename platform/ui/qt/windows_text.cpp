// Static text, lamps, black frames and group boxes.
#include <QGroupBox>
#include <QPainter>

#include "platform/ui/qt/windows_internal.h"

namespace plat::ui::qt::win {

namespace {

// Static text: a label, optionally sunken, left, centred or right.
class StaticView final : public View {
 public:
  StaticView(Window& w, const Spec& s, QWidget* parent) : View(w, s) {
    label_ = new TextLabel(parent);
    if (s.style & kBorder) {
      label_->setFrameStyle(QFrame::Panel | QFrame::Sunken);
      label_->setLineWidth(1);
    }
    const Qt::Alignment h = (s.style & kCenter)  ? Qt::AlignHCenter
                            : (s.style & kRight) ? Qt::AlignRight
                                                 : Qt::AlignLeft;
    label_->set_alignment(h | Qt::AlignTop);
    set_widget(label_);
  }
  void sync_kind(const Common&) override {
    std::string text;
    read([&](Dlg&, detail::Ctl& c) { text = c.text; });
    label_->set_label(label(text, (spec_.style & kNoPrefix) != 0));
  }
  std::string shown_text() const override { return drawn_label(label_->label_text()); }

 private:
  TextLabel* label_;
};

// A lamp: a disc in the control's colour (the window's when none is set)
// with a dark rim; the corners show what lies below.
class LampWidget final : public QWidget {
 public:
  explicit LampWidget(QWidget* parent) : QWidget(parent) {}

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(64, 64, 64), 1));
    p.setBrush(palette().color(QPalette::Window));
    p.drawEllipse(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
  }
};

// A black frame: a one-pixel outline drawn around other controls. Clicks
// go through to what lies under it.
class BlackFrameWidget final : public QWidget {
 public:
  explicit BlackFrameWidget(QWidget* parent) : QWidget(parent) { setAttribute(Qt::WA_TransparentForMouseEvents); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setPen(QPen(Qt::black, 1));
    p.setBrush(Qt::NoBrush);
    p.drawRect(rect().adjusted(0, 0, -1, -1));
  }
};

// Lamps and frames have no text.
class ShapeView final : public View {
 public:
  ShapeView(Window& w, const Spec& s, QWidget* parent) : View(w, s) {
    if (s.style & kRound) {
      set_widget(new LampWidget(parent));
    } else {
      set_widget(new BlackFrameWidget(parent));
    }
  }
  void sync_kind(const Common&) override {}
};

// A group box: the caption on the top edge, the frame around the controls
// (which follow it in the template, so they lie above it). Like a dialog's
// group box it is transparent: what lies under it shows through.
class GroupView final : public View {
 public:
  GroupView(Window& w, const Spec& s, QWidget* parent) : View(w, s) {
    box_ = new QGroupBox(parent);
    box_->setFlat(false);
    set_widget(box_);
  }
  void sync_kind(const Common&) override {
    std::string text;
    read([&](Dlg&, detail::Ctl& c) { text = c.text; });
    const QString t = label(text, (spec_.style & kNoPrefix) != 0);
    if (box_->title() != t) box_->setTitle(t);
  }
  std::string shown_text() const override { return drawn_label(box_->title()); }

 private:
  QGroupBox* box_;
};

}  // namespace

std::unique_ptr<View> make_text_view(Window& w, const Spec& s, QWidget* parent) {
  if (s.kind == Kind::GroupBox) return std::make_unique<GroupView>(w, s, parent);
  if (s.style & (kRound | kBlackFrame)) return std::make_unique<ShapeView>(w, s, parent);
  return std::make_unique<StaticView>(w, s, parent);
}

}  // namespace plat::ui::qt::win
