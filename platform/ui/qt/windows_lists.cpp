// List boxes (a QListView) and list views (a QTreeView with a header, one
// row per item, columns with widths) over RowsModel. Sorting is the
// model's; the views never sort. The selection is the model's: a user's
// selection goes to the model, and a refresh shows the model's.
#include <QComboBox>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QListView>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QTreeView>
#include <climits>

#include "platform/ui/qt/windows_internal.h"

namespace plat::ui::qt::win {

namespace {

// Rows of a kFixedRows list: their height, and where icon and text go.
constexpr int kFixedRowHeight = 16;
constexpr int kFixedIconLeft = 2;     // past the row's left edge and indent
constexpr int kFixedTextOffset = 20;  // from the icon's left edge

// Rows with an indent are drawn that many pixels to the right. With
// kFixedRows every row is 16 pixels high and drawn by hand: background,
// icon, then the text, in the highlight colours when selected.
class IndentDelegate final : public QStyledItemDelegate {
 public:
  IndentDelegate(QObject* parent, bool fixed_rows) : QStyledItemDelegate(parent), fixed_rows_(fixed_rows) {}

  QSize sizeHint(const QStyleOptionViewItem& o, const QModelIndex& i) const override {
    QSize size = QStyledItemDelegate::sizeHint(o, i);
    if (fixed_rows_) size.setHeight(kFixedRowHeight);
    return size;
  }

  void paint(QPainter* p, const QStyleOptionViewItem& o, const QModelIndex& i) const override {
    const int indent = i.data(RowsModel::kIndentRole).toInt();
    if (!fixed_rows_) {
      QStyleOptionViewItem opt = o;
      if (indent > 0) opt.rect.setLeft(opt.rect.left() + indent);
      QStyledItemDelegate::paint(p, opt, i);
      return;
    }
    const bool selected = (o.state & QStyle::State_Selected) != 0;
    p->fillRect(o.rect, o.palette.brush(selected ? QPalette::Highlight : QPalette::Base));
    const int icon_x = o.rect.left() + indent + kFixedIconLeft;
    const QIcon icon = qvariant_cast<QIcon>(i.data(Qt::DecorationRole));
    if (!icon.isNull()) {
      const int side = std::min(kFixedRowHeight, o.rect.height());
      icon.paint(p, QRect(icon_x, o.rect.top() + (o.rect.height() - side) / 2, side, side));
    }
    p->setPen(o.palette.color(selected ? QPalette::HighlightedText : QPalette::Text));
    p->setFont(o.font);
    const QRect text(icon_x + kFixedTextOffset, o.rect.top(), o.rect.right() - icon_x - kFixedTextOffset,
                     o.rect.height());
    p->drawText(text, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine, i.data(Qt::DisplayRole).toString());
  }

 private:
  bool fixed_rows_;
};

class ListView final : public View {
 public:
  ListView(Window& w, const Spec& s, QWidget* parent) : View(w, s) {
    model_ = new RowsModel(w.hwnd(), s.index, s.kind, nullptr);
    if (s.kind == Kind::ListView) {
      tree_ = new QTreeView(parent);
      tree_->setRootIsDecorated(false);
      tree_->setItemsExpandable(false);
      tree_->setUniformRowHeights(true);
      tree_->setAllColumnsShowFocus(true);
      tree_->setSortingEnabled(false);
      QHeaderView* hd = tree_->header();
      hd->setStretchLastSection(false);
      hd->setSectionsMovable(false);
      hd->setSectionsClickable(true);
      hd->setSectionResizeMode(QHeaderView::Interactive);
      if (s.style & kNoHeader) hd->hide();
      view_ = tree_;
    } else {
      list_ = new QListView(parent);
      list_->setUniformItemSizes(true);
      list_->setItemDelegate(new IndentDelegate(list_, (s.style & kFixedRows) != 0));
      view_ = list_;
    }
    model_->setParent(view_);
    view_->setModel(model_);
    view_->setSelectionBehavior(QAbstractItemView::SelectRows);
    view_->setSelectionMode((s.style & kMultiSel) ? QAbstractItemView::ExtendedSelection
                                                  : QAbstractItemView::SingleSelection);
    view_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view_->setVerticalScrollBarPolicy((s.style & kVScroll) ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAsNeeded);
    set_widget(view_);
    connect_user();
  }

