#include "listblast/engine/submit_http.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>

namespace listblast {

namespace http = plat::http;
using Clock = std::chrono::steady_clock;

namespace {

// Bytes read per receive while the head comes in.
constexpr std::size_t kReadBlock = 4096;

bool OneLine(const std::string& s) {
  return s.find_first_of("\r\n") == std::string::npos && s.find('\0') == std::string::npos;
}

// Waits for `events` on `fd` until `deadline`: the revents, 0 on time-out,
// -1 on a poll error.
int PollUntil(int fd, short events, Clock::time_point deadline) {
  for (;;) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    left = std::clamp<long long>(left, 0, 1 << 30);
    pollfd p{fd, events, 0};
    int n = ::poll(&p, 1, static_cast<int>(left));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return n;
    return p.revents;
  }
}

int CodeFromErrno(int err) {
  switch (err) {
    case ECONNRESET:
    case EPIPE: return http::kErrorConnectionReset;
    case ETIMEDOUT: return http::kErrorTimeout;
    case EMFILE:
    case ENFILE:
    case ENOBUFS: return http::kErrorOutOfHandles;
    default: return http::kErrorConnectionAborted;
  }
}

HeadResult Fail(int code) {
  HeadResult r;
  r.error = http::Error{code, http::error_message(code)};
  return r;
}

plat::NameService& SystemNames() {
  // Made once and never destroyed: a lookup still running at the end of
  // the program must not find it gone.
  static auto* names = new plat::SystemNameService();
  return *names;
}

// One connect to `address`: kErrorNone with the socket in `fd`, attached
// to `cancel`; else the error code.
int ConnectOne(std::uint32_t address, std::uint16_t port, plat::Millis timeout, SocketCancel& cancel, int& fd) {
  int s = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (s < 0) return http::kErrorOutOfHandles;
  if (!cancel.Attach(s)) return http::kErrorOperationCancelled;
  int one = 1;
  (void)::setsockopt(s, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);  // only a hint
  sockaddr_in sa{};
  sa.sin_family = AF_INET;
  sa.sin_port = htons(port);
  sa.sin_addr.s_addr = address;
  int r = ::connect(s, reinterpret_cast<sockaddr*>(&sa), sizeof sa);
  if (r != 0 && errno == EINPROGRESS) {
    int rev = PollUntil(s, POLLOUT, Clock::now() + timeout);
    if (rev == 0) {
      cancel.Close();
      return http::kErrorTimeout;
    }
    int err = 0;
    socklen_t len = sizeof err;
    if (rev < 0 || ::getsockopt(s, SOL_SOCKET, SO_ERROR, &err, &len) != 0) err = EIO;
    r = err == 0 ? 0 : -1;
  }
  if (r != 0) {
    cancel.Close();
    return cancel.cancelled() ? http::kErrorOperationCancelled : http::kErrorCannotConnect;
  }
  fd = s;
  return http::kErrorNone;
}

// The host through the name service, then its addresses in turn until one
// answers: kErrorNone with the socket in `fd` (attached to `cancel`), else
// the error code.
int ConnectToHost(plat::NameService& names, const std::string& host, std::uint16_t port, plat::Millis timeout,
                  SocketCancel& cancel, int& fd) {
  plat::LookupResult addr = names.resolve_name(host);
  if (!addr.ok() || addr.addresses.empty()) return http::kErrorNameNotResolved;
  int last = http::kErrorCannotConnect;
  for (std::uint32_t a : addr.addresses) {
    last = ConnectOne(a, port, timeout, cancel, fd);
    if (last == http::kErrorNone || last == http::kErrorOutOfHandles || last == http::kErrorOperationCancelled)
      return last;
  }
  return last;
}

int SendAll(int fd, const std::string& bytes, plat::Millis timeout) {
  std::size_t sent = 0;
  while (sent < bytes.size()) {
    ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n > 0) {
      sent += static_cast<std::size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      int rev = PollUntil(fd, POLLOUT, Clock::now() + timeout);
      if (rev == 0) return http::kErrorTimeout;
      if (rev < 0) return http::kErrorConnectionAborted;
      continue;
    }
    return CodeFromErrno(errno);
  }
  return http::kErrorNone;
}

