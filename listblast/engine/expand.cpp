/*
 * Turns an engine's request template into a SubmitRequest. ExpandText fills the placeholders with
 * form-encoded site and owner values. ExpandTemplate cuts the result at the POST marker into a URL
 * and a body. SplitRequestUrl breaks the URL into transport, host, port and object, and
 * EscapeRequestTarget percent-encodes what goes on the request line.
 */
#include "listblast/engine/expand.h"

#include <cstddef>

namespace listblast {

namespace {

// Only the first occurrence is replaced; a missing placeholder leaves the text unchanged.
void ReplaceFirst(std::string& text, const std::string& placeholder, const std::string& value) {
  std::size_t p = text.find(placeholder);
  if (p == std::string::npos) return;
  text.replace(p, placeholder.size(), value);
}

constexpr char kHex[] = "0123456789ABCDEF";

// The byte is written as '%' followed by its high and low nibble in uppercase hex, so '#' (0x23)
// becomes "%23".
void AppendEscaped(std::string& out, unsigned char c) {
  out += '%';
  out += kHex[c >> 4];
  out += kHex[c & 0xF];
}

// The " " to "+" fields (company, address, city, state, country, title,
// description) and the rest.
std::string Plus(const std::string& s) { return FormValue(s, SpaceAs::kPlus); }
std::string Typed(const std::string& s) { return FormValue(s, SpaceAs::kSpace); }

// Empty keywords are joined too: "a b", "c" and eight empty ones joined with "+" give "a b+c"
// followed by eight more "+".
std::string JoinKeywords(const CURLSheet& site, const std::string& sep) {
  std::string out;
  for (int i = 0; i < kKeywordCount; ++i) {
    if (i > 0) out += sep;
    out += Typed(site.prop.keywords[static_cast<std::size_t>(i)]);
  }
  return out;
}

// Bytes that cannot stand on a request line as they are.
bool IsUnsafe(unsigned char c) { return c <= 0x20 || c >= 0x7F || c == '#'; }

// The scheme `url` begins with, ending at `scheme_end`, is "https" in any case.
bool IsHttpsScheme(const std::string& url, std::size_t scheme_end) {
  static constexpr char kHttps[] = "https";
  // OR-ing 0x20 folds ASCII capitals to lower case, so "HTTPS" matches; the length test keeps
  // "http" and "httpsx" out.
  if (scheme_end != sizeof kHttps - 1) return false;
  for (std::size_t i = 0; i < scheme_end; ++i) {
    const auto c = static_cast<unsigned char>(url[i]);
    if ((c | 0x20) != static_cast<unsigned char>(kHttps[i])) return false;
  }
  return true;
}

// What a URL that cannot be split gives: no host, no object.
SplitUrl Unsplit() {
  SplitUrl out;
  // A default SplitUrl's object is "/", so it is cleared here; host and object are then both
  // empty, with ok false.
  out.object.clear();
  return out;
}

}  // namespace

// "+" and "%" are escaped so a form parser cannot read them back as a space or an escape; control
// bytes pass through. With kPlus, "R&D 50%" gives "R%26D+50%25".
std::string FormValue(const std::string& value, SpaceAs spaces) {
  std::string out;
  out.reserve(value.size());
  for (char ch : value) {
    const auto c = static_cast<unsigned char>(ch);
    if (c == ' ' && spaces == SpaceAs::kPlus) {
      out += '+';
    } else if (c == '&' || c == '=' || c == '+' || c == '%' || c == '#' || c >= 0x80) {
      AppendEscaped(out, c);
    } else {
      out += ch;
    }
  }
  return out;
}

// With "a,b,c", 0 gives "a" and 1 gives "b". 5 gives "c" because the cuts stop once no comma is
// left. A negative index gives "a".
std::string CategoryValue(const std::string& categories, int category) {
  std::string l = categories;
  for (int i = 0; i < category; ++i) {
    std::size_t comma = l.find(',');
    if (comma == std::string::npos) break;  // further cuts change nothing
    l.erase(0, comma + 1);
  }
  std::size_t comma = l.find(',');
  return comma == std::string::npos ? l : l.substr(0, comma);
}

// Each step fills one occurrence, so the first name, last name and password steps run twice to
// fill two. Every value is form-encoded except the category, which is the engine's own text.
std::string ExpandText(const std::string& request_template, const PersProp& pers, const CURLSheet& site,
                       const std::string& site_url, const std::string& categories) {
  std::string t = request_template;
  const auto& kw = site.prop.keywords;
  ReplaceFirst(t, "$FIRSTNAME", Typed(pers.first));
  ReplaceFirst(t, "$LASTNAME", Typed(pers.last));
  ReplaceFirst(t, "$FIRSTNAME", Typed(pers.first));
  ReplaceFirst(t, "$LASTNAME", Typed(pers.last));
  ReplaceFirst(t, "$USERNAME", Typed(site.prop.username));
  ReplaceFirst(t, "$PASSWORD", Typed(site.prop.password));
  ReplaceFirst(t, "$PASSWORD", Typed(site.prop.password));
  ReplaceFirst(t, "$PHONE", Typed(pers.tel));
  ReplaceFirst(t, "$FAX", Typed(pers.fax));
  ReplaceFirst(t, "$ZIPCODE", Typed(pers.zip));
  ReplaceFirst(t, "$COMPANY", Plus(pers.company));
  ReplaceFirst(t, "$ADDRESS", Plus(pers.address));
  ReplaceFirst(t, "$CITY", Plus(pers.city));
  ReplaceFirst(t, "$STATE", Plus(pers.state));
  ReplaceFirst(t, "$COUNTRY", Plus(pers.country));
  ReplaceFirst(t, "$TITLE", Plus(site.prop.title));
  ReplaceFirst(t, "$DESCRIPTION", Plus(site.desc.description));
  ReplaceFirst(t, "$KEYWORD1", Typed(kw[0]));
  ReplaceFirst(t, "$KEYWORD2", Typed(kw[1]));
  ReplaceFirst(t, "$KEYWORD3", Typed(kw[2]));
  ReplaceFirst(t, "$KEYWORD4", Typed(kw[3]));
  ReplaceFirst(t, "$KEYWORD5", Typed(kw[4]));
  ReplaceFirst(t, "$KEYWORD6", Typed(kw[5]));
  ReplaceFirst(t, "$KEYWORD7", Typed(kw[6]));
  ReplaceFirst(t, "$KEYWORD8", Typed(kw[7]));
  ReplaceFirst(t, "$KEYWORD9", Typed(kw[8]));
  ReplaceFirst(t, "$KEYWORDA", Typed(kw[9]));
  ReplaceFirst(t, "$KEYWORDS", JoinKeywords(site, "+"));
  ReplaceFirst(t, "$KEYCOMMAS", JoinKeywords(site, ",+"));
  ReplaceFirst(t, "$CATEGORY", CategoryValue(categories, site.desc.category));
  ReplaceFirst(t, "$EMAIL", Typed(pers.email));
  ReplaceFirst(t, "$URL", Typed(site_url));
  // "$NOHTTPURL" only when the URL has an "http://" or "https://" to drop;
  // otherwise the placeholder stays in the request.
  std::size_t host = AfterWebScheme(site_url);
  if (host != std::string::npos) ReplaceFirst(t, "$NOHTTPURL", Typed(site_url.substr(host)));
  return t;
}

std::size_t AfterWebScheme(const std::string& url, const std::string& then) {
  const std::string http = "http://" + then;
  const std::string https = "https://" + then;
  const std::size_t a = url.find(http);
  const std::size_t b = url.find(https);
  if (a == std::string::npos && b == std::string::npos) return std::string::npos;
  return a <= b ? a + http.size() : b + https.size();
}

// "%" passes unchanged, so escapes already in the text survive: "/a b#c" gives "/a%20b%23c".
std::string EscapeRequestTarget(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    if (IsUnsafe(c)) {
      AppendEscaped(out, c);
    } else {
      out += ch;
    }
  }
  return out;
}

