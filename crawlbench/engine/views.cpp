#include "crawlbench/engine/views.h"

#include <algorithm>
#include <cstdio>

#include "crawlbench/engine/strings.h"

namespace crawlbench {

namespace {

const std::vector<NodeHandle> kNoChildren;

int CompareNoCase(const std::string& a, const std::string& b) {
  std::size_t n = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i) {
    unsigned char ca = static_cast<unsigned char>(a[i]), cb = static_cast<unsigned char>(b[i]);
    if (ca >= 'A' && ca <= 'Z') ca += 32;
    if (cb >= 'A' && cb <= 'Z') cb += 32;
    if (ca != cb) return ca < cb ? -1 : 1;
  }
  return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

}  // namespace

CUrlList::Node* CUrlList::Mutable(NodeHandle node) {
  if (node == 0 || node > nodes_.size() || !nodes_[node - 1].alive) return nullptr;
  return &nodes_[node - 1];
}

const CUrlList::Node* CUrlList::Get(NodeHandle node) const {
  if (node == 0 || node > nodes_.size() || !nodes_[node - 1].alive) return nullptr;
  return &nodes_[node - 1];
}

NodeHandle CUrlList::Insert(NodeHandle parent, const std::string& text, int image, CUrlItem* item) {
  if (Get(parent) == nullptr) parent = 0;
  Node n;
  n.handle = nodes_.size() + 1;
  n.parent = parent;
  n.text = text;
  n.image = image;
  n.item = item;
  nodes_.push_back(std::move(n));
  NodeHandle handle = nodes_.back().handle;
  std::vector<NodeHandle>& siblings = parent == 0 ? top_ : nodes_[parent - 1].children;
  auto at = std::upper_bound(siblings.begin(), siblings.end(), text,
                             [this](const std::string& t, NodeHandle h) { return t < nodes_[h - 1].text; });
  siblings.insert(at, handle);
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

const std::vector<NodeHandle>& CUrlList::Children(NodeHandle node) const {
  if (node == 0) return top_;
  const Node* n = Get(node);
  return n == nullptr ? kNoChildren : n->children;
}

bool CUrlList::Delete(NodeHandle node) {
  Node* n = Mutable(node);
  if (n == nullptr) return false;
  std::vector<NodeHandle> under = n->children;
  for (NodeHandle c : under) Delete(c);
  n = Mutable(node);
  std::vector<NodeHandle>& siblings = n->parent == 0 ? top_ : nodes_[n->parent - 1].children;
  siblings.erase(std::remove(siblings.begin(), siblings.end(), node), siblings.end());
  n->alive = false;
  n->children.clear();
  if (selection == node) selection = 0;
  --count_;
  if (on_change) on_change(node);
  return true;
}

NodeHandle CUrlList::FindAfter(NodeHandle from, const std::string& text) const {
  auto next = [this](NodeHandle h) -> NodeHandle {
    if (h == 0) return top_.empty() ? 0 : top_.front();
    const Node* n = Get(h);
    if (n == nullptr) return 0;
    if (!n->children.empty()) return n->children.front();
    while (n != nullptr) {
      const std::vector<NodeHandle>& sib = Children(n->parent);
      auto it = std::find(sib.begin(), sib.end(), n->handle);
      if (it != sib.end() && it + 1 != sib.end()) return *(it + 1);
      n = Get(n->parent);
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

std::size_t CFileList::Insert(CUrlItem* item) {
  Row row{item->url, SizeText(*item), item, false};
  auto at = std::upper_bound(rows_.begin(), rows_.end(), row.text,
                             [](const std::string& t, const Row& r) { return CompareNoCase(t, r.text) < 0; });
  std::size_t index = static_cast<std::size_t>(at - rows_.begin());
  rows_.insert(at, std::move(row));
  if (focus >= static_cast<long>(index)) ++focus;
  if (on_change) on_change(Change::kInserted, index);
  return index;
}

void CFileList::Delete(std::size_t row) {
  if (row >= rows_.size()) return;
  rows_.erase(rows_.begin() + static_cast<std::ptrdiff_t>(row));
  if (focus == static_cast<long>(row))
    focus = -1;
  else if (focus > static_cast<long>(row))
    --focus;
  if (on_change) on_change(Change::kDeleted, row);
}

void CFileList::SelectAll() {
  for (Row& r : rows_) r.selected = true;
  NotifySelection();
}

bool CFileList::HasSelection() const {
  return std::any_of(rows_.begin(), rows_.end(), [](const Row& r) { return r.selected; });
}

}  // namespace crawlbench
