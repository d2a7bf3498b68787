#include "crawlbench/engine/views.h"

#include <algorithm>
#include <cstdio>
#include <iterator>

#include "crawlbench/engine/strings.h"

namespace crawlbench {

namespace {

const CUrlList::Siblings kNoSiblings;

}  // namespace

CUrlList::Node* CUrlList::Mutable(NodeHandle node) {
  if (node == 0 || node > nodes_.size() || !nodes_[node - 1].alive) return nullptr;
  return &nodes_[node - 1];
}

const CUrlList::Node* CUrlList::Get(NodeHandle node) const {
  if (node == 0 || node > nodes_.size() || !nodes_[node - 1].alive) return nullptr;
  return &nodes_[node - 1];
}

const CUrlList::Siblings& CUrlList::SiblingsOf(NodeHandle parent) const {
  if (parent == 0) return top_;
  const Node* n = Get(parent);
  return n == nullptr ? kNoSiblings : n->children;
}

CUrlList::Siblings& CUrlList::SiblingsOf(NodeHandle parent) { return parent == 0 ? top_ : nodes_[parent - 1].children; }

NodeHandle CUrlList::Insert(NodeHandle parent, const std::string& text, int image, CUrlItem* item) {
  if (Get(parent) == nullptr) parent = 0;
  Node n;
  n.handle = nodes_.size() + 1;
  n.parent = parent;
  n.text = text;
  n.image = image;
  n.item = item;
  nodes_.push_back(std::move(n));
  const Node& stored = nodes_.back();
  NodeHandle handle = stored.handle;
  SiblingsOf(parent).insert(SiblingKey{&stored.text, handle});
  ++count_;
  if (on_change) on_change(handle);
  return handle;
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
  for (const SiblingKey& k : SiblingsOf(node)) out.push_back(k.handle);
  return out;
}

NodeHandle CUrlList::PrevSibling(NodeHandle node) const {
  const Node* n = Get(node);
  if (n == nullptr) return 0;
  const Siblings& sib = SiblingsOf(n->parent);
  auto it = sib.find(SiblingKey{&n->text, node});
  return it == sib.end() || it == sib.begin() ? 0 : std::prev(it)->handle;
}

NodeHandle CUrlList::NextSibling(NodeHandle node) const {
  const Node* n = Get(node);
  if (n == nullptr) return 0;
  const Siblings& sib = SiblingsOf(n->parent);
  auto it = sib.find(SiblingKey{&n->text, node});
  if (it == sib.end() || ++it == sib.end()) return 0;
  return it->handle;
}

NodeHandle CUrlList::FirstChild(NodeHandle node) const {
  const Siblings& sib = SiblingsOf(node);
  return sib.empty() ? 0 : sib.begin()->handle;
}

bool CUrlList::Delete(NodeHandle node) {
  Node* n = Mutable(node);
  if (n == nullptr) return false;
  std::vector<NodeHandle> under = Children(node);
  for (NodeHandle c : under) Delete(c);
  n = Mutable(node);
  SiblingsOf(n->parent).erase(SiblingKey{&n->text, node});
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
    for (const Node* n = Get(h); n != nullptr; n = Get(n->parent)) {
      if (NodeHandle sibling = NextSibling(n->handle)) return sibling;
    }
    return 0;
  };
  for (NodeHandle h = next(from); h != 0; h = next(h)) {
    if (StrIStr(Get(h)->text, text) != std::string::npos) return h;
  }
  return 0;
}

std::string CFileList::SizeText(const CUrlItem& item) {
  switch (item.size_state.load()) {
    case kSizeKnown: {
      char buf[16];
      std::snprintf(buf, sizeof buf, "%d", item.size.load());
      return buf;
    }
    case kSizeUnknown: return "<Unknown>";
    default: return "";
  }
}

bool CFileList::RowLess::operator()(const RowKey& a, const RowKey& b) const {
  int c = a.folded.compare(b.folded);
  return c != 0 ? c < 0 : a.serial < b.serial;
}

std::size_t CFileList::Insert(CUrlItem* item) {
  RowKey key{item->url, serial_++};
  for (char& c : key.folded)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  auto [at, inserted] = rows_.insert({key, Row{item->url, SizeText(*item), item, false}});
  (void)inserted;  // serials are unique: the key is always new
  std::size_t index = rows_.order_of_key(at->first);
  if (focus >= static_cast<long>(index)) ++focus;
  if (on_change) on_change(Change::kInserted, index);
  return index;
}

void CFileList::Delete(std::size_t row) {
  if (row >= rows_.size()) return;
  auto at = rows_.find_by_order(row);
  if (at->second.selected) --selected_;
  rows_.erase(at);
  if (focus == static_cast<long>(row))
    focus = -1;
  else if (focus > static_cast<long>(row))
    --focus;
  if (on_change) on_change(Change::kDeleted, row);
}

void CFileList::SetSelected(std::size_t row, bool on) {
  Row& r = rows_.find_by_order(row)->second;
  if (r.selected != on) selected_ = on ? selected_ + 1 : selected_ - 1;
  r.selected = on;
}

void CFileList::SelectAll() {
  for (auto& r : rows_) r.second.selected = true;
  selected_ = rows_.size();
  NotifySelection();
}

}  // namespace crawlbench
