/*
 * Case-insensitive matching against fixed labels: a category label's index, and whether a URL
 * counts as empty.
 */
#include "listblast/engine/site_data.h"

#include <cstddef>

namespace listblast {

namespace {
bool EqualNoCase(const std::string& a, const char* b) {
  std::size_t i = 0;
  for (; i < a.size() && b[i] != '\0'; ++i) {
    unsigned char x = static_cast<unsigned char>(a[i]);
    unsigned char y = static_cast<unsigned char>(b[i]);
    if (x >= 'A' && x <= 'Z') x = static_cast<unsigned char>(x + 32);
    if (y >= 'A' && y <= 'Z') y = static_cast<unsigned char>(y + 32);
    if (x != y) return false;
  }
  return i == a.size() && b[i] == '\0';
}
}  // namespace

int CategoryIndex(const std::string& label) {
  for (int i = 0; i < kCategoryCount; ++i)
    if (EqualNoCase(label, kCategoryNames[static_cast<std::size_t>(i)])) return i;
  return -1;
}

bool UrlIsEmpty(const std::string& url) { return url.empty() || EqualNoCase(url, kEmptyUrlShown); }

}  // namespace listblast
