// CUrlItemArray: item pointers in insertion order with a url-to-index map,
// under one mutex waited for at most 1000 ms. The map (url_table.h) holds
// indexes only and reads each key from its item, so a list adds no copy of
// any url. A list never owns its items
// except through DeleteAll. On a lock time-out an operation silently does
// nothing (Add), gives none (GetAt) or false (PopLast).
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "crawlbench/engine/url_item.h"
#include "crawlbench/engine/url_table.h"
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
  bool Contains(std::string_view url);

 private:
  // The url of the item at a map reference (an index into items_).
  struct UrlAt {
    const std::vector<CUrlItem*>& items;
    std::string_view operator()(std::uintptr_t index) const { return items[index]->url; }
  };

  plat::Mutex mu_;
  std::vector<CUrlItem*> items_;
  UrlHashTable index_;
  std::atomic<std::size_t> count_{0};
};

}  // namespace crawlbench
