// The fixture server's thread: one poll() loop over a wake-up pipe, the
// listening socket and every connection. Each connection is a small state
// machine (reading a request, waiting out a delay, sending, stalled,
// draining after the answer), so no connection ever blocks another and
// stop() only has to wake the loop. A connection on a TLS port first runs
// its handshake (one more state) and then reads and writes through its
// OpenSSL object instead of the socket; everything else is the same.
#include "testing/fixture_server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <list>
#include <memory>
#include <sstream>

#include "testing/tls_authority.h"

namespace fixture {

namespace {

using Clock = std::chrono::steady_clock;

// A request head or body beyond this is not a test's request: the
// connection is recorded as incomplete and closed.
constexpr std::size_t kMaxRequestBytes = 16 * 1024 * 1024;
constexpr std::size_t kReadChunk = 64 * 1024;
// After the answer the server half-closes and reads what the client still
// sends, so that closing never resets the connection under the client's
// last read; this long at most.
constexpr int kDrainMs = 2000;
// What a kPlainText port says at once to whoever connects.
constexpr const char* kPlainAnswer =
    "HTTP/1.0 400 Bad Request\r\nContent-Type: text/plain\r\nContent-Length: 29\r\n\r\n"
    "This server speaks no TLS.\r\n\r\n";

std::string lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

bool iequals(const std::string& a, const std::string& b) { return lower(a) == lower(b); }

std::string trim(const std::string& s) {
  std::size_t b = s.find_first_not_of(" \t");
  if (b == std::string::npos) return "";
  std::size_t e = s.find_last_not_of(" \t\r");
  return s.substr(b, e - b + 1);
}

// End of the head (index after the blank line), or npos.
std::size_t head_end(const std::string& in) {
  std::size_t crlf = in.find("\r\n\r\n");
  std::size_t lf = in.find("\n\n");
  std::size_t a = crlf == std::string::npos ? std::string::npos : crlf + 4;
  std::size_t b = lf == std::string::npos ? std::string::npos : lf + 2;
  return std::min(a, b);
}

// The body length a request announces: 0 when absent, not a plain number
// or beyond kMaxRequestBytes, so a bad header never leaves a request waiting.
std::size_t announced_length(const std::string& value) {
  if (value.empty() || value.size() > 9 || value.find_first_not_of("0123456789") != std::string::npos) return 0;
  std::size_t n = std::strtoull(value.c_str(), nullptr, 10);
  return n > kMaxRequestBytes ? 0 : n;
}

// The whole of a regular file; false when it cannot be opened or read (a
// folder opens but does not read, so it is refused too).
bool read_file(const std::string& path, std::string& out) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st {};
  bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
  std::string data;
  char buf[kReadChunk];
  while (ok) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) ok = false;
    if (n <= 0) break;
    data.append(buf, static_cast<std::size_t>(n));
  }
  ::close(fd);
  if (ok) out = std::move(data);
  return ok;
}

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string percent_decode(const std::string& s) {
  std::string out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '%' && i + 2 < s.size()) {
      int h = hex_value(s[i + 1]), l = hex_value(s[i + 2]);
      if (h >= 0 && l >= 0) {
        out += static_cast<char>(h * 16 + l);
        i += 2;
        continue;
      }
    }
    out += s[i];
  }
  return out;
}

std::string content_type_for(const std::string& path) {
  std::size_t dot = path.rfind('.');
  std::string ext = dot == std::string::npos ? "" : lower(path.substr(dot + 1));
  static const std::map<std::string, std::string> types = {
      {"html", "text/html"},  {"htm", "text/html"}, {"txt", "text/plain"},      {"dat", "text/plain"},
      {"xml", "text/xml"},    {"css", "text/css"},  {"gif", "image/gif"},       {"jpg", "image/jpeg"},
      {"jpeg", "image/jpeg"}, {"png", "image/png"}, {"zip", "application/zip"},
  };
  auto it = types.find(ext);
  return it == types.end() ? "application/octet-stream" : it->second;
}

