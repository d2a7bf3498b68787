// Lists in the Qt backend: rows read from the model as the view asks,
// insertions from a worker shown in one refresh without losing the
// selection or the scroll position, column widths both ways, header
// clicks, several selected rows, icons per row, empty cells, and combo
// rows with icons and indents.
#include <QComboBox>
#include <QHeaderView>
#include <QListView>
#include <QScrollBar>
#include <QTreeView>
#include <thread>

#include "platform/ui/tests/qt_windows_fixture.h"

namespace plat::ui {
namespace {

using qt_test::QtWindows;
using qt_test::solid_picture;

enum { kView = 10, kBox = 11, kCombo = 12 };

Template lists() {
  Template t;
  t.caption = "Lists";
  t.width = 420;
  t.height = 300;
  t.controls = {list_view(kView, {10, 10, 260, 200}, kMultiSel), list_box(kBox, {280, 10, 130, 200}),
                combo(kCombo, {10, 220, 200, 120}, kDropDownList)};
  return t;
}

void columns(Hwnd h) {
  list_add_column(h, kView, "Name", 120);
  list_add_column(h, kView, "Size", 60);
  list_add_column(h, kView, "Note", 70);
}

TEST_F(QtWindows, WorkerInsertionsArriveInOneRefreshKeepingSelectionAndScroll) {
  Hwnd h = open(lists(), columns);
  for (int i = 0; i < 200; ++i) list_add(h, kBox, "row " + std::to_string(i));
  list_select(h, kBox, 5);
  scroll_to(h, kBox, 100);
  settle();
  auto* box = widget<QListView>(h, kBox);
  const int scrolled = box->verticalScrollBar()->value();
  ASSERT_GT(scrolled, 0);
  std::thread t([h] {
    for (int i = 0; i < 10000; ++i) list_add(h, kBox, "more " + std::to_string(i));
  });
  t.join();
  ASSERT_TRUE(spin([&] { return desktop_test::widget_text(h, kBox) == "10200:row 5"; }));
  EXPECT_EQ(box->verticalScrollBar()->value(), scrolled);
  EXPECT_EQ(box->model()->rowCount(), 10200);
  list_delete(h, kBox, 0);
  settle();
  EXPECT_EQ(box->model()->rowCount(), 10199);
  EXPECT_EQ(desktop_test::widget_text(h, kBox), "10199:row 5");  // the model moved the selection with its row
}

TEST_F(QtWindows, ColumnWidthsBothWaysTextWidthAndHeaderClicks) {
  Hwnd h = open(lists(), columns);
  auto* view = widget<QTreeView>(h, kView);
  QHeaderView* hd = view->header();
  EXPECT_EQ(hd->sectionSize(0), 120);
  EXPECT_EQ(hd->model()->headerData(1, Qt::Horizontal).toString(), "Size");
  ASSERT_TRUE(list_set_column_width(h, kView, 1, 90));
  settle();
  EXPECT_EQ(hd->sectionSize(1), 90);
  hd->resizeSection(2, 111);  // as the user drags the divider
  EXPECT_EQ(list_column_width(h, kView, 2), 111);
  // Measured in the list's own font.
  EXPECT_EQ(text_width(h, kView, "Example Title"), QFontMetrics(view->font()).horizontalAdvance("Example Title"));
  set_font(h, kView, Font{"", 12, true, false});
  settle();
  EXPECT_EQ(text_width(h, kView, "Example Title"), QFontMetrics(view->font()).horizontalAdvance("Example Title"));
  EXPECT_GT(text_width(h, kView, "Example Title"),
            QFontMetrics(QApplication::font()).horizontalAdvance("Example Title"));

  QTest::mouseClick(hd->viewport(), Qt::LeftButton, {}, QPoint(hd->sectionViewportPosition(2) + 4, hd->height() / 2));
  EXPECT_TRUE(spin([&] { return note(kView, LVN_COLUMNCLICK) == 2; }));
}

TEST_F(QtWindows, SeveralRowsSelectedIconsPerRowAndEmptyCells) {
  Hwnd h = open(lists(), [](Hwnd w) {
    columns(w);
    set_image_list(w, kView, {solid_picture(Qt::red, 16, 16), solid_picture(Qt::blue, 16, 16)});
    list_add(w, kView, "red", 0);
    list_add(w, kView, "blue", 1);
    list_add(w, kView, "", -1);  // every cell empty
    list_set_text(w, kView, 1, 2, "note only in the last column");
  });
  auto* view = widget<QTreeView>(h, kView);
  QAbstractItemModel* m = view->model();
  EXPECT_FALSE(m->index(0, 0).data(Qt::DecorationRole).value<QIcon>().isNull());
  EXPECT_FALSE(m->index(1, 0).data(Qt::DecorationRole).value<QIcon>().isNull());
  EXPECT_FALSE(m->index(2, 0).data(Qt::DecorationRole).isValid());
  EXPECT_EQ(m->index(2, 1).data().toString(), "");
  EXPECT_EQ(m->index(1, 1).data().toString(), "");
  EXPECT_EQ(m->index(1, 2).data().toString(), "note only in the last column");
  EXPECT_FALSE(shot(h).isNull());  // drawing the empty cells reads nothing it should not

  // The icon is drawn: red in the first row's icon place.
  const QRect icon = view->visualRect(m->index(0, 0));
  const QPoint at = view->viewport()->mapTo(widget(h, kView), icon.topLeft()) + QPoint(8, icon.height() / 2);
  EXPECT_EQ(pixel(h, kView, at), QColor(Qt::red));

  ASSERT_TRUE(activate(h));
  QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(m->index(0, 1)).center());
  QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::ControlModifier, view->visualRect(m->index(2, 1)).center());
  EXPECT_TRUE(spin([&] { return list_selected(h, kView) == std::vector<int>{0, 2}; }));
  EXPECT_EQ(note(kView, LVN_ITEMCHANGED), 0);
  EXPECT_TRUE(noted(kView, LVN_ITEMCHANGED));
  list_set_selected(h, kView, 1, true);
  settle();
  EXPECT_EQ(view->selectionModel()->selectedRows().size(), 3);
}

TEST_F(QtWindows, ComboRowsHaveIconsAndIndentsAndTheUsersChoiceGoesToTheModel) {
  Hwnd h = open(lists(), [](Hwnd w) {
    set_image_list(w, kCombo, {solid_picture(Qt::darkYellow, 16, 16)});
    const char* rows[] = {"C:\\", "Program Files", "App"};
    for (int i = 0; i < 3; ++i) {
      list_add(w, kCombo, rows[i], 0);
      list_set_indent(w, kCombo, i, i);
    }
    combo_select(w, kCombo, 0);
  });
  auto* combo = widget<QComboBox>(h, kCombo);
  ASSERT_EQ(combo->count(), 3);
  EXPECT_EQ(combo->model()->index(2, 0).data(Qt::UserRole + 1).toInt(), 2);
  EXPECT_FALSE(combo->itemIcon(1).isNull());
  EXPECT_EQ(desktop_test::widget_text(h, kCombo), "C:\\");
  // The height Qt gives a combo, not the template's drop-down height.
  EXPECT_LT(combo->height(), 120);
  combo->setCurrentIndex(2);
  emit combo->activated(2);  // as a choice from the open list
  EXPECT_TRUE(spin([&] { return note(kCombo, CBN_SELCHANGE) == 2; }));
  EXPECT_EQ(list_selection(h, kCombo), 2);
}

}  // namespace
}  // namespace plat::ui
