// The two panes as the window thread keeps them: the site tree (one node
// per page item, siblings sorted by text, image 0/1/2) and the file list
// (one row per file item, sorted ascending ignoring case, with its size
// column and a selection). Only the window thread touches them.
//
// They are plain models here; the window layer mirrors them into the
// window's controls through the observer.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "crawlbench/engine/url_item.h"

namespace crawlbench {

// CUrlList: the site tree. Node handles start at 1 and are never reused.
class CUrlList {
 public:
  struct Node {
    NodeHandle handle = 0;
    NodeHandle parent = 0;
    std::string text;
    int image = 0;
    CUrlItem* item = nullptr;
    std::vector<NodeHandle> children;  // sorted by text
    bool alive = true;
  };

  // Inserts under parent (0 or an unknown node: the top level), in sorted
  // place among its siblings. Returns the new node.
  NodeHandle Insert(NodeHandle parent, const std::string& text, int image, CUrlItem* item);
  bool SetImage(NodeHandle node, int image);
  int Image(NodeHandle node) const;  // -1 for an unknown node
  const Node* Get(NodeHandle node) const;
  const std::vector<NodeHandle>& Children(NodeHandle node) const;  // 0: top level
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
  std::vector<Node> nodes_;  // index = handle - 1
  std::vector<NodeHandle> top_;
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
  const Row& At(std::size_t row) const { return rows_[row]; }
  // Changes one row's mark without telling the observer (callers that
  // mark many rows tell it once with NotifySelection).
  void SetSelected(std::size_t row, bool on) { rows_[row].selected = on; }
  void NotifySelection() {
    if (on_change) on_change(Change::kSelection, 0);
  }
  void SelectAll();
  bool HasSelection() const;
  // -1 when no row has the focus.
  long focus = -1;

  // The text of the "Size" column for an item.
  static std::string SizeText(const CUrlItem& item);

  enum class Change { kInserted, kDeleted, kSelection };
  // Called after each change with the row concerned (kSelection: any rows).
  std::function<void(Change, std::size_t row)> on_change;

 private:
  std::vector<Row> rows_;
};

}  // namespace crawlbench