// Answer from the folder: 403 for a path that climbs out, 404 for a
// missing file, else the file (a folder's "index.html").
Response serve_folder(const std::string& root, const std::string& path) {
  std::string decoded = percent_decode(path);
  std::vector<std::string> parts;
  std::string part;
  std::istringstream ss(decoded);
  bool bad = decoded.empty() || decoded[0] != '/' || decoded.find('\0') != std::string::npos ||
             decoded.find('\\') != std::string::npos;
  while (!bad && std::getline(ss, part, '/')) {
    if (part == "..")
      bad = true;
    else if (!part.empty() && part != ".")
      parts.push_back(part);
  }
  if (bad) return Response::status_only("HTTP/1.0 403 Forbidden");
  std::string file = root;
  for (const std::string& p : parts) file += "/" + p;
  struct stat st {};
  if (::stat(file.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) file += "/index.html";
  // A symbolic link may still point outside the folder: compare real paths.
  char real_root[PATH_MAX], real_file[PATH_MAX];
  if (!::realpath(root.c_str(), real_root) || !::realpath(file.c_str(), real_file) || ::stat(real_file, &st) != 0 ||
      !S_ISREG(st.st_mode))
    return Response::status_only("HTTP/1.0 404 Not Found");
  std::string rr = real_root, rf = real_file;
  if (rf.compare(0, rr.size(), rr) != 0 || (rf.size() > rr.size() && rf[rr.size()] != '/' && rr != "/"))
    return Response::status_only("HTTP/1.0 403 Forbidden");
  Response r;
  r.headers.push_back({"Content-Type", content_type_for(file)});
  r.body_file = file;
  return r;
}

}  // namespace

// ---- Response and Request -------------------------------------------------

Response Response::text(std::string body, std::string content_type) {
  Response r;
  r.headers.push_back({"Content-Type", std::move(content_type)});
  r.body = std::move(body);
  return r;
}

Response Response::redirect(std::string location, std::string status) {
  Response r;
  r.status = std::move(status);
  r.headers.push_back({"Location", std::move(location)});
  return r;
}

Response Response::raw_bytes(std::string bytes) {
  Response r;
  r.raw = true;
  r.body = std::move(bytes);
  return r;
}

Response Response::status_only(std::string status) {
  Response r;
  r.status = std::move(status);
  return r;
}

std::string Request::header(const std::string& name) const {
  for (const auto& h : headers)
    if (iequals(h.first, name)) return h.second;
  return "";
}

bool Request::has_header(const std::string& name) const {
  for (const auto& h : headers)
    if (iequals(h.first, name)) return true;
  return false;
}

