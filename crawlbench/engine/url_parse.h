// The URL splitter the crawler relies on: an absolute URL gives a service
// type (HTTP is 3), the server name, the object (everything after the
// server, "/" when nothing follows) and the port. Text that does not begin
// with a scheme name, a colon and two slashes is refused.
#pragma once

#include <cstdint>
#include <string>

namespace crawlbench {

inline constexpr unsigned kServiceHttp = 3;
inline constexpr std::uint16_t kDefaultHttpPort = 80;

struct UrlParts {
  unsigned service = 0;
  std::string server;
  std::string object;
  std::uint16_t port = 0;
};

bool ParseUrl(const std::string& url, UrlParts& out);

}  // namespace crawlbench
