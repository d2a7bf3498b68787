/*
 * Mirrors the document's site tree and file list into the tree and list controls of a window,
 * either one built here or one the caller owns. Follow registers on_change callbacks on both
 * views, and the destructor clears them. Two maps translate between model node handles and control
 * nodes, in both directions. List rows are inserted and deleted at the model's own row index, so
 * the two indices stay equal.
 */
#include "crawlbench/ui/panes.h"

#include <algorithm>

namespace crawlbench::ui {

namespace pu = plat::ui;

// Builds its own window: the tree is 300 wide, the list takes the remaining width, and a 20-high
// status bar runs along the bottom. The window handles no messages itself.
CrawlerPanes::CrawlerPanes(CrawlerFrame& frame, bool visible) : frame_(frame) {
  pu::Rect screen = pu::screen_rect();
  int w = screen.w * 3 / 4, h = screen.h * 3 / 4;
  pu::Template t;
  t.caption = "crawlbench";
  t.width = w;
  t.height = h;
  t.resizable = true;
  t.controls = {
      pu::tree_view(kSiteTreeId, {0, 0, 300, h - 20}),
      pu::list_view(kFileListId, {300, 0, w - 300, h - 20}, pu::kMultiSel),
      pu::status_bar(kStatusBarId, "Ready", {0, h - 20, w, 20}),
  };
  dlg_ = pu::create_dialog(
      t, [](plat::Hwnd, unsigned, plat::WParam, plat::LParam) -> plat::LParam { return 0; }, 0, visible);
  Follow();
}

// owned_ is false, so the destructor leaves the caller's window alone.
CrawlerPanes::CrawlerPanes(CrawlerFrame& frame, plat::Hwnd window) : frame_(frame), dlg_(window), owned_(false) {
  Follow();
}

void CrawlerPanes::Follow() {
  pu::list_add_column(dlg_, kFileListId, "Files", kFilesColumnWidth);
  pu::list_add_column(dlg_, kFileListId, "Size", kSizeColumnWidth);
  // Replaces any callback already set on the views; only one CrawlerPanes follows a frame at a
  // time.
  frame_.tree().on_change = [this](NodeHandle node) { OnTreeChange(node); };
  frame_.files().on_change = [this](CFileList::Change c, std::size_t row) { OnFilesChange(c, row); };
}

CrawlerPanes::~CrawlerPanes() {
  frame_.tree().on_change = nullptr;
  frame_.files().on_change = nullptr;
  if (owned_ && dlg_ != 0) plat::destroy_window(dlg_);
}

NodeHandle CrawlerPanes::ModelNode(pu::Node node) const {
  auto it = models_.find(node);
  return it == models_.end() ? 0 : it->second;
}

pu::Node CrawlerPanes::ControlNode(NodeHandle node) const {
  auto it = nodes_.find(node);
  return it == nodes_.end() ? 0 : it->second;
}

void CrawlerPanes::OnTreeChange(NodeHandle node) {
  const CUrlList& tree = frame_.tree();
  const CUrlList::Node* n = tree.Get(node);
  auto mapped = nodes_.find(node);
  if (n == nullptr) {  // deleted, with everything under it
    if (mapped != nodes_.end()) {
      pu::tree_delete(dlg_, kSiteTreeId, mapped->second);
      models_.erase(mapped->second);
      nodes_.erase(mapped);
    }
    return;
  }
  if (mapped != nodes_.end()) {
    pu::tree_set_image(dlg_, kSiteTreeId, mapped->second, n->image);
    return;
  }
  // A new node: at the same place among its siblings as in the model.
  NodeHandle before = tree.PrevSibling(node);
  // The new node goes right after its previous sibling, or first when it has none. This needs the
  // parent and the sibling to be mapped already, since ControlNode returns 0 otherwise.
  pu::Node after = before == 0 ? pu::kRoot : ControlNode(before);  // kRoot: first
  pu::Node parent = n->parent == 0 ? pu::kRoot : ControlNode(n->parent);
  pu::Node made = pu::tree_insert(dlg_, kSiteTreeId, parent, std::string(n->text), n->image, after);
  // A failed insert records no mapping, so a later change to this node is treated as a new node
  // again.
  if (made != 0) {
    pu::tree_set_data(dlg_, kSiteTreeId, made, reinterpret_cast<std::intptr_t>(n->item));
    nodes_[node] = made;
    models_[made] = node;
  }
}

void CrawlerPanes::OnFilesChange(CFileList::Change change, std::size_t row) {
  const CFileList& files = frame_.files();
  switch (change) {
    case CFileList::Change::kInserted: {
      const CFileList::Row& r = files.At(row);
      int index = pu::list_insert(dlg_, kFileListId, static_cast<int>(row), std::string(r.text), kFileImage);
      pu::list_set_text(dlg_, kFileListId, index, 1, r.size);
      pu::list_set_data(dlg_, kFileListId, index, reinterpret_cast<std::intptr_t>(r.item));
      break;
    }
    case CFileList::Change::kDeleted: pu::list_delete(dlg_, kFileListId, static_cast<int>(row)); break;
    case CFileList::Change::kSelection:
      // A selection change rewrites every row from the model, not just the row passed in.
      for (std::size_t i = 0; i < files.Count(); ++i)
        pu::list_set_selected(dlg_, kFileListId, static_cast<int>(i), files.At(i).selected);
      break;
  }
}

}  // namespace crawlbench::ui