Request parse_request(const std::string& raw) {
  Request r;
  r.raw = raw;
  std::size_t end = head_end(raw);
  r.complete = end != std::string::npos;
  std::string head = raw.substr(0, end == std::string::npos ? raw.size() : end);
  std::istringstream lines(head);
  std::string line;
  bool first = true;
  while (std::getline(lines, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (first) {
      first = false;
      std::istringstream words(line);
      words >> r.method >> r.target >> r.version;
      std::size_t q = r.target.find('?');
      r.path = r.target.substr(0, q);
      if (q != std::string::npos) r.query = r.target.substr(q + 1);
      continue;
    }
    if (line.empty()) break;
    std::size_t colon = line.find(':');
    if (colon == std::string::npos) continue;
    r.headers.push_back({line.substr(0, colon), trim(line.substr(colon + 1))});
  }
  if (end != std::string::npos) {
    std::size_t want = announced_length(r.header("Content-Length"));
    r.body = raw.substr(end, want);
    if (r.body.size() < want) r.complete = false;
  }
  return r;
}

// ---- Connections ------------------------------------------------------------

struct FixtureServer::Conn {
  enum class State { Handshaking, Reading, Waiting, Sending, Stalled, Draining };
  int fd = -1;
  SSL* ssl = nullptr;   // a TLS connection's OpenSSL object
  short want = POLLIN;  // what the handshake waits for
  std::string base;     // "$BASE" for answers on this connection
  State state = State::Reading;
  std::string in;            // bytes received and not yet consumed
  std::string out;           // the answer being sent
  std::size_t sent = 0;      // bytes of `out` written
  std::size_t head_len = 0;  // bytes of `out` before the body
  std::size_t end = 0;       // send up to here, then finish
  std::size_t piece = 0;     // trickle size, 0: all at once
  int gap_ms = 0;
  bool close_at_end = false;  // close_after reached
  bool stall_at_end = false;
  bool keep_alive = false;
  Clock::time_point due{};  // delay end, next trickle piece, drain end

  ~Conn() {
    if (ssl) SSL_free(ssl);
    if (fd >= 0) ::close(fd);
  }

  // recv() and send() through TLS when the connection has it: the count,
  // 0 at the end of the stream, -1 with errno (EAGAIN: try again later).
  ssize_t receive(char* buf, std::size_t len) const {
    if (!ssl) return ::recv(fd, buf, len, 0);
    std::size_t n = 0;
    ERR_clear_error();
    if (SSL_read_ex(ssl, buf, len, &n) == 1) return static_cast<ssize_t>(n);
    return tls_failure(SSL_get_error(ssl, 0));
  }
  ssize_t transmit(const char* buf, std::size_t len) const {
    if (!ssl) return ::send(fd, buf, len, MSG_NOSIGNAL);
    std::size_t n = 0;
    ERR_clear_error();
    if (SSL_write_ex(ssl, buf, len, &n) == 1) return static_cast<ssize_t>(n);
    return tls_failure(SSL_get_error(ssl, 0));
  }
  static ssize_t tls_failure(int err) {
    if (err == SSL_ERROR_ZERO_RETURN) return 0;
    errno = err == SSL_ERROR_WANT_READ || err == SSL_ERROR_WANT_WRITE ? EAGAIN : ECONNRESET;
    return -1;
  }
  // One handshake step: false when it failed; state becomes Reading once done.
  bool handshake() {
    ERR_clear_error();
    int r = SSL_accept(ssl);
    if (r == 1) {
      state = State::Reading;
      want = POLLIN;
      return true;
    }
    int err = SSL_get_error(ssl, r);
    if (err == SSL_ERROR_WANT_READ || err == SSL_ERROR_WANT_WRITE) {
      want = err == SSL_ERROR_WANT_READ ? POLLIN : POLLOUT;
      return true;
    }
    return false;
  }
  // Ends the writing side: close_notify first on TLS.
  void end_writing() const {
    if (ssl) {
      ERR_clear_error();
      (void)SSL_shutdown(ssl);
    }
    ::shutdown(fd, SHUT_WR);
  }
};

// ---- FixtureServer ----------------------------------------------------------

FixtureServer::FixtureServer(const std::string& address, std::uint16_t port) : address_(address) {
  sockaddr_in sa{};
  sa.sin_family = AF_INET;
  sa.sin_port = htons(port);
  if (::inet_pton(AF_INET, address.c_str(), &sa.sin_addr) != 1) {
    error_ = "not a numeric IPv4 address: " + address;
    return;
  }
  listen_fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (listen_fd_ < 0) {
    error_ = std::string("socket: ") + std::strerror(errno);
    return;
  }
  int one = 1;
  ::setsockopt(listen_fd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  if (::bind(listen_fd_, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0 || ::listen(listen_fd_, 128) != 0) {
    error_ = "cannot listen on " + address + ":" + std::to_string(port) + ": " + std::strerror(errno);
    ::close(listen_fd_);
    listen_fd_ = -1;
    return;
  }
  socklen_t len = sizeof sa;
  ::getsockname(listen_fd_, reinterpret_cast<sockaddr*>(&sa), &len);
  port_ = ntohs(sa.sin_port);
  if (::pipe2(wake_fds_, O_NONBLOCK | O_CLOEXEC) != 0) {
    error_ = std::string("pipe: ") + std::strerror(errno);
    ::close(listen_fd_);
    listen_fd_ = -1;
    return;
  }
  ok_ = true;
  thread_ = std::thread([this] { run(); });
}

FixtureServer::~FixtureServer() {
  stop();
  for (int& fd : wake_fds_)
    if (fd >= 0) ::close(fd), fd = -1;
}

std::string FixtureServer::base_url() const { return "http://" + address_ + ":" + std::to_string(port_); }

std::string FixtureServer::url(const std::string& path) const { return base_url() + path; }

std::uint16_t FixtureServer::listen_tls(TlsMode mode) {
  if (!ok_) return 0;
  if (mode != TlsMode::kStallHandshake && mode != TlsMode::kPlainText && !TestAuthority::instance().ok()) {
    error_ = "no test certificate authority: " + TestAuthority::instance().error();
    return 0;
  }
  sockaddr_in sa{};
  sa.sin_family = AF_INET;
  ::inet_pton(AF_INET, address_.c_str(), &sa.sin_addr);
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  socklen_t len = sizeof sa;
  if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0 || ::listen(fd, 128) != 0 ||
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&sa), &len) != 0) {
    error_ = std::string("cannot listen for TLS on ") + address_ + ": " + std::strerror(errno);
    if (fd >= 0) ::close(fd);
    return 0;
  }
  Listener l{fd, ntohs(sa.sin_port), true, mode};
  {
    std::lock_guard<std::mutex> lock(listeners_mu_);
    tls_listeners_.push_back(l);
  }
  // Wake the loop so that it polls the new port.
  char c = 0;
  while (::write(wake_fds_[1], &c, 1) < 0 && errno == EINTR) {
  }
  return l.port;
}

std::uint16_t FixtureServer::tls_port() const {
  std::lock_guard<std::mutex> lock(listeners_mu_);
  return tls_listeners_.empty() ? 0 : tls_listeners_.front().port;
}

std::string FixtureServer::tls_base_url() const { return "https://" + address_ + ":" + std::to_string(tls_port()); }

std::string FixtureServer::tls_url(const std::string& path) const { return tls_base_url() + path; }

