// The two definition loaders over arbitrary bytes: every record they make
// must stay within the invariants the rest of the program indexes by.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "queryhound/engine/engines.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  queryhound::EngineList engines;
  queryhound::ParseEngines(text, engines);
  for (const auto& e : engines) {
    if (e.profile < 0 || e.profile > queryhound::kMaxProfile) std::abort();
    if (e.name.size() > queryhound::kLineBufferSize) std::abort();
  }
  queryhound::DomainList domains;
  queryhound::ParseDomains(text, domains);
  for (const auto& d : domains) {
    if (d.code.empty() || d.code.find(' ') != std::string::npos) std::abort();
  }
  queryhound::SortDomains(domains, size % 2 == 0);
  (void)queryhound::SelectedDomainText(domains);
  return 0;
}
