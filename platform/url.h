// URL parser with the crawler's contract: given an absolute URL it reports
// the service type, the server, the object (everything after the server,
// "/" when nothing follows) and the port; it refuses text that does not
// begin with a known scheme followed by "://".
//
//   ParsedUrl u;
//   parse_url("http://www.example.com:8080/a/b.htm?x=1", u);
//   // u.service == kServiceHttp (3), u.server == "www.example.com",
//   // u.object == "/a/b.htm?x=1", u.port == 8080
//
// Schemes are matched ignoring case: http (80), https (443), ftp (21),
// gopher (70), file (no port). A "user:password@" before the server is
// taken apart and not part of the server. Leading and trailing blanks are
// ignored. Refused: no "://", an unknown scheme, an empty server (except
// for file), a port that is not a number from 1 to 65535, and any control
// character (CR, LF, NUL, ...) anywhere, so that a parsed URL can never
// split a request line.
#pragma once

#include <cstdint>
#include <string>

namespace plat {

// Service types; HTTP is 3 as the crawler compares it.
inline constexpr unsigned kServiceUnknown = 0;
inline constexpr unsigned kServiceFtp = 1;
inline constexpr unsigned kServiceGopher = 2;
inline constexpr unsigned kServiceHttp = 3;
inline constexpr unsigned kServiceHttps = 4;
inline constexpr unsigned kServiceFile = 5;

struct ParsedUrl {
  unsigned service = kServiceUnknown;
  std::string scheme;      // lower case, without "://"
  std::string server;      // as written (case kept), without user and port
  std::string object;      // path, query and fragment; "/" when empty
  std::uint16_t port = 0;  // given or the scheme's default
  std::string user;        // from "user:password@", or ""
  std::string password;
};

// True and `out` filled on success; false (and `out` reset) when refused.
[[nodiscard]] bool parse_url(const std::string& url, ParsedUrl& out);

// Splits "host", "host:port" (the text between "//" and the next "/").
// An absent or empty port gives `default_port`. False for an empty host or
// a port that is not a number from 1 to 65535.
[[nodiscard]] bool split_host_port(const std::string& hostport, std::string& host, std::uint16_t& port,
                                   std::uint16_t default_port = 80);

}  // namespace plat
