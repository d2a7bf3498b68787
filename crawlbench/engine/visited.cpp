#include "crawlbench/engine/visited.h"

#include <mutex>

namespace crawlbench {

std::uint32_t UrlHash(const std::string& s) {
  std::uint32_t h = 0;
  for (unsigned char c : s) h = h * 33 + c;
  return h;
}

bool CVisitedSet::Contains(const std::string& url) const {
  std::lock_guard lock(mu_);
  return table_.Find(url) != nullptr;
}

void CVisitedSet::Add(const std::string& url) {
  plat::TimedLock lock(mu_, kListLockWait);
  if (!lock.owns()) return;
  table_.Insert(url, 0);
}

std::size_t CVisitedSet::Count() const {
  std::lock_guard lock(mu_);
  return table_.size();
}

}  // namespace crawlbench
