// Byte classes and case-insensitive helpers over page, definition and
// report text (ASCII only: text is bytes of the ANSI code page, and no
// locale is consulted).
//
//   while (p < text.size() && IsSpace(text[p])) ++p;
//   if (StartsNoCase(text, p, "<a href")) ...
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

namespace queryhound {

constexpr std::array<unsigned char, 256> MakeLowerTable() {
  std::array<unsigned char, 256> t{};
  for (int i = 0; i < 256; ++i) t[i] = static_cast<unsigned char>(i >= 'A' && i <= 'Z' ? i + 32 : i);
  return t;
}
inline constexpr std::array<unsigned char, 256> kLower = MakeLowerTable();

// White space: blank, tab, line feed, vertical tab, form feed, carriage
// return (what isspace gives in the "C" locale).
constexpr bool IsSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
inline unsigned char Lower(char c) { return kLower[static_cast<unsigned char>(c)]; }

// True when `text` holds `prefix` at `at`, ignoring case.
inline bool StartsNoCase(std::string_view text, std::size_t at, std::string_view prefix) {
  if (at > text.size() || text.size() - at < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    if (Lower(text[at + i]) != Lower(prefix[i])) return false;
  }
  return true;
}

}  // namespace queryhound
