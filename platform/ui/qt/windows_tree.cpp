// Tree views: a QTreeWidget whose items carry their node number. A refresh
// rebuilds the items only when the model's shape (which nodes, under
// which parent, in which order) changed; texts, icons, expansion and the
// selection are brought up to date in place.
#include <QHeaderView>
#include <QTreeWidget>

#include "platform/ui/qt/windows_internal.h"

namespace plat::ui::qt::win {

namespace {

// Each item keeps its node number under this role, so item_at and the signal handlers can report
// which model node a row stands for.
constexpr int kNodeRole = Qt::UserRole;

class TreeView final : public View {
 public:
  TreeView(Window& w, const Spec& s, QWidget* parent) : View(w, s) {
    tree_ = new QTreeWidget(parent);
    tree_->setColumnCount(1);
    tree_->header()->hide();
    // The expand and collapse decorations at the top level show only when the control's style asks
    // for tree lines.
    tree_->setRootIsDecorated((s.style & kTreeLines) != 0);
    tree_->setSelectionMode(QAbstractItemView::SingleSelection);
    tree_->setUniformRowHeights(true);
    tree_->setExpandsOnDoubleClick(true);
    set_widget(tree_);
    connect_user();
  }

  // Nodes, selection and pictures are copied under the model's read; widgets are updated only
  // afterwards. Icons are rebuilt only when the picture count or any picture's bytes differ: with
  // three pictures where only the second changed, all three icons are made again.
  void sync_kind(const Common&) override {
    std::map<Node, detail::TreeNode> nodes;
    Node sel = 0;
    std::vector<Picture> images;
    bool images_changed = false;
    read([&](Dlg&, detail::Ctl& c) {
      nodes = c.nodes;
      sel = c.tree_sel;
      images_changed = c.image_list.size() != icon_data_.size();
      for (std::size_t i = 0; !images_changed && i < c.image_list.size(); ++i)
        images_changed = c.image_list[i].data != icon_data_[i];
      if (images_changed) images = c.image_list;
    });
    if (images_changed) {
      icons_.clear();
      icon_data_.clear();
      for (const Picture& p : images) {
        icons_.push_back(small_icon(p));
        icon_data_.push_back(p.data);
      }
    }
    Quiet q(tree_);
    // The shape maps each node to its ordered children. A node added, removed, moved to another
    // parent or reordered makes it differ and rebuilds every item, while a changed text, icon or
    // expansion does not.
    std::map<Node, std::vector<Node>> shape;
    for (const auto& [n, node] : nodes) shape[n] = node.children;
    if (shape != shape_) {
      tree_->clear();
      items_.clear();
      // Items grow from kRoot downward, so a node that no listed parent names gets no item.
      add_children(nullptr, nodes, kRoot);
      shape_ = std::move(shape);
    }
    for (auto& [n, item] : items_) {
      auto it = nodes.find(n);
      // An item whose node has left the model is skipped rather than touched.
      if (it == nodes.end()) continue;
      const QString t = from_ansi(it->second.text);
      if (item->text(0) != t) item->setText(0, t);
      const int img = it->second.image;
      // A negative or too large image index gives no icon: image 5 with three icons loaded shows
      // none.
      item->setIcon(0, img >= 0 && static_cast<std::size_t>(img) < icons_.size() ? icons_[static_cast<std::size_t>(img)]
                                                                                 : QIcon());
      if (item->isExpanded() != it->second.expanded) item->setExpanded(it->second.expanded);
    }
    auto s = items_.find(sel);
    QTreeWidgetItem* want = s == items_.end() ? nullptr : s->second;
    // The selection is set again only when it differs or the current row has lost its highlight. A
    // selected node without an item clears both the selection and the current row.
    if (tree_->currentItem() != want || (want && !want->isSelected())) {
      if (want) {
        tree_->setCurrentItem(want);
      } else {
        tree_->clearSelection();
        tree_->setCurrentItem(nullptr);
      }
    }
  }

  std::string shown_text() const override {
    const QList<QTreeWidgetItem*> s = tree_->selectedItems();
    // Single selection means the front item is the only one.
    return s.isEmpty() ? std::string() : to_ansi(s.front()->text(0));
  }

  int item_at(QWidget* w, QPoint p) const override {
    // Points are in viewport coordinates. Hits elsewhere, or on no row, give -1.
    if (w != tree_->viewport()) return -1;
    QTreeWidgetItem* i = tree_->itemAt(p);
    return i ? i->data(0, kNodeRole).toInt() : -1;
  }

  std::vector<QWidget*> event_widgets() const override { return {tree_, tree_->viewport()}; }

  // Where a node's row is drawn, in the tree widget's viewport.
  QRect node_rect(Node n) const {
    auto it = items_.find(n);
    return it == items_.end() ? QRect() : tree_->visualItemRect(it->second);
  }

 private:
  // Depth first, children in model order, each item recorded by node number in items_.
  void add_children(QTreeWidgetItem* parent, const std::map<Node, detail::TreeNode>& nodes, Node n) {
    auto it = nodes.find(n);
    if (it == nodes.end()) return;
    for (Node k : it->second.children) {
      auto* item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(tree_);
      item->setData(0, kNodeRole, k);
      items_[k] = item;
      add_children(item, nodes, k);
    }
  }

  void connect_user() {
    // Controls without a positive id send the model nothing.
    if (spec_.id <= 0) return;
    const Hwnd h = hwnd();
    const int id = spec_.id;
    QObject::connect(tree_, &QTreeWidget::currentItemChanged, tree_, [h, id](QTreeWidgetItem* now, QTreeWidgetItem*) {
      // Changes the refresh itself makes are not echoed back, and a null current item (as after
      // clear) is not reported.
      if (refreshing() || !now) return;
      user::select(h, id, now->data(0, kNodeRole).toInt());
      touch(h, id);
    });
    QObject::connect(tree_, &QTreeWidget::itemExpanded, tree_, [h, id](QTreeWidgetItem* i) {
      if (refreshing()) return;
      user::expand(h, id, i->data(0, kNodeRole).toInt(), true);
      touch(h, id);
    });
    QObject::connect(tree_, &QTreeWidget::itemCollapsed, tree_, [h, id](QTreeWidgetItem* i) {
      if (refreshing()) return;
      user::expand(h, id, i->data(0, kNodeRole).toInt(), false);
      touch(h, id);
    });
  }

  QTreeWidget* tree_;
  std::map<Node, QTreeWidgetItem*> items_;
  std::map<Node, std::vector<Node>> shape_;
  std::vector<std::string> icon_data_;
  std::vector<QIcon> icons_;
};

}  // namespace

std::unique_ptr<View> make_tree_view(Window& w, const Spec& s, QWidget* parent) {
  return std::make_unique<TreeView>(w, s, parent);
}

}  // namespace plat::ui::qt::win
