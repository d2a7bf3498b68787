// Long lists: the row container against a plain vector through inserts and
// deletes that split and empty its blocks, and 100,000 rows into a sorted
// list (which used to take minutes under AddressSanitizer).
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/ui/backend.h"
#include "platform/ui/ui.h"

namespace plat::ui {
namespace {

using detail::Row;
using detail::RowList;

Row row(int v) {
  Row r;
  r.sub = {std::to_string(v)};
  r.data = v;
  return r;
}

std::vector<std::intptr_t> contents(const RowList& l) {
  std::vector<std::intptr_t> v;
  for (const Row& r : l) v.push_back(r.data);
  return v;
}

// A small deterministic generator, so a failure repeats.
struct Lcg {
  std::uint32_t s = 12345;
  std::uint32_t next() { return s = s * 1103515245u + 12345u; }
};

TEST(UiRowList, InsertsAndDeletesAnywhereMatchAVector) {
  RowList list;
  std::vector<std::intptr_t> ref;
  Lcg g;
  const int n = static_cast<int>(RowList::kBlockRows) * 5;
  // Grow at the front, the back and random places: blocks split.
  for (int i = 0; i < n; ++i) {
    std::size_t at = i % 3 == 0 ? 0 : i % 3 == 1 ? ref.size() : g.next() % (ref.size() + 1);
    list.insert(at, row(i));
    ref.insert(ref.begin() + static_cast<std::ptrdiff_t>(at), i);
  }
  ASSERT_EQ(list.size(), ref.size());
  EXPECT_EQ(contents(list), ref);
  for (std::size_t i = 0; i < ref.size(); i += 97) EXPECT_EQ(list[i].data, ref[i]) << i;
  const RowList copy = list;
  const std::vector<std::intptr_t> copy_ref = ref;
  // Shrink to nothing: blocks empty and go.
  while (!ref.empty()) {
    std::size_t at = g.next() % ref.size();
    list.erase(at);
    ref.erase(ref.begin() + static_cast<std::ptrdiff_t>(at));
    if (ref.size() % 500 == 0) {
      ASSERT_EQ(contents(list), ref);
    }
  }
  EXPECT_TRUE(list.empty());
  EXPECT_TRUE(copy.size() > RowList::kBlockRows);
  EXPECT_EQ(contents(copy), copy_ref);  // a copy keeps its own rows
  EXPECT_TRUE(list.begin() == list.end());
  list.insert(0, row(7));  // usable again after emptying
  EXPECT_EQ(contents(list), (std::vector<std::intptr_t>{7}));
}

TEST(UiSortedList, HundredThousandRowsEndUpSortedAndEachAddSaysWhere) {
  constexpr int kRows = 100'000;
  Template t;
  t.width = t.height = 200;
  t.controls = {list_box(3, {0, 0, 200, 200}, kSort)};
  Hwnd h = create_dialog(t, nullptr, 0, false);
  ASSERT_NE(h, 0u);
  Lcg g;
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < kRows; ++i) {
    // Mixed case and repeated keys: the order ignores case and keeps equal
    // keys in the order they came.
    const std::uint32_t k = g.next() % 50'000;
    std::string text = (k % 2 ? "Engine " : "engine ") + std::to_string(k);
    const int at = list_add(h, 3, text);
    ASSERT_GE(at, 0);
    list_set_data(h, 3, at, i);
    if (i % 1000 == 0) {
      ASSERT_EQ(list_get_text(h, 3, at), text) << i;
    }
  }
  const auto took = std::chrono::steady_clock::now() - start;
  ASSERT_EQ(list_count(h, 3), kRows);
  std::string prev;
  std::intptr_t prev_data = -1;
  for (int i = 0; i < kRows; ++i) {
    std::string s = list_get_text(h, 3, i);
    std::string a = s, b = prev;
    std::transform(a.begin(), a.end(), a.begin(), ::tolower);
    std::transform(b.begin(), b.end(), b.begin(), ::tolower);
    ASSERT_LE(b, a) << i;
    if (a == b) {
      ASSERT_LT(prev_data, list_get_data(h, 3, i)) << i;  // equal keys keep their order
    }
    prev = s;
    prev_data = list_get_data(h, 3, i);
  }
  // Generous for a sanitizer build on a shared machine; the vector this
  // replaced needed minutes there.
  EXPECT_LT(std::chrono::duration_cast<std::chrono::seconds>(took).count(), 30);
  destroy_window(h);
}

}  // namespace
}  // namespace plat::ui
