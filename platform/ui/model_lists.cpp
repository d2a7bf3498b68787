// The window model: rows of list boxes, list views and combo boxes, and
// the nodes of tree views. The pattern every function follows is in
// model_internal.h; the row container (RowList) is declared in backend.h.
#include <algorithm>
#include <climits>
#include <optional>

#include "platform/ui/model_internal.h"

namespace plat::ui {

using namespace model_impl;

// ---- the row container ----------------------------------------------------------

namespace detail {

// unique_ptr cannot be copied, so each Row is copied into a fresh allocation. starts_ and size_
// are copied as they are because the copy keeps exactly the same block layout.
RowList::RowList(const RowList& o) : starts_(o.starts_), size_(o.size_) {
  blocks_.reserve(o.blocks_.size());
  for (const Block& b : o.blocks_) {
    Block copy;
    copy.reserve(b.size());
    for (const std::unique_ptr<Row>& r : b) copy.push_back(std::make_unique<Row>(*r));
    blocks_.push_back(std::move(copy));
  }
}
RowList& RowList::operator=(const RowList& o) {
  // The self-check skips building a full copy of the rows only to replace them with themselves.
  if (this != &o) *this = RowList(o);
  return *this;
}

// Finds the block holding row i: upper_bound gives the first block that starts after i, and the
// block before it is the answer. For example, with starts_ {0, 40, 80} and i = 45, upper_bound
// stops at 80 (position 2), so the result is block 1, and the row sits at offset 5 in it. This
// needs at least one block and starts_[0] equal to 0.
std::size_t RowList::block_of(std::size_t i) const {
  // The last block starting at or before i.
  auto it = std::upper_bound(starts_.begin(), starts_.end(), i);
  return static_cast<std::size_t>(it - starts_.begin()) - 1;
}
// There is no bounds check: i must be below size(), or block_of and the offset inside the block
// point past the stored rows.
Row& RowList::operator[](std::size_t i) {
  const std::size_t b = block_of(i);
  return *blocks_[b][i - starts_[b]];
}
const Row& RowList::operator[](std::size_t i) const {
  const std::size_t b = block_of(i);
  return *blocks_[b][i - starts_[b]];
}

// Rows are kept in blocks, each holding its own pointers, so an insert shifts only the pointers of
// one block plus the later entries of starts_, not every row.
void RowList::insert(std::size_t at, Row r) {
  // An empty list, whether new, cleared or emptied by erase, gets one empty block that starts at
  // 0, so block_of and the rest always have a block to work on.
  if (blocks_.empty()) {
    blocks_.emplace_back();
    starts_.push_back(0);
  }
  // Row `at` lives in its block; an append goes to the last block.
  const std::size_t b = at >= size_ ? blocks_.size() - 1 : block_of(at);
  Block& blk = blocks_[b];
  // The offset inside the block is at - starts_[b]. The clamp matters for appends: an `at` of
  // INT_MAX from list_add lands at the end of the last block rather than far past it.
  blk.insert(blk.begin() + static_cast<std::ptrdiff_t>(std::min(at - starts_[b], blk.size())),
             std::make_unique<Row>(std::move(r)));
  ++size_;
  // Every block after b now starts one row later.
  for (std::size_t k = b + 1; k < starts_.size(); ++k) ++starts_[k];
  // A full block of 2n rows that starts at s becomes n rows at s and n rows at s + n. This keeps
  // each block short, so the next insert or erase moves few pointers.
  if (blk.size() >= kBlockRows) {
    // Split the full block in two halves.
    const std::size_t half = blk.size() / 2;
    // Moving the unique_ptrs out leaves nulls in the upper half of blk, and the resize then drops
    // them.
    Block tail(std::make_move_iterator(blk.begin() + static_cast<std::ptrdiff_t>(half)),
               std::make_move_iterator(blk.end()));
    blk.resize(half);
    blocks_.insert(blocks_.begin() + static_cast<std::ptrdiff_t>(b) + 1, std::move(tail));
    starts_.insert(starts_.begin() + static_cast<std::ptrdiff_t>(b) + 1, starts_[b] + half);
  }
}

// Like operator[], this trusts `at` to be below size(); list_delete checks the row through row_of
// before calling it.
void RowList::erase(std::size_t at) {
  const std::size_t b = block_of(at);
  Block& blk = blocks_[b];
  blk.erase(blk.begin() + static_cast<std::ptrdiff_t>(at - starts_[b]));
  --size_;
  for (std::size_t k = b + 1; k < starts_.size(); ++k) --starts_[k];
  // Dropping an emptied block keeps starts_ strictly increasing, so block_of never picks an empty
  // block. Erasing the last row leaves no blocks, and insert then recreates block 0.
  if (blk.empty()) {
    blocks_.erase(blocks_.begin() + static_cast<std::ptrdiff_t>(b));
    starts_.erase(starts_.begin() + static_cast<std::ptrdiff_t>(b));
  }
}

// Nothing is kept; the next insert starts again from a single block at 0.
void RowList::clear() {
  blocks_.clear();
  starts_.clear();
  size_ = 0;
}

}  // namespace detail

// ---- list items -------------------------------------------------------------

namespace model_impl {

// The size is compared as an int, so negative indexes, including the -1 that means no row, are
// always invalid.
bool valid_row(const Ctl& c, int index) { return index >= 0 && index < static_cast<int>(c.rows.size()); }

// Clears every selection first, so an invalid index such as -1 leaves nothing selected. A combo
// box also shows the chosen row's first column as its text.
void select_locked(Ctl& c, int index) {
  for (Row& r : c.rows) r.selected = false;
  if (valid_row(c, index)) {
    Row& r = c.rows[static_cast<std::size_t>(index)];
    r.selected = true;
    if (c.kind == Kind::Combo) c.text = r.sub[0];
  }
}

// Returns null for controls that are not tree views and for unknown node ids. The pointer is into
// c.nodes.
TreeNode* node_of(Ctl& c, Node n) {
  if (c.kind != Kind::TreeView) return nullptr;
  auto it = c.nodes.find(n);
  return it == c.nodes.end() ? nullptr : &it->second;
}

}  // namespace model_impl

namespace {
// A list without columns still counts as one column, so every row gets at least the sub[0] text
// slot.
int columns_of(const Ctl& c) { return std::max<int>(1, static_cast<int>(c.columns.size())); }
// Inserts a row at `index` (past the end: appends), or at its place in
// ascending order with kSort; returns where it went, -1 on error.
int insert_row(Ctl& c, int index, const std::string& text, int image) {
  // A negative index is rejected, while any index past the end means append.
  if (!is_list_kind(c.kind) || index < 0) return -1;
  Row r;
  // Each new row gets one string per column, so later reads of sub[0] always find an element.
  r.sub.assign(static_cast<std::size_t>(columns_of(c)), std::string());
  r.sub[0] = text;
  r.image = image;
  std::size_t at = std::min<std::size_t>(static_cast<std::size_t>(index), c.rows.size());
  // With kSort the caller's index is ignored, and the row goes where rows.upper_bound places its
  // text under lower_less.
  if (c.style & kSort) at = c.rows.upper_bound(text, lower_less);
  // Refusing to grow past INT_MAX rows keeps every returned position representable as an int.
  if (c.rows.size() >= static_cast<std::size_t>(INT_MAX)) return -1;
  c.rows.insert(at, std::move(r));
  return static_cast<int>(at);
}
int first_selected(const Ctl& c) {
  int i = 0;
  for (const Row& r : c.rows) {
    if (r.selected) return i;
    ++i;
  }
  return -1;
}
// Null unless the control is a list kind and the index names an existing row. Most row accessors
// below rely on this single check.
Row* row_of(Ctl& c, int index) {
  return is_list_kind(c.kind) && valid_row(c, index) ? &c.rows[static_cast<std::size_t>(index)] : nullptr;
}
}  // namespace

// Only list views take columns, up to kMaxSubItems of them. The new column's index is returned, so
// the first column added returns 0, and -1 means it was refused.
int list_add_column(Hwnd h, int id, const std::string& title, int width) {
  std::optional<int> r = with_ctl(h, id, [&](Dlg&, Ctl& c) -> std::optional<int> {
    if (c.kind != Kind::ListView || width < 0 || static_cast<int>(c.columns.size()) >= detail::kMaxSubItems)
      return std::nullopt;
    c.columns.push_back({title, width});
    for (Row& row : c.rows)
      if (row.sub.size() < c.columns.size()) row.sub.resize(c.columns.size());
    return static_cast<int>(c.columns.size()) - 1;
  });
  return r.value_or(-1);
}
int list_column_count(Hwnd h, int id) {
  return read_ctl(h, id,
                  [](Dlg&, Ctl& c) {
                    return std::optional<int>(c.kind == Kind::ListView ? static_cast<int>(c.columns.size()) : -1);
                  })
      .value_or(-1);
}
namespace {
// Null unless the control is a list view and the column exists.
detail::Column* column_of(Ctl& c, int column) {
  return c.kind == Kind::ListView && column >= 0 && column < static_cast<int>(c.columns.size())
             ? &c.columns[static_cast<std::size_t>(column)]
             : nullptr;
}
}  // namespace
std::string list_column_title(Hwnd h, int id, int column) {
  return read_ctl(h, id, [&](Dlg&, Ctl& c) {
    detail::Column* col = column_of(c, column);
    return col ? col->title : std::string();
  });
}
int list_column_width(Hwnd h, int id, int column) {
  return read_ctl(h, id,
                  [&](Dlg&, Ctl& c) {
                    detail::Column* col = column_of(c, column);
                    return std::optional<int>(col ? col->width : -1);
                  })
      .value_or(-1);
}
// A negative width is refused before the control is looked up.
bool list_set_column_width(Hwnd h, int id, int column, int width) {
  if (width < 0) return false;
  return with_ctl(h, id, [&](Dlg&, Ctl& c) {
    detail::Column* col = column_of(c, column);
    if (!col) return false;
    col->width = width;
    return true;
  });
}
bool list_set_indent(Hwnd h, int id, int index, int indent) {
  if (indent < 0) return false;
  return with_ctl(h, id, [&](Dlg&, Ctl& c) {
    Row* r = row_of(c, index);
    if (!r) return false;
    r->indent = indent;
    return true;
  });
}
int list_get_indent(Hwnd h, int id, int index) {
  return read_ctl(h, id,
                  [&](Dlg&, Ctl& c) {
                    Row* r = row_of(c, index);
                    return std::optional<int>(r ? r->indent : -1);
                  })
      .value_or(-1);
}

// The INT_MAX index is clamped to the row count in insert_row, so the row is appended, or placed
// in sorted order under kSort.
int list_add(Hwnd h, int id, const std::string& text, int image) { return list_insert(h, id, INT_MAX, text, image); }
int list_insert(Hwnd h, int id, int index, const std::string& text, int image) {
  return with_ctl(h, id, [&](Dlg&, Ctl& c) { return std::optional<int>(insert_row(c, index, text, image)); })
      .value_or(-1);
}
bool list_delete(Hwnd h, int id, int index) {
  return with_ctl(h, id, [&](Dlg&, Ctl& c) {
    if (!row_of(c, index)) return false;
    c.rows.erase(static_cast<std::size_t>(index));
    return true;
  });
}
// top_index is reset along with the rows, so it cannot name a row of the now-empty list.
bool list_clear(Hwnd h, int id) {
  return with_ctl(h, id, [](Dlg&, Ctl& c) {
    if (!is_list_kind(c.kind)) return false;
    c.rows.clear();
    c.top_index = 0;
    return true;
  });
}
int list_count(Hwnd h, int id) {
  return read_ctl(h, id,
                  [](Dlg&, Ctl& c) {
                    return std::optional<int>(is_list_kind(c.kind) ? static_cast<int>(c.rows.size()) : -1);
                  })
      .value_or(-1);
}
// List views accept sub-items 0 to kMaxSubItems - 1, while list boxes and combo boxes accept only
// sub 0. A selected combo row mirrors edits into the control text, as select_locked does.
bool list_set_text(Hwnd h, int id, int index, int sub, const std::string& text) {
  return with_ctl(h, id, [&](Dlg&, Ctl& c) {
    Row* r = row_of(c, index);
    if (!r || sub < 0) return false;
    if (sub >= (c.kind == Kind::ListView ? detail::kMaxSubItems : 1)) return false;
    if (r->sub.size() <= static_cast<std::size_t>(sub)) r->sub.resize(static_cast<std::size_t>(sub) + 1);
    r->sub[static_cast<std::size_t>(sub)] = text;
    if (c.kind == Kind::Combo && r->selected) c.text = text;
    return true;
  });
}
// A sub-item the row has no string for reads as empty rather than failing.
std::string list_get_text(Hwnd h, int id, int index, int sub) {
  return read_ctl(h, id, [&](Dlg&, Ctl& c) {
    Row* r = row_of(c, index);
    if (!r || sub < 0) return std::string();
    return static_cast<std::size_t>(sub) < r->sub.size() ? r->sub[static_cast<std::size_t>(sub)] : std::string();
  });
}
bool list_set_image(Hwnd h, int id, int index, int image) {
  return with_ctl(h, id, [&](Dlg&, Ctl& c) {
    Row* r = row_of(c, index);
    if (!r) return false;
    r->image = image;
    return true;
  });
}
int list_get_image(Hwnd h, int id, int index) {
  return read_ctl(h, id,
                  [&](Dlg&, Ctl& c) {
                    Row* r = row_of(c, index);
                    return std::optional<int>(r ? r->image : -1);
                  })
      .value_or(-1);
}
bool list_set_data(Hwnd h, int id, int index, std::intptr_t data) {
  return with_ctl(
      h, id,
      [&](Dlg&, Ctl& c) {
        Row* r = row_of(c, index);
        if (!r) return false;
        r->data = data;
        return true;
      },
      false);
}
std::intptr_t list_get_data(Hwnd h, int id, int index) {
  return read_ctl(h, id, [&](Dlg&, Ctl& c) {
    Row* r = row_of(c, index);
    return r ? r->data : std::intptr_t(0);
  });
}
// -1 clears the selection; any other index must name an existing row.
bool list_select(Hwnd h, int id, int index) {
  return with_ctl(h, id, [&](Dlg&, Ctl& c) {
    if (!is_list_kind(c.kind) || (index != -1 && !valid_row(c, index))) return false;
    select_locked(c, index);
    return true;
  });
}
// Without kMultiSel, turning a row on goes through select_locked, which turns every other row off.
// Turning a row off, or any change in a multi-select list, touches only that row.
bool list_set_selected(Hwnd h, int id, int index, bool on) {
  return with_ctl(h, id, [&](Dlg&, Ctl& c) {
    Row* r = row_of(c, index);
    if (!r) return false;
    if (on && !(c.style & kMultiSel)) {
      select_locked(c, index);
      return true;
    }
    r->selected = on;
    return true;
  });
}
bool list_is_selected(Hwnd h, int id, int index) {
  return read_ctl(h, id, [&](Dlg&, Ctl& c) {
    Row* r = row_of(c, index);
    return r && r->selected;
  });
}
int list_selection(Hwnd h, int id) {
  return read_ctl(h, id, [](Dlg&, Ctl& c) { return std::optional<int>(is_list_kind(c.kind) ? first_selected(c) : -1); })
      .value_or(-1);
}
// Indexes come out in ascending row order, and the result is empty for controls that are not
// lists.
std::vector<int> list_selected(Hwnd h, int id) {
  return read_ctl(h, id, [](Dlg&, Ctl& c) {
    std::vector<int> v;
    if (!is_list_kind(c.kind)) return v;
    int i = 0;
    for (const Row& r : c.rows) {
      if (r.selected) v.push_back(i);
      ++i;
    }
    return v;
  });
}
// The search begins just after `start` and does not wrap around. For example, start 2 searches
// from row 3, and -1 or lower searches from row 0. The long long keeps start + 1 from overflowing
// when start is INT_MAX.
int list_find(Hwnd h, int id, const std::string& text, bool exact, int start) {
  return read_ctl(h, id,
                  [&](Dlg&, Ctl& c) {
                    if (!is_list_kind(c.kind)) return std::optional<int>(-1);
                    const long long from = std::max<long long>(0, static_cast<long long>(start) + 1);
                    long long i = 0;
                    for (const Row& r : c.rows) {
                      if (i >= from && lower_prefix(r.sub[0], text, exact))
                        return std::optional<int>(static_cast<int>(i));
                      ++i;
                    }
                    return std::optional<int>(-1);
                  })
      .value_or(-1);
}

// ---- tree -------------------------------------------------------------------

namespace {
// The children are copied first because the recursion erases map entries and changes the node
// being walked. This does not unlink n from its parent's child list; tree_delete does that before
// calling it. A selection anywhere in the subtree is cleared.
void erase_subtree(Ctl& c, Node n) {
  auto it = c.nodes.find(n);
  if (it == c.nodes.end()) return;
  std::vector<Node> kids = it->second.children;
  for (Node k : kids) erase_subtree(c, k);
  if (c.tree_sel == n) c.tree_sel = 0;
  c.nodes.erase(n);
}
}  // namespace

// The parent may be kRoot. `after` is kRoot to insert first, kLast to insert last, or a sibling to
// insert right after it; a sibling not found among the parent's children also means last. Returns
// 0 when the parent does not exist.
Node tree_insert(Hwnd h, int id, Node parent, const std::string& text, int image, Node after) {
  return with_ctl(h, id,
                  [&](Dlg&, Ctl& c) {
                    TreeNode* p = node_of(c, parent);
                    if (!p) return std::optional<Node>(0);
                    // Ids come from a counter that only grows.
                    Node n = c.next_node++;
                    auto& kids = p->children;
                    auto pos = kids.end();
                    if (after == kRoot)
                      pos = kids.begin();
                    else if (after != kLast) {
                      auto f = std::find(kids.begin(), kids.end(), after);
                      if (f != kids.end()) pos = f + 1;
                    }
                    kids.insert(pos, n);
                    TreeNode t;
                    t.parent = parent;
                    t.text = text;
                    t.image = image;
                    c.nodes[n] = std::move(t);
                    return std::optional<Node>(n);
                  })
      .value_or(0);
}
// The root cannot be deleted. The node is unlinked from its parent's children before its subtree
// is erased.
bool tree_delete(Hwnd h, int id, Node node) {
  return with_ctl(h, id, [&](Dlg&, Ctl& c) {
    TreeNode* t = node_of(c, node);
    if (!t || node == kRoot) return false;
    auto& sib = c.nodes[t->parent].children;
    sib.erase(std::remove(sib.begin(), sib.end(), node), sib.end());
    erase_subtree(c, node);
    return true;
  });
}
// A fresh, empty root is put back, so inserts under kRoot keep working and tree_count reads 0.
// next_node is not reset, so ids from before the clear are not handed out again.
bool tree_clear(Hwnd h, int id) {
  return with_ctl(h, id, [](Dlg&, Ctl& c) {
    if (c.kind != Kind::TreeView) return false;
    c.nodes.clear();
    c.nodes[kRoot] = TreeNode{};
    c.tree_sel = 0;
    return true;
  });
}
// The root exists in c.nodes but is never reported as an item.
bool tree_exists(Hwnd h, int id, Node node) {
  return read_ctl(h, id, [&](Dlg&, Ctl& c) { return node != kRoot && node_of(c, node) != nullptr; });
}
bool tree_set_text(Hwnd h, int id, Node node, const std::string& text) {
  return with_ctl(h, id, [&](Dlg&, Ctl& c) {
    TreeNode* t = node_of(c, node);
    if (!t || node == kRoot) return false;
    t->text = text;
    return true;
  });
}
std::string tree_get_text(Hwnd h, int id, Node node) {
  return read_ctl(h, id, [&](Dlg&, Ctl& c) {
    TreeNode* t = node_of(c, node);
    return t ? t->text : std::string();
  });
}
bool tree_set_image(Hwnd h, int id, Node node, int image) {
  return with_ctl(h, id, [&](Dlg&, Ctl& c) {
    TreeNode* t = node_of(c, node);
    if (!t || node == kRoot) return false;
    t->image = image;
    return true;
  });
}
int tree_get_image(Hwnd h, int id, Node node) {
  return read_ctl(h, id,
                  [&](Dlg&, Ctl& c) {
                    TreeNode* t = node_of(c, node);
                    return std::optional<int>(t && node != kRoot ? t->image : -1);
                  })
      .value_or(-1);
}
bool tree_set_data(Hwnd h, int id, Node node, std::intptr_t data) {
  return with_ctl(
      h, id,
      [&](Dlg&, Ctl& c) {
        TreeNode* t = node_of(c, node);
        if (!t || node == kRoot) return false;
        t->data = data;
        return true;
      },
      false);
}
std::intptr_t tree_get_data(Hwnd h, int id, Node node) {
  return read_ctl(h, id, [&](Dlg&, Ctl& c) {
    TreeNode* t = node_of(c, node);
    return t ? t->data : std::intptr_t(0);
  });
}
// For kRoot this gives the top-level nodes, in their display order.
std::vector<Node> tree_children(Hwnd h, int id, Node node) {
  return read_ctl(h, id, [&](Dlg&, Ctl& c) {
    TreeNode* t = node_of(c, node);
    return t ? t->children : std::vector<Node>();
  });
}
// Top-level nodes return kRoot; the root itself and unknown ids return 0.
Node tree_parent(Hwnd h, int id, Node node) {
  return read_ctl(h, id, [&](Dlg&, Ctl& c) {
    TreeNode* t = node_of(c, node);
    return t && node != kRoot ? t->parent : Node(0);
  });
}
// Linear search in the parent's child list; the last child returns 0.
Node tree_next_sibling(Hwnd h, int id, Node node) {
  return read_ctl(h, id, [&](Dlg&, Ctl& c) {
    TreeNode* t = node_of(c, node);
    if (!t || node == kRoot) return Node(0);
    const auto& sib = c.nodes[t->parent].children;
    auto f = std::find(sib.begin(), sib.end(), node);
    return f != sib.end() && f + 1 != sib.end() ? *(f + 1) : Node(0);
  });
}
bool tree_expand(Hwnd h, int id, Node node, bool expanded) {
  return with_ctl(h, id, [&](Dlg&, Ctl& c) {
    TreeNode* t = node_of(c, node);
    if (!t || node == kRoot) return false;
    t->expanded = expanded;
    return true;
  });
}
bool tree_is_expanded(Hwnd h, int id, Node node) {
  return read_ctl(h, id, [&](Dlg&, Ctl& c) {
    TreeNode* t = node_of(c, node);
    return t && node != kRoot && t->expanded;
  });
}
// Node 0 clears the selection. For another node, every ancestor below the root is opened:
// selecting g, under c under top-level t, opens c and t.
bool tree_select(Hwnd h, int id, Node node) {
  return with_ctl(h, id, [&](Dlg&, Ctl& c) {
    if (c.kind != Kind::TreeView || (node != 0 && !node_of(c, node))) return false;
    c.tree_sel = node;
    // A selected node is made visible: its ancestors open.
    for (Node p = node ? c.nodes[node].parent : 0; p != kRoot; p = c.nodes[p].parent) c.nodes[p].expanded = true;
    return true;
  });
}
Node tree_selection(Hwnd h, int id) {
  return read_ctl(h, id, [](Dlg&, Ctl& c) { return c.kind == Kind::TreeView ? c.tree_sel : Node(0); });
}
// The root entry is not counted.
int tree_count(Hwnd h, int id) {
  return read_ctl(h, id,
                  [](Dlg&, Ctl& c) {
                    return std::optional<int>(c.kind == Kind::TreeView ? static_cast<int>(c.nodes.size()) - 1 : -1);
                  })
      .value_or(-1);
}

}  // namespace plat::ui
