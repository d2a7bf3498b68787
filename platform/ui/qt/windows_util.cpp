// Small pieces the views share: colours, multi-line text, pictures, keys,
// and the static text label.
#include <QIcon>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QStyle>
#include <QStyleOption>

#include "platform/ui/qt/windows_internal.h"

namespace plat::ui::qt::win {

namespace {
// Larger or smaller pictures are scaled to fit this square.
constexpr int kIconSide = 16;  // image lists hold small icons
// A label draws at most this many characters: more fit in no window, and
// laying out a megabyte on every paint would stall the window.
constexpr qsizetype kMaxLabelChars = 32 * 1024;
}  // namespace

QColor to_qcolor(long rgb) {
  // The colour is packed as 0xRRGGBB: 0x102030 gives red 0x10, green 0x20, blue 0x30.
  return QColor(static_cast<int>((rgb >> 16) & 0xFF), static_cast<int>((rgb >> 8) & 0xFF),
                static_cast<int>(rgb & 0xFF));
}

QString from_model_text(const std::string& s) {
  QString t = from_ansi(s);
  // The model keeps CR LF line ends and widgets use bare LF. to_model_text puts the CR back.
  t.remove(QLatin1Char('\r'));
  return t;
}

std::string to_model_text(const QString& s) {
  std::string in = to_ansi(s), out;
  out.reserve(in.size() + in.size() / 16);
  for (char c : in) {
    // "a\nb" becomes "a\r\nb". The reserve allows one line break per sixteen characters, and the
    // string grows past that if needed.
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

std::string drawn_label(const QString& label) {
  QString out;
  for (qsizetype i = 0; i < label.size(); ++i) {
    // "&F" draws as "F" and "&&" as "&"; an "&" at the very end has nothing after it and is kept.
    if (label[i] == QLatin1Char('&') && i + 1 < label.size()) ++i;
    out += label[i];
  }
  return to_ansi(out);
}

QImage decode(const Picture& p) {
  if (p.empty()) return {};
  QImage img;
  // Bytes Qt cannot read as an image give a null image, which small_icon turns into an empty icon.
  if (!img.loadFromData(reinterpret_cast<const uchar*>(p.data.data()), static_cast<int>(p.data.size()))) return {};
  return img;
}

QIcon small_icon(const Picture& p) {
  QImage img = decode(p);
  if (img.isNull()) return {};
  // Keeping the aspect ratio means a non-square picture comes out smaller on one side: 32x16
  // becomes 16x8.
  if (img.width() != kIconSide || img.height() != kIconSide)
    img = img.scaled(kIconSide, kIconSide, Qt::KeepAspectRatio, Qt::SmoothTransformation);
  return QIcon(QPixmap::fromImage(img));
}

int virtual_key(int k) {
  // Letters and digits map to their ASCII codes, and F1 to F24 to codes counting up from 0x70, so
  // F3 gives 0x72.
  if (k >= Qt::Key_A && k <= Qt::Key_Z) return 'A' + (k - Qt::Key_A);
  if (k >= Qt::Key_0 && k <= Qt::Key_9) return '0' + (k - Qt::Key_0);
  if (k >= Qt::Key_F1 && k <= Qt::Key_F24) return 0x70 + (k - Qt::Key_F1);
  switch (k) {
    case Qt::Key_Backspace: return VK_BACK;
    case Qt::Key_Tab: return VK_TAB;
    case Qt::Key_Return:
    case Qt::Key_Enter: return VK_RETURN;
    case Qt::Key_Escape: return VK_ESCAPE;
    case Qt::Key_Space: return VK_SPACE;
    case Qt::Key_PageUp: return VK_PRIOR;
    case Qt::Key_PageDown: return VK_NEXT;
    case Qt::Key_End: return VK_END;
    case Qt::Key_Home: return VK_HOME;
    case Qt::Key_Left: return VK_LEFT;
    case Qt::Key_Up: return VK_UP;
    case Qt::Key_Right: return VK_RIGHT;
    case Qt::Key_Down: return VK_DOWN;
    case Qt::Key_Delete: return VK_DELETE;
    case Qt::Key_Insert: return 0x2D;
    case Qt::Key_Shift: return 0x10;
    case Qt::Key_Control: return 0x11;
    case Qt::Key_Alt: return 0x12;
    // Keys with no mapping give -1.
    default: return -1;
  }
}

// ---------------------------------------------------------------------------

TextLabel::TextLabel(QWidget* parent) : QFrame(parent) {}

void TextLabel::set_label(const QString& text) {
  // Comparing the cut text with the stored one skips the repaint when a long text changes only
  // beyond the limit.
  const QString shown = text.size() > kMaxLabelChars ? text.left(kMaxLabelChars) : text;
  if (shown == text_) return;
  text_ = shown;
  update();
}

void TextLabel::set_alignment(Qt::Alignment a) {
  align_ = a;
  update();
}

void TextLabel::set_wrap(bool on) {
  wrap_ = on;
  update();
}

void TextLabel::paintEvent(QPaintEvent* e) {
  QFrame::paintEvent(e);
  QPainter p(this);
  QStyleOption opt;
  opt.initFrom(this);
  // TextShowMnemonic draws "&X" as an underlined X. When the style hides shortcuts,
  // TextHideMnemonic still drops the "&" but draws no underline.
  int flags = static_cast<int>(align_) | Qt::TextShowMnemonic;
  if (wrap_) flags |= Qt::TextWordWrap;
  if (!style()->styleHint(QStyle::SH_UnderlineShortcut, &opt, this)) flags |= Qt::TextHideMnemonic;
  // Drawing into contentsRect keeps the text off the sunken frame that QFrame painted first.
  style()->drawItemText(&p, contentsRect(), flags, palette(), isEnabled(), text_, foregroundRole());
}

}  // namespace plat::ui::qt::win
