#include "crawlbench/engine/item_array.h"

namespace crawlbench {

bool CUrlItemArray::Add(CUrlItem* item) {
  if (item == nullptr) return false;
  plat::TimedLock lock(mu_, kListLockWait);
  if (!lock.owns()) return false;
  if (!index_.Insert(item->url, items_.size())) return false;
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
  items_.pop_back();
  index_.Erase(out->url);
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

bool CUrlItemArray::Contains(const std::string& url) {
  plat::TimedLock lock(mu_, kListLockWait);
  return lock.owns() && index_.Find(url) != nullptr;
}

}  // namespace crawlbench
