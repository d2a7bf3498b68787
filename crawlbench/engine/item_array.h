// CUrlItemArray: item pointers in insertion order with a url-to-index map,
// under one mutex waited for at most 1000 ms. A list never owns its items
// except through DeleteAll. On a lock time-out an operation silently does
// nothing (Add), gives none (GetAt) or false (PopLast).
#pragma once

#include <atomic>
#include <cstddef>
#include <vector>

#include "crawlbench/engine/url_item.h"
#include "crawlbench/engine/visited.h"
#include "platform/thread.h"

namespace crawlbench {

class CUrlItemArray {
 public:
  CUrlItemArray() = default;
  CUrlItemArray(const CUrlItemArray&) = delete;
  CUrlItemArray& operator=(const CUrlItemArray&) = delete;

  // Appends the item unless its url is in the list already. True when it
  // was appended.
  bool Add(CUrlItem* item);
  // Read without the lock, as a hint for loops and status lines.
  std::size_t GetCount() const { return count_.load(); }
  CUrlItem* GetAt(std::size_t index);
  // Takes the last item off the list (its url can then be added again).
  bool PopLast(CUrlItem*& out);
  // Deletes every item and empties the list.
  void DeleteAll();
  bool Contains(const std::string& url);

 private:
  plat::Mutex mu_;
  std::vector<CUrlItem*> items_;
  UrlHashTable<std::size_t> index_;
  std::atomic<std::size_t> count_{0};
};

}  // namespace crawlbench
