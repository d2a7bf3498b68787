// Edits: a QLineEdit for one line (password, digits only, read-only), a
// QPlainTextEdit for several (vertical scroll bar on or off, word wrap or
// none, read-only). The text is the model's; what the user types goes
// through user::type, which applies the text limit and refuses what the
// edit does not take, and the widget then shows the model's text.
//
// The caret and selection are kept in the model too (edit_selection):
// offsets into the model's text, where a line break is "\r\n" and Qt's is
// "\n".
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRegularExpressionValidator>
#include <QScrollBar>
#include <QTextBlock>
#include <climits>

#include "platform/ui/qt/windows_internal.h"

namespace plat::ui::qt::win {

namespace {

// Qt's offset for an offset into the model's text ("\r" not counted).
int to_qt_offset(const std::string& text, int off) {
  off = std::clamp(off, 0, static_cast<int>(text.size()));
  int q = 0;
  for (int i = 0; i < off; ++i)
    if (text[static_cast<std::size_t>(i)] != '\r') ++q;
  return q;
}

// The model's offset for Qt's offset `q`.
int to_model_offset(const std::string& text, int q) {
  int seen = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r') continue;
    if (seen == q) return static_cast<int>(i);
    ++seen;
  }
  return static_cast<int>(text.size());
}

class EditView final : public View {
 public:
  EditView(Window& w, const Spec& s, QWidget* parent) : View(w, s) {
    if (s.style & kMultiLine) {
      multi_ = new QPlainTextEdit(parent);
      multi_->setVerticalScrollBarPolicy((s.style & kVScroll) ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
      multi_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
      multi_->setLineWrapMode((s.style & kWordWrap) ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
      multi_->setReadOnly((s.style & kReadOnly) != 0);
      multi_->setTabChangesFocus(true);
      set_widget(multi_);
    } else {
      line_ = new QLineEdit(parent);
      if (s.style & kPassword) line_->setEchoMode(QLineEdit::Password);
      if (s.style & kNumber)
        line_->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), line_));
      line_->setReadOnly((s.style & kReadOnly) != 0);
      line_->setMaxLength(INT_MAX);
      set_widget(line_);
    }
    connect_user();
  }

  void sync_kind(const Common&) override {
    std::string text;
    int limit = 0, sel_start = 0, sel_end = 0, top = 0;
    read([&](Dlg&, detail::Ctl& c) {
      text = c.text;
      limit = c.limit;
      sel_start = c.sel_start;
      sel_end = c.sel_end;
      top = c.top_index;
    });
    text_ = text;
    Quiet q(widget());
    if (line_) {
      const QString t = from_ansi(text);
      // The limit holds for typing only: a longer text set by the program stays.
      line_->setMaxLength(limit > 0 ? std::max(limit, static_cast<int>(t.size())) : INT_MAX);
      if (line_->text() != t) line_->setText(t);
    } else {
      Quiet qd(multi_->document());
      const QString t = from_model_text(text);
      if (multi_->toPlainText() != t) multi_->setPlainText(t);
    }
    sync_selection(sel_start, sel_end);
    if (multi_ && top != top_) {
      top_ = top;
      multi_->verticalScrollBar()->setValue(top);
    }
  }

  std::string shown_text() const override {
    return line_ ? to_ansi(line_->text()) : to_model_text(multi_->toPlainText());
  }

  std::vector<QWidget*> event_widgets() const override {
    if (multi_) return {multi_, multi_->viewport()};
    return {line_};
  }

 private:
  // The widget's caret and selection as model offsets.
  std::pair<int, int> widget_selection() const {
    int a = 0, b = 0;
    if (line_) {
      if (line_->hasSelectedText()) {
        a = line_->selectionStart();
        b = a + static_cast<int>(line_->selectedText().size());
      } else {
        a = b = line_->cursorPosition();
      }
    } else {
      QTextCursor c = multi_->textCursor();
      a = c.selectionStart();
      b = c.selectionEnd();
    }
    return {to_model_offset(text_, a), to_model_offset(text_, b)};
  }

  void sync_selection(int start, int end) {
    const int len = static_cast<int>(text_.size());
    if (end < 0 || end > len) end = len;
    start = std::clamp(start, 0, len);
    if (widget_selection() == std::make_pair(start, end)) return;
    const int a = to_qt_offset(text_, start), b = to_qt_offset(text_, end);
    if (line_) {
      if (a == b)
        line_->setCursorPosition(a);
      else
        line_->setSelection(a, b - a);
    } else {
      QTextCursor c = multi_->textCursor();
      c.setPosition(a);
      c.setPosition(b, QTextCursor::KeepAnchor);
      multi_->setTextCursor(c);
    }
  }

  // The user moved the caret or the selection: the model follows.
  void report_selection() {
    if (refreshing()) return;
    auto [a, b] = widget_selection();
    edit_set_selection(hwnd(), spec_.id, a, b);
  }

  void typed(const std::string& text) {
    const Hwnd h = hwnd();
    const int id = spec_.id;
    if (!user::type(h, id, text)) {
      touch(h, id);  // refused (read-only, not a number): show the model's text again
      return;
    }
    if (Window* w = find_window(h))
      if (View* v = w->view(id); v == this) {
        read([&](Dlg&, detail::Ctl& c) { text_ = c.text; });
        report_selection();
      }
    touch(h, id);
  }

  void connect_user() {
    if (spec_.id <= 0) return;
    if (line_) {
      QObject::connect(line_, &QLineEdit::textEdited, line_, [this](const QString& t) {
        if (!refreshing()) typed(to_ansi(t));
      });
      QObject::connect(line_, &QLineEdit::cursorPositionChanged, line_, [this] { report_selection(); });
      QObject::connect(line_, &QLineEdit::selectionChanged, line_, [this] { report_selection(); });
    } else {
      QObject::connect(multi_, &QPlainTextEdit::textChanged, multi_, [this] {
        if (!refreshing()) typed(to_model_text(multi_->toPlainText()));
      });
      QObject::connect(multi_, &QPlainTextEdit::cursorPositionChanged, multi_, [this] { report_selection(); });
      QObject::connect(multi_, &QPlainTextEdit::selectionChanged, multi_, [this] { report_selection(); });
    }
  }

  QLineEdit* line_ = nullptr;
  QPlainTextEdit* multi_ = nullptr;
  std::string text_;  // the model's text at the last sync
  int top_ = 0;
};

}  // namespace

std::unique_ptr<View> make_edit_view(Window& w, const Spec& s, QWidget* parent) {
  return std::make_unique<EditView>(w, s, parent);
}

}  // namespace plat::ui::qt::win