std::vector<FixtureServer::Listener> FixtureServer::listeners() const {
  std::vector<Listener> all{Listener{listen_fd_, port_, false, TlsMode::kGood}};
  std::lock_guard<std::mutex> lock(listeners_mu_);
  all.insert(all.end(), tls_listeners_.begin(), tls_listeners_.end());
  return all;
}

void FixtureServer::on(const std::string& target, Response response) {
  std::lock_guard<std::mutex> lock(script_mu_);
  exact_[target] = Rule{std::move(response), nullptr};
}

void FixtureServer::on(const std::string& target, Handler handler) {
  std::lock_guard<std::mutex> lock(script_mu_);
  exact_[target] = Rule{Response{}, std::move(handler)};
}

void FixtureServer::on_prefix(const std::string& prefix, Response response) {
  std::lock_guard<std::mutex> lock(script_mu_);
  prefix_[prefix] = Rule{std::move(response), nullptr};
}

void FixtureServer::on_prefix(const std::string& prefix, Handler handler) {
  std::lock_guard<std::mutex> lock(script_mu_);
  prefix_[prefix] = Rule{Response{}, std::move(handler)};
}

void FixtureServer::set_default(Response response) {
  std::lock_guard<std::mutex> lock(script_mu_);
  default_ = Rule{std::move(response), nullptr};
  has_default_ = true;
}

void FixtureServer::set_default(Handler handler) {
  std::lock_guard<std::mutex> lock(script_mu_);
  default_ = Rule{Response{}, std::move(handler)};
  has_default_ = true;
}

void FixtureServer::clear_script() {
  std::lock_guard<std::mutex> lock(script_mu_);
  exact_.clear();
  prefix_.clear();
  has_default_ = false;
  default_ = Rule{};
}

void FixtureServer::set_root(const std::string& folder) {
  std::lock_guard<std::mutex> lock(script_mu_);
  root_ = folder;
}

std::vector<Request> FixtureServer::requests() const {
  std::lock_guard<std::mutex> lock(req_mu_);
  return requests_;
}

std::size_t FixtureServer::request_count() const {
  std::lock_guard<std::mutex> lock(req_mu_);
  return requests_.size();
}

bool FixtureServer::wait_for_requests(std::size_t n, std::chrono::milliseconds timeout) const {
  std::unique_lock<std::mutex> lock(req_mu_);
  return req_cv_.wait_for(lock, timeout, [&] { return requests_.size() >= n; });
}

void FixtureServer::clear_requests() {
  std::lock_guard<std::mutex> lock(req_mu_);
  requests_.clear();
}

void FixtureServer::record(Request request) {
  {
    std::lock_guard<std::mutex> lock(req_mu_);
    requests_.push_back(std::move(request));
  }
  req_cv_.notify_all();
}

void FixtureServer::stop() {
  std::lock_guard<std::mutex> lock(stop_mu_);
  if (!thread_.joinable()) return;
  stopping_ = true;
  char c = 1;
  while (::write(wake_fds_[1], &c, 1) < 0 && errno == EINTR) {
  }
  thread_.join();
}

bool FixtureServer::answer_for(const Request& request, Response& out) {
  Handler handler;
  std::string root;
  {
    std::lock_guard<std::mutex> lock(script_mu_);
    const Rule* rule = nullptr;
    auto it = exact_.find(request.target);
    if (it == exact_.end()) it = exact_.find(request.path);
    if (it != exact_.end()) rule = &it->second;
    if (!rule) {
      std::size_t best = 0;
      for (const auto& [prefix, r] : prefix_)
        if (request.target.compare(0, prefix.size(), prefix) == 0 && (!rule || prefix.size() > best)) {
          rule = &r;
          best = prefix.size();
        }
    }
    if (!rule && has_default_) rule = &default_;
    if (rule) {
      if (rule->handler)
        handler = rule->handler;
      else
        out = rule->response;
    }
    root = root_;
    if (!rule && !handler) {
      if (root.empty())
        out = Response::status_only("HTTP/1.0 404 Not Found");
      else
        out = serve_folder(root, request.path);
    }
  }
  if (handler) out = handler(request);
  return true;
}

// Every "from" in `text` replaced by `to`.
static void replace_all(std::string& text, const std::string& from, const std::string& to) {
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
}

void FixtureServer::expand(const Request& request, const std::string& base, Response& r) {
  if (!r.body_file.empty()) {
    std::string data;
    if (!read_file(r.body_file, data)) return;
    r.body = std::move(data);
    r.body_file.clear();
  }
  replace_all(r.body, "$BASE", base);
  replace_all(r.body, "$QUERY", request.query);
  // A HEAD is told the number its GET will get, without using it up.
  if (r.body.find("$SERIAL") != std::string::npos) {
    const long serial = iequals(request.method, "HEAD") ? serial_.load() + 1 : ++serial_;
    replace_all(r.body, "$SERIAL", std::to_string(serial));
  }
}

