/*
 * Copies the platform parser's result into UrlParts and gives an empty object as "/". The asserts
 * keep the crawler's service numbers equal to the platform's.
 */
#include "crawlbench/engine/url_parse.h"

#include <utility>

#include "platform/url.h"

namespace crawlbench {

static_assert(kServiceHttp == plat::kServiceHttp, "HTTP is service 3 on both sides");
static_assert(kServiceHttps == plat::kServiceHttps, "HTTPS is the same service on both sides");

bool ParseUrl(const std::string& url, UrlParts& out) {
  plat::ParsedUrl parsed;
  if (!plat::parse_url(url, parsed)) return false;
  out.service = parsed.service;
  out.server = std::move(parsed.server);
  out.object = parsed.object.empty() ? std::string("/") : std::move(parsed.object);
  out.port = parsed.port;
  return true;
}

}  // namespace crawlbench
