#include "sitedock/engine/t_http.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

#include "platform/http.h"
#include "platform/url.h"
#include "sitedock/engine/datafile.h"

namespace sitedock {

namespace {

// Bytes read from the socket at a time.
constexpr std::size_t kReadBlock = 16 * 1024;
constexpr const char* kAgent = "sitedock";

using Clock = std::chrono::steady_clock;

// Closes the socket when the exchange ends, whichever way.
class FdCloser {
 public:
  explicit FdCloser(int& fd) : fd_(fd) {}
  ~FdCloser() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }
  FdCloser(const FdCloser&) = delete;
  FdCloser& operator=(const FdCloser&) = delete;

 private:
  int& fd_;
};

plat::NameService& SystemNames() {
  // Made once and kept: a lookup thread may outlive any one request.
  static auto* names = new plat::SystemNameService();
  return *names;
}

// Why the parser refused the answer.
std::string ParserError(const plat::http::ResponseParser& parser) {
  const std::string& m = parser.error().message;
  return m.empty() ? plat::http::error_message(plat::http::kErrorInvalidServerResponse) : m;
}

}  // namespace

std::string EncodeUnsafe(const std::string& url) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (char ch : url) {
    const auto c = static_cast<unsigned char>(ch);
    if (c > 0x20 && c < 0x7F) {
      out += ch;
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 0xF];
    }
  }
  return out;
}

T_HTTP::T_HTTP(HttpSettings settings, const std::atomic<bool>* stop) : settings_(std::move(settings)), stop_(stop) {}

std::string T_HTTP::Compose(const std::string& verb, const std::string& url, bool no_cache) {
  plat::ParsedUrl u;
  if (!plat::parse_url(EncodeUnsafe(url), u) || u.service != plat::kServiceHttp) return "";
  std::string req = verb + " " + u.object + " HTTP/1.0\r\n";
  req += "Host: " + u.server + (u.port != plat::http::kDefaultPort ? ":" + std::to_string(u.port) : "") + "\r\n";
  req += std::string("User-Agent: ") + kAgent + "\r\n";
  req += "Accept: */*\r\n";
  if (no_cache) req += "Pragma: no-cache\r\n";
  req += "\r\n";
  return req;
}

bool T_HTTP::Fail(const std::string& why) {
  error_ = why;
  return false;
}

bool T_HTTP::Action() {
  body_.clear();
  status_ = 0;
  error_.clear();
  if (!Exchange("HEAD")) return false;
  body_.clear();
  if (!Exchange("GET")) return false;
  if (status_ < 200 || status_ > 299) {
    body_.clear();
    return Fail("the server answered " + std::to_string(status_));
  }
  return true;
}

bool T_HTTP::SaveToFile(const std::string& path) const { return SaveBytes(path, body_); }

bool T_HTTP::Exchange(const std::string& verb) {
  const std::string request = Compose(verb, URL, NoCache);
  if (request.empty()) return Fail("not an http address: " + URL);
  plat::ParsedUrl u;
  (void)plat::parse_url(EncodeUnsafe(URL), u);  // Compose has checked it
  int fd = -1;
  FdCloser closer(fd);
  if (!Connect(u.server, u.port, fd)) return false;
  if (!SendAll(fd, request)) return false;
  return ReadAnswer(fd, verb == "HEAD");
}

bool T_HTTP::WaitFor(int fd, short events) {
  const auto deadline = Clock::now() + settings_.timeout;
  for (;;) {
    if (Stopped()) return Fail("stopped");
    const auto left = std::chrono::duration_cast<plat::Millis>(deadline - Clock::now());
    if (left.count() <= 0) return Fail(plat::http::error_message(plat::http::kErrorTimeout));
    pollfd p{fd, events, 0};
    const int n = ::poll(&p, 1, static_cast<int>(std::min(left, kStopPoll).count()));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return Fail(std::strerror(errno));
    if (n > 0) return true;
  }
}

bool T_HTTP::Connect(const std::string& host, std::uint16_t port, int& fd) {
  plat::NameService& names = settings_.names ? *settings_.names : SystemNames();
  plat::LookupResult found = names.resolve_name(host);
  if (!found.ok() || found.addresses.empty()) return Fail(plat::http::error_message(plat::http::kErrorNameNotResolved));
  fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) return Fail(std::strerror(errno));
  sockaddr_in sa{};
  sa.sin_family = AF_INET;
  sa.sin_port = htons(port);
  sa.sin_addr.s_addr = found.addresses.front();
  if (::connect(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0 && errno != EINPROGRESS)
    return Fail(plat::http::error_message(plat::http::kErrorCannotConnect));
  if (!WaitFor(fd, POLLOUT)) return false;
  int err = 0;
  socklen_t len = sizeof err;
  if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len) != 0 || err != 0)
    return Fail(plat::http::error_message(plat::http::kErrorCannotConnect));
  return true;
}

bool T_HTTP::SendAll(int fd, const std::string& bytes) {
  std::size_t sent = 0;
  while (sent < bytes.size()) {
    ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
    if (n > 0) {
      sent += static_cast<std::size_t>(n);
    } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) {
      if (!WaitFor(fd, POLLOUT)) return false;
    } else {
      return Fail(plat::http::error_message(plat::http::kErrorConnectionReset));
    }
  }
  return true;
}

bool T_HTTP::ReadAnswer(int fd, bool head_only) {
  plat::http::ResponseParser parser(head_only);
  char block[kReadBlock];
  while (!parser.done()) {
    if (!WaitFor(fd, POLLIN)) return false;
    ssize_t n = ::recv(fd, block, sizeof block, 0);
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) continue;
    if (n < 0) return Fail(plat::http::error_message(plat::http::kErrorConnectionReset));
    if (n == 0) {
      if (!parser.finish()) return Fail(ParserError(parser));
      break;
    }
    if (!parser.feed(block, static_cast<std::size_t>(n), body_)) return Fail(ParserError(parser));
    if (body_.size() > settings_.max_body) return Fail("the answer is too long");
  }
  status_ = parser.status_code();
  return true;
}

}  // namespace sitedock
