// CUrlItem: one URL entered by the user or found on a page, split into the
// parts the crawler decides by (server, directory, name, extension) and
// classified as a page to explore, a file to harvest or an invalid URL.
//
// Items are created by the thread that finds them and handed to the
// document, which owns them; queues and views only borrow them. The parts
// taken from the object (directory, base name, extension, file name) are
// views into it; an item is never copied or moved, so they stay valid. The fields
// that other threads change after the hand-over (the tree nodes, the size
// and the reachable mark) are atomic.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>

#include "crawlbench/engine/url_parse.h"

namespace crawlbench {

// A node of the site tree in the window model; 0 is "none" (top level).
using NodeHandle = std::uintptr_t;

enum ItemKind : int { kKindFile = 0, kKindPage = 1, kKindInvalid = 2 };
enum SizeState : int { kSizeKnown = 0, kSizeUnchecked = 1, kSizeUnknown = 2 };

class CUrlItem {
 public:
  explicit CUrlItem(std::string url);
  CUrlItem(const CUrlItem&) = delete;
  CUrlItem& operator=(const CUrlItem&) = delete;

  // Fills object, server, port, service, directory, base name, extension,
  // file name and kind from url. Run by the constructor.
  void ParseItemUrl();

  std::string object;
  unsigned char parsed = 0;
  std::atomic<int> size_state{kSizeUnchecked};
  std::string_view extension;
  std::string_view base_name;
  std::string_view directory;
  int kind = kKindInvalid;
  std::string server;
  const std::string url;
  std::string_view file_name;
  unsigned service = 0;
  std::atomic<int> size{0};
  std::atomic<NodeHandle> parent_node{0};
  std::atomic<NodeHandle> own_node{0};
  std::atomic<unsigned char> reachable{1};
  // The URL's port (80, or 443 for https, when it names none). Requests go
  // to it and a root-relative link keeps it, so sites off the scheme's
  // port are crawled right.
  std::uint16_t port = kDefaultHttpPort;

  // "server" or "server:port" when the port is not the scheme's default.
  std::string HostPort() const;
  // "http://" or "https://" and HostPort(): what a root-relative link on
  // this page is joined to.
  std::string Origin() const;
  // Both URLs name the same server: the same scheme, server name (exactly
  // as written) and port. An http and an https site on one host are two.
  bool SameServer(const CUrlItem& other) const;
};

}  // namespace crawlbench
