// Query building and template filling over arbitrary input: the first
// bytes pick profile, type, mode and domain, the rest is split into the
// query and the template. The escaped search text must never hold a
// control byte that could split the request it is sent in.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "queryhound/engine/query.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 4) return 0;
  using namespace queryhound;
  QueryTarget target;
  target.profile = data[0] % (kMaxProfile + 1);
  target.type = 1u << (data[1] % 6);
  MatchMode mode = static_cast<MatchMode>(data[2] % 3);
  static const char* const kDomains[] = {"", "uk", "com", "de"};
  target.domain = kDomains[data[3] % 4];
  std::string_view rest(reinterpret_cast<const char*>(data + 4), size - 4);
  std::size_t split = rest.find('\x01');
  std::string_view query = rest.substr(0, split);
  std::string templ = split == std::string_view::npos ? "http://h/?q=$QUERY" : std::string(rest.substr(split + 1));
  MatchMode build_mode = mode;
  std::string search = EscapeQueryText(BuildQueryText(query, build_mode, target.profile, target.type, target.domain));
  for (char c : search) {
    if (static_cast<unsigned char>(c) < 0x20) std::abort();
  }
  (void)FillTemplate(templ, target, query, mode, 10);
  return 0;
}
