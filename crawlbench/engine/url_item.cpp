/*
 * Splits an item's URL into scheme, server, port and object, then into directory, base name,
 * extension and file name (views into object), and classifies the item as a page, a file or
 * invalid. The host helpers rebuild the origin from the scheme, server and port.
 */
#include "crawlbench/engine/url_item.h"

#include <utility>

#include "crawlbench/engine/strings.h"

namespace crawlbench {

CUrlItem::CUrlItem(std::string u) : url(std::move(u)) { ParseItemUrl(); }

void CUrlItem::ParseItemUrl() {
  parsed = 1;
  // The views are reset first, so a second parse leaves none pointing at the old object text.
  extension = base_name = directory = file_name = {};
  UrlParts parts;
  if (!ParseUrl(url, parts)) {
    kind = kKindInvalid;
    return;
  }
  service = parts.service;
  server = std::move(parts.server);
  object = std::move(parts.object);
  port = parts.port;
  if (object.empty()) {
    kind = kKindPage;
    return;
  }
  const std::string_view whole(object);
  std::string_view name;
  // Example: object "/a/b.htm" gives directory "/a/" and name "b.htm", so base name "b" and
  // extension "htm".
  std::size_t slash = whole.rfind('/');
  if (slash != std::string_view::npos) {
    name = whole.substr(slash + 1);
    directory = whole.substr(0, slash + 1);
  }
  if (name.empty()) {
    kind = kKindPage;  // a directory URL
    return;
  }
  std::size_t dot = name.rfind('.');
  // When dot is 0 the name is all extension, as in ".cfg". It is handled like a name with no dot.
  if (dot == std::string_view::npos || dot == 0) {
    // No extension: the URL is taken as a directory page.
    directory = whole;
    base_name = {};
    kind = kKindPage;
    return;
  }
  base_name = name.substr(0, dot);
  extension = name.substr(dot + 1);
  file_name = name;
  // A page when StrIStr finds "htm" in the extension; any other extension makes a file to harvest.
  kind = StrIStr(std::string(extension), "htm") != std::string::npos ? kKindPage : kKindFile;
}

std::string CUrlItem::HostPort() const {
  // Example: https on 443 gives "host", while http on 8080 gives "host:8080".
  if (port == DefaultWebPort(service)) return server;
  return server + ":" + std::to_string(port);
}

std::string CUrlItem::Origin() const { return std::string(WebScheme(service)) + "://" + HostPort(); }

bool CUrlItem::SameServer(const CUrlItem& other) const {
  return service == other.service && server == other.server && port == other.port;
}

}  // namespace crawlbench
