#include "crawlbench/engine/links.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string_view>
#include <vector>

#include "crawlbench/engine/strings.h"

namespace crawlbench {

namespace {

inline bool IsGraphic(unsigned char c) { return c >= 0x21 && c <= 0x7E; }
inline bool IsSpace(unsigned char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// Writes the cleaned form of [in, end) to out; returns the new end.
char* Normalize(const char* in, const char* end, char* out) {
  bool in_space = false;
  for (; in != end; ++in) {
    unsigned char c = static_cast<unsigned char>(*in);
    if (IsGraphic(c)) {
      *out++ = static_cast<char>(c);
      in_space = false;
    } else if (IsSpace(c)) {
      if (!in_space) *out++ = ' ';
      in_space = true;
    }
  }
  return out;
}

struct TagPair {
  const char* tag;
  const char* attribute;
};
constexpr TagPair kLinkPairs[] = {{"a ", " href"}, {"img ", " src"}, {"frame ", " src"}, {"area ", " href"}};

inline bool EndsTag(char c) { return c == '>' || c == '<' || c == 0; }

}  // namespace

void NormalizeWhitespace(std::string& text) {
  char* begin = text.data();
  char* end = Normalize(begin, begin + text.size(), begin);
  text.resize(static_cast<std::size_t>(end - begin));
}

void NormalizeWhitespace(char* text) {
  char* end = Normalize(text, text + std::strlen(text), text);
  *end = 0;
}

bool MatchTagAttribute(const char*& cursor, const char* tag_word, const char* attribute) {
  const char* p = cursor;
  if (*p == '>' || *p == 0) return false;  // an empty tag, or '<' ending the text
  const long tag_len = static_cast<long>(std::strlen(tag_word));
  const long attr_len = static_cast<long>(std::strlen(attribute));
  bool in_attributes = false;
  for (;;) {
    if (!in_attributes) {
      if (StrNICmpN(p, tag_word, tag_len)) {
        // Back up so the attribute test starts on the tag word's own
        // trailing space: "a href" matches.
        p += tag_len - 2;
        in_attributes = true;
      }
    } else if (StrNICmpN(p, attribute, attr_len)) {
      cursor = p + attr_len;
      return true;
    }
    ++p;
    // A '<' inside a tag is taken as the start of the next one: an unclosed
    // tag then costs a scan to the next tag, not to the end of the page.
    if (EndsTag(*p)) return false;
  }
}

bool ExtractNextLink(const char*& cursor, std::string& value) {
  const char* p = std::strchr(cursor, '<');
  while (p != nullptr) {
    const char* c = p + 1;
    bool matched = false;
    for (const TagPair& pair : kLinkPairs) {
      if (MatchTagAttribute(c, pair.tag, pair.attribute)) {
        matched = true;
        break;
      }
    }
    if (!matched) {
      p = std::strchr(p + 1, '<');
      continue;
    }
    while (*c == ' ' || *c == '=' || *c == '"') ++c;
    if (*c == 0) return false;
    const char* end = c;
    while (*end != 0 && *end != '"' && *end != '>' && *end != ' ') ++end;
    if (*end == 0) return false;  // a value running to the end of the text
    std::size_t len = static_cast<std::size_t>(end - c);
    if (len > kMaxLinkLength) {
      p = std::strchr(end + 1, '<');
      continue;
    }
    value.assign(c, len);
    cursor = end + 1;
    return true;
  }
  cursor += std::strlen(cursor);
  return false;
}

void PageDirectory(std::string& url) {
  // Only the object is searched: a server name like "www.htmlhelp.com"
  // must not be taken for a page name.
  std::size_t object = 0;
  std::size_t scheme = url.find("://");
  if (scheme != std::string::npos) {
    object = url.find('/', scheme + 3);
    if (object == std::string::npos) return;
  }
  std::string tail = url.substr(object);
  std::size_t at = StrIStr(tail, ".htm");
  if (at == std::string::npos) at = StrIStr(tail, ".shtm");
  if (at == std::string::npos) return;
  std::size_t slash = tail.rfind('/', at);
  if (slash == std::string::npos) return;
  url.resize(object + slash + 1);
}

void StripUrlTail(std::string& url, FolderSlash slash) {
  std::size_t hash = url.find('#');
  if (hash != std::string::npos) url.resize(hash);
  std::size_t query = url.find('?');
  if (query != std::string::npos) url.resize(query);
  if (slash == FolderSlash::kDrop && !url.empty() && url.back() == '/') url.pop_back();
}

void RemoveDotSegments(std::string& url) {
  std::size_t scheme = url.find("://");
  if (scheme == std::string::npos) return;
  std::size_t path = url.find('/', scheme + 3);
  if (path == std::string::npos) return;
  std::size_t end = url.find_first_of("?#", path);
  if (end == std::string::npos) end = url.size();
  // Most paths hold no segment that starts with a dot: nothing to do.
  const std::size_t dot = url.find("/.", path);
  if (dot == std::string::npos || dot >= end) return;
  // The segments after the path's leading '/'; "." and ".." at the end
  // leave a folder, so the result keeps its trailing '/'.
  std::vector<std::string_view> kept;
  const std::string_view whole(url.data() + path + 1, end - path - 1);
  bool folder = false;
  std::size_t start = 0;
  for (;;) {
    std::size_t slash = whole.find('/', start);
    std::string_view segment = whole.substr(start,
                                            slash == std::string_view::npos ? std::string_view::npos : slash - start);
    const bool last = slash == std::string_view::npos;
    folder = false;
    if (segment == "..") {
      if (!kept.empty()) kept.pop_back();
      folder = true;
    } else if (segment == ".") {
      folder = true;
    } else {
      kept.push_back(segment);
    }
    if (last) break;
    start = slash + 1;
  }
  std::string out = url.substr(0, path);
  for (std::string_view segment : kept) {
    out += '/';
    out += segment;
  }
  if (folder || kept.empty()) out += '/';
  out += std::string_view(url).substr(end);  // the query and fragment, if any
  url = std::move(out);
}

void EscapeBarePercent(std::string& url) {
  auto hex = [](char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; };
  for (std::size_t i = url.find('%'); i != std::string::npos; i = url.find('%', i + 1)) {
    if (i + 2 < url.size() && hex(url[i + 1]) && hex(url[i + 2])) continue;
    url.insert(i + 1, "25");
  }
}

PageLinks::PageLinks(const CUrlItem& page) : root_(page.Origin()), directory_(page.url) { PageDirectory(directory_); }

bool PageLinks::Resolve(std::string& link, const CVisitedSet& visited) const {
  if (link.empty()) return false;
  std::replace(link.begin(), link.end(), '\\', '/');
  if (link.find(':') == std::string::npos) {
    if (link[0] == '/') {
      link.insert(0, root_);
    } else {
      // Each leading "../" climbs one folder, never above the server's root.
      std::string climbed;
      while (link.compare(0, 3, "../") == 0) {
        link.erase(0, 3);
        if (climbed.empty()) climbed = directory_;
        CUrlItem up(climbed);
        if (up.directory.size() > 1) {
          if (!climbed.empty() && climbed.back() == '/') climbed.pop_back();
          std::size_t slash = climbed.rfind('/');
          if (slash != std::string::npos) climbed.resize(slash + 1);
        }
      }
      if (link.empty()) return false;
      const std::string& base = climbed.empty() ? directory_ : climbed;
      if (link[0] != '/' && (base.empty() || base.back() != '/')) link.insert(0, 1, '/');
      link.insert(0, base);
    }
  }
  StripUrlTail(link, FolderSlash::kKeep);
  RemoveDotSegments(link);
  EscapeBarePercent(link);
  if (link.size() > kMaxUrlLength) return false;
  return !visited.Contains(link);
}

bool ResolveLink(const CUrlItem& page, std::string& link, const CVisitedSet& visited) {
  return PageLinks(page).Resolve(link, visited);
}

}  // namespace crawlbench
