// The URL splitter the crawler relies on: an absolute URL gives a service
// type (HTTP is 3, HTTPS 4), the server name, the object (everything after
// the server, "/" when nothing follows) and the port (the scheme's default
// when none is written). Text that does not begin with a scheme name, a
// colon and two slashes is refused.
//
//   UrlParts parts;
//   if (ParseUrl("https://host/a.htm", parts) && IsWebService(parts.service)) ...
#pragma once

#include <cstdint>
#include <string>

namespace crawlbench {

inline constexpr unsigned kServiceHttp = 3;
inline constexpr unsigned kServiceHttps = 4;
inline constexpr std::uint16_t kDefaultHttpPort = 80;
inline constexpr std::uint16_t kDefaultHttpsPort = 443;

// The services the crawler explores and fetches: HTTP and HTTPS.
constexpr bool IsWebService(unsigned service) { return service == kServiceHttp || service == kServiceHttps; }
// "https" for HTTPS, else "http".
constexpr const char* WebScheme(unsigned service) { return service == kServiceHttps ? "https" : "http"; }
// The port a web URL of `service` uses when it names none: 443 or 80.
constexpr std::uint16_t DefaultWebPort(unsigned service) {
  return service == kServiceHttps ? kDefaultHttpsPort : kDefaultHttpPort;
}

struct UrlParts {
  unsigned service = 0;
  std::string server;
  std::string object;
  std::uint16_t port = 0;
};

// True and `out` filled; false (and `out` untouched) when the URL is refused.
bool ParseUrl(const std::string& url, UrlParts& out);

}  // namespace crawlbench
