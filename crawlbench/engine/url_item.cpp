#include "crawlbench/engine/url_item.h"

#include <utility>

#include "crawlbench/engine/strings.h"

namespace crawlbench {

CUrlItem::CUrlItem(std::string u) : url(std::move(u)) { ParseItemUrl(); }

void CUrlItem::ParseItemUrl() {
  parsed = 1;
  UrlParts parts;
  if (!ParseUrl(url, parts)) {
    kind = kKindInvalid;
    return;
  }
  service = parts.service;
  server = parts.server;
  object = parts.object;
  port = parts.port;
  if (object.empty()) {
    kind = kKindPage;
    return;
  }
  std::string name;
  std::size_t slash = object.rfind('/');
  if (slash != std::string::npos) {
    name = object.substr(slash + 1);
    directory = object.substr(0, slash + 1);
  }
  if (name.empty()) {
    kind = kKindPage;  // a directory URL
    return;
  }
  std::size_t dot = name.rfind('.');
  if (dot == std::string::npos || dot == 0) {
    // No extension: the URL is taken as a directory page.
    directory = object;
    base_name.clear();
    kind = kKindPage;
    return;
  }
  base_name = name.substr(0, dot);
  extension = name.substr(dot + 1);
  file_name = base_name + "." + extension;
  kind = StrIStr(extension, "htm") != std::string::npos ? kKindPage : kKindFile;
}

std::string CUrlItem::HostPort() const {
  if (port == kDefaultHttpPort) return server;
  return server + ":" + std::to_string(port);
}

}  // namespace crawlbench