SplitUrl SplitRequestUrl(const std::string& url) {
  SplitUrl out;
  std::size_t start = 0;
  std::size_t scheme = url.find("://");
  std::size_t first_slash = url.find('/');
  if (scheme != std::string::npos && scheme < first_slash) start = scheme + 3;
  const bool tls = start > 0 && IsHttpsScheme(url, scheme);
  std::size_t end = url.find_first_of("/?#", start);
  std::string authority = url.substr(start, end == std::string::npos ? std::string::npos : end - start);
  std::string object = end == std::string::npos ? std::string() : url.substr(end);
  std::string host = authority;
  unsigned long port = tls ? kDefaultHttpsPort : kDefaultHttpPort;
  std::size_t colon = authority.find(':');
  if (colon != std::string::npos) {
    host = authority.substr(0, colon);
    std::string digits = authority.substr(colon + 1);
    if (!digits.empty()) {
      // Allowing at most five digits keeps the sum small; 65536 to 99999 then fail the range
      // check.
      if (digits.size() > 5) return Unsplit();
      port = 0;
      for (char c : digits) {
        if (c < '0' || c > '9') return Unsplit();
        port = port * 10 + static_cast<unsigned long>(c - '0');
      }
      if (port == 0 || port > 65535) return Unsplit();
    }
  }
  // "user:pw@host" has already failed on its port digits; "user@host" fails here on the "@".
  bool host_ok = !host.empty();
  for (char c : host)
    if (IsUnsafe(static_cast<unsigned char>(c)) || c == '@') host_ok = false;
  if (!host_ok) return Unsplit();
  if (object.empty())
    object = "/";
  else if (object[0] != '/')
    object = "/" + object;  // "host?q" asks for "/?q"
  out.transport = tls ? plat::http::Transport::kTls : plat::http::Transport::kPlain;
  out.host = host;
  out.port = static_cast<std::uint16_t>(port);
  out.object = object;
  out.ok = true;
  return out;
}

SubmitRequest ExpandTemplate(const EngineRow& engine, const PersProp& pers, const CURLSheet& site,
                             const std::string& site_url) {
  std::string text = ExpandText(engine.request, pers, site, site_url, engine.categories);
  SubmitRequest req;
  std::string url = text;
  // Only the first marker splits the text: the URL is what comes before it, and the body is what
  // follows its eight characters, sent unescaped.
  std::size_t marker = text.find(kPostMarker);
  if (marker != std::string::npos) {
    req.verb = Verb::kPost;
    url = text.substr(0, marker);
    req.body = text.substr(marker + std::string(kPostMarker).size());
  }
  // A URL that fails to split leaves host and object empty; the request carries no ok flag.
  SplitUrl split = SplitRequestUrl(url);
  req.transport = split.transport;
  req.host = split.host;
  req.port = split.port;
  // A "#" would end the target as a fragment; written as %23 it reaches
  // the engine.
  req.object = EscapeRequestTarget(split.object);
  if (req.verb == Verb::kPost) req.headers = kPostHeaders;
  if (req.verb == Verb::kPost && FlagsWantReferer(engine.flags)) {
    const std::string& page = engine.submit_page;
    std::size_t www = AfterWebScheme(page, "www.");
    std::string referer = www == std::string::npos ? page : page.substr(www);
    req.referer = EscapeRequestTarget(referer);
  }
  return req;
}

}  // namespace listblast