  void sync_kind(const Common&) override {
    model_->sync();
    if (tree_) {
      QHeaderView* hd = tree_->header();
      const std::vector<int>& w = model_->widths();
      for (std::size_t i = 0; i < w.size(); ++i)
        if (hd->sectionSize(static_cast<int>(i)) != w[i]) hd->resizeSection(static_cast<int>(i), std::max(0, w[i]));
    }
    std::vector<int> selected;
    int top = 0;
    read([&](Dlg&, detail::Ctl& c) {
      int i = 0;
      for (const detail::Row& r : c.rows) {
        if (r.selected) selected.push_back(i);
        ++i;
      }
      top = c.top_index;
    });
    sync_selection(selected);
    if (top != top_) {
      top_ = top;
      if (top >= 0 && top < model_->rowCount())
        view_->scrollTo(model_->index(top, 0), QAbstractItemView::PositionAtTop);
    }
  }

  std::string shown_text() const override {
    std::string s = std::to_string(model_->rowCount()) + ":";
    const QModelIndex cur = view_->selectionModel()->selectedRows().value(0);
    if (!cur.isValid()) return s;
    for (int c = 0; c < model_->columnCount(); ++c) {
      if (c) s += '\t';
      s += to_ansi(model_->index(cur.row(), c).data().toString());
    }
    return s;
  }

  int item_at(QWidget* w, QPoint p) const override {
    if (w != view_->viewport()) return -1;
    const QModelIndex i = view_->indexAt(p);
    return i.isValid() ? i.row() : -1;
  }

  std::vector<QWidget*> event_widgets() const override { return {view_, view_->viewport()}; }

 private:
  void sync_selection(const std::vector<int>& rows) {
    QItemSelectionModel* sm = view_->selectionModel();
    std::vector<int> now;
    for (const QModelIndex& i : sm->selectedRows()) now.push_back(i.row());
    std::sort(now.begin(), now.end());
    if (now == rows) return;
    QItemSelection sel;
    const int last_col = model_->columnCount() - 1;
    for (std::size_t i = 0; i < rows.size();) {
      std::size_t j = i;
      while (j + 1 < rows.size() && rows[j + 1] == rows[j] + 1) ++j;
      sel.select(model_->index(rows[i], 0), model_->index(rows[j], last_col));
      i = j + 1;
    }
    sm->select(sel, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    if (!rows.empty()) {
      sm->setCurrentIndex(model_->index(rows.front(), 0), QItemSelectionModel::NoUpdate);
      if (list_) view_->scrollTo(model_->index(rows.front(), 0));  // a list box shows its selection
    }
  }

  // The user changed the selection.
  void selection_changed(const QItemSelection& on, const QItemSelection& off) {
    if (refreshing() || spec_.id <= 0) return;
    const Hwnd h = hwnd();
    const int id = spec_.id;
    if (!(spec_.style & kMultiSel)) {
      const QModelIndexList rows = view_->selectionModel()->selectedRows();
      const int row = rows.isEmpty() ? -1 : rows.front().row();
      user::select(h, id, row);
      touch(h, id);
      return;
    }
    // Several rows: the model takes the rows as the user left them, then
    // the procedure hears of the change for the focused row. ui.h has no
    // user action for a change of several rows, so the notification is
    // the one user::select sends.
    for (const QItemSelectionRange& r : off)
      for (int i = r.top(); i <= r.bottom(); ++i) list_set_selected(h, id, i, false);
    for (const QItemSelectionRange& r : on)
      for (int i = r.top(); i <= r.bottom(); ++i) list_set_selected(h, id, i, true);
    const int row = view_->currentIndex().row();
    const std::uint16_t code = spec_.kind == Kind::ListView ? LVN_ITEMCHANGED : LBN_SELCHANGE;
    if (is_enabled(h, id)) send_message(h, WM_COMMAND, make_wparam(static_cast<std::uint16_t>(id), code), row);
    touch(h, id);
  }

  void connect_user() {
    if (spec_.id <= 0) return;
    QObject::connect(view_->selectionModel(), &QItemSelectionModel::selectionChanged, view_,
                     [this](const QItemSelection& on, const QItemSelection& off) { selection_changed(on, off); });
    if (!tree_) return;
    const Hwnd h = hwnd();
    const int id = spec_.id;
    QObject::connect(tree_->header(), &QHeaderView::sectionClicked, tree_, [h, id](int col) {
      if (refreshing()) return;
      user::column_click(h, id, col);
      touch(h, id);
    });
    // A column the user widened: the model keeps the width.
    QObject::connect(tree_->header(), &QHeaderView::sectionResized, tree_, [h, id](int col, int, int size) {
      if (!refreshing()) list_set_column_width(h, id, col, size);
    });
  }

  RowsModel* model_;
  QAbstractItemView* view_ = nullptr;
  QTreeView* tree_ = nullptr;
  QListView* list_ = nullptr;
  int top_ = 0;
};

// A combo box: editable unless kDropDownList; its rows are the model's,
// drawn with their icon and indent.
class ComboView final : public View {
 public:
  ComboView(Window& w, const Spec& s, QWidget* parent) : View(w, s) {
    combo_ = new QComboBox(parent);
    model_ = new RowsModel(w.hwnd(), s.index, s.kind, combo_);
    combo_->setModel(model_);
    combo_->setEditable(!(s.style & kDropDownList));
    combo_->setInsertPolicy(QComboBox::NoInsert);
    combo_->setItemDelegate(new IndentDelegate(combo_, (s.style & kFixedRows) != 0));
    combo_->setMaxVisibleItems(kVisibleRows);
    if (combo_->lineEdit()) combo_->lineEdit()->setMaxLength(INT_MAX);
    set_widget(combo_);
    connect_user();
  }

