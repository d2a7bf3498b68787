// Case-insensitive helpers used by every part of the crawler: tag matching,
// extension filters, exclude masks and the searches in the tree and list.
// Only ASCII letters fold; every other byte compares as itself.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace crawlbench {

// True when the first n characters of a and b are equal ignoring ASCII case;
// false as soon as either string ends (NUL) before n characters were
// compared; true when n <= 0.
bool StrNICmpN(const char* a, const char* b, long n);

// Position of the first match of pattern in text ignoring case, or nullptr
// when text is empty or nothing matches. An empty pattern matches at 0.
const char* StrIStr(const char* text, const char* pattern);

// The same over std::string: npos when nothing matches.
std::size_t StrIStr(const std::string& text, const std::string& pattern);

// Orders a and b as their bytes would with A-Z folded to a-z (bytes
// compared unsigned, a prefix first): <0, 0 or >0. Nothing is copied.
int CompareIgnoringCase(std::string_view a, std::string_view b);

}  // namespace crawlbench
