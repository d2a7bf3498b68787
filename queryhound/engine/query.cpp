/*
 * Turns a user's query into the text sent to one search engine. BuildQueryText picks a plain or an
 * operator path by profile, reshapes the query for the match mode and search type, then respells
 * operators for the profile. EscapeQueryText percent-escapes the result, and FillTemplate puts it,
 * the hit count, mode and domain into the engine's template. When the template holds "$HTTP", the
 * part after it becomes a raw POST request with its own headers. FindNoCase, ReplaceAll and
 * ReplaceFirst are declared for callers outside this file as well.
 */
#include "queryhound/engine/query.h"
#include "queryhound/engine/text.h"

#include <algorithm>
#include <cstdio>

namespace queryhound {

namespace {

constexpr std::size_t kOperatorQueryLength = 512;
// 510 characters plus the two quotes QuotedWithoutQuotes adds stay within the 512 of the operator
// path.
constexpr std::size_t kQuotedQueryLength = 510;

bool OperatorProfile(int p) { return p == 1 || p == 3 || p == 4 || p == 6 || p == 8 || p == 9 || p == 10; }

// The text without its double quotes, enclosed in a pair of them.
std::string QuotedWithoutQuotes(std::string_view text) {
  std::string out(1, '"');
  for (char c : text) {
    if (c != '"') out += c;
  }
  out += '"';
  return out;
}

// Double spaces collapsed, leading and trailing spaces stripped.
std::string CollapseSpaces(std::string s) {
  std::size_t at;
  while ((at = s.find("  ")) != std::string::npos) s.erase(at, 1);
  std::size_t b = s.find_first_not_of(' ');
  // An empty or all-space string yields "", which keeps substr from being called with npos.
  if (b == std::string::npos) return std::string();
  std::size_t e = s.find_last_not_of(' ');
  return s.substr(b, e - b + 1);
}

// Keeps only the text before the first space and then before the first '-'. For example, "my-site
// foo" becomes "my".
std::string SiteText(std::string s, int profile, const std::string& domain) {
  std::size_t cut = s.find(' ');
  if (cut != std::string::npos) s.resize(cut);
  cut = s.find('-');
  if (cut != std::string::npos) s.resize(cut);

  static const char* const kSuffixes[] = {".com", ".edu", ".org", ".net", ".gov", ".arpa", ".mil", ".int", ".nato"};
  static const char* const kGeneric[] = {"com", "edu", "org", "net", "gov", "arpa", "mil", "nato", "int"};
  bool has_suffix = false;
  for (const char* suffix : kSuffixes) {
    // The match is case-insensitive and may fall anywhere in s, so a ".com" inside the name also
    // counts.
    if (FindNoCase(s, suffix) != std::string::npos) has_suffix = true;
  }
  bool generic_domain = false;
  for (const char* code : kGeneric) {
    if (domain == code) generic_domain = true;
  }

  std::string text;
  if (has_suffix) {
    text = "site:" + s;
  } else if (domain.empty() || !generic_domain) {
    // With domain "uk" and s "foo", this gives "site:foo.com.uk site:foo.edu.uk ..." for all six
    // endings. With no domain, the endings stand alone.
    static const char* const kSix[] = {"com", "edu", "net", "org", "gov", "mil"};
    for (const char* tld : kSix) {
      if (!text.empty()) text += ' ';
      text += "site:" + s + "." + tld;
      if (!domain.empty()) text += "." + domain;
    }
  } else {
    // A generic code such as "org" is itself the ending: "site:foo.org".
    text = "site:" + s + "." + domain;
  }
  if (profile == 3) ReplaceAll(text, "site:", "host:");
  return text;
}

}  // namespace

std::size_t FindNoCase(std::string_view hay, std::string_view needle, std::size_t from) {
  // An empty needle is found at `from` itself while `from` is within the text.
  if (needle.empty()) return from <= hay.size() ? from : std::string_view::npos;
  if (from >= hay.size()) return std::string_view::npos;
  auto it = std::search(hay.begin() + static_cast<std::ptrdiff_t>(from), hay.end(), needle.begin(), needle.end(),
                        [](char a, char b) { return Lower(a) == Lower(b); });
  if (it == hay.end()) return std::string_view::npos;
  return static_cast<std::size_t>(it - hay.begin());
}

void ReplaceAll(std::string& text, std::string_view from, std::string_view to) {
  if (from.empty()) return;
  std::size_t at = 0;
  while ((at = text.find(from, at)) != std::string::npos) {
    text.replace(at, from.size(), to);
    // Searching resumes after the inserted text, so a replacement that contains `from` (" " to "
    // +") cannot loop forever.
    at += to.size();
  }
}

bool ReplaceFirst(std::string& text, std::string_view from, std::string_view to) {
  std::size_t at = text.find(from);
  if (at == std::string::npos) return false;
  text.replace(at, from.size(), to);
  return true;
}

std::string BuildQueryText(std::string_view query, MatchMode& mode, int profile, unsigned type,
                           const std::string& domain) {
  std::string_view q = query.substr(0, kMaxQueryLength);
  std::string s;

  if (!OperatorProfile(profile)) {
    // The plain path quotes the phrase only for profiles 7 and 12 in exact mode. Profiles 5, 7 and
    // 12 add the domain as " AND .uk".
    if ((profile == 7 || profile == 12) && mode == kMatchExact) {
      s = QuotedWithoutQuotes(q.substr(0, kOperatorQueryLength));
    } else {
      s = std::string(q);
    }
    if (!domain.empty() && (profile == 5 || profile == 7 || profile == 12)) s += " AND ." + domain;
    return s;
  }

  s = std::string(q.substr(0, kOperatorQueryLength));
  // A lone '"' is too short to count as a quoted query.
  if (s.size() >= 2 && s.front() == '"' && s.back() == '"') {
    s = std::string(q.substr(1, q.size() - 2));
    mode = kMatchExact;
  }
  if (mode == kMatchAll) {
    // In all-words mode, "a  b c" becomes "a b c" and then "a +b +c". The first word gets no plus.
    s = CollapseSpaces(s);
    ReplaceAll(s, " ", " +");
  } else if (mode == kMatchExact) {
    if (profile == 1) {
      s = CollapseSpaces(s);
      // Profile 1 writes a phrase with hyphens: "big red dog" becomes "big-red-dog".
      std::replace(s.begin(), s.end(), ' ', '-');
    } else {
      s = QuotedWithoutQuotes(q.substr(0, kQuotedQueryLength));
    }
  }

  switch (type) {
    case URL: s = "url:" + s; break;
    case SITE: s = SiteText(s, profile, domain); break;
    case LINK: s = "link:" + s; break;
    case TITLE: s = "title:" + s; break;
    default: break;  // WEB and USENET: the text itself
  }

  // SITE is skipped here because SiteText already built the domain into its terms. For profile 3,
  // " +url:.uk" becomes " domain:.uk".
  if (!domain.empty() && type != SITE) {
    s += " +url:." + domain;
    if (profile == 3) ReplaceFirst(s, "+url:", "domain:");
  }

  if (profile == 4) {
    // For example, " +url:.uk" becomes " +u:uk". Profiles 6 and 8 leave " +.uk", and profiles 9
    // and 10 leave " +uk".
    ReplaceAll(s, "url:.", "u:");
    ReplaceAll(s, "title:", "t:");
  } else if (profile == 6 || profile == 8) {
    ReplaceAll(s, "url:", "");
  } else if (profile == 9 || profile == 10) {
    ReplaceAll(s, "url:.", "");
  }
  return s;
}

std::string EscapeQueryText(std::string_view text) {
  // Every replacement of the escaping table works on single bytes and none
  // produces a byte a later one would touch again, so one pass over the
  // text gives the same result as running them in order.
  std::string out;
  // At most each byte turns into three ("%XX").
  out.reserve(text.size() * 3);
  // Holds "%XX" and snprintf's terminating NUL.
  char hex[4];
  for (char ch : text) {
    unsigned char c = static_cast<unsigned char>(ch);
    // A space becomes '+' before the table is checked, so it is never percent-escaped.
    if (c == ' ') {
      out += '+';
      continue;
    }
    bool escape = c < 0x20 || c == 0x7F;  // never let a byte split the request line
    switch (c) {
      case '%':
      case '+':
      case '!':
      case '#':
      case '$':
      case '^':
      case '&':
      case '(':
      case ')':
      case '=':
      case '[':
      case ']':
      case '{':
      case '}':
      case ';':
      case '\'':
      case ':':
      case '"':
      case ',':
      case '/':
      case '<':
      case '>':
      case '?':
      case '\\':
      case '|':
      case '~':
      case '`': escape = true; break;
      default: break;
    }
    if (escape) {
      std::snprintf(hex, sizeof hex, "%%%02X", c);
      out += hex;
    } else {
      out += ch;
    }
  }
  return out;
}

std::string EscapeControlBytes(std::string_view text, SpaceRule spaces) {
  std::string out;
  out.reserve(text.size());
  char hex[4];
  for (char ch : text) {
    const unsigned char c = static_cast<unsigned char>(ch);
    if (c < 0x20 || c == 0x7F || (c == ' ' && spaces == SpaceRule::kEscape)) {
      std::snprintf(hex, sizeof hex, "%%%02X", c);
      out += hex;
    } else {
      out += ch;
    }
  }
  return out;
}

std::string FillTemplate(std::string_view templ, const QueryTarget& target, std::string_view query, MatchMode& mode,
                         long hits) {
  std::string text(templ.substr(0, kLineBufferSize));
  const std::string& domain = target.domain;

  // `mode` is passed by reference, so a quoted query switches to exact here. This must happen
  // before $MODE and &SM= are chosen below.
  std::string search = EscapeQueryText(BuildQueryText(query, mode, target.profile, target.type, domain));
  ReplaceAll(text, "$QUERY", search);
  ReplaceAll(text, "$HITS", std::to_string(hits));
  // Only the first $MODE is replaced: "or" for any, and "and" for both all and exact.
  ReplaceFirst(text, "$MODE", mode == kMatchAny ? "or" : "and");

  if (!domain.empty()) {
    // A code from domain.dat is escaped like the query: a CR or a tab in
    // it must not split the request it goes into.
    ReplaceFirst(text, "$DOMAIN", "." + EscapeQueryText(domain));
  } else if (target.profile == 2) {
    ReplaceFirst(text, "&domain=$DOMAIN", "");
  } else if (target.profile == 11) {
    ReplaceFirst(text, "$DOMAIN", "world");
  } else {
    ReplaceFirst(text, "$DOMAIN", "");
  }

  // A link search sets SM to url whatever the mode.
  if (target.type == LINK) {
    ReplaceFirst(text, "&SM=MC", "&SM=url");
  } else if (mode == kMatchAny) {
    ReplaceFirst(text, "&SM=MC", "&SM=SC");
  } else if (mode == kMatchExact) {
    ReplaceFirst(text, "&SM=MC", "&SM=phrase");
  }
  if (target.type == USENET) ReplaceFirst(text, "?SW=web", "?SW=usenet");

  std::size_t http = text.find("$HTTP");
  if (http == std::string::npos) return text;

  // The body is everything after the five bytes of "$HTTP". Control bytes are escaped there, but
  // spaces are kept.
  std::string body = EscapeControlBytes(text.substr(http + 5));
  std::string head = "HTTP 1.0\r\n";
  // A home page beginning with '*' sends no Referer.
  if (!target.home_page.empty() && target.home_page[0] != '*') {
    // A CR inside the definition line must not start a header of its own.
    std::string referer = target.home_page;
    referer.erase(std::remove_if(referer.begin(), referer.end(), [](char c) { return c == '\r' || c == '\n'; }),
                  referer.end());
    head += "Referer: " + referer + "\r\n";
  }
  head += "Connection: Keep-Alive\r\n";
  head += "User-Agent: Mozilla/4.03 [en] (Win95; I)\r\n";
  // The +2 counts the CRLF appended after the body below.
  head += "Content-Length: " + std::to_string(body.size() + 2) + "\r\n";
  head += "Content-type: application/x-www-form-urlencoded\r\n";
  head += "Accept: image/gif, image/x-xbitmap, image/jpeg, image/pjpeg, */*\r\n";
  head += "Accept-Charset: iso-8859-1,*,utf-8\r\n";
  head += "\r\n";
  // The template is cut at "$HTTP", keeping the part before it, and the header block and body
  // follow.
  text.resize(http);
  text += head + body + "\r\n";
  return text;
}

}  // namespace queryhound
