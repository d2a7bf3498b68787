/*
 * Guards an arena and a UrlHashTable with one mutex. A URL is copied into the arena only when the
 * table does not hold it yet.
 */
#include "crawlbench/engine/visited.h"

#include <mutex>

namespace crawlbench {

bool CVisitedSet::Contains(std::string_view url) const {
  std::lock_guard lock(mu_);
  return table_.Find(url, UrlArena::KeyOf) != nullptr;
}

void CVisitedSet::Add(std::string_view url) {
  plat::TimedLock lock(mu_, kListLockWait);
  if (!lock.owns()) return;
  table_.Insert(url, UrlArena::KeyOf, [&] { return reinterpret_cast<std::uintptr_t>(urls_.Store(url)); });
}

std::size_t CVisitedSet::Count() const {
  std::lock_guard lock(mu_);
  return table_.size();
}

}  // namespace crawlbench
