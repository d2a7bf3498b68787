/*
 * Case-insensitive comparison and search over ASCII, built on Fold, which lowers only A to Z.
 * StrIStr scans the text and confirms each candidate with StrNICmpN; CompareIgnoringCase orders
 * two views without copying.
 */
#include "crawlbench/engine/strings.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace crawlbench {

namespace {
inline unsigned char Fold(unsigned char c) { return (c >= 'A' && c <= 'Z') ? c + ('a' - 'A') : c; }
}  // namespace

bool StrNICmpN(const char* a, const char* b, long n) {
  for (long i = 0; i < n; ++i) {
    unsigned char ca = static_cast<unsigned char>(a[i]);
    unsigned char cb = static_cast<unsigned char>(b[i]);
    // A NUL on either side before n characters means one string is shorter, so no match.
    if (ca == 0 || cb == 0) return false;
    if (Fold(ca) != Fold(cb)) return false;
  }
  return true;
}

const char* StrIStr(const char* text, const char* pattern) {
  if (text == nullptr || *text == 0) return nullptr;
  long len = 0;
  while (pattern[len] != 0) ++len;
  unsigned char first = Fold(static_cast<unsigned char>(pattern[0]));
  for (const char* p = text; *p != 0; ++p) {
    // Cheap first-byte test before the full compare.
    if (len > 0 && Fold(static_cast<unsigned char>(*p)) != first) continue;
    // An empty pattern has len 0, and StrNICmpN with n of 0 is true, so it matches at the first
    // character of a non-empty text.
    if (StrNICmpN(p, pattern, len)) return p;
  }
  return nullptr;
}

std::size_t StrIStr(const std::string& text, const std::string& pattern) {
  const char* p = StrIStr(text.c_str(), pattern.c_str());
  return p == nullptr ? std::string::npos : static_cast<std::size_t>(p - text.c_str());
}

int CompareIgnoringCase(std::string_view a, std::string_view b) {
  const std::size_t n = std::min(a.size(), b.size());
  std::size_t i = 0;
  // Equal bytes are equal folded, so whole words that match are skipped;
  // folding starts at the first word that differs.
  for (std::uint64_t x = 0, y = 0; i + sizeof x <= n; i += sizeof x) {
    std::memcpy(&x, a.data() + i, sizeof x);
    std::memcpy(&y, b.data() + i, sizeof y);
    if (x != y) break;
  }
  for (; i < n; ++i) {
    const unsigned char ca = Fold(static_cast<unsigned char>(a[i]));
    const unsigned char cb = Fold(static_cast<unsigned char>(b[i]));
    if (ca != cb) return ca < cb ? -1 : 1;
  }
  return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

}  // namespace crawlbench