// Reads until the head is complete or `deadline` passes.
HeadResult ReadHead(int fd, Clock::time_point deadline) {
  http::ResponseParser parser;
  std::string body;  // what follows the head is dropped
  char block[kReadBlock];
  while (!parser.head_done()) {
    int rev = PollUntil(fd, POLLIN, deadline);
    if (rev == 0) return Fail(http::kErrorTimeout);
    if (rev < 0) return Fail(http::kErrorConnectionAborted);
    ssize_t n = ::recv(fd, block, sizeof block, MSG_DONTWAIT);
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) continue;
    if (n < 0) return Fail(CodeFromErrno(errno));
    if (n == 0) {
      (void)parser.finish();  // failing either way; the parser keeps its own error
      return Fail(parser.error().code ? parser.error().code : http::kErrorConnectionAborted);
    }
    if (!parser.feed(block, static_cast<std::size_t>(n), body)) return Fail(parser.error().code);
    body.clear();
  }
  HeadResult r;
  r.ok = true;
  r.status = parser.status_code();
  return r;
}

}  // namespace

void SocketCancel::Cancel() {
  std::lock_guard<std::mutex> lock(mu_);
  cancelled_ = true;
  if (fd_ >= 0) ::shutdown(fd_, SHUT_RDWR);
}

bool SocketCancel::cancelled() const {
  std::lock_guard<std::mutex> lock(mu_);
  return cancelled_;
}

bool SocketCancel::Attach(int fd) {
  std::lock_guard<std::mutex> lock(mu_);
  if (cancelled_) {
    ::close(fd);
    return false;
  }
  fd_ = fd;
  return true;
}

void SocketCancel::Close() {
  std::lock_guard<std::mutex> lock(mu_);
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

std::string ComposeRequest(const SubmitRequest& req, const std::string& agent) {
  const std::string referer = req.referer.value_or("");
  if (!OneLine(req.object) || !OneLine(req.host) || !OneLine(agent) || !OneLine(referer) ||
      !http::valid_header_text(req.headers))
    return "";
  std::string out = std::string(VerbName(req.verb)) + " " + req.object + " HTTP/1.1\r\n";
  out += "Host: " + req.host + (req.port != kDefaultHttpPort ? ":" + std::to_string(req.port) : "") + "\r\n";
  if (!agent.empty()) out += "User-Agent: " + agent + "\r\n";
  if (!referer.empty()) out += "Referer: " + referer + "\r\n";
  out += "Pragma: no-cache\r\nConnection: close\r\n";
  out += req.headers;
  if (!req.headers.empty() && req.headers.back() != '\n') out += "\r\n";
  if (req.verb == Verb::kPost) out += "Content-Length: " + std::to_string(req.body.size()) + "\r\n";
  out += "\r\n";
  if (req.verb == Verb::kPost) out += req.body;
  return out;
}

HeadResult SendForHead(const SubmitRequest& req, const std::string& agent, const http::Timeouts& timeouts,
                       plat::NameService* names, SocketCancel& cancel) {
  if (req.host.empty() || req.object.empty()) return Fail(http::kErrorInvalidUrl);
  const std::string bytes = ComposeRequest(req, agent);
  if (bytes.empty()) return Fail(http::kErrorInvalidParameter);
  if (cancel.cancelled()) return Fail(http::kErrorOperationCancelled);
  plat::NameService& resolver = names ? *names : SystemNames();
  // The socket stays attached until Close, so Cancel can shut it down
  // while this thread waits in send or receive.
  int fd = -1;
  if (int err = ConnectToHost(resolver, req.host, req.port, timeouts.connect, cancel, fd)) return Fail(err);
  HeadResult r;
  if (int err = SendAll(fd, bytes, timeouts.send)) {
    r = Fail(err);
  } else {
    r = ReadHead(fd, Clock::now() + timeouts.receive);
  }
  cancel.Close();
  return r;
}

}  // namespace listblast
