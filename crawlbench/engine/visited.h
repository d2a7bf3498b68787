// CVisitedSet: every URL the explorers turned into an item during the run,
// compared exactly. One per program; never cleared while it runs.
//
// A fixed table of 17 chains keyed by h*33+c.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <utility>

#include "platform/thread.h"

namespace crawlbench {

inline constexpr std::size_t kUrlHashBuckets = 17;
inline constexpr plat::Millis kListLockWait{1000};

std::uint32_t UrlHash(const std::string& s);

// The chained table shared by the visited set and the item lists: string
// keys with a value, 17 buckets, no locking of its own. Each chain is kept
// ordered by (hash, key), so a chain grown long on a big site (a page of
// 100,000 links) is searched in log time rather than walked.
template <typename V>
class UrlHashTable {
 public:
  const V* Find(const std::string& key) const {
    KeyView k{UrlHash(key), key};
    const Chain& chain = buckets_[k.hash % kUrlHashBuckets];
    auto it = chain.find(k);
    return it == chain.end() ? nullptr : &it->second;
  }
  // False when the key was there already (the value is left alone).
  bool Insert(const std::string& key, V value) {
    std::uint32_t h = UrlHash(key);
    bool inserted = buckets_[h % kUrlHashBuckets].try_emplace(Key{h, key}, std::move(value)).second;
    if (inserted) ++count_;
    return inserted;
  }
  bool Erase(const std::string& key) {
    KeyView k{UrlHash(key), key};
    Chain& chain = buckets_[k.hash % kUrlHashBuckets];
    auto it = chain.find(k);
    if (it == chain.end()) return false;
    chain.erase(it);
    --count_;
    return true;
  }
  void Clear() {
    for (auto& chain : buckets_) chain.clear();
    count_ = 0;
  }
  std::size_t size() const { return count_; }

 private:
  struct Key {
    std::uint32_t hash;
    std::string text;
  };
  struct KeyView {
    std::uint32_t hash;
    std::string_view text;
  };
  struct Less {
    using is_transparent = void;
    template <typename A, typename B>
    bool operator()(const A& a, const B& b) const {
      if (a.hash != b.hash) return a.hash < b.hash;
      return std::string_view(a.text) < std::string_view(b.text);
    }
  };
  using Chain = std::map<Key, V, Less>;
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
