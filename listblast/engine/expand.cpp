#include "listblast/engine/expand.h"

#include <cstddef>

namespace listblast {

namespace {

void ReplaceFirst(std::string& text, const std::string& placeholder, const std::string& value) {
  std::size_t p = text.find(placeholder);
  if (p == std::string::npos) return;
  text.replace(p, placeholder.size(), value);
}

std::string SpacesToPlus(std::string s) {
  for (char& c : s)
    if (c == ' ') c = '+';
  return s;
}

std::string JoinKeywords(const CURLSheet& site, const std::string& sep) {
  std::string out;
  for (int i = 0; i < kKeywordCount; ++i) {
    if (i > 0) out += sep;
    out += site.prop.keywords[static_cast<std::size_t>(i)];
  }
  return out;
}

bool IsUnsafe(unsigned char c) { return c <= 0x20 || c == 0x7F; }

}  // namespace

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

std::string ExpandText(const std::string& request_template, const PersProp& pers, const CURLSheet& site,
                       const std::string& site_url, const std::string& categories) {
  std::string t = request_template;
  const auto& kw = site.prop.keywords;
  ReplaceFirst(t, "$FIRSTNAME", pers.first);
  ReplaceFirst(t, "$LASTNAME", pers.last);
  ReplaceFirst(t, "$FIRSTNAME", pers.first);
  ReplaceFirst(t, "$LASTNAME", pers.last);
  ReplaceFirst(t, "$USERNAME", site.prop.username);
  ReplaceFirst(t, "$PASSWORD", site.prop.password);
  ReplaceFirst(t, "$PASSWORD", site.prop.password);
  ReplaceFirst(t, "$PHONE", pers.tel);
  ReplaceFirst(t, "$FAX", pers.fax);
  ReplaceFirst(t, "$ZIPCODE", pers.zip);
  ReplaceFirst(t, "$COMPANY", SpacesToPlus(pers.company));
  ReplaceFirst(t, "$ADDRESS", SpacesToPlus(pers.address));
  ReplaceFirst(t, "$CITY", SpacesToPlus(pers.city));
  ReplaceFirst(t, "$STATE", SpacesToPlus(pers.state));
  ReplaceFirst(t, "$COUNTRY", SpacesToPlus(pers.country));
  ReplaceFirst(t, "$TITLE", SpacesToPlus(site.prop.title));
  ReplaceFirst(t, "$DESCRIPTION", SpacesToPlus(site.desc.description));
  ReplaceFirst(t, "$KEYWORD1", kw[0]);
  ReplaceFirst(t, "$KEYWORD2", kw[1]);
  ReplaceFirst(t, "$KEYWORD3", kw[2]);
  ReplaceFirst(t, "$KEYWORD4", kw[3]);
  ReplaceFirst(t, "$KEYWORD5", kw[4]);
  ReplaceFirst(t, "$KEYWORD6", kw[5]);
  ReplaceFirst(t, "$KEYWORD7", kw[6]);
  ReplaceFirst(t, "$KEYWORD8", kw[7]);
  ReplaceFirst(t, "$KEYWORD9", kw[8]);
  ReplaceFirst(t, "$KEYWORDA", kw[9]);
  ReplaceFirst(t, "$KEYWORDS", JoinKeywords(site, "+"));
  ReplaceFirst(t, "$KEYCOMMAS", JoinKeywords(site, ",+"));
  ReplaceFirst(t, "$CATEGORY", CategoryValue(categories, site.desc.category));
  ReplaceFirst(t, "$EMAIL", pers.email);
  ReplaceFirst(t, "$URL", site_url);
  // "$NOHTTPURL" only when the URL has an "http://" to drop; otherwise the
  // placeholder stays in the request.
  std::size_t scheme = site_url.find("http://");
  if (scheme != std::string::npos) ReplaceFirst(t, "$NOHTTPURL", site_url.substr(scheme + 7));
  return t;
}

std::string EscapeRequestTarget(const std::string& text) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size());
  for (char ch : text) {
    unsigned char c = static_cast<unsigned char>(ch);
    if (IsUnsafe(c)) {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 0xF];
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
  std::size_t end = url.find_first_of("/?#", start);
  std::string authority = url.substr(start, end == std::string::npos ? std::string::npos : end - start);
  std::string object = end == std::string::npos ? std::string() : url.substr(end);
  std::string host = authority;
  unsigned long port = kDefaultHttpPort;
  std::size_t colon = authority.find(':');
  if (colon != std::string::npos) {
    host = authority.substr(0, colon);
    std::string digits = authority.substr(colon + 1);
    if (!digits.empty()) {
      if (digits.size() > 5) return SplitUrl{"", kDefaultHttpPort, "", false};
      port = 0;
      for (char c : digits) {
        if (c < '0' || c > '9') return SplitUrl{"", kDefaultHttpPort, "", false};
        port = port * 10 + static_cast<unsigned long>(c - '0');
      }
      if (port == 0 || port > 65535) return SplitUrl{"", kDefaultHttpPort, "", false};
    }
  }
  bool host_ok = !host.empty();
  for (char c : host)
    if (IsUnsafe(static_cast<unsigned char>(c)) || c == '@') host_ok = false;
  if (!host_ok) return SplitUrl{"", kDefaultHttpPort, "", false};
  if (object.empty())
    object = "/";
  else if (object[0] != '/')
    object = "/" + object;  // "host?q" asks for "/?q"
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
  std::size_t marker = text.find(kPostMarker);
  if (marker != std::string::npos) {
    req.verb = Verb::kPost;
    url = text.substr(0, marker);
    req.body = text.substr(marker + std::string(kPostMarker).size());
  }
  SplitUrl split = SplitRequestUrl(url);
  req.host = split.host;
  req.port = split.port;
  req.object = EscapeRequestTarget(split.object);
  // The HTTP client drops everything from a "#" on as a fragment; written
  // as %23 the site's "#" still reaches the engine.
  for (std::size_t p = req.object.find('#'); p != std::string::npos; p = req.object.find('#', p + 3))
    req.object.replace(p, 1, "%23");
  if (req.verb == Verb::kPost && FlagsWantReferer(engine.flags)) {
    const std::string& page = engine.submit_page;
    std::size_t www = page.find("http://www.");
    std::string referer = www == std::string::npos ? page : page.substr(www + 11);
    req.referer = EscapeRequestTarget(referer);
  }
  return req;
}

}  // namespace listblast
