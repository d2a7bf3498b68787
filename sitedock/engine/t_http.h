// T_HTTP: the portal's HTTP component. The update sets its URL, switches
// its no-cache flag on and calls its action, which sends "HEAD" and then
// "GET" for the URL as HTTP/1.0 (to the URL's port, 80 by default) and
// returns when the GET's body is in memory; the update then reads the
// body's size and saves it to a file.
//
//   T_HTTP http(settings, &stop);
//   http.URL = base + "ad.asp?" + id;
//   http.NoCache = true;                 // "Pragma: no-cache"
//   if (!http.Action()) report(http.ErrorText());
//   else if (http.Size() > 500) (void)http.SaveToFile("ad_1.gif");
//
// Our platform's HTTP client (platform/http.h) speaks HTTP/1.1; the portal
// is spoken to as the component did, so this sends its own HTTP/1.0
// requests over a blocking socket and reads the answer with the platform's
// response parser. Blocking, for the update thread; a stop flag set by the
// window thread breaks off any wait within kStopPoll.
//
// Failures are results: Action() returns false when the URL is not a plain
// http URL, the host is not found, the connection fails or times out, the
// answer is malformed or cut short, the GET's status is not 2xx, or the
// body is longer than the limit. ErrorText() says which.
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
// How often a wait looks at the stop flag.
inline constexpr plat::Millis kStopPoll{100};
// Connect, and each wait for the server to send or take bytes.
inline constexpr plat::Millis kHttpTimeout{30000};
// The posting content type of the component (unused by HEAD and GET).
inline constexpr const char* kFormContentType = "application/x-www-form-urlencoded";

struct HttpSettings {
  std::shared_ptr<plat::NameService> names;  // null: the system's
  plat::Millis timeout = kHttpTimeout;
  std::size_t max_body = kMaxBody;
};

// One exchange as the server saw it, for the record.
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

  // The request's bytes for `verb` on `url` (no-cache as given); "" when
  // the URL is not a plain http URL. Exposed for tests.
  static std::string Compose(const std::string& verb, const std::string& url, bool no_cache);

 private:
  // One request and its whole answer; false with error_ set.
  [[nodiscard]] bool Exchange(const std::string& verb);
  [[nodiscard]] bool Connect(const std::string& host, std::uint16_t port, int& fd);
  [[nodiscard]] bool SendAll(int fd, const std::string& bytes);
  [[nodiscard]] bool ReadAnswer(int fd, bool head_only);
  // Waits until `fd` is ready for `events`; false (error_ set) on time-out,
  // stop or an error.
  [[nodiscard]] bool WaitFor(int fd, short events);
  bool Fail(const std::string& why);
  bool Stopped() const { return stop_ && stop_->load(); }

  HttpSettings settings_;
  const std::atomic<bool>* stop_;
  std::string body_;
  int status_ = 0;
  std::string error_;
};

// `url` with every byte that cannot stand in a request line (controls,
// space, bytes above 0x7E) written as %XX; other bytes unchanged.
std::string EncodeUnsafe(const std::string& url);

}  // namespace sitedock
