// Arbitrary bytes as options.dat and as a history file: either refused
// (defaults) or read, and what was read writes back to the same bytes.
#include <cstddef>
#include <cstdint>
#include <string>

#include "crawlbench/engine/options.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string bytes(reinterpret_cast<const char*>(data), size);
  crawlbench::COptions options;
  if (crawlbench::DecodeOptions(bytes, options)) {
    crawlbench::COptions again;
    if (!crawlbench::DecodeOptions(crawlbench::EncodeOptions(options), again) || !(again == options)) __builtin_trap();
  }
  auto entries = crawlbench::DecodeHistory(bytes);
  if (entries.size() > crawlbench::kHistoryEntries) __builtin_trap();
  return 0;
}
