// CVisitedSet: every URL the explorers turned into an item during the run,
// compared exactly. One per program; never cleared while it runs.
//
// A fixed table of 17 chains keyed by h*33+c.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <utility>

#include "platform/thread.h"

namespace crawlbench {

inline constexpr std::size_t kUrlHashBuckets = 17;
inline constexpr plat::Millis kListLockWait{1000};

std::uint32_t UrlHash(const std::string& s);

// The chained table shared by the visited set and the item lists: string
// keys with a value, 17 buckets, no locking of its own. Each chain is itself
// a hash table, so a chain grown long on a big site (a page of a million
// links gives 60,000 a chain) is searched in constant time rather than
// walked.
template <typename V>
class UrlHashTable {
 public:
  const V* Find(const std::string& key) const {
    const Chain& chain = buckets_[UrlHash(key) % kUrlHashBuckets];
    auto it = chain.find(key);
    return it == chain.end() ? nullptr : &it->second;
  }
  // False when the key was there already (the value is left alone).
  bool Insert(const std::string& key, V value) {
    bool inserted = buckets_[UrlHash(key) % kUrlHashBuckets].try_emplace(key, std::move(value)).second;
    if (inserted) ++count_;
    return inserted;
  }
  bool Erase(const std::string& key) {
    if (buckets_[UrlHash(key) % kUrlHashBuckets].erase(key) == 0) return false;
    --count_;
    return true;
  }
  void Clear() {
    for (auto& chain : buckets_) chain.clear();
    count_ = 0;
  }
  std::size_t size() const { return count_; }

 private:
  using Chain = std::unordered_map<std::string, V>;
  Chain buckets_[kUrlHashBuckets];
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
