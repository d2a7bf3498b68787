// The tree and the file list keep their order over thousands of inserts and
// deletes: enough to split and empty their blocks, with texts whose shared
// prefix shrinks midway (the words compared first are then remade), twins
// that differ only in case, bytes above 0x7F, and texts that differ only
// past their first 8 bytes after the shared prefix.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "crawlbench/engine/strings.h"
#include "crawlbench/engine/thread_hub.h"
#include "crawlbench/engine/views.h"

namespace crawlbench {
namespace {

// A fixed pseudo-random sequence (the runs are the same every time).
class Sequence {
 public:
  std::uint32_t Next(std::uint32_t below) {
    state_ = state_ * 6364136223846793005ULL + 1442695040888963407ULL;
    return static_cast<std::uint32_t>(state_ >> 33) % below;
  }

 private:
  std::uint64_t state_ = 42;
};

// Urls in phases: one folder, then a second folder, then a second host,
// then mixed case and long common tails, so the prefix shared by all of
// them shrinks three times while the lists are already large.
std::vector<std::string> Urls(int count) {
  Sequence seq;
  const char* const heads[] = {"http://host/docs/a", "http://host/docs/b", "http://other/", "http://HOST/Docs/A",
                               "http://host/docs/a/long/common/tail/"};
  std::vector<std::string> out;
  for (int i = 0; i < count; ++i) {
    const int phase = i * 5 / count;
    std::string u = heads[phase] + std::to_string(seq.Next(count / 3 + 1));
    if (seq.Next(7) == 0) u += "\xE9";  // a byte above 0x7F sorts after every letter
    if (seq.Next(5) == 0) u += "X";
    out.push_back(u + ".zip");
  }
  return out;
}

bool FoldedLess(const std::string& a, const std::string& b) { return CompareIgnoringCase(a, b) < 0; }

std::vector<std::string> RowsOf(const CFileList& files) {
  std::vector<std::string> out;
  for (std::size_t i = 0; i < files.Count(); ++i) out.emplace_back(files.At(i).text);
  return out;
}

TEST(CompareIgnoringCase, OrdersAsFoldedBytes) {
  struct Case {
    const char* a;
    const char* b;
    int sign;
  };
  const Case cases[] = {
      {"", "", 0},
      {"abc", "ABC", 0},
      {"abc", "abd", -1},
      {"ab", "abc", -1},                                          // a prefix first
      {"http://host/ab12345678Z", "HTTP://HOST/AB12345678y", 1},  // differs past a whole word
      {"a\xE9", "az", 1},                                         // bytes compare unsigned
      {"[", "a", -1},                                             // only letters fold: '[' < 'a'
      {"[", "A", -1},
  };
  for (const Case& c : cases) {
    const int got = CompareIgnoringCase(c.a, c.b);
    EXPECT_EQ((got > 0) - (got < 0), c.sign) << c.a << " / " << c.b;
    const int back = CompareIgnoringCase(c.b, c.a);
    EXPECT_EQ((back > 0) - (back < 0), -c.sign) << c.b << " / " << c.a;
  }
}

TEST(Views, FileListKeepsItsOrderThroughInsertsAndDeletes) {
  const std::vector<std::string> urls = Urls(3000);
  std::vector<std::unique_ptr<CUrlItem>> items;
  CFileList files;
  std::size_t notified = SIZE_MAX;
  files.on_change = [&notified](CFileList::Change c, std::size_t row) {
    if (c == CFileList::Change::kInserted) notified = row;
  };
  std::vector<std::string> expected;  // insertion order, then a stable sort
  Sequence seq;
  for (const std::string& u : urls) {
    items.push_back(std::make_unique<CUrlItem>(u));
    const std::size_t at = files.Insert(items.back().get());
    ASSERT_EQ(files.At(at).item, items.back().get());
    ASSERT_EQ(notified, at);
    // Rows equal ignoring case keep the order they came in.
    auto place = std::upper_bound(expected.begin(), expected.end(), u, FoldedLess);
    ASSERT_EQ(static_cast<std::size_t>(place - expected.begin()), at) << u;
    expected.insert(place, u);
    if (seq.Next(4) == 0) {
      const std::size_t gone = seq.Next(static_cast<std::uint32_t>(expected.size()));
      files.Delete(gone);
      expected.erase(expected.begin() + static_cast<long>(gone));
    }
  }
  EXPECT_EQ(RowsOf(files), expected);
  // Emptied from the front (every block goes), then filled again.
  while (files.Count() > 0) files.Delete(0);
  for (std::size_t i = 0; i < 600; ++i) files.Insert(items[i].get());
  std::vector<std::string> again(urls.begin(), urls.begin() + 600);
  std::stable_sort(again.begin(), again.end(), FoldedLess);
  EXPECT_EQ(RowsOf(files), again);
}

// The children of `parent` are `want` (by text as bytes, equal texts by
// their making), and each one's neighbours agree.
struct Child {
  std::string text;
  NodeHandle node;
};
void ExpectChildren(const CUrlList& tree, NodeHandle parent, std::vector<Child> want) {
  std::stable_sort(want.begin(), want.end(), [](const Child& a, const Child& b) { return a.text < b.text; });
  const std::vector<NodeHandle> got = tree.Children(parent);
  ASSERT_EQ(got.size(), want.size());
  EXPECT_EQ(tree.FirstChild(parent), got.empty() ? 0 : got[0]);
  for (std::size_t k = 0; k < got.size(); ++k) {
    ASSERT_EQ(got[k], want[k].node) << k;
    EXPECT_EQ(tree.PrevSibling(got[k]), k == 0 ? 0 : got[k - 1]);
    EXPECT_EQ(tree.NextSibling(got[k]), k + 1 == got.size() ? 0 : got[k + 1]);
  }
}

TEST(Views, TreeKeepsEachParentsChildrenInByteOrder) {
  const std::vector<std::string> urls = Urls(2400);
  std::vector<std::unique_ptr<CUrlItem>> items;
  CUrlList tree;
  auto insert = [&](NodeHandle parent, const std::string& url) {
    items.push_back(std::make_unique<CUrlItem>(url));
    return tree.Insert(parent, *items.back(), kImageNotExplored);
  };
  const NodeHandle site = insert(0, "http://host/");
  const NodeHandle docs = insert(site, "http://host/docs/");
  std::vector<Child> under_site{{"http://host/docs/", docs}}, under_docs;
  for (std::size_t i = 0; i < urls.size(); ++i) {
    if (i % 2 == 0)
      under_site.push_back({urls[i], insert(site, urls[i])});
    else
      under_docs.push_back({urls[i], insert(docs, urls[i])});
  }
  ExpectChildren(tree, site, under_site);
  ExpectChildren(tree, docs, under_docs);
  ExpectChildren(tree, 0, {{"http://host/", site}});
  // Deleting docs takes its children and leaves the site's others.
  ASSERT_TRUE(tree.Delete(docs));
  EXPECT_EQ(tree.Count(), 1 + under_site.size() - 1);
  EXPECT_EQ(tree.Children(docs), std::vector<NodeHandle>{});
  under_site.erase(under_site.begin());
  ExpectChildren(tree, site, under_site);
}

}  // namespace
}  // namespace crawlbench
