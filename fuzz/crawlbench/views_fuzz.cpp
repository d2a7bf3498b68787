// Arbitrary texts inserted into and deleted from the file list and the
// tree: the order must stay the one a plain sort gives (the list ignoring
// case, the tree by bytes), whatever bytes the texts hold. Input: records
// of one command byte and a text up to the next '\n'.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "crawlbench/engine/strings.h"
#include "crawlbench/engine/views.h"

namespace {

// Texts short enough that many share prefixes and blocks fill and split.
constexpr std::size_t kMaxRecords = 4000;

struct Made {
  std::string text;
  crawlbench::NodeHandle node;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<std::unique_ptr<crawlbench::CUrlItem>> items;
  crawlbench::CFileList files;
  crawlbench::CUrlList tree;
  std::vector<std::string> rows;
  std::vector<Made> nodes;
  const char* p = reinterpret_cast<const char*>(data);
  const char* end = p + size;
  while (p < end && items.size() < kMaxRecords) {
    const unsigned char command = static_cast<unsigned char>(*p++);
    const char* eol = std::find(p, end, '\n');
    std::string text(p, eol);
    p = eol == end ? end : eol + 1;
    if (command % 4 == 3 && !rows.empty()) {
      const std::size_t gone = (command / 4) % rows.size();
      files.Delete(gone);
      rows.erase(rows.begin() + static_cast<long>(gone));
      continue;
    }
    items.push_back(std::make_unique<crawlbench::CUrlItem>(text));
    const std::size_t at = files.Insert(items.back().get());
    auto place = std::upper_bound(rows.begin(), rows.end(), text, [](const std::string& a, const std::string& b) {
      return crawlbench::CompareIgnoringCase(a, b) < 0;
    });
    if (static_cast<std::size_t>(place - rows.begin()) != at) __builtin_trap();
    rows.insert(place, text);
    nodes.push_back({text, tree.Insert(0, *items.back(), 0)});
  }
  for (std::size_t i = 0; i < rows.size(); ++i)
    if (files.At(i).text != rows[i]) __builtin_trap();
  std::stable_sort(nodes.begin(), nodes.end(), [](const Made& a, const Made& b) { return a.text < b.text; });
  const std::vector<crawlbench::NodeHandle> top = tree.Children(0);
  if (top.size() != nodes.size()) __builtin_trap();
  for (std::size_t i = 0; i < top.size(); ++i)
    if (top[i] != nodes[i].node) __builtin_trap();
  return 0;
}