// Builds the bytes of an answer into the connection and picks its end.
static void prepare(const Response& r, bool head_only, std::string& out, std::size_t& head_len) {
  Response resp = r;
  std::string body = resp.body;
  if (!resp.body_file.empty() && !read_file(resp.body_file, body)) {
    resp = Response::text("fixture: cannot read " + r.body_file + "\n", "text/plain");
    resp.status = "HTTP/1.0 500 Internal Server Error";
    body = resp.body;
  }
  if (resp.raw) {
    out = body;
    head_len = 0;
    return;
  }
  std::string head = resp.status + "\r\n";
  bool has_length = false;
  for (const auto& h : resp.headers) {
    head += h.first + ": " + h.second + "\r\n";
    if (iequals(h.first, "Content-Length")) has_length = true;
  }
  if (resp.content_length && !has_length) head += "Content-Length: " + std::to_string(body.size()) + "\r\n";
  head += "\r\n";
  head_len = head.size();
  out = head + (head_only ? std::string() : body);
}

// The serving loop, cut into its steps: the poll set, accepting, and one
// handler per connection state. Lives on the server's thread only.
struct FixtureServer::Loop {
  explicit Loop(FixtureServer& s) : server(s) {}

  FixtureServer& server;
  std::list<std::unique_ptr<Conn>> conns;
  // Connections accepted whose answer is not yet complete (not draining).
  std::size_t serving = 0;
  std::vector<pollfd> fds;
  std::vector<Conn*> polled;
  std::vector<Listener> listeners;  // polled after the wake-up pipe

  // Takes one complete request off conn.in, if there is one, and starts
  // its answer. Returns false when more bytes are needed.
  bool start_answer(Conn& c) {
    std::size_t end = head_end(c.in);
    if (end == std::string::npos) return false;
    Request probe = parse_request(c.in.substr(0, end));
    std::size_t want = announced_length(probe.header("Content-Length"));
    if (c.in.size() - end < want) return false;
    Request req = parse_request(c.in.substr(0, end + want));
    req.secure = c.ssl != nullptr;
    c.in.erase(0, end + want);
    Response resp;
    server.answer_for(req, resp);
    if (resp.expand) server.expand(req, c.base, resp);
    if (!resp.keep_alive) req.trailing = c.in;
    bool head_only = iequals(req.method, "HEAD");
    server.record(std::move(req));
    prepare(resp, head_only, c.out, c.head_len);
    plan_sending(c, resp);
    return true;
  }

  // Where the answer's bytes end (close-after, stall-after) and how they go.
  static void plan_sending(Conn& c, const Response& resp) {
    c.sent = 0;
    std::size_t body_len = c.out.size() - c.head_len;
    c.end = c.out.size();
    c.close_at_end = c.stall_at_end = false;
    if (resp.close_after >= 0 && static_cast<std::size_t>(resp.close_after) <= body_len) {
      c.end = c.head_len + static_cast<std::size_t>(resp.close_after);
      c.close_at_end = true;
    }
    if (resp.stall_after >= 0) {
      std::size_t at = c.head_len + std::min(body_len, static_cast<std::size_t>(resp.stall_after));
      if (!c.close_at_end || at < c.end) {
        c.end = at;
        c.stall_at_end = true;
        c.close_at_end = false;
      }
    }
    c.piece = resp.trickle;
    c.gap_ms = std::max(0, resp.trickle_gap_ms);
    c.keep_alive = resp.keep_alive;
    c.state = Conn::State::Waiting;
    c.due = Clock::now() + std::chrono::milliseconds(std::max(0, resp.delay_ms));
  }

  void record_partial(Conn& c) {
    if (c.in.empty()) return;
    Request req = parse_request(c.in);
    req.complete = false;
    c.in.clear();
    server.record(std::move(req));
  }

  // Reads what is there; false when the peer has closed or failed.
  static bool read_some(Conn& c, bool keep) {
    char buf[kReadChunk];
    for (;;) {
      ssize_t n = c.receive(buf, sizeof buf);
      if (n > 0) {
        if (keep) c.in.append(buf, static_cast<std::size_t>(n));
        if (c.in.size() > kMaxRequestBytes) return false;
        continue;
      }
      if (n == 0) return false;
      if (errno == EINTR) continue;
      return errno == EAGAIN || errno == EWOULDBLOCK;
    }
  }

