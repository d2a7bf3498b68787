#include "listblast/engine/engine_table.h"

#include <array>
#include <cstddef>
#include <cstdio>
#include <string_view>

namespace listblast {

int EngineTable::FindEngine(const std::string& name) const {
  for (std::size_t i = 0; i < names_.size(); ++i)
    if (names_[i] == name) return static_cast<int>(i);
  return -1;
}

EngineRow EngineTable::Row(int n) const {
  return EngineRow{Name(n), Request(n), Categories(n), SubmitPage(n), Flags(n)};
}

void EngineTable::Append(std::string name, std::string request, std::string categories, std::string homepage,
                         std::string submitpage, std::string flags) {
  names_.push_back(std::move(name));
  requests_.push_back(std::move(request));
  categories_.push_back(std::move(categories));
  homepages_.push_back(std::move(homepage));
  submitpages_.push_back(std::move(submitpage));
  flags_.push_back(std::move(flags));
}

void EngineTable::Clear() {
  names_.clear();
  requests_.clear();
  categories_.clear();
  homepages_.clear();
  submitpages_.clear();
  flags_.clear();
}

namespace {

constexpr std::size_t npos = std::string_view::npos;
// A value ends this many characters before the key that follows it: the
// CR LF that ends its line.
constexpr std::size_t kLineEndLength = 2;

enum Key { kEngine, kRequest, kCategories, kHomePage, kSubmitPage, kMaxKeywords, kMaxChars, kFlag, kKeyCount };
constexpr std::array<std::string_view, kKeyCount> kKeys = {
    "ENGINE=", "REQUEST=", "CATEGORIES=", "HOMEPAGE=", "SUBMITPAGE=", "MAXKEYWORDS=", "MAXCHARS=", "FLAG="};

// Finds each key's first occurrence at or after a start offset. The start
// only moves forward, so a position found earlier that still lies at or
// after the start is the answer again, and a key missing once stays
// missing: each key's text is scanned about once over the whole file.
class KeyFinder {
 public:
  explicit KeyFinder(std::string_view text) : text_(text) { known_.fill(kUnknown); }
  std::size_t Find(Key k, std::size_t from) {
    std::size_t& p = known_[k];
    if (p == npos) return npos;
    if (p == kUnknown || p < from) p = text_.find(kKeys[k], from);
    return p;
  }

 private:
  static constexpr std::size_t kUnknown = npos - 1;
  std::string_view text_;
  std::array<std::size_t, kKeyCount> known_;
};

// The text after key `k` at `at` up to two characters before `next`; empty
// when either key is missing or the span would be negative.
std::string ValueBetween(std::string_view text, Key k, std::size_t at, std::size_t next) {
  if (at == npos || next == npos) return {};
  std::size_t start = at + kKeys[k].size();
  if (next < start + kLineEndLength) return {};
  return std::string(text.substr(start, next - kLineEndLength - start));
}

}  // namespace

void ParseEngineText(const std::string& text_in, EngineTable& table, const LoadProgress& progress) {
  std::string_view text(text_in);
  KeyFinder finder(text);
  // R, the text still to read, is text.substr(r). Text before the first
  // "ENGINE=" is ignored; a file without one holds no engines.
  std::size_t r = finder.Find(kEngine, 0);
  int count = 0;
  while (r != npos) {
    // A record ends at the next "ENGINE=": a key found beyond it belongs
    // to a later record and counts as missing here, so a record without
    // "FLAG=" never takes (and loses) the next record's.
    const std::size_t next = finder.Find(kEngine, r + kKeys[kEngine].size());
    std::array<std::size_t, kKeyCount> at{};
    at[kEngine] = r;
    for (int k = kRequest; k < kKeyCount; ++k) {
      at[k] = finder.Find(static_cast<Key>(k), r);
      if (next != npos && at[k] != npos && at[k] >= next) at[k] = npos;
    }

    std::string name = ValueBetween(text, kEngine, at[kEngine], at[kRequest]);
    std::string request = ValueBetween(text, kRequest, at[kRequest], at[kCategories]);
    std::string categories = ValueBetween(text, kCategories, at[kCategories], at[kHomePage]);
    std::string homepage = ValueBetween(text, kHomePage, at[kHomePage], at[kSubmitPage]);
    std::string submitpage = ValueBetween(text, kSubmitPage, at[kSubmitPage], at[kMaxKeywords]);
    // "MAXKEYWORDS=" and "MAXCHARS=" only delimit their neighbours.

    // The flags run from "FLAG=" to the next "ENGINE=" or the end.
    std::string flags;
    if (at[kFlag] != npos) {
      std::size_t start = at[kFlag] + kKeys[kFlag].size();
      flags = std::string(text.substr(start, next == npos ? npos : next - start));
    }
    table.Append(name, std::move(request), std::move(categories), std::move(homepage), std::move(submitpage),
                 std::move(flags));
    ++count;
    if (progress) progress(name, count);
    r = next;
  }
}

bool LoadEngineFile(const std::string& path, EngineTable& table, const LoadProgress& progress) {
  // Read with the C library so that a folder or a failing disk counts as
  // unreadable (a stream would just deliver no text).
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  std::string text;
  char buf[1 << 16];
  std::size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) text.append(buf, n);
  bool failed = std::ferror(f) != 0;
  std::fclose(f);
  if (failed) return false;
  ParseEngineText(text, table, progress);
  return true;
}

}  // namespace listblast
