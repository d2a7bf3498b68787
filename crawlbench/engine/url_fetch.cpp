/*
 * Opens one HTTP request per CUrlFetch through a session and reads its answer. ReadPage gathers a
 * page's body chunk by chunk up to a cap; CheckLength asks with HEAD and stores the length in the
 * item's atomic fields, so a later call returns the stored answer instead of asking again.
 */
#include "crawlbench/engine/url_fetch.h"

#include <cstdint>

#include "crawlbench/engine/harvest.h"

namespace crawlbench {

bool CUrlFetch::Open(const CUrlItem& item, bool head) {
  // A reused fetch drops its previous request first.
  Close();
  const plat::http::Transport transport = item.service == kServiceHttps ? plat::http::Transport::kTls
                                                                        : plat::http::Transport::kPlain;
  plat::http::Connection conn = session_.connect(item.server, item.port, kFetchUser, kFetchPassword, transport);
  // Every fetch uses the server's existing connection when the session
  // holds one, and leaves it for the next: a site's pages, its HEADs and
  // its downloads go over a few connections, not one each.
  plat::http::RequestFlags flags;
  flags.connection = plat::http::ConnectionUse::kKeepAlive;
  request_ = conn.open_request(head ? "HEAD" : "GET", item.object, "", flags);
  // Set before send, so the Close on failure closes this request.
  open_ = true;
  crawler_.ProgressStep();
  if (!request_.send()) {
    crawler_.log.Write("File %s connection problem: %s\n", item.url.c_str(),
                       request_.error().message.substr(0, kMaxErrorText).c_str());
    Close();
    return false;
  }
  int status = request_.status_code();
  // Only answers below 300 count; a 404 or 500 is logged and closed.
  if (status < 300) return true;
  crawler_.log.Write("Skipped %s: HTTP error %d!\n", item.url.c_str(), status);
  Close();
  return false;
}

long CUrlFetch::Read(char* buffer, std::size_t count) {
  if (!open_) return 0;
  return request_.read(buffer, count);
}

int CUrlFetch::GetLength() const {
  if (!open_) return 0;
  long long n = request_.content_length();
  if (n <= 0) return 0;
  // Lengths of 2 GiB and more are clamped to INT32_MAX; a non-positive answer gives 0.
  return n > INT32_MAX ? INT32_MAX : static_cast<int>(n);
}

std::string CUrlFetch::ErrorText() const { return request_.error().message.substr(0, kMaxErrorText); }

void CUrlFetch::Close() {
  if (!open_) return;
  request_.close();
  request_ = plat::http::Request();
  open_ = false;
}

bool ReadPage(Crawler& crawler, CUrlItem& item, std::string& text) {
  text.clear();
  if (item.reachable.load() == 0) return false;
  CUrlFetch fetch(crawler);
  if (!fetch.Open(item, false)) return false;
  char buffer[kPageChunk + 1];
  for (;;) {
    long n = fetch.Read(buffer, kPageChunk);
    if (n <= 0) break;  // the end, or an error: keep what was read
    text.append(buffer, static_cast<std::size_t>(n));
    crawler.ProgressStep();
    // The cap is checked after appending, so text can exceed kMaxPageBytes by less than one chunk.
    if (text.size() >= kMaxPageBytes) break;
  }
  return true;
}

int CheckLength(Crawler& crawler, CUrlItem& item) {
  if (item.reachable.load() == 0 || crawler.Options().check_length == kCheckNever) return 0;
  int state = item.size_state.load();
  if (state == kSizeUnknown) return 0;
  if (state == kSizeKnown) return item.size.load();
  CUrlFetch fetch(crawler);
  if (!fetch.Open(item, true)) {
    // A failed HEAD marks the item unreachable, so later ReadPage and CheckLength calls give up at
    // once.
    item.reachable.store(0);
    return 0;
  }
  int length = fetch.GetLength();
  item.size.store(length);
  // A zero or missing length is stored as unknown, so it is not asked again.
  item.size_state.store(length == 0 ? kSizeUnknown : kSizeKnown);
  return length;
}

}  // namespace crawlbench