  // The end of the bytes that may go in the next write: a trickle piece,
  // or the head alone before the pieces, or all that is left.
  static std::size_t write_limit(const Conn& c) {
    if (c.piece == 0) return c.end;
    if (c.sent < c.head_len) return c.head_len;
    std::size_t piece_start = c.sent - ((c.sent - c.head_len) % c.piece);
    return std::min(c.end, piece_start + c.piece);
  }

  // Writes as much as allowed now; returns false when the connection ends.
  bool write_some(Conn& c) {
    auto now = Clock::now();
    while (c.sent < c.end) {
      if (c.due > now) return true;
      std::size_t limit = write_limit(c);
      ssize_t n = c.transmit(c.out.data() + c.sent, limit - c.sent);
      if (n < 0) {
        if (errno == EINTR) continue;
        return errno == EAGAIN || errno == EWOULDBLOCK;
      }
      c.sent += static_cast<std::size_t>(n);
      if (c.piece > 0 && c.sent == limit && c.sent < c.end && c.sent > c.head_len)
        c.due = now + std::chrono::milliseconds(c.gap_ms);
    }
    return finish_answer(c);
  }

  // The answer is out: close, stall, read the next request or drain.
  bool finish_answer(Conn& c) {
    if (c.close_at_end) return false;
    if (c.stall_at_end) {
      c.state = Conn::State::Stalled;
      return true;
    }
    if (c.keep_alive) {
      c.state = Conn::State::Reading;
      return true;
    }
    c.end_writing();
    --serving;
    c.state = Conn::State::Draining;
    c.due = Clock::now() + std::chrono::milliseconds(kDrainMs);
    return true;
  }

  // Fills fds/polled for one poll(); returns its time-out (-1: none).
  int build_poll_set() {
    auto now = Clock::now();
    int timeout = -1;
    fds.clear();
    polled.clear();
    fds.push_back({server.wake_fds_[0], POLLIN, 0});
    listeners = server.listeners();
    for (const Listener& l : listeners) fds.push_back({l.fd, POLLIN, 0});
    for (auto& cp : conns) {
      Conn& c = *cp;
      short ev = 0;
      bool timed = false;
      switch (c.state) {
        case Conn::State::Handshaking: ev = c.want; break;
        case Conn::State::Reading:
        case Conn::State::Stalled: ev = POLLIN; break;
        case Conn::State::Draining:
          ev = POLLIN;
          timed = true;
          break;
        case Conn::State::Waiting: timed = true; break;
        case Conn::State::Sending:
          if (c.due > now)
            timed = true;
          else
            ev = POLLOUT;
          break;
      }
      if (timed) {
        auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(c.due - now).count() + 1;
        int t = static_cast<int>(std::clamp<long long>(ms, 0, 60000));
        if (timeout < 0 || t < timeout) timeout = t;
      }
      fds.push_back({c.fd, ev, 0});
      polled.push_back(&c);
    }
    return timeout;
  }

