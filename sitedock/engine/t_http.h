// T_HTTP: the portal's HTTP component. The update sets its URL, switches
// its no-cache flag on and calls its action, which sends "HEAD" and then
// "GET" for the URL as HTTP/1.0 (to the URL's port, 80 by default, or 443
// for https://) and returns when the GET's body is in memory; the update
// then reads the body's size and saves it to a file.
//
//   T_HTTP http(settings, &stop);
//   http.URL = base + "ad.asp?" + id;
//   http.NoCache = true;                 // "Pragma: no-cache"
//   if (!http.Action()) report(http.ErrorText());
//   else if (http.Size() > 500) (void)http.SaveToFile("ad_1.gif");
//
// Each request goes through the platform's HTTP client (platform/http.h)
// in its HTTP/1.0 mode, one connection per request and no redirects
// followed, so the portal sees the bytes Compose() gives; https:// URLs go
// over TLS with the server's certificate checked. Blocking, for the update
// thread; a stop flag set by the window thread breaks off any wait after
// the connect within kStopPoll.
//
// Failures are results: Action() returns false when the URL is neither an
// http:// nor an https:// URL, the host is not found, the connection fails
// or times out, the server's certificate is refused ("certificate has
// expired", ...), the answer is malformed or cut short, the GET's status
// is not 2xx, or the body is longer than the limit. ErrorText() says which.
#pragma once

#include <atomic>
#include <cstddef>
#include <memory>
#include <string>

#include "platform/loop.h"
#include "platform/names.h"

namespace sitedock {

// A portal answer beyond this is no site list or banner: refused rather
// than held in memory (banners are a few kilobytes, lists less).
inline constexpr std::size_t kMaxBody = 4 * 1024 * 1024;
// How often a running request looks at the stop flag.
inline constexpr plat::Millis kStopPoll{100};
// Connect (the TLS handshake included), and each wait for the server to
// send or take bytes.
inline constexpr plat::Millis kHttpTimeout{30000};
// The posting content type of the component (unused by HEAD and GET).
inline constexpr const char* kFormContentType = "application/x-www-form-urlencoded";

struct HttpSettings {
  std::shared_ptr<plat::NameService> names;  // null: the system's
  plat::Millis timeout = kHttpTimeout;
  std::size_t max_body = kMaxBody;
};

class T_HTTP {
 public:
  // `stop`, when given, breaks off a running Action() once set.
  explicit T_HTTP(HttpSettings settings = {}, const std::atomic<bool>* stop = nullptr);

  // Properties, as the form sets them.
  std::string URL;
  bool NoCache = false;  // off at design time
  std::string ContentType = kFormContentType;

  // HEAD, then GET, for URL. True when the GET's body has been received.
  [[nodiscard]] bool Action();

  // The GET's body (the component's memory stream) and its size.
  const std::string& Body() const { return body_; }
  std::size_t Size() const { return body_.size(); }
  // Replaces `path` whole with the body (temporary file, then rename).
  [[nodiscard]] bool SaveToFile(const std::string& path) const;

  int StatusCode() const { return status_; }
  // Why the last Action() failed; "" after success.
  const std::string& ErrorText() const { return error_; }

  // The request's bytes for `verb` on `url` (no-cache as given), as
  // Action() sends them; "" when the URL is neither http:// nor https://.
  static std::string Compose(const std::string& verb, const std::string& url, bool no_cache);

 private:
  // One request and its whole answer; false with error_ set.
  [[nodiscard]] bool Exchange(const std::string& verb);
  bool Fail(const std::string& why);
  bool Stopped() const { return stop_ && stop_->load(); }

  HttpSettings settings_;
  const std::atomic<bool>* stop_;
  std::string body_;
  int status_ = 0;
  std::string error_;
};

// `url` with every byte that cannot stand in a request line (controls,
// space, bytes above 0x7E) and "#", which would end the target there and
// drop the rest of an ID, written as %XX; other bytes unchanged.
std::string EncodeUnsafe(const std::string& url);

}  // namespace sitedock
