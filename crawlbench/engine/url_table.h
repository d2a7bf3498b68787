// The URL tables under the visited set and the item lists: string keys
// spread over 17 buckets by UrlHash (h*33 + c), each bucket a flat table of
// slots probed in a row (open addressing). A slot holds a 64-bit hash of
// the key and a reference; the table keeps no key text of its own: the
// owner turns a reference back into its key (an item's url, or a URL kept
// in a UrlArena), so every URL is stored once however many tables hold it.
//
//   UrlArena arena;
//   UrlHashTable table;
//   const char* kept = arena.Store(url);
//   table.Insert(url, reinterpret_cast<std::uintptr_t>(kept), UrlArena::KeyOf);
//   table.Insert(url, UrlArena::KeyOf, [&] { return ref_of_a_new_copy; });
//   table.Find(url, UrlArena::KeyOf);  // the slot, or nullptr
//
// No locking here: the owners hold their own mutex.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string_view>
#include <vector>

namespace crawlbench {

inline constexpr std::size_t kUrlHashBuckets = 17;

// h*33 + c over the bytes, from 0: picks a key's bucket.
std::uint32_t UrlHash(std::string_view s);
// The hash a bucket probes by: all 64 bits mixed, seeded once per process
// (so a page cannot be built to pile its links onto one run of slots),
// never 0 (0 marks an empty slot).
std::uint64_t UrlSlotHash(std::string_view s);

// One bucket: slots in a power-of-two array, at most three quarters full.
// Linear probing keeps a lookup within a cache line or two; erasing shifts
// the following run back, so no tombstones build up.
class UrlSlots {
 public:
  struct Slot {
    std::uint64_t hash = 0;  // 0: empty
    std::uintptr_t ref = 0;
  };

  // The slot holding key, or nullptr. key_of(ref) gives a slot's key.
  template <typename KeyOf>
  const Slot* Find(std::string_view key, std::uint64_t hash, const KeyOf& key_of) const {
    std::size_t at = 0;
    return Locate(key, hash, key_of, at) ? &slots_[at] : nullptr;
  }
  // Stores make_ref() for key unless key is there already (then false,
  // and make_ref is not called).
  template <typename KeyOf, typename MakeRef>
  bool Insert(std::string_view key, std::uint64_t hash, const KeyOf& key_of, const MakeRef& make_ref) {
    std::size_t at = 0;
    if (Locate(key, hash, key_of, at)) return false;
    if ((count_ + 1) * kLoadDenominator > slots_.size() * kLoadNumerator) {
      Grow();
      at = FreeSlotFor(hash);
    }
    slots_[at] = Slot{hash, make_ref()};
    ++count_;
    return true;
  }
  // False when key is not there.
  template <typename KeyOf>
  bool Erase(std::string_view key, std::uint64_t hash, const KeyOf& key_of) {
    std::size_t at = 0;
    if (!Locate(key, hash, key_of, at)) return false;
    EraseAt(at);
    return true;
  }
  void Clear() {
    slots_.clear();
    slots_.shrink_to_fit();
    count_ = 0;
  }
  std::size_t size() const { return count_; }

 private:
  // A new bucket starts small: most runs see a few hundred URLs.
  static constexpr std::size_t kFirstSlots = 16;
  static constexpr std::size_t kLoadNumerator = 3;
  static constexpr std::size_t kLoadDenominator = 4;

  // True with at = the key's slot; false with at = the free slot that ends
  // its run (meaningless while the table has no slots).
  template <typename KeyOf>
  bool Locate(std::string_view key, std::uint64_t hash, const KeyOf& key_of, std::size_t& at) const {
    if (slots_.empty()) return false;
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
      const Slot& s = slots_[i];
      if (s.hash == 0 || (s.hash == hash && key_of(s.ref) == key)) {
        at = i;
        return s.hash != 0;
      }
    }
  }
  std::size_t FreeSlotFor(std::uint64_t hash) const;
  void Grow();
  void EraseAt(std::size_t at);

  std::vector<Slot> slots_;
  std::size_t count_ = 0;
};

// The 17 buckets. The same KeyOf must be passed to every call.
class UrlHashTable {
 public:
  using Slot = UrlSlots::Slot;

  template <typename KeyOf>
  const Slot* Find(std::string_view key, const KeyOf& key_of) const {
    return buckets_[UrlHash(key) % kUrlHashBuckets].Find(key, UrlSlotHash(key), key_of);
  }
  // False when key is there already.
  template <typename KeyOf>
  bool Insert(std::string_view key, std::uintptr_t ref, const KeyOf& key_of) {
    return Insert(key, key_of, [ref] { return ref; });
  }
  // Stores make_ref() for key unless key is there already (then false,
  // and make_ref is not called): one search where Find and Insert make
  // two.
  template <typename KeyOf, typename MakeRef>
  bool Insert(std::string_view key, const KeyOf& key_of, const MakeRef& make_ref) {
    if (!buckets_[UrlHash(key) % kUrlHashBuckets].Insert(key, UrlSlotHash(key), key_of, make_ref)) return false;
    ++count_;
    return true;
  }
  template <typename KeyOf>
  bool Erase(std::string_view key, const KeyOf& key_of) {
    if (!buckets_[UrlHash(key) % kUrlHashBuckets].Erase(key, UrlSlotHash(key), key_of)) return false;
    --count_;
    return true;
  }
  void Clear() {
    for (UrlSlots& b : buckets_) b.Clear();
    count_ = 0;
  }
  std::size_t size() const { return count_; }

 private:
  UrlSlots buckets_[kUrlHashBuckets];
  std::size_t count_ = 0;
};

// Keeps copies of strings in large blocks that never move and are freed
// together: one allocation per block rather than per URL. Each copy is its
// length (4 bytes) followed by its bytes; Store returns where it starts.
class UrlArena {
 public:
  const char* Store(std::string_view s);
  // The string a Store result (as a table reference) stands for.
  static std::string_view KeyOf(std::uintptr_t ref) {
    const char* at = reinterpret_cast<const char*>(ref);
    std::uint32_t n = 0;
    std::memcpy(&n, at, sizeof n);
    return {at + sizeof n, n};
  }
  void Clear();

 private:
  // A block holds a few thousand URLs: few blocks for a big site, little
  // waste for a small one. A longer string gets a block of its own size.
  static constexpr std::size_t kBlockBytes = 256 * 1024;
  std::vector<std::unique_ptr<char[]>> blocks_;
  std::size_t used_ = kBlockBytes;  // of the last block; full: none yet
};

}  // namespace crawlbench
