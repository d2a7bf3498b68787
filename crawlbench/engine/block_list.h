// BlockList: a sorted sequence of small entries kept in blocks of at most
// kBlockEntries, with a Fenwick tree of the block sizes. Inserting searches
// the blocks' last entries, then one block, and shifts at most one block;
// finding the entry at an index, and the index of an insert, take
// logarithmic time. The caller orders: each search takes a predicate that
// is false for a leading run of entries and true for the rest.
//
//   BlockList<Entry> list;
//   std::size_t at = list.Insert(e, [&](const Entry& x) { return Less(e, x); });
//   const Entry& first = list.At(0);
//   list.Erase(at);
//
// SharedPrefix and KeyWord give entries an 8-byte key to compare before
// their text: the bytes that follow the prefix all texts share, so that
// most comparisons need not read the text (a read of scattered memory).
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

namespace crawlbench {

template <typename T>
class BlockList {
 public:
  std::size_t size() const { return count_; }

  // Inserts before the first entry for which after(entry) holds; returns
  // the new entry's index.
  template <typename After>
  std::size_t Insert(const T& value, const After& after) {
    if (blocks_.empty()) {
      blocks_.emplace_back().reserve(kBlockEntries + 1);
      lasts_.push_back(value);
      Recount();
    }
    // The first block whose last entry comes after (else the last block).
    const std::size_t b = std::min(BlockWhere(after), blocks_.size() - 1);
    Block& block = blocks_[b];
    auto place = std::partition_point(block.begin(), block.end(), [&](const T& x) { return !after(x); });
    const std::size_t index = Before(b) + static_cast<std::size_t>(place - block.begin());
    block.insert(place, value);
    ++count_;
    if (block.size() > kBlockEntries) {
      Block second(block.begin() + static_cast<std::ptrdiff_t>(block.size() / 2), block.end());
      second.reserve(kBlockEntries + 1);
      block.resize(block.size() / 2);
      blocks_.insert(blocks_.begin() + static_cast<std::ptrdiff_t>(b) + 1, std::move(second));
      lasts_.insert(lasts_.begin() + static_cast<std::ptrdiff_t>(b), blocks_[b].back());
      lasts_[b + 1] = blocks_[b + 1].back();
      Recount();
    } else {
      lasts_[b] = block.back();
      Add(b, 1);
    }
    return index;
  }

  // The index of the first entry for which after(entry) holds; size() when
  // none does.
  template <typename After>
  std::size_t FirstWhere(const After& after) const {
    const std::size_t b = BlockWhere(after);
    if (b == blocks_.size()) return count_;
    const Block& block = blocks_[b];
    auto place = std::partition_point(block.begin(), block.end(), [&](const T& x) { return !after(x); });
    return Before(b) + static_cast<std::size_t>(place - block.begin());
  }

  // The entry at an index below size().
  const T& At(std::size_t index) const {
    auto [block, at] = Find(index);
    return blocks_[block][at];
  }

  // Removes the entry at an index below size().
  void Erase(std::size_t index) {
    auto [b, at] = Find(index);
    Block& block = blocks_[b];
    block.erase(block.begin() + static_cast<std::ptrdiff_t>(at));
    --count_;
    if (block.empty()) {
      blocks_.erase(blocks_.begin() + static_cast<std::ptrdiff_t>(b));
      lasts_.erase(lasts_.begin() + static_cast<std::ptrdiff_t>(b));
      Recount();
    } else {
      lasts_[b] = block.back();
      Add(b, -1);
    }
  }

  // Calls f on the entries from index `from` on, in order, while it
  // returns true. f may change an entry in ways that keep its place in
  // the order.
  template <typename F>
  void Walk(std::size_t from, const F& f) {
    if (from >= count_) return;
    auto [b, at] = Find(from);
    for (; b < blocks_.size(); ++b, at = 0) {
      Block& block = blocks_[b];
      bool go_on = true;
      while (go_on && at < block.size()) go_on = f(block[at++]);
      lasts_[b] = block.back();
      if (!go_on) return;
    }
  }
  template <typename F>
  void Walk(std::size_t from, const F& f) const {
    const_cast<BlockList*>(this)->Walk(from, [&f](T& x) { return f(static_cast<const T&>(x)); });
  }

 private:
  // 256 entries of 16-24 bytes shift in a fraction of a microsecond, and a
  // million entries make about 6,000 blocks, whose last entries fit in the
  // processor's cache.
  static constexpr std::size_t kBlockEntries = 256;
  using Block = std::vector<T>;

  // The first block whose last entry satisfies after; blocks_.size() when
  // none does. Searches the copies of the last entries, which lie together,
  // rather than reading one scattered block after another.
  template <typename After>
  std::size_t BlockWhere(const After& after) const {
    return static_cast<std::size_t>(
        std::partition_point(lasts_.begin(), lasts_.end(), [&](const T& x) { return !after(x); }) - lasts_.begin());
  }

  // The entries in the blocks before `block`.
  std::size_t Before(std::size_t block) const {
    std::size_t n = 0;
    for (std::size_t i = block; i > 0; i &= i - 1) n += counts_[i];
    return n;
  }
  void Add(std::size_t block, long delta) {
    for (std::size_t i = block + 1; i < counts_.size(); i += i & (~i + 1))
      counts_[i] = static_cast<std::size_t>(static_cast<long>(counts_[i]) + delta);
  }
  void Recount() {
    counts_.assign(blocks_.size() + 1, 0);
    for (std::size_t i = 1; i < counts_.size(); ++i) {
      counts_[i] += blocks_[i - 1].size();
      const std::size_t up = i + (i & (~i + 1));
      if (up < counts_.size()) counts_[up] += counts_[i];
    }
  }
  // The block and the place in it of an index below size(): a descent of
  // the Fenwick tree to the last block with at most `index` entries before
  // it.
  std::pair<std::size_t, std::size_t> Find(std::size_t index) const {
    std::size_t at = 0, step = 1;
    while (step * 2 < counts_.size()) step *= 2;
    for (; step > 0; step /= 2) {
      if (at + step < counts_.size() && counts_[at + step] <= index) {
        at += step;
        index -= counts_[at];
      }
    }
    return {at, index};
  }

  std::vector<Block> blocks_;        // none empty
  std::vector<T> lasts_;             // a copy of each block's last entry
  std::vector<std::size_t> counts_;  // Fenwick tree over the block sizes, 1-based
  std::size_t count_ = 0;
};

// How KeyWord reads letters.
enum class LetterCase { kExact, kFolded };

// The 8 bytes of text from `skip` on (A-Z as a-z when folded), zeros past
// its end, packed so that comparing two words as numbers orders them as
// their bytes. Unequal words order their texts; equal words say nothing.
std::uint64_t KeyWord(std::string_view text, std::size_t skip, LetterCase letters);

// The length of a prefix shared by every text noted so far (all of the
// first text, at first). When a text shares less, the length drops to what
// it shares and the caller remakes its words; once such remaking has cost
// more than two entries for each one noted, the length drops at least by
// half each time instead, so that texts sent to shorten it step by step
// cost a few passes over the entries, not one per text.
class SharedPrefix {
 public:
  // Notes a text about to join the others. True when the length dropped:
  // the caller remakes the words made with the old length, and tells how
  // many with Remade.
  bool Note(std::string_view text);
  void Remade(std::size_t entries) { remade_ += entries; }
  std::size_t length() const { return length_; }

 private:
  std::string_view first_;  // an item's url: it outlives the list
  std::size_t length_ = 0;
  std::size_t noted_ = 0;
  std::size_t remade_ = 0;  // entries whose words were remade
};

}  // namespace crawlbench
