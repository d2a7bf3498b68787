// What the user does, in the Qt backend, reaching the procedure through
// the model: multi-line edits (scroll bar, wrap, read-only), selections and
// select-all-copy, focus in and out, double and right clicks on every kind
// (labels, images and edits included), the pointer entering and leaving,
// keys on combos, Escape as IDCANCEL, and the close box as WM_CLOSE.
#include <QComboBox>
#include <QEnterEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextBlock>

#include "platform/ui/tests/qt_windows_fixture.h"

namespace plat::ui {
namespace {

using qt_test::QtWindows;
using qt_test::solid_picture;

enum { kLine = 10, kOther = 11, kWrapped = 12, kPlain = 13, kLocked = 14, kLabel = 15, kImage = 16, kCombo = 17 };

Template inputs() {
  Template t;
  t.caption = "Input";
  t.width = 420;
  t.height = 260;
  t.controls = {
      edit(kLine, "first line", {10, 10, 190, 22}),
      edit(kOther, "", {210, 10, 190, 22}),
      edit(kWrapped, "", {10, 40, 190, 80}, kMultiLine | kVScroll | kWordWrap),
      edit(kPlain, "", {210, 40, 190, 80}, kMultiLine),
      edit(kLocked, "cannot change", {10, 130, 190, 22}, kReadOnly),
      static_text(kLabel, "A label", {210, 130, 100, 20}),
      image(kImage, {320, 130, 32, 32}, solid_picture(Qt::magenta, 32, 32)),
      combo(kCombo, {10, 170, 190, 100}),
  };
  return t;
}

TEST_F(QtWindows, MultiLineEditsScrollWrapAndRefuseWhenReadOnly) {
  Hwnd h = open(inputs());
  auto* wrapped = widget<QPlainTextEdit>(h, kWrapped);
  auto* plain = widget<QPlainTextEdit>(h, kPlain);
  ASSERT_NE(wrapped, nullptr);
  ASSERT_NE(plain, nullptr);
  EXPECT_EQ(wrapped->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
  EXPECT_EQ(plain->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
  EXPECT_EQ(wrapped->lineWrapMode(), QPlainTextEdit::WidgetWidth);
  EXPECT_EQ(plain->lineWrapMode(), QPlainTextEdit::NoWrap);

  const std::string text = "one\r\ntwo\r\nthree words that go on and on past the right edge of the box";
  set_text(h, kWrapped, text);
  set_text(h, kPlain, text);
  settle();
  EXPECT_EQ(wrapped->document()->blockCount(), 3);
  EXPECT_EQ(desktop_test::widget_text(h, kWrapped), text);
  // The long line takes several lines where it wraps, one where it does not.
  EXPECT_GT(wrapped->document()->lastBlock().layout()->lineCount(), 1);
  EXPECT_EQ(plain->document()->lastBlock().layout()->lineCount(), 1);

  // Typing a line break reaches the model as "\r\n".
  ASSERT_TRUE(activate(h));
  plain->setFocus(Qt::MouseFocusReason);
  plain->moveCursor(QTextCursor::End);
  QTest::keyClick(plain, Qt::Key_Return);
  QTest::keyClicks(plain, "4");
  EXPECT_TRUE(spin([&] { return get_text(h, kPlain) == text + "\r\n4"; }));
  EXPECT_TRUE(noted(kPlain, EN_CHANGE));

  auto* locked = widget<QLineEdit>(h, kLocked);
  EXPECT_TRUE(locked->isReadOnly());
  locked->setFocus(Qt::MouseFocusReason);
  QTest::keyClicks(locked, "xyz");
  EXPECT_EQ(get_text(h, kLocked), "cannot change");
  EXPECT_FALSE(noted(kLocked, EN_CHANGE));
}

TEST_F(QtWindows, SelectionBothWaysAndSelectAllCopy) {
  Hwnd h = open(inputs());
  auto* line = widget<QLineEdit>(h, kLine);
  ASSERT_TRUE(edit_set_selection(h, kLine, 2, 5));
  settle();
  EXPECT_EQ(line->selectedText(), "rst");
  line->setSelection(6, 4);  // as the user drags over "line"
  EXPECT_EQ(edit_selection(h, kLine), std::make_pair(6, 10));
  // In a multi-line edit offsets count "\r\n" as the model's text does.
  set_text(h, kWrapped, "ab\r\ncd");
  ASSERT_TRUE(edit_set_selection(h, kWrapped, 4, 6));
  settle();
  EXPECT_EQ(widget<QPlainTextEdit>(h, kWrapped)->textCursor().selectedText(), "cd");

  ASSERT_TRUE(edit_copy_all(h, kLine));
  settle();
  EXPECT_EQ(line->selectedText(), "first line");
  EXPECT_EQ(get_clipboard_text(), "first line");
}

// The window manager's activation reaches the procedure as WM_ACTIVATE.
TEST_F(QtWindows, ActivationIsReportedBothWays) {
  std::vector<WParam> seen;
  auto record = [&](Hwnd, unsigned m, WParam wp, LParam) -> LParam {
    if (m == WM_ACTIVATE) seen.push_back(wp);
    return 0;
  };
  Hwnd first = open(inputs(), {}, record);
  ASSERT_TRUE(activate(first));
  ASSERT_TRUE(spin([&] { return !seen.empty() && seen.back() == WA_ACTIVE; }));
  Hwnd second = open(inputs());
  ASSERT_TRUE(activate(second));
  EXPECT_TRUE(spin([&] { return seen.back() == WA_INACTIVE; }));
  ASSERT_TRUE(activate(first));
  EXPECT_TRUE(spin([&] { return seen.back() == WA_ACTIVE; }));
}

// Enter in a multi-line edit breaks the line; with kNoReturn it presses the
// default button instead and the text stays one line.
TEST_F(QtWindows, EnterInAMultiLineEditBreaksTheLineUnlessNoReturn) {
  enum { kNotes = 30, kMemo = 31, kGo = 32 };
  Template t;
  t.caption = "Enter";
  t.width = 300;
  t.height = 140;
  t.controls = {edit(kNotes, "a", {10, 10, 130, 80}, kMultiLine),
                edit(kMemo, "b", {150, 10, 130, 80}, kMultiLine | kNoReturn),
                button(kGo, "Go", {10, 100, 80, 25}, kDefault)};
  Hwnd h = open(t);
  ASSERT_TRUE(activate(h));
  for (int id : {kNotes, kMemo}) {
    auto* box = widget<QPlainTextEdit>(h, id);
    ASSERT_NE(box, nullptr);
    box->setFocus(Qt::OtherFocusReason);
    box->moveCursor(QTextCursor::End);
    QTest::keyClick(box, Qt::Key_Return);
  }
  EXPECT_TRUE(spin([&] { return noted(kGo, BN_CLICKED); })) << "kNoReturn: the default button";
  EXPECT_EQ(get_text(h, kMemo), "b");
  EXPECT_EQ(get_text(h, kNotes), "a\r\n") << "a plain multi-line edit takes Enter";
}

TEST_F(QtWindows, FocusInAndOutNotifyWhenTheUserMovesIt) {
  Hwnd h = open(inputs());
  ASSERT_TRUE(activate(h));
  widget(h, kLine)->setFocus(Qt::TabFocusReason);
  ASSERT_TRUE(spin([&] { return noted(kLine, EN_SETFOCUS); }));
  widget(h, kCombo)->setFocus(Qt::TabFocusReason);
  EXPECT_TRUE(spin([&] { return noted(kLine, EN_KILLFOCUS) && noted(kCombo, NM_SETFOCUS); }));
  EXPECT_EQ(focused_control(h), kCombo);
  // The program moving the focus notifies nothing.
  notes_.clear();
  ASSERT_TRUE(set_focus(h, kOther));
  settle();
  EXPECT_TRUE(widget(h, kOther)->hasFocus());
  EXPECT_TRUE(notes_.empty());
}

TEST_F(QtWindows, DoubleAndRightClicksOnEveryKindIncludingLabelsImagesAndEdits) {
  Hwnd h = open(inputs());
  for (int id : {kLine, kWrapped, kLabel, kImage, kCombo}) {
    QWidget* w = widget(h, id);
    if (auto* pe = qobject_cast<QPlainTextEdit*>(w)) w = pe->viewport();
    QTest::mouseDClick(w, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_TRUE(spin([&] { return noted(id, NM_DBLCLK); })) << id;
    QTest::mousePress(w, Qt::RightButton, {}, QPoint(5, 5));
    QTest::mouseRelease(w, Qt::RightButton, {}, QPoint(5, 5));
    EXPECT_TRUE(spin([&] { return noted(id, NM_RCLICK); })) << id;
  }
  QTest::mouseClick(widget(h, kImage), Qt::LeftButton, {}, QPoint(5, 5));
  EXPECT_TRUE(spin([&] { return noted(kImage, STN_CLICKED); }));
}

TEST_F(QtWindows, ThePointerEnteringAndLeavingAControlNotifies) {
  Hwnd h = open(inputs());
  QWidget* label = widget(h, kLabel);
  QEnterEvent enter(QPointF(3, 3), QPointF(3, 3), label->mapToGlobal(QPointF(3, 3)));
  QApplication::sendEvent(label, &enter);
  EXPECT_TRUE(spin([&] { return noted(kLabel, NM_MOUSEENTER); }));
  QEvent leave(QEvent::Leave);
  QApplication::sendEvent(label, &leave);
  EXPECT_TRUE(spin([&] { return noted(kLabel, NM_MOUSELEAVE); }));
}

TEST_F(QtWindows, KeysDownAndUpOnACombo) {
  Hwnd h = open(inputs(), [](Hwnd w) {
    for (const char* s : {"one", "two"}) list_add(w, kCombo, s);
  });
  ASSERT_TRUE(activate(h));
  auto* combo = widget<QComboBox>(h, kCombo);
  combo->setFocus(Qt::TabFocusReason);
  ASSERT_TRUE(spin([&] { return QApplication::focusWidget() != nullptr; }));
  QWidget* target = QApplication::focusWidget();
  QTest::keyPress(target, Qt::Key_Down);
  EXPECT_TRUE(spin([&] { return note(kCombo, NM_KEYDOWN) == VK_DOWN; }));
  QTest::keyRelease(target, Qt::Key_Down);
  EXPECT_TRUE(spin([&] { return note(kCombo, NM_KEYUP) == VK_DOWN; }));
}

TEST_F(QtWindows, EscapeIsCancelAndClosesNothingTheCloseBoxSendsWmClose) {
  // The procedure handles WM_CLOSE: the window stays.
  Hwnd h = open(inputs(), {}, [](Hwnd, unsigned m, WParam, LParam) -> LParam { return m == WM_CLOSE ? 1 : 0; });
  ASSERT_TRUE(activate(h));
  widget(h, kLine)->setFocus(Qt::TabFocusReason);
  QTest::keyClick(widget(h, kLine), Qt::Key_Escape);
  EXPECT_TRUE(spin([&] { return noted(IDCANCEL, BN_CLICKED); }));
  EXPECT_TRUE(is_dialog(h));
  EXPECT_TRUE(widget(h, 0)->isVisible());

  widget(h, 0)->close();  // the title bar's close box
  EXPECT_EQ(closes_, 1);
  EXPECT_TRUE(is_dialog(h));
  EXPECT_TRUE(widget(h, 0)->isVisible());

  // Left to the model, a modeless window's WM_CLOSE destroys it.
  Hwnd plain = open(inputs());
  QPointer<QWidget> top = widget(plain, 0);
  top->close();
  EXPECT_FALSE(is_dialog(plain));
  EXPECT_TRUE(spin([&] { return top.isNull(); }));  // its widgets go once the handler has returned

  // In a modal dialog an unhandled Escape ends it with IDCANCEL.
  int result = 0;
  // Posting to this thread's own running loop cannot fail.
  (void)EventLoop::current().handle()->post([&] {
    EventLoop::current().spin_until([&] { return top_dialog() != 0 && desktop_test::widget(top_dialog(), 0); },
                                    qt_test::kDeadline);
    QWidget* w = desktop_test::widget(top_dialog(), kLine);
    ASSERT_NE(w, nullptr);
    QTest::keyClick(w, Qt::Key_Escape);
  });
  result = do_modal(inputs(), nullptr);
  EXPECT_EQ(result, IDCANCEL);
}

TEST_F(QtWindows, EnterInAnEditNotifiesThenPressesTheDefaultButton) {
  Template t = inputs();
  t.controls.push_back(button(IDOK, "OK", {320, 200, 80, 26}, kDefault));
  Hwnd h = open(t);
  ASSERT_TRUE(activate(h));
  widget(h, kLine)->setFocus(Qt::TabFocusReason);
  QTest::keyClick(widget(h, kLine), Qt::Key_Return);
  EXPECT_TRUE(spin([&] { return noted(kLine, NM_RETURN) && noted(IDOK, BN_CLICKED); }));
}

}  // namespace
}  // namespace plat::ui
