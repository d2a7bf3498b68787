/*
 * Holds the two key hashes and the out-of-line parts of a bucket and of the arena. A bucket grows
 * by doubling and reinserting by stored hash, and erases by shifting entries back. The arena
 * bump-allocates length-prefixed copies in fixed blocks.
 */
#include "crawlbench/engine/url_table.h"

#include <random>

namespace crawlbench {

namespace {

constexpr std::uint64_t kMultiplier = 0x9E3779B97F4A7C15ULL;

// The final mix of MurmurHash3: every input bit reaches every output bit.
std::uint64_t Mix(std::uint64_t h) {
  h ^= h >> 33;
  h *= 0xFF51AFD7ED558CCDULL;
  h ^= h >> 33;
  h *= 0xC4CEB9FE1A85EC53ULL;
  h ^= h >> 33;
  return h;
}

std::uint64_t ProcessSeed() {
  static const std::uint64_t seed = [] {
    std::random_device rd;
    return (static_cast<std::uint64_t>(rd()) << 32) ^ rd();
  }();
  return seed;
}

}  // namespace

// Wraps modulo 2^32. Example: "ab" gives 97, then 97*33+98 = 3299.
std::uint32_t UrlHash(std::string_view s) {
  std::uint32_t h = 0;
  for (unsigned char c : s) h = h * 33 + c;
  return h;
}

std::uint64_t UrlSlotHash(std::string_view s) {
  // The length goes into the start value because the last word is zero-padded. Without it, keys
  // that differ only by trailing zero bytes would hash alike.
  std::uint64_t h = ProcessSeed() ^ (s.size() * kMultiplier);
  std::size_t i = 0;
  for (; i + sizeof(std::uint64_t) <= s.size(); i += sizeof(std::uint64_t)) {
    std::uint64_t word = 0;
    std::memcpy(&word, s.data() + i, sizeof word);
    h = (h ^ word) * kMultiplier;
    h ^= h >> 29;
  }
  if (i < s.size()) {
    std::uint64_t word = 0;
    std::memcpy(&word, s.data() + i, s.size() - i);
    h = (h ^ word) * kMultiplier;
  }
  h = Mix(h);
  return h == 0 ? 1 : h;
}

// This needs at least one empty slot, which the three-quarter load bound keeps; on a full table
// the probe would not end.
std::size_t UrlSlots::FreeSlotFor(std::uint64_t hash) const {
  const std::size_t mask = slots_.size() - 1;
  std::size_t i = hash & mask;
  while (slots_[i].hash != 0) i = (i + 1) & mask;
  return i;
}

void UrlSlots::Grow() {
  std::vector<Slot> old = std::move(slots_);
  // Slots carry their full hash, so entries move to the new size without reading their keys. No
  // duplicates can arise, so no comparison is needed.
  slots_.assign(old.empty() ? kFirstSlots : old.size() * 2, Slot{});
  for (const Slot& s : old)
    if (s.hash != 0) slots_[FreeSlotFor(s.hash)] = s;
}

void UrlSlots::EraseAt(std::size_t at) {
  // Walk the run after the freed slot; a slot whose home is not between
  // the hole and itself (cyclically) moves back into the hole.
  const std::size_t mask = slots_.size() - 1;
  std::size_t hole = at;
  for (std::size_t i = (hole + 1) & mask; slots_[i].hash != 0; i = (i + 1) & mask) {
    const std::size_t home = slots_[i].hash & mask;
    // Example with mask 15 and hole 14: an entry at 1 whose home is 15 stays, since 15 lies
    // cyclically between 14 and 1. If its home were 14, it would move into the hole.
    const bool stays = hole <= i ? (hole < home && home <= i) : (hole < home || home <= i);
    if (stays) continue;
    slots_[hole] = slots_[i];
    hole = i;
  }
  slots_[hole] = Slot{};
  --count_;
}

const char* UrlArena::Store(std::string_view s) {
  const std::uint32_t n = static_cast<std::uint32_t>(s.size());
  const std::size_t need = sizeof n + s.size();
  char* at = nullptr;
  if (need > kBlockBytes) {
    // A block of its own, put before the one being filled.
    auto own = std::make_unique<char[]>(need);
    at = own.get();
    // Putting a lone block before the last one keeps blocks_.back() the block being filled, so
    // used_ still counts its bytes.
    blocks_.insert(blocks_.empty() ? blocks_.end() : blocks_.end() - 1, std::move(own));
  } else {
    if (kBlockBytes - used_ < need) {
      blocks_.push_back(std::make_unique<char[]>(kBlockBytes));
      used_ = 0;
    }
    at = blocks_.back().get() + used_;
    used_ += need;
  }
  std::memcpy(at, &n, sizeof n);
  std::memcpy(at + sizeof n, s.data(), s.size());
  return at;
}

void UrlArena::Clear() {
  blocks_.clear();
  // Setting used_ to full makes the next small Store open a fresh block rather than write into a
  // freed one.
  used_ = kBlockBytes;
}

}  // namespace crawlbench
