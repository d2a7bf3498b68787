// Toolbars, status bar panes, the splitter, menu accelerators, menu states
// and context menus in the Qt backend.
#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QSplitter>
#include <QToolBar>
#include <QToolButton>

#include "platform/ui/tests/qt_windows_fixture.h"

namespace plat::ui {
namespace {

using qt_test::QtWindows;
using qt_test::solid_picture;

// Command ids 200 to 202 serve both the toolbar and the File menu, so a tool button click and the
// matching menu command are both noted under the same id, with code 0.
enum { kTools = 10, kStatus = 11, kSplit = 12, kLeft = 13, kRight = 14, kSave = 200, kOpen = 201, kCheck = 202 };

// A 400 by 240 window: a toolbar of open, an empty ToolButton (expected below to become a
// separator) and save, a splitter whose left list starts 120 wide, and a status bar reading
// "Ready".
Template framed() {
  Template t;
  t.caption = "Frames";
  t.width = 400;
  t.height = 240;
  ToolButton save{kSave, solid_picture(Qt::blue, 16, 16), "Save", "Saves the list"};
  ToolButton open{kOpen, solid_picture(Qt::green, 16, 16), "Open", "Opens a list"};
  t.controls = {
      tool_bar(kTools, {0, 0, 400, 26}, {open, ToolButton{}, save}),
      splitter(kSplit, {0, 30, 400, 180}, list_box(kLeft, {0, 0, 120, 0}), edit(kRight, "", {0, 0, 0, 0}, kMultiLine)),
      status_bar(kStatus, "Ready", {0, 216, 400, 24}),
  };
  // The text after the tab is expected to become the action's shortcut, leaving "&Save" as its
  // text. The true on "&Checked" makes it start checked.
  t.menu = {menu_popup("&File", {menu_command("&Open...\tCtrl+O", kOpen), menu_command("&Save\tCtrl+S", kSave),
                                 menu_separator(), menu_command("&Checked", kCheck, true)})};
  return t;
}

TEST_F(QtWindows, ToolbarButtonsHaveIconsTipsPromptsAndSendCommands) {
  Hwnd h = open(framed());
  auto* bar = widget<QToolBar>(h, kTools);
  ASSERT_NE(bar, nullptr);
  QList<QAction*> acts = bar->actions();
  ASSERT_EQ(acts.size(), 3);
  EXPECT_TRUE(acts[1]->isSeparator());
  EXPECT_FALSE(acts[0]->icon().isNull());
  // The tooltip is the button's label; the fourth string is the longer prompt that goes to status
  // pane 0.
  EXPECT_EQ(acts[2]->toolTip(), "Save");

  // Pointing at a button shows its prompt in pane 0; leaving, the text again.
  acts[2]->hover();
  EXPECT_TRUE(spin([&] { return desktop_test::widget_text(h, kStatus) == "Saves the list"; }));
  // A Leave event is sent straight to the bar to stand for the pointer leaving it.
  QEvent leave(QEvent::Leave);
  QApplication::sendEvent(bar, &leave);
  EXPECT_TRUE(spin([&] { return desktop_test::widget_text(h, kStatus) == "Ready"; }));

  QTest::mouseClick(bar->widgetForAction(acts[2]), Qt::LeftButton);
  EXPECT_TRUE(spin([&] { return noted(kSave, 0); }));
  // settle() lets the posted refresh run before the action's enabled state is read.
  tool_enable(h, kTools, kSave, false);
  settle();
  EXPECT_FALSE(acts[2]->isEnabled());
}

TEST_F(QtWindows, StatusPanesAreLaidOutAsTheModelMeasuresThemAndTheMeterFills) {
  // The panes are set in WM_INITDIALOG. A width of -1 is expected to be measured from the pane's
  // text. The 80-wide pane with true is the one the meter calls address.
  Hwnd h = open(framed(), [](Hwnd w) {
    status_set_panes(w, kStatus,
                     {StatusPane{-1, "", false}, StatusPane{-1, "00:00:00", false}, StatusPane{80, "", true}});
  });
  status_set_pane_text(h, kStatus, 1, "12:34:56");
  status_set_meter(h, kStatus, 2, 50);
  set_text_color(h, kStatus, 0x000080);
  settle();
  // widget_text joins the pane texts with "|". Pane 0 keeps the bar's "Ready" and the meter reads
  // as its percentage.
  EXPECT_EQ(desktop_test::widget_text(h, kStatus), "Ready|12:34:56|50%");
  QWidget* bar = widget(h, kStatus);
  QList<QWidget*> panes = bar->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
  ASSERT_EQ(panes.size(), 3);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(panes[i]->width(), status_pane_width(h, kStatus, i)) << i;
  // The width comes from the pane's first text "00:00:00" plus 8, not from "12:34:56". If that
  // text measures 50, the pane is 58.
  EXPECT_EQ(status_pane_width(h, kStatus, 1), text_width(h, kStatus, "00:00:00") + 8);
  // The meter: the text colour over the left half, the button face after.
  const QRect m = panes[2]->geometry();
  // The sample points sit at a quarter and three quarters of the meter, halfway down. At 50% the
  // first falls in the fill, drawn in the text colour 0x000080, and the second in the unfilled
  // part.
  EXPECT_EQ(pixel(h, kStatus, {m.x() + m.width() / 4, m.height() / 2}), QColor(0, 0, 0x80));
  EXPECT_EQ(pixel(h, kStatus, {m.x() + m.width() * 3 / 4, m.height() / 2}), bar->palette().color(QPalette::Button));
  // With the meter at 0 nothing is filled, so the quarter point now shows the button face too.
  status_set_meter(h, kStatus, 2, 0);
  EXPECT_EQ(pixel(h, kStatus, {m.x() + m.width() / 4, m.height() / 2}), bar->palette().color(QPalette::Button));
}

TEST_F(QtWindows, TheSplitterHasTwoPanesWithTheirWidths) {
  Hwnd h = open(framed());
  auto* split = widget<QSplitter>(h, kSplit);
  ASSERT_EQ(split->count(), 2);
  EXPECT_EQ(split->widget(0), widget(h, kLeft));
  EXPECT_EQ(split->widget(1), widget(h, kRight));
  EXPECT_EQ(split->sizes().value(0), splitter_widths(h, kSplit).first);
  EXPECT_EQ(split->sizes().value(0), 120);
  // Only the left width is kept. For a 400-wide splitter with a 4-pixel handle, the right pane
  // gets 246, not 240.
  ASSERT_TRUE(splitter_set_widths(h, kSplit, 150, 240));
  settle();
  EXPECT_EQ(split->sizes().value(0), 150);  // the right pane takes the rest
  EXPECT_EQ(split->sizes().value(0) + split->sizes().value(1) + split->handleWidth(), split->width());
}

TEST_F(QtWindows, MenuAcceleratorsStatesAndTexts) {
  Hwnd h = open(framed());
  // Shortcuts go to the active window, so the window is activated before the keys are sent.
  ASSERT_TRUE(activate(h));
  QTest::keyClick(widget(h, 0), Qt::Key_S, Qt::ControlModifier);
  EXPECT_TRUE(spin([&] { return noted(kSave, 0); }));
  QTest::keyClick(widget(h, 0), Qt::Key_O, Qt::ControlModifier);
  EXPECT_TRUE(spin([&] { return noted(kOpen, 0); }));

  // The menu bar belongs to the top-level widget (id 0). File is the popup of its first action.
  auto* bar = widget(h, 0)->findChild<QMenuBar*>();
  ASSERT_NE(bar, nullptr);
  QMenu* file = bar->actions().value(0)->menu();
  ASSERT_NE(file, nullptr);
  QAction* save = nullptr;
  QAction* checked = nullptr;
  // Save is found by the shortcut parsed from "\tCtrl+S", Checked by its text, which keeps the
  // ampersand.
  for (QAction* a : file->actions()) {
    if (a->shortcut() == QKeySequence("Ctrl+S")) save = a;
    if (a->text() == "&Checked") checked = a;
  }
  ASSERT_NE(save, nullptr);
  ASSERT_NE(checked, nullptr);
  EXPECT_EQ(save->text(), "&Save");
  EXPECT_TRUE(checked->isChecked());
  menu_check(h, kCheck, false);
  menu_enable(h, kSave, false);
  settle();
  EXPECT_FALSE(checked->isChecked());
  EXPECT_FALSE(save->isEnabled());
  // The notes are cleared so that the earlier Ctrl+S note cannot satisfy the check below.
  notes_.clear();
  QTest::keyClick(widget(h, 0), Qt::Key_S, Qt::ControlModifier);
  EXPECT_FALSE(noted(kSave, 0));  // a disabled command has no accelerator
}

TEST_F(QtWindows, ARightClickOpensAContextMenuWhoseChoiceComesBack) {
  enum { kList = 10, kCopy = 300, kDelete = 301 };
  Template t;
  t.caption = "Context";
  t.width = 200;
  t.height = 150;
  t.controls = {list_box(kList, {10, 10, 180, 120})};
  int chosen = -1;
  Hwnd h = open(
      t, [](Hwnd w) { list_add(w, kList, "row"); },
      [&](Hwnd w, unsigned m, WParam wp, LParam) -> LParam {
        // popup_menu is expected to return only once a choice is made, inside the handling of the
        // right click. So the click on the menu has to be posted before the right click is sent.
        if (m == WM_COMMAND && hiword(static_cast<LParam>(wp)) == NM_RCLICK)
          chosen = popup_menu(w, {menu_command("&Copy", kCopy), menu_command("&Delete", kDelete)});
        return 0;
      });
  // Posting to this thread's own running loop cannot fail.
  (void)EventLoop::current().handle()->post([&] {
    // The posted task runs in the loop that spins while the menu is open. It waits for the QMenu
    // to become the active popup, then clicks its second action, "&Delete".
    QMenu* menu = nullptr;
    EventLoop::current().spin_until(
        [&] {
          menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
          return menu != nullptr;
        },
        qt_test::kDeadline);
    ASSERT_NE(menu, nullptr);
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(menu->actions().value(1)).center());
  });
  // Mouse events in a list go to its scroll area viewport. The point 20, 8 lies on the single row
  // "row".
  QWidget* view = widget(h, kList)->findChild<QWidget*>("qt_scrollarea_viewport");
  ASSERT_NE(view, nullptr);
  QTest::mousePress(view, Qt::RightButton, {}, QPoint(20, 8));
  // When mousePress returns, the menu has been chosen from and closed, so chosen already holds the
  // id.
  EXPECT_EQ(chosen, kDelete);
  // The fixture notes the WM_COMMAND before extra runs, and the right click's lParam here is 0.
  EXPECT_EQ(note(kList, NM_RCLICK), 0);
}

}  // namespace
}  // namespace plat::ui
