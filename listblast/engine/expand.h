// Request template expansion: an engine's template, filled with a site's and
// its owner's data, becomes one HTTP request, a GET of a URL or, with the
// "/POSTIT " marker, a POST of a form body. Pure functions.
//
// Every value of the site and its owner that is poured into a template is
// form-encoded first (application/x-www-form-urlencoded): "&", "=", "+",
// "%", "#" and bytes of 128 and above become %XX, so a form handler gets
// back exactly what was typed; spaces become "+" in the fields where they
// always did and stay spaces elsewhere. The template's own text, the
// engine's category values and the "+" / ",+" between keywords stay as
// written. What would split the request (spaces, control characters and
// bytes of 128 and above in the request target and the Referer, and "#",
// which would end the target) is written as %XX, and a host holding such
// bytes is refused. Bodies are sent with their length, so they keep their
// bytes; form posts say "application/x-www-form-urlencoded".
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "listblast/engine/engine_table.h"
#include "listblast/engine/site_data.h"
#include "platform/http.h"

namespace listblast {

inline constexpr const char* kPostMarker = "/POSTIT ";
inline constexpr const char* kRequestHeaders = "Accept: text/html\r\nContent-type: text/html\r\n";
// A form post's body is form-encoded; form handlers parse it only when the
// request says so.
inline constexpr const char* kPostHeaders = "Accept: text/html\r\nContent-type: application/x-www-form-urlencoded\r\n";
inline constexpr std::uint16_t kDefaultHttpPort = 80;
inline constexpr std::uint16_t kDefaultHttpsPort = 443;

enum class Verb { kGet, kPost };
inline const char* VerbName(Verb v) { return v == Verb::kPost ? "POST" : "GET"; }

struct SubmitRequest {
  Verb verb = Verb::kGet;
  plat::http::Transport transport = plat::http::Transport::kPlain;  // kTls for "https://"
  std::string host;
  std::uint16_t port = kDefaultHttpPort;
  std::string object = "/";
  std::optional<std::string> referer;     // POST to a "REFERER" engine only
  std::string headers = kRequestHeaders;  // kPostHeaders for a POST
  std::string body;                       // POST only
};

// The 33 replacement steps on the template text, in order.
std::string ExpandText(const std::string& request_template, const PersProp& pers, const CURLSheet& site,
                       const std::string& site_url, const std::string& categories);

// The engine's value for category index `category`: entry `category` of the
// comma list, or its last entry when the list is shorter.
std::string CategoryValue(const std::string& categories, int category);

struct SplitUrl {
  plat::http::Transport transport = plat::http::Transport::kPlain;
  std::string host;
  std::uint16_t port = kDefaultHttpPort;
  std::string object = "/";
  bool ok = false;
};
// "http://" host [":" port] object. "https://" (in any case) makes the
// request go over TLS, to port 443 unless one is given; any other
// "scheme://" is read past and the request goes out over plain HTTP, as
// does text without one, read as host [":" port] object. On failure host
// and object are empty.
SplitUrl SplitRequestUrl(const std::string& url);

// Where a URL's host begins after its scheme, for "$NOHTTPURL" and the
// Referer: just past the first "http://" + `then` or "https://" + `then`,
// whichever comes first; npos when there is neither.
std::size_t AfterWebScheme(const std::string& url, const std::string& then = "");

// A typed value as a form field carries it: "&", "=", "+", "%", "#" and
// bytes of 128 and above as %XX; with SpaceAs::kPlus spaces as "+" too.
enum class SpaceAs { kSpace, kPlus };
std::string FormValue(const std::string& value, SpaceAs spaces);

// Spaces, control characters, "#" and bytes of 127 and above as %XX;
// every other byte as it stands. What goes on the request line.
std::string EscapeRequestTarget(const std::string& text);

SubmitRequest ExpandTemplate(const EngineRow& engine, const PersProp& pers, const CURLSheet& site,
                             const std::string& site_url);

}  // namespace listblast
