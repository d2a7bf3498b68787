// The two panes as the window thread keeps them: the site tree (one node
// per page item, siblings sorted by text, image 0/1/2) and the file list
// (one row per file item, sorted ascending ignoring case, with its size
// column and a selection). Only the window thread touches them.
//
// They are plain models here; the window layer mirrors them into the
// window's controls through the observer.
//
// A page may hold a million links, so both keep their order in block lists
// (block_list.h): inserting a node among its siblings or a row into the
// list, and finding a row by its index, take logarithmic time. Neither
// copies a url: nodes and rows show their item's own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "crawlbench/engine/block_list.h"
#include "crawlbench/engine/url_item.h"

namespace crawlbench {

// CUrlList: the site tree. Node handles start at 1 and are never reused.
class CUrlList {
 public:
  struct Node {
    NodeHandle handle = 0;
    NodeHandle parent = 0;
    // The item's url. Items belong to the document, which keeps them until
    // the program ends, so the node shares the item's text.
    std::string_view text;
    int image = 0;
    CUrlItem* item = nullptr;
    bool alive = true;
  };

  // Inserts a node for the item (its url is the node's text) under parent
  // (0 or an unknown node: the top level), in sorted place among its
  // siblings. Returns the new node.
  NodeHandle Insert(NodeHandle parent, CUrlItem& item, int image);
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
  // Every node of the tree in one sorted list: by parent, then text (byte
  // order, so case counts), then making; a node's children are one run of
  // it. The word is the text's 8 bytes after the prefix all the parent's
  // children share, so most comparisons do not read the text.
  struct SiblingEntry {
    NodeHandle parent = 0;
    std::uint64_t word = 0;
    const Node* node = nullptr;
  };
  static bool Before(const SiblingEntry& a, const SiblingEntry& b);
  SiblingEntry EntryOf(const Node& n) const;
  // The index of a living node's entry.
  std::size_t IndexOf(const Node& n) const;
  // The index of parent's first child (not a child when it has none).
  std::size_t FirstOf(NodeHandle parent) const;
  // Remakes the words of parent's children after its prefix shrank.
  void RemakeWords(NodeHandle parent, SharedPrefix& prefix);
  Node* Mutable(NodeHandle node);

  std::deque<Node> nodes_;  // index = handle - 1; a deque, so nodes stay put
  BlockList<SiblingEntry> siblings_;
  std::unordered_map<NodeHandle, SharedPrefix> prefixes_;  // by parent
  std::size_t count_ = 0;
};

// CFileList: the file list.
class CFileList {
 public:
  struct Row {
    std::string_view text;  // "Files": the item's url (shared, as in the tree)
    std::string size;       // "Size": "%d", "<Unknown>" or ""
    CUrlItem* item = nullptr;
    bool selected = false;
  };

  // Inserts a row for a file item at its sorted place (after the rows
  // whose text equals it ignoring case); returns its index.
  std::size_t Insert(CUrlItem* item);
  void Delete(std::size_t row);
  std::size_t Count() const { return rows_.size(); }
  // The row at an index below Count().
  const Row& At(std::size_t row) const { return *rows_.At(row).row; }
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
  // Rows in ascending order of their text ignoring case (A-Z folded as it
  // compares: no folded copy). The word is the folded text's 8 bytes after
  // the prefix all rows share, so most comparisons do not read the text.
  struct RowEntry {
    std::uint64_t word = 0;
    Row* row = nullptr;
  };
  Row* NewRow(CUrlItem* item);

  BlockList<RowEntry> rows_;
  SharedPrefix prefix_;
  std::deque<Row> row_store_;    // every row made; rows never move
  std::vector<Row*> free_rows_;  // rows of row_store_ deleted, for reuse
  std::size_t selected_ = 0;
};

}  // namespace crawlbench
