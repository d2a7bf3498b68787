// The two panes as the window thread keeps them: the site tree (one node
// per page item, siblings sorted by text, image 0/1/2) and the file list
// (one row per file item, sorted ascending ignoring case, with its size
// column and a selection). Only the window thread touches them.
//
// They are plain models here; the window layer mirrors them into the
// window's controls through the observer.
//
// A page may hold a million links, so both keep their order in trees:
// inserting a node among its siblings or a row into the list, and finding a
// row by its index, take logarithmic time.
#pragma once

#include <cstddef>
#include <deque>
#include <ext/pb_ds/assoc_container.hpp>
#include <ext/pb_ds/tree_policy.hpp>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "crawlbench/engine/url_item.h"

namespace crawlbench {

// CUrlList: the site tree. Node handles start at 1 and are never reused.
class CUrlList {
 public:
  // Siblings in order of their text (byte order, so case counts), then of
  // their making. The key points at its node's own text (nodes never move),
  // so a node's text is held once.
  struct SiblingKey {
    const std::string* text = nullptr;
    NodeHandle handle = 0;
    bool operator<(const SiblingKey& o) const { return *text != *o.text ? *text < *o.text : handle < o.handle; }
  };
  using Siblings = std::set<SiblingKey>;

  struct Node {
    NodeHandle handle = 0;
    NodeHandle parent = 0;
    std::string text;
    int image = 0;
    CUrlItem* item = nullptr;
    Siblings children;
    bool alive = true;
  };

  // Inserts under parent (0 or an unknown node: the top level), in sorted
  // place among its siblings. Returns the new node.
  NodeHandle Insert(NodeHandle parent, const std::string& text, int image, CUrlItem* item);
  bool SetImage(NodeHandle node, int image);
  int Image(NodeHandle node) const;  // -1 for an unknown node
  const Node* Get(NodeHandle node) const;
  // The children of node (0: the top level) in order; none for an unknown
  // node.
  std::vector<NodeHandle> Children(NodeHandle node) const;
  // Neighbours among the siblings; 0 when there is none.
  NodeHandle PrevSibling(NodeHandle node) const;
  NodeHandle NextSibling(NodeHandle node) const;
  NodeHandle FirstChild(NodeHandle node) const;  // 0: the first top-level node
  // Deletes the node with everything under it; items are not touched.
  bool Delete(NodeHandle node);
  std::size_t Count() const { return count_; }

  NodeHandle selection = 0;

  // Pre-order walk starting after `from` (0: from the first node) looking
  // for a node whose text contains `text` ignoring case; 0 when the walk
  // runs off the end (it does not wrap).
  NodeHandle FindAfter(NodeHandle from, const std::string& text) const;

  // Called after each change (the window layer mirrors the model).
  std::function<void(NodeHandle)> on_change;

 private:
  Node* Mutable(NodeHandle node);
  const Siblings& SiblingsOf(NodeHandle parent) const;
  Siblings& SiblingsOf(NodeHandle parent);
  std::deque<Node> nodes_;  // index = handle - 1; a deque, so nodes stay put
  Siblings top_;
  std::size_t count_ = 0;
};

// CFileList: the file list.
class CFileList {
 public:
  struct Row {
    std::string text;  // "Files": the url
    std::string size;  // "Size": "%d", "<Unknown>" or ""
    CUrlItem* item = nullptr;
    bool selected = false;
  };

  // Inserts a row for a file item at its sorted place; returns its index.
  std::size_t Insert(CUrlItem* item);
  void Delete(std::size_t row);
  std::size_t Count() const { return rows_.size(); }
  // The row at an index below Count().
  const Row& At(std::size_t row) const { return rows_.find_by_order(row)->second; }
  // Changes one row's mark without telling the observer (callers that
  // mark many rows tell it once with NotifySelection).
  void SetSelected(std::size_t row, bool on);
  void NotifySelection() {
    if (on_change) on_change(Change::kSelection, 0);
  }
  void SelectAll();
  bool HasSelection() const { return selected_ != 0; }
  std::size_t SelectedCount() const { return selected_; }
  // -1 when no row has the focus.
  long focus = -1;

  // The text of the "Size" column for an item.
  static std::string SizeText(const CUrlItem& item);

  enum class Change { kInserted, kDeleted, kSelection };
  // Called after each change with the row concerned (kSelection: any rows).
  std::function<void(Change, std::size_t row)> on_change;

 private:
  // Rows in ascending order of their text ignoring case, then of their
  // making; indexed by order. The key holds the text with A-Z folded to
  // a-z, so a comparison is one byte compare.
  struct RowKey {
    std::string folded;
    std::size_t serial = 0;
  };
  struct RowLess {
    bool operator()(const RowKey& a, const RowKey& b) const;
  };
  using Rows =
      __gnu_pbds::tree<RowKey, Row, RowLess, __gnu_pbds::rb_tree_tag, __gnu_pbds::tree_order_statistics_node_update>;
  Rows rows_;
  std::size_t serial_ = 0;
  std::size_t selected_ = 0;
};

}  // namespace crawlbench
