// Arbitrary text as a URL: splitting and classifying it, and the download
// name made from it, which must never name a place outside the folder.
#include <cstddef>
#include <cstdint>
#include <string>

#include "crawlbench/engine/harvest.h"
#include "crawlbench/engine/links.h"
#include "crawlbench/engine/url_item.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string url(reinterpret_cast<const char*>(data), size);
  crawlbench::CUrlItem item(url);
  if (item.kind == crawlbench::kKindFile) {
    for (int count : {0, 7}) {
      std::string path = crawlbench::DownloadPath("dl/", item.base_name, item.extension, count);
      std::string name = path.substr(3);
      if (name.find('/') != std::string::npos || name == "." || name == "..") __builtin_trap();
      for (char c : name)
        if (static_cast<unsigned char>(c) < 0x20) __builtin_trap();
    }
  }
  std::string copy = url;
  crawlbench::StripUrlTail(copy);
  crawlbench::PageDirectory(copy);
  return 0;
}
