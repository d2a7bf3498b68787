// CVisitedSet: every URL the explorers turned into an item during the run,
// compared exactly. One per program; never cleared while it runs.
//
// A fixed table of 17 chains keyed by h*33+c. Each entry keeps its full
// hash so a lookup compares strings only when the hashes agree; the chains
// get long on big sites and this keeps them cheap to walk.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "platform/thread.h"

namespace crawlbench {

inline constexpr std::size_t kUrlHashBuckets = 17;
inline constexpr plat::Millis kListLockWait{1000};

std::uint32_t UrlHash(const std::string& s);

// The chained table shared by the visited set and the item lists: string
// keys with a value, 17 buckets, no locking of its own.
template <typename V>
class UrlHashTable {
 public:
  const V* Find(const std::string& key) const {
    std::uint32_t h = UrlHash(key);
    for (const Entry& e : buckets_[h % kUrlHashBuckets])
      if (e.hash == h && e.key == key) return &e.value;
    return nullptr;
  }
  // False when the key was there already (the value is left alone).
  bool Insert(const std::string& key, V value) {
    std::uint32_t h = UrlHash(key);
    auto& chain = buckets_[h % kUrlHashBuckets];
    for (const Entry& e : chain)
      if (e.hash == h && e.key == key) return false;
    chain.push_back(Entry{h, key, std::move(value)});
    ++count_;
    return true;
  }
  bool Erase(const std::string& key) {
    std::uint32_t h = UrlHash(key);
    auto& chain = buckets_[h % kUrlHashBuckets];
    for (std::size_t i = 0; i < chain.size(); ++i) {
      if (chain[i].hash == h && chain[i].key == key) {
        chain.erase(chain.begin() + static_cast<std::ptrdiff_t>(i));
        --count_;
        return true;
      }
    }
    return false;
  }
  void Clear() {
    for (auto& chain : buckets_) chain.clear();
    count_ = 0;
  }
  std::size_t size() const { return count_; }

 private:
  struct Entry {
    std::uint32_t hash;
    std::string key;
    V value;
  };
  std::vector<Entry> buckets_[kUrlHashBuckets];
  std::size_t count_ = 0;
};

class CVisitedSet {
 public:
  // Reads under the same lock (waiting as long as it takes), so a lookup is
  // safe while another thread adds.
  bool Contains(const std::string& url) const;
  // Waits at most 1000 ms for the lock; on time-out the URL is silently
  // not added.
  void Add(const std::string& url);
  std::size_t Count() const;

 private:
  mutable plat::Mutex mu_;
  UrlHashTable<char> table_;
};

}  // namespace crawlbench
