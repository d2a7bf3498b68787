/*
 * Holds the models behind the two panes. CUrlList keeps nodes in a deque indexed by handle minus
 * one, and keeps every living node in one sorted block list whose order groups each parent's
 * children into one run. Each parent has a SharedPrefix whose length sets the word its children
 * are compared by. CFileList keeps rows in a deque with a free list, orders pointers to them by
 * folded word and then by text ignoring case, and keeps focus and a selected count in step.
 */
#include "crawlbench/engine/views.h"

#include <cstdio>

#include "crawlbench/engine/strings.h"

namespace crawlbench {

CUrlList::Node* CUrlList::Mutable(NodeHandle node) {
  // Handles start at 1. A deleted node stays in the deque with alive false, so its handle is never
  // handed out again.
  if (node == 0 || node > nodes_.size() || !nodes_[node - 1].alive) return nullptr;
  return &nodes_[node - 1];
}

const CUrlList::Node* CUrlList::Get(NodeHandle node) const {
  if (node == 0 || node > nodes_.size() || !nodes_[node - 1].alive) return nullptr;
  return &nodes_[node - 1];
}

bool CUrlList::Before(const SiblingEntry& a, const SiblingEntry& b) {
  if (a.parent != b.parent) return a.parent < b.parent;
  if (a.word != b.word) return a.word < b.word;
  const int c = a.node->text.compare(b.node->text);
  // The handle breaks ties, so no two entries compare equal and IndexOf lands on exactly this
  // node's entry.
  return c != 0 ? c < 0 : a.node->handle < b.node->handle;
}

CUrlList::SiblingEntry CUrlList::EntryOf(const Node& n) const {
  auto it = prefixes_.find(n.parent);
  // A parent with no prefix entry skips nothing, so the word starts at the text's first byte.
  const std::size_t skip = it == prefixes_.end() ? 0 : it->second.length();
  return SiblingEntry{n.parent, KeyWord(n.text, skip, LetterCase::kExact), &n};
}

std::size_t CUrlList::IndexOf(const Node& n) const {
  const SiblingEntry key = EntryOf(n);
  // The key is built just as the stored entry was. The first entry not before it is therefore the
  // node's own, as long as its word was made with the current prefix length.
  return siblings_.FirstWhere([&key](const SiblingEntry& x) { return !Before(x, key); });
}

std::size_t CUrlList::FirstOf(NodeHandle parent) const {
  // Entries are sorted by parent first, so this gives the start of parent's run. When parent has
  // no children, it gives the first entry of the next parent.
  return siblings_.FirstWhere([parent](const SiblingEntry& x) { return x.parent >= parent; });
}

void CUrlList::RemakeWords(NodeHandle parent, SharedPrefix& prefix) {
  std::size_t remade = 0;
  siblings_.Walk(FirstOf(parent), [&](SiblingEntry& x) {
    // Returning false ends the walk at the first entry of another parent.
    if (x.parent != parent) return false;
    x.word = KeyWord(x.node->text, prefix.length(), LetterCase::kExact);
    ++remade;
    return true;
  });
  prefix.Remade(remade);
}

NodeHandle CUrlList::Insert(NodeHandle parent, CUrlItem& item, int image) {
  // A handle that is 0, unknown or deleted places the node at the top level.
  if (Get(parent) == nullptr) parent = 0;
  Node& n = nodes_.emplace_back();
  n.handle = nodes_.size();
  n.parent = parent;
  n.text = item.url;
  n.image = image;
  n.item = &item;
  SharedPrefix& prefix = prefixes_[parent];
  // Note runs before EntryOf, so the new entry's word uses the prefix length that the remade
  // siblings now share.
  if (prefix.Note(n.text)) RemakeWords(parent, prefix);
  const SiblingEntry entry = EntryOf(n);
  siblings_.Insert(entry, [&entry](const SiblingEntry& x) { return Before(entry, x); });
  ++count_;
  if (on_change) on_change(n.handle);
  return n.handle;
}

bool CUrlList::SetImage(NodeHandle node, int image) {
  Node* n = Mutable(node);
  if (n == nullptr) return false;
  n->image = image;
  if (on_change) on_change(node);
  return true;
}

int CUrlList::Image(NodeHandle node) const {
  const Node* n = Get(node);
  return n == nullptr ? -1 : n->image;
}

std::vector<NodeHandle> CUrlList::Children(NodeHandle node) const {
  std::vector<NodeHandle> out;
  // An unknown node gives no children. Node 0 is valid and lists the top level.
  if (node != 0 && Get(node) == nullptr) return out;
  siblings_.Walk(FirstOf(node), [&](const SiblingEntry& x) {
    if (x.parent != node) return false;
    out.push_back(x.node->handle);
    return true;
  });
  return out;
}

NodeHandle CUrlList::PrevSibling(NodeHandle node) const {
  const Node* n = Get(node);
  if (n == nullptr) return 0;
  const std::size_t at = IndexOf(*n);
  if (at == 0) return 0;
  const SiblingEntry& prev = siblings_.At(at - 1);
  // The entry before may end the previous parent's run, and then this node has no previous
  // sibling.
  return prev.parent == n->parent ? prev.node->handle : 0;
}

NodeHandle CUrlList::NextSibling(NodeHandle node) const {
  const Node* n = Get(node);
  if (n == nullptr) return 0;
  const std::size_t at = IndexOf(*n) + 1;
  if (at >= siblings_.size()) return 0;
  const SiblingEntry& next = siblings_.At(at);
  return next.parent == n->parent ? next.node->handle : 0;
}

NodeHandle CUrlList::FirstChild(NodeHandle node) const {
  if (node != 0 && Get(node) == nullptr) return 0;
  const std::size_t at = FirstOf(node);
  if (at >= siblings_.size()) return 0;
  const SiblingEntry& first = siblings_.At(at);
  return first.parent == node ? first.node->handle : 0;
}

bool CUrlList::Delete(NodeHandle node) {
  Node* n = Mutable(node);
  if (n == nullptr) return false;
  std::vector<NodeHandle> under = Children(node);
  // Children go first and each one reports its own change. The node's entry is still in the list
  // at this point, because IndexOf needs it before alive is cleared.
  for (NodeHandle c : under) Delete(c);
  n = Mutable(node);
  siblings_.Erase(IndexOf(*n));
  n->alive = false;
  if (selection == node) selection = 0;
  --count_;
  if (on_change) on_change(node);
  return true;
}

NodeHandle CUrlList::FindAfter(NodeHandle from, const std::string& text) const {
  // Pre-order: the first child, else the next sibling of the node or of
  // its nearest ancestor that has one.
  auto next = [this](NodeHandle h) -> NodeHandle {
    if (h == 0) return FirstChild(0);
    if (NodeHandle child = FirstChild(h)) return child;
    // Get(0) is nullptr, so the climb stops after a top-level node with no next sibling.
    for (const Node* n = Get(h); n != nullptr; n = Get(n->parent)) {
      if (NodeHandle sibling = NextSibling(n->handle)) return sibling;
    }
    return 0;
  };
  for (NodeHandle h = next(from); h != 0; h = next(h)) {
    // The node from which the walk starts is never tested itself, only the nodes after it.
    if (StrIStr(std::string(Get(h)->text), text) != std::string::npos) return h;
  }
  return 0;
}

std::string CFileList::SizeText(const CUrlItem& item) {
  switch (item.size_state.load()) {
    case kSizeKnown: {
      char buf[16];
      // 16 bytes hold any int in "%d" form, sign included.
      std::snprintf(buf, sizeof buf, "%d", item.size.load());
      return buf;
    }
    case kSizeUnknown: return "<Unknown>";
    // An unchecked size shows as an empty cell.
    default: return "";
  }
}

CFileList::Row* CFileList::NewRow(CUrlItem* item) {
  Row* r = nullptr;
  // Rows live in a deque, so a reused or new row keeps its address while RowEntry points to it.
  if (free_rows_.empty()) {
    r = &row_store_.emplace_back();
  } else {
    r = free_rows_.back();
    free_rows_.pop_back();
  }
  *r = Row{item->url, SizeText(*item), item, false};
  return r;
}

std::size_t CFileList::Insert(CUrlItem* item) {
  Row* r = NewRow(item);
  if (prefix_.Note(r->text)) {
    // All rows share one prefix, so a shrink remakes every row's word, not one run.
    rows_.Walk(0, [this](RowEntry& x) {
      x.word = KeyWord(x.row->text, prefix_.length(), LetterCase::kFolded);
      return true;
    });
    prefix_.Remade(rows_.size());
  }
  const RowEntry entry{KeyWord(r->text, prefix_.length(), LetterCase::kFolded), r};
  // After every row that sorts before it or equals it.
  const std::size_t index = rows_.Insert(entry, [&entry](const RowEntry& x) {
    return entry.word != x.word ? entry.word < x.word : CompareIgnoringCase(entry.row->text, x.row->text) < 0;
  });
  // A focus at or after the new index shifts down one. Example: focus 3 and an insert at 2 give
  // focus 4.
  if (focus >= static_cast<long>(index)) ++focus;
  if (on_change) on_change(Change::kInserted, index);
  return index;
}

void CFileList::Delete(std::size_t row) {
  if (row >= rows_.size()) return;
  Row* r = rows_.At(row).row;
  // The count drops before the row is cleared, while its mark can still be read.
  if (r->selected) --selected_;
  rows_.Erase(row);
  *r = Row{};
  free_rows_.push_back(r);
  // A focused row that is deleted loses the focus. A focus after it moves up one to follow its
  // row.
  if (focus == static_cast<long>(row))
    focus = -1;
  else if (focus > static_cast<long>(row))
    --focus;
  if (on_change) on_change(Change::kDeleted, row);
}

void CFileList::SetSelected(std::size_t row, bool on) {
  Row& r = *rows_.At(row).row;
  // The count changes only when the mark changes, so marking a row twice leaves it right.
  if (r.selected != on) selected_ = on ? selected_ + 1 : selected_ - 1;
  r.selected = on;
}

void CFileList::SelectAll() {
  rows_.Walk(0, [](RowEntry& x) {
    x.row->selected = true;
    return true;
  });
  // Every row is now marked, so the count is the row count, and the observer is told once.
  selected_ = rows_.size();
  NotifySelection();
}

}  // namespace crawlbench
