/*
 * parse_url trims blanks, refuses control characters, lower-cases the scheme and looks it up in
 * kSchemes. It then cuts the authority at the first "/", "?" or "#", and passes what follows any
 * userinfo to split_host_port with the scheme's default port. The result is built in a local and
 * copied to out only on success, so every refusal leaves out reset.
 */
#include "platform/url.h"

#include <cctype>

namespace plat {
namespace {

struct Scheme {
  const char* name;
  unsigned service;
  std::uint16_t port;
  bool needs_server;
};

constexpr Scheme kSchemes[] = {
    {"http", kServiceHttp, 80, true},     {"https", kServiceHttps, 443, true}, {"ftp", kServiceFtp, 21, true},
    {"gopher", kServiceGopher, 70, true}, {"file", kServiceFile, 0, false},
};

bool is_blank(char c) { return c == ' ' || c == '\t'; }

// At most five digits, so v cannot overflow; "65536" and "0" are refused, "080" gives 80, and port
// is untouched on failure.
bool parse_port(const std::string& text, std::uint16_t& port) {
  if (text.empty() || text.size() > 5) return false;
  unsigned long v = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + static_cast<unsigned long>(c - '0');
  }
  if (v == 0 || v > 65535) return false;
  port = static_cast<std::uint16_t>(v);
  return true;
}

}  // namespace

bool split_host_port(const std::string& hostport, std::string& host, std::uint16_t& port, std::uint16_t default_port) {
  // A bracketed IPv6 literal keeps its own colons.
  std::size_t from = !hostport.empty() && hostport[0] == '[' ? hostport.find(']') : 0;
  if (from == std::string::npos) return false;
  std::size_t colon = hostport.find(':', from);
  // Without brackets the last colon splits, so "a:b:81" gives host "a:b" and port 81; "[::1]:8080"
  // gives host "[::1]" and port 8080.
  if (from == 0) colon = hostport.rfind(':');
  std::string h = colon == std::string::npos ? hostport : hostport.substr(0, colon);
  std::uint16_t p = default_port;
  // A trailing colon with nothing after it, as in "h:", keeps default_port.
  if (colon != std::string::npos && colon + 1 < hostport.size()) {
    if (!parse_port(hostport.substr(colon + 1), p)) return false;
  }
  if (h.empty()) return false;
  host = h;
  port = p;
  return true;
}

bool parse_url(const std::string& url, ParsedUrl& out) {
  out = ParsedUrl{};
  std::size_t b = 0, e = url.size();
  while (b < e && is_blank(url[b])) ++b;
  while (e > b && is_blank(url[e - 1])) --e;
  std::string text = url.substr(b, e - b);
  for (unsigned char c : text) {
    // Runs after trimming, so outer tabs are dropped but an inner tab is refused.
    if (c < 0x20 || c == 0x7F) return false;
  }

  std::size_t sep = text.find("://");
  if (sep == std::string::npos || sep == 0) return false;
  std::string scheme;
  for (std::size_t i = 0; i < sep; ++i) {
    scheme += static_cast<char>(std::tolower(static_cast<unsigned char>(text[i])));
  }
  const Scheme* known = nullptr;
  for (const Scheme& s : kSchemes) {
    if (scheme == s.name) known = &s;
  }
  if (!known) return false;

  std::size_t auth_begin = sep + 3;
  std::size_t auth_end = text.find_first_of("/?#", auth_begin);
  if (auth_end == std::string::npos) auth_end = text.size();
  std::string authority = text.substr(auth_begin, auth_end - auth_begin);
  std::string object = text.substr(auth_end);
  if (object.empty()) {
    object = "/";
  } else if (object[0] != '/') {
    object = "/" + object;
  }

  ParsedUrl r;
  r.service = known->service;
  r.scheme = scheme;
  // The last "@" splits, so a password may contain "@"; the user ends at the first colon.
  std::size_t at = authority.rfind('@');
  if (at != std::string::npos) {
    std::string userinfo = authority.substr(0, at);
    authority = authority.substr(at + 1);
    std::size_t colon = userinfo.find(':');
    r.user = userinfo.substr(0, colon);
    if (colon != std::string::npos) r.password = userinfo.substr(colon + 1);
  }
  if (authority.empty()) {
    if (known->needs_server) return false;
    r.port = known->port;
  } else if (!split_host_port(authority, r.server, r.port, known->port)) {
    return false;
  }
  r.object = object;
  out = r;
  return true;
}

}  // namespace plat