  // A new connection on `l`: its TLS object, or its stall or plain answer.
  // False when its TLS object cannot be made.
  bool set_up(Conn& c, const Listener& l) {
    c.base = l.tls ? "https://" + server.address_ + ":" + std::to_string(l.port) : server.base_url();
    if (!l.tls) return true;
    switch (l.mode) {
      case TlsMode::kStallHandshake: c.state = Conn::State::Stalled; return true;
      case TlsMode::kPlainText:
        c.out = kPlainAnswer;
        c.head_len = c.out.size();
        c.sent = 0;
        c.end = c.out.size();
        c.state = Conn::State::Sending;
        c.due = Clock::now();
        return true;
      default: break;
    }
    // The handshake goes out in several writes; without this the later
    // ones wait for the client's delayed acknowledgement.
    int one = 1;
    ::setsockopt(c.fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    SSL_CTX* ctx = TestAuthority::instance().server_context(static_cast<TlsCert>(l.mode));
    c.ssl = ctx ? SSL_new(ctx) : nullptr;
    if (!c.ssl || SSL_set_fd(c.ssl, c.fd) != 1) return false;
    c.state = Conn::State::Handshaking;
    return true;
  }

  void accept_all(const Listener& l) {
    for (;;) {
      int fd = ::accept4(l.fd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
      if (fd < 0) break;
      auto c = std::make_unique<Conn>();
      c->fd = fd;
      if (!set_up(*c, l)) continue;
      conns.push_back(std::move(c));
      ++server.accepted_;
      ++server.open_;
      if (++serving > server.peak_serving_.load()) server.peak_serving_ = serving;
    }
  }

  // One connection's turn after poll(); false when it is to be closed.
  bool service(Conn& c, short re, Clock::time_point now) {
    const bool broken = (re & (POLLHUP | POLLERR)) != 0;
    switch (c.state) {
      case Conn::State::Handshaking:
        if (!(re & (c.want | POLLHUP | POLLERR))) return true;
        // Data may have come with the handshake's last flight.
        return c.handshake() && (c.state == Conn::State::Handshaking || service(c, POLLIN, now));
      case Conn::State::Reading: {
        if (!(re & (POLLIN | POLLHUP | POLLERR))) return true;
        bool alive = read_some(c, true);
        if (start_answer(c)) {
          // The clock of this moment: an answer without delay goes at once
          // instead of after one more poll() round of a millisecond.
          c.state = c.due <= Clock::now() ? Conn::State::Sending : Conn::State::Waiting;
          // Sending: what the write says counts (a client that half-closed
          // after its request still gets the answer).
          return c.state == Conn::State::Sending ? write_some(c) : alive;
        }
        if (!alive) record_partial(c);
        return alive;
      }
      case Conn::State::Waiting:
        if (broken) return false;
        if (c.due > now) return true;
        c.state = Conn::State::Sending;
        c.due = now;
        return write_some(c);
      case Conn::State::Sending:
        if (broken) return false;
        return ((re & POLLOUT) || c.due <= now) ? write_some(c) : true;
      case Conn::State::Stalled: return (re & (POLLIN | POLLHUP | POLLERR)) ? read_some(c, false) : true;
      case Conn::State::Draining: {
        bool alive = (re & (POLLIN | POLLHUP | POLLERR)) ? read_some(c, false) : true;
        return alive && c.due > now;
      }
    }
    return true;
  }

  // A keep-alive connection may have the next request buffered already.
  bool start_buffered(Conn& c, Clock::time_point now) {
    if (c.state != Conn::State::Reading || c.in.empty() || !start_answer(c)) return true;
    if (c.due > std::max(now, Clock::now())) return true;
    c.state = Conn::State::Sending;
    return write_some(c);
  }

  void drain_wake_pipe() const {
    char buf[64];
    while (::read(server.wake_fds_[0], buf, sizeof buf) > 0) {
    }
  }

  void close_dead(const std::vector<Conn*>& dead) {
    for (Conn* d : dead) {
      if (d->state != Conn::State::Draining) --serving;
      conns.remove_if([d](const std::unique_ptr<Conn>& p) { return p.get() == d; });
      --server.open_;
    }
  }

  void run() {
    while (!server.stopping_) {
      int timeout = build_poll_set();
      int n = ::poll(fds.data(), fds.size(), timeout);
      if (n < 0 && errno != EINTR) break;
      if (server.stopping_) break;
      if (fds[0].revents & POLLIN) drain_wake_pipe();
      for (std::size_t i = 0; i < listeners.size(); ++i) {
        if (fds[i + 1].revents & POLLIN) accept_all(listeners[i]);
      }
      auto now = Clock::now();
      std::vector<Conn*> dead;
      const std::size_t first_conn = 1 + listeners.size();
      for (std::size_t i = 0; i < polled.size(); ++i) {
        Conn& c = *polled[i];
        bool alive = service(c, fds[i + first_conn].revents, now);
        if (alive) alive = start_buffered(c, now);
        if (!alive) dead.push_back(&c);
      }
      close_dead(dead);
    }
    server.open_ -= conns.size();
    conns.clear();
  }
};

void FixtureServer::run() {
  // OpenSSL writes to a TLS socket with write(), which raises SIGPIPE when
  // the client has gone; blocked on this thread, the write just fails.
  sigset_t pipe;
  sigemptyset(&pipe);
  sigaddset(&pipe, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &pipe, nullptr);
  Loop loop(*this);
  loop.run();
  ::close(listen_fd_);
  listen_fd_ = -1;
  std::lock_guard<std::mutex> lock(listeners_mu_);
  for (Listener& l : tls_listeners_) {
    ::close(l.fd);
    l.fd = -1;
  }
}

// ---- Script files -----------------------------------------------------------

namespace {

enum class RuleKind { Exact, Prefix, Default };

struct ScriptEntry {
  RuleKind kind;
  std::string target;
  Response response;
};

// A whole number 0 or more, the whole argument; false otherwise.
bool parse_count(const std::string& arg, long& v) {
  char* endp = nullptr;
  errno = 0;
  long x = std::strtol(arg.c_str(), &endp, 10);
  if (arg.empty() || *endp != '\0' || errno != 0 || x < 0) return false;
  v = x;
  return true;
}

// The keywords that take a number. Returns "" or what is wrong.
std::string apply_number(const std::string& key, const std::string& arg, Response& r) {
  long v = 0;
  if (!parse_count(arg, v) || v > INT_MAX) return key + " needs a number";
  if (key == "delay")
    r.delay_ms = static_cast<int>(v);
  else if (key == "stall-after")
    r.stall_after = v;
  else if (key == "close-after")
    r.close_after = v;
  else if (key == "trickle")
    r.trickle = static_cast<std::size_t>(v);
  else
    r.trickle_gap_ms = static_cast<int>(v);
  return "";
}

bool is_number_keyword(const std::string& key) {
  return key == "delay" || key == "stall-after" || key == "close-after" || key == "trickle" || key == "trickle-gap";
}

// One line of a rule's answer: keyword `key`, its trimmed argument `arg`
// and the rest of the line as written (`rest`, for "body"). Returns "" or
// what is wrong with the line.
std::string apply_answer_line(const std::string& key, const std::string& arg, const std::string& rest,
                              const std::string& base_folder, Response& r) {
  if (is_number_keyword(key)) return apply_number(key, arg, r);
  if (key == "status") {
    if (arg.empty()) return "status needs a status line";
    r.status = arg;
  } else if (key == "header") {
    std::size_t colon = arg.find(':');
    if (colon == std::string::npos || colon == 0) return "header needs \"Name: value\"";
    r.headers.push_back({trim(arg.substr(0, colon)), trim(arg.substr(colon + 1))});
  } else if (key == "body") {
    r.body += rest + "\n";
  } else if (key == "body-crlf") {
    r.body += rest + "\r\n";
  } else if (key == "body-file" || key == "raw-file") {
    if (arg.empty()) return key + " needs a file name";
    std::string f = arg[0] == '/' || base_folder.empty() ? arg : base_folder + "/" + arg;
    if (::access(f.c_str(), R_OK) != 0) return "cannot read " + f;
    r.body_file = f;
    if (key == "raw-file") r.raw = true;
  } else if (key == "redirect") {
    if (arg.empty()) return "redirect needs a location";
    r.status = "HTTP/1.0 302 Found";
    r.headers.push_back({"Location", arg});
  } else if (key == "no-length") {
    r.content_length = false;
  } else if (key == "keep-alive") {
    r.keep_alive = true;
  } else if (key == "expand") {
    r.expand = true;
  } else {
    return "unknown keyword \"" + key + "\"";
  }
  return "";
}

// A line that starts a rule; false (entries unchanged) for any other.
// `error` is set when it is a rule line with a bad argument.
bool start_rule(const std::string& key, const std::string& arg, std::vector<ScriptEntry>& entries, std::string& error) {
  if (key == "path" || key == "prefix") {
    if (arg.empty() || arg[0] != '/')
      error = key + " needs a path starting with \"/\"";
    else
      entries.push_back({key == "path" ? RuleKind::Exact : RuleKind::Prefix, arg, Response{}});
    return true;
  }
  if (key == "default") {
    entries.push_back({RuleKind::Default, "", Response{}});
    return true;
  }
  return false;
}

// The rest of `line` after its first word `key` and one separator,
// spaces included ("body" keeps it as written).
std::string rest_after(const std::string& line, const std::string& key) {
  std::size_t at = line.find(key) + key.size();
  return at < line.size() ? line.substr(at + 1) : "";
}

void apply_entries(std::vector<ScriptEntry>& entries, FixtureServer& server) {
  for (ScriptEntry& e : entries) {
    if (e.kind == RuleKind::Exact)
      server.on(e.target, std::move(e.response));
    else if (e.kind == RuleKind::Prefix)
      server.on_prefix(e.target, std::move(e.response));
    else
      server.set_default(std::move(e.response));
  }
}

}  // namespace

bool load_script(const std::string& text, const std::string& base_folder, FixtureServer& server, std::string& error) {
  std::vector<ScriptEntry> entries;
  std::istringstream lines(text);
  std::string line;
  int number = 0;
  std::string what;
  while (what.empty() && std::getline(lines, line)) {
    ++number;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::string t = trim(line);
    if (t.empty() || t[0] == '#') continue;
    std::size_t sp = t.find_first_of(" \t");
    std::string key = t.substr(0, sp);
    std::string arg = sp == std::string::npos ? "" : trim(t.substr(sp + 1));
    if (start_rule(key, arg, entries, what)) continue;
    if (entries.empty())
      what = "\"" + key + "\" before any \"path\", \"prefix\" or \"default\"";
    else
      what = apply_answer_line(key, arg, rest_after(line, key), base_folder, entries.back().response);
  }
  if (!what.empty()) {
    error = "line " + std::to_string(number) + ": " + what;
    return false;
  }
  apply_entries(entries, server);
  return true;
}

}  // namespace fixture
