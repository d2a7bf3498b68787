/*
 * Keeps the item vector and the url index in step under one timed lock. After each change, count_
 * is stored while the lock is still held, so GetCount can read it without locking.
 */
#include "crawlbench/engine/item_array.h"

namespace crawlbench {

bool CUrlItemArray::Add(CUrlItem* item) {
  if (item == nullptr) return false;
  plat::TimedLock lock(mu_, kListLockWait);
  if (!lock.owns()) return false;
  // The index is inserted before push_back, so items_.size() is the slot the item is about to
  // take. A duplicate url fails here and leaves the vector unchanged.
  if (!index_.Insert(item->url, items_.size(), UrlAt{items_})) return false;
  items_.push_back(item);
  count_.store(items_.size());
  return true;
}

CUrlItem* CUrlItemArray::GetAt(std::size_t index) {
  plat::TimedLock lock(mu_, kListLockWait);
  if (!lock.owns() || index >= items_.size()) return nullptr;
  return items_[index];
}

bool CUrlItemArray::PopLast(CUrlItem*& out) {
  plat::TimedLock lock(mu_, kListLockWait);
  if (!lock.owns() || items_.empty()) return false;
  out = items_.back();
  // The map entry is erased before pop_back because UrlAt reads the key through items_[index].
  index_.Erase(out->url, UrlAt{items_});
  items_.pop_back();
  count_.store(items_.size());
  return true;
}

void CUrlItemArray::DeleteAll() {
  plat::TimedLock lock(mu_, kListLockWait);
  if (!lock.owns()) return;
  for (CUrlItem* item : items_) delete item;
  items_.clear();
  index_.Clear();
  count_.store(0);
}

bool CUrlItemArray::Contains(std::string_view url) {
  plat::TimedLock lock(mu_, kListLockWait);
  return lock.owns() && index_.Find(url, UrlAt{items_}) != nullptr;
}

}  // namespace crawlbench
