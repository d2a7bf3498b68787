// Request template expansion: an engine's template, filled with a site's and
// its owner's data, becomes one HTTP request, a GET of a URL or, with the
// "/POSTIT " marker, a POST of a form body. Pure functions.
//
// Values go into the template as typed (no escaping beyond the space-to-plus
// of the address-like fields). The one exception is what would split the
// request: spaces and control characters (CR, LF, ...) in the request target
// and the Referer are written as %XX, and a host holding them is refused.
// Bodies are sent with their length, so they keep their bytes.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "listblast/engine/engine_table.h"
#include "listblast/engine/site_data.h"

namespace listblast {

inline constexpr const char* kPostMarker = "/POSTIT ";
inline constexpr const char* kRequestHeaders = "Accept: text/html\r\nContent-type: text/html\r\n";
inline constexpr std::uint16_t kDefaultHttpPort = 80;

enum class Verb { kGet, kPost };
inline const char* VerbName(Verb v) { return v == Verb::kPost ? "POST" : "GET"; }

struct SubmitRequest {
  Verb verb = Verb::kGet;
  std::string host;
  std::uint16_t port = kDefaultHttpPort;
  std::string object = "/";
  std::optional<std::string> referer;  // POST to a "REFERER" engine only
  std::string headers = kRequestHeaders;
  std::string body;  // POST only
};

// The 33 replacement steps on the template text, in order.
std::string ExpandText(const std::string& request_template, const PersProp& pers, const CURLSheet& site,
                       const std::string& site_url, const std::string& categories);

// The engine's value for category index `category`: entry `category` of the
// comma list, or its last entry when the list is shorter.
std::string CategoryValue(const std::string& categories, int category);

struct SplitUrl {
  std::string host;
  std::uint16_t port = kDefaultHttpPort;
  std::string object = "/";
  bool ok = false;
};
// "http://" host [":" port] object. Any "scheme://" is read past (the
// request always goes out over plain HTTP); text without one is read as
// host [":" port] object. On failure host and object are empty.
SplitUrl SplitRequestUrl(const std::string& url);

// Spaces and control characters as %XX; every other byte as it stands.
std::string EscapeRequestTarget(const std::string& text);

SubmitRequest ExpandTemplate(const EngineRow& engine, const PersProp& pers, const CURLSheet& site,
                             const std::string& site_url);

}  // namespace listblast
