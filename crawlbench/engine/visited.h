// CVisitedSet: every URL the explorers turned into an item during the run,
// compared exactly. One per program; never cleared while it runs.
//
// The URLs are kept once each in an arena and found through a
// UrlHashTable (url_table.h): 17 buckets keyed by h*33+c.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "crawlbench/engine/url_table.h"
#include "platform/thread.h"

namespace crawlbench {

inline constexpr plat::Millis kListLockWait{1000};

class CVisitedSet {
 public:
  // Reads under the same lock (waiting as long as it takes), so a lookup is
  // safe while another thread adds.
  bool Contains(std::string_view url) const;
  // Waits at most 1000 ms for the lock; on time-out the URL is silently
  // not added.
  void Add(std::string_view url);
  std::size_t Count() const;

 private:
  mutable plat::Mutex mu_;
  UrlArena urls_;
  UrlHashTable table_;
};

}  // namespace crawlbench
