// Arbitrary bytes as a page: clean it, pull every link and resolve each
// against a page URL taken from the first line of the input (over https
// when that line starts with 's').
#include <cstddef>
#include <cstdint>
#include <string>

#include "crawlbench/engine/links.h"
#include "crawlbench/engine/url_item.h"
#include "crawlbench/engine/visited.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string input(reinterpret_cast<const char*>(data), size);
  std::size_t nl = input.find('\n');
  std::string page_url = "http://host:8080/a/b/c.htm";
  if (nl != std::string::npos && nl < 200) {
    page_url = (input[0] == 's' ? "https://" : "http://") + input.substr(0, nl);
    input.erase(0, nl + 1);
  }
  crawlbench::CUrlItem page(page_url);
  crawlbench::CVisitedSet visited;
  crawlbench::NormalizeWhitespace(input);
  const char* cursor = input.c_str();
  const char* end = cursor + input.size();
  std::string value;
  while (crawlbench::ExtractNextLink(cursor, value)) {
    if (cursor > end + 1 || value.size() > crawlbench::kMaxLinkLength) __builtin_trap();
    if (crawlbench::ResolveLink(page, value, visited)) {
      crawlbench::CUrlItem item(value);
      visited.Add(item.url);
      if (!visited.Contains(item.url)) __builtin_trap();
    }
  }
  return 0;
}
