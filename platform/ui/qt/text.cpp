// Windows-1252 <-> Unicode for the Qt backend, and mnemonic labels.
//
// Programs hold 8-bit Windows-1252 text; Qt holds UTF-16. One 256-entry
// table maps each byte to its character: 0x00-0x7F and 0xA0-0xFF are the
// same numbers in Unicode (Latin-1), 0x80-0x9F are the code page's own
// (0x80 the euro sign, 0x93/0x94 curly quotes, ...). The five bytes the
// code page leaves undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D) map to the C1
// control characters of the same number, as Windows itself converts them;
// so every byte survives a round trip, and a program's binary-ish text
// (a control character in a list cell) is never changed by being shown.
// Going back, a character the code page lacks becomes '?'.
#include <QString>

#include <array>

#include "platform/ui/qt/parts.h"

namespace plat::ui::qt {

namespace {

// 0x80-0x9F of Windows-1252; the undefined ones keep their own number.
constexpr std::array<char16_t, 32> kHigh = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  // 80-87
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,  // 88-8F
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90-97
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,  // 98-9F
};

constexpr std::array<char16_t, 256> make_table() {
  std::array<char16_t, 256> t{};
  for (int b = 0; b < 256; ++b) t[static_cast<std::size_t>(b)] = static_cast<char16_t>(b);
  for (std::size_t i = 0; i < kHigh.size(); ++i) t[0x80 + i] = kHigh[i];
  return t;
}
constexpr std::array<char16_t, 256> kToUnicode = make_table();

constexpr char kUnmapped = '?';

// The byte for a character of 0x80-0x9F's table, or nullopt-like -1.
int high_byte(char16_t c) {
  for (std::size_t i = 0; i < kHigh.size(); ++i)
    if (kHigh[i] == c) return static_cast<int>(0x80 + i);
  return -1;
}

}  // namespace

QString from_ansi(const std::string& s) {
  QString out;
  out.resize(static_cast<qsizetype>(s.size()));
  QChar* p = out.data();
  for (std::size_t i = 0; i < s.size(); ++i) p[i] = QChar(kToUnicode[static_cast<unsigned char>(s[i])]);
  return out;
}

std::string to_ansi(const QString& s) {
  std::string out;
  out.reserve(static_cast<std::size_t>(s.size()));
  bool after_high = false;
  for (QChar qc : s) {
    const char16_t c = qc.unicode();
    // A surrogate pair is one character: one '?' for both halves.
    const bool pair_end = after_high && qc.isLowSurrogate();
    after_high = qc.isHighSurrogate();
    if (pair_end) continue;
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) {
      out += static_cast<char>(c);
    } else if (int b = high_byte(c); b >= 0) {
      out += static_cast<char>(b);
    } else {
      out += kUnmapped;
    }
  }
  return out;
}

QString label(const std::string& s, bool no_prefix) {
  QString t = from_ansi(s);
  if (no_prefix) t.replace(QLatin1Char('&'), QLatin1String("&&"));
  return t;
}

}  // namespace plat::ui::qt