  int placed_height(int h) const override { return std::min(h, combo_->sizeHint().height()); }

  void sync_kind(const Common&) override {
    model_->sync();
    std::string text;
    int sel = -1;
    read([&](Dlg&, detail::Ctl& c) {
      text = c.text;
      int i = 0;
      for (const detail::Row& r : c.rows) {
        if (r.selected) {
          sel = i;
          break;
        }
        ++i;
      }
    });
    Quiet q(combo_);
    QLineEdit* e = combo_->lineEdit();
    const int caret = e ? e->cursorPosition() : 0;
    if (combo_->currentIndex() != sel) combo_->setCurrentIndex(sel);  // may replace the edit field's text
    if (e) {
      const QString t = from_ansi(text);
      if (e->text() != t) {
        e->setText(t);
        e->setCursorPosition(std::min<int>(caret, static_cast<int>(t.size())));  // typing goes on where it was
      }
    }
  }

  std::string shown_text() const override { return to_ansi(combo_->currentText()); }

  std::vector<QWidget*> event_widgets() const override {
    if (combo_->lineEdit()) return {combo_, combo_->lineEdit()};
    return {combo_};
  }

 private:
  static constexpr int kVisibleRows = 12;  // rows of the open list before it scrolls

  void connect_user() {
    if (spec_.id <= 0) return;
    const Hwnd h = hwnd();
    const int id = spec_.id;
    QObject::connect(combo_, &QComboBox::activated, combo_, [h, id](int row) {
      if (refreshing()) return;
      user::select(h, id, row);
      touch(h, id);
    });
    if (QLineEdit* e = combo_->lineEdit())
      QObject::connect(e, &QLineEdit::textEdited, combo_, [h, id](const QString& t) {
        if (refreshing()) return;
        user::type(h, id, to_ansi(t));
        touch(h, id);
      });
  }

  QComboBox* combo_;
  RowsModel* model_;
};

}  // namespace

std::unique_ptr<View> make_list_view(Window& w, const Spec& s, QWidget* parent) {
  return std::make_unique<ListView>(w, s, parent);
}

std::unique_ptr<View> make_combo_view(Window& w, const Spec& s, QWidget* parent) {
  return std::make_unique<ComboView>(w, s, parent);
}

}  // namespace plat::ui::qt::win
