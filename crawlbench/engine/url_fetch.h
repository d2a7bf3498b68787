// CUrlFetch: one HTTP exchange for one item, and the two fetches made of
// it: reading a page's text (ReadPage) and asking a file's length with HEAD
// (CheckLength). Used by the browse threads (explorer.h) and the download
// threads (download_item.h); every failure is logged, never thrown.
//
//   CUrlFetch fetch(crawler);
//   if (fetch.Open(item, false)) while ((n = fetch.Read(buf, size)) > 0) ...
//   ReadPage(crawler, item, text);   CheckLength(crawler, item);
#pragma once

#include <cstddef>
#include <string>
#include <utility>

#include "crawlbench/engine/thread_hub.h"
#include "crawlbench/engine/url_item.h"
#include "platform/http.h"

namespace crawlbench {

// The fixed user name and password offered to every server.
inline constexpr const char* kFetchUser = "mivo";
inline constexpr const char* kFetchPassword = "mivo";
inline constexpr std::size_t kPageChunk = 1023;
// A page larger than this is cut: a server that streams without end must
// not exhaust memory.
inline constexpr std::size_t kMaxPageBytes = 32u << 20;

// CUrlFetch: one HTTP exchange for one item. The request stays open after a
// successful Open so that the body can be read.
class CUrlFetch {
 public:
  explicit CUrlFetch(Crawler& crawler) : crawler_(crawler), session_(crawler.session) {}
  // The same through another session (other time-outs).
  CUrlFetch(Crawler& crawler, plat::http::Session session) : crawler_(crawler), session_(std::move(session)) {}
  ~CUrlFetch() { Close(); }
  CUrlFetch(const CUrlFetch&) = delete;
  CUrlFetch& operator=(const CUrlFetch&) = delete;

  // Connects to the item's server and port (over TLS for https://, reusing
  // the session's idle connection to that server) and sends GET, or HEAD
  // when head. True for an answer below 300 (redirects are followed). An
  // HTTP error or a transport error (a certificate refused among them) is
  // logged and gives false.
  bool Open(const CUrlItem& item, bool head);
  // Up to count bytes of the body; 0 at its end or when nothing is open,
  // -1 on a transport error (ErrorText tells which; "The operation timed
  // out" once the session's bound on the whole request has passed).
  long Read(char* buffer, std::size_t count);
  // The answer's Content-Length when positive, else 0.
  int GetLength() const;
  std::string ErrorText() const;
  void Close();

 private:
  Crawler& crawler_;
  plat::http::Session session_;
  bool open_ = false;
  plat::http::Request request_;
};

// The page body, or false when the item is unreachable or the fetch failed.
bool ReadPage(Crawler& crawler, CUrlItem& item, std::string& text);
// Asks for the length with HEAD when the options call for it (see the
// check-length modes); returns the length or 0.
int CheckLength(Crawler& crawler, CUrlItem& item);

}  // namespace crawlbench
