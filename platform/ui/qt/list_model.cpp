// The rows of a list for Qt's item views, read lazily from the model.
#include "platform/ui/qt/windows_internal.h"

namespace plat::ui::qt::win {

namespace {
// A cell shows at most this many characters: no column is wider, and a
// view lays out every shown cell on every paint.
constexpr std::size_t kMaxCellChars = 4096;
}  // namespace

// The handle and index name the control whose rows read_ctl reads on every data() call and sync.
RowsModel::RowsModel(Hwnd h, int index, Kind kind, QObject* parent)
    : QAbstractTableModel(parent), h_(h), index_(index), kind_(kind) {}

// Rows come from rows_, the count at the last sync, not the live model: a view only learns of new
// or removed rows through sync's begin/end calls.
int RowsModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : rows_; }

int RowsModel::columnCount(const QModelIndex& parent) const {
  if (parent.isValid()) return 0;
  // A list view gets one column per title, but at least one: 0 titles give 1 column and 3 titles
  // give 3. Every other kind has a single column.
  return kind_ == Kind::ListView ? std::max<int>(1, static_cast<int>(titles_.size())) : 1;
}

QVariant RowsModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= rows_) return {};
  // Other roles are answered empty without reading the control.
  if (role != Qt::DisplayRole && role != Qt::DecorationRole && role != kIndentRole && role != Qt::EditRole) return {};
  const auto row = static_cast<std::size_t>(index.row());
  const auto col = static_cast<std::size_t>(index.column());
  std::string text;
  int image = -1, indent = 0;
  bool found = false;
  // The model may have fewer rows than the view until the next sync: a
  // row or sub-item it lacks is an empty cell.
  read_ctl(h_, index_, [&](Dlg&, detail::Ctl& c) {
    if (row >= c.rows.size()) return;
    const detail::Row& r = c.rows[row];
    // A column past the row's sub-items stays empty text; longer cells are cut to kMaxCellChars.
    if (col < r.sub.size()) text = r.sub[col].substr(0, kMaxCellChars);
    image = r.image;
    indent = r.indent;
    found = true;
  });
  // The indent role still answers 0 for a missing row.
  if (!found) return role == kIndentRole ? QVariant(0) : QVariant();
  switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole: return from_ansi(text);
    case Qt::DecorationRole:
      // Only column 0 shows an icon, and only for an image index inside icons_ whose icon is not
      // null; -1 means no image.
      if (col == 0 && image >= 0 && static_cast<std::size_t>(image) < icons_.size() &&
          !icons_[static_cast<std::size_t>(image)].isNull())
        return icons_[static_cast<std::size_t>(image)];
      return {};
    // The role filter above leaves only kIndentRole here.
    default: return indent;
  }
}

QVariant RowsModel::headerData(int section, Qt::Orientation o, int role) const {
  if (o != Qt::Horizontal || role != Qt::DisplayRole) return {};
  if (section < 0 || static_cast<std::size_t>(section) >= titles_.size()) return {};
  return from_ansi(titles_[static_cast<std::size_t>(section)]);
}

void RowsModel::sync() {
  int rows = 0;
  std::vector<std::string> titles;
  std::vector<int> widths;
  std::vector<std::string> icon_data;
  bool icons_changed = false, indent = false;
  // The control is only read inside the callback; every change to the model's own state and every
  // Qt signal happens after it returns.
  read_ctl(h_, index_, [&](Dlg&, detail::Ctl& c) {
    rows = static_cast<int>(c.rows.size());
    if (kind_ == Kind::ListView)
      for (const detail::Column& col : c.columns) {
        titles.push_back(col.title);
        widths.push_back(col.width);
      }
    // Icons are rebuilt only when the image count or any image's bytes differ from the last sync.
    icons_changed = c.image_list.size() != icon_data_.size();
    for (std::size_t i = 0; !icons_changed && i < c.image_list.size(); ++i)
      icons_changed = c.image_list[i].data != icon_data_[i];
    if (icons_changed)
      for (const Picture& p : c.image_list) icon_data.push_back(p.data);
    if (kind_ != Kind::ListView)
      for (const detail::Row& r : c.rows)
        if (r.indent > 0) {
          indent = true;
          break;
        }
  });
  has_indent_ = indent;
  if (icons_changed) {
    icons_.clear();
    for (const std::string& d : icon_data) {
      Picture p;
      p.data = d;
      icons_.push_back(small_icon(p));
    }
    icon_data_ = std::move(icon_data);
  }
  if (titles != titles_) {
    // The old count comes from titles_ before it is replaced: going from 0 titles to 3 means old
    // 1, new 3, and columns 1..2 are inserted.
    const int old_cols = columnCount();
    const int new_cols = kind_ == Kind::ListView ? std::max<int>(1, static_cast<int>(titles.size())) : 1;
    if (new_cols > old_cols) {
      beginInsertColumns(QModelIndex(), old_cols, new_cols - 1);
      titles_ = titles;
      endInsertColumns();
    } else if (new_cols < old_cols) {
      beginRemoveColumns(QModelIndex(), new_cols, old_cols - 1);
      titles_ = titles;
      endRemoveColumns();
    } else {
      titles_ = titles;
    }
    emit headerDataChanged(Qt::Horizontal, 0, new_cols - 1);
  }
  widths_ = std::move(widths);
  const int old = rows_;
  // With old 5 rows, 8 rows insert rows 5..7, and 2 rows remove rows 2..4.
  if (rows > old) {
    beginInsertRows(QModelIndex(), old, rows - 1);
    rows_ = rows;
    endInsertRows();
  } else if (rows < old) {
    beginRemoveRows(QModelIndex(), rows, old - 1);
    rows_ = rows;
    endRemoveRows();
  }
  // Rows kept in both counts may hold new text, so they are all reported changed: old 5 and new 8
  // means rows 0..4.
  if (std::min(old, rows) > 0) emit dataChanged(index(0, 0), index(std::min(old, rows) - 1, columnCount() - 1));
}

}  // namespace plat::ui::qt::win
