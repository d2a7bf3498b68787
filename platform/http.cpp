// HTTP client over blocking-with-deadline POSIX sockets.
//
// Each request (and each redirect hop) opens its own connection, sends
// "Connection: close" and reads the answer through ResponseParser, unless
// it asks to keep the connection: then it borrows one from the session's
// idle list (Links keyed by scheme, host and port) and gives it back when
// the answer is complete. https:// connections run a tls::Session over the
// same socket, driven by its blocking helpers with the same waits. Every
// wait on the socket is a poll() bounded by the session's time-outs: the
// connect time-out for the connect, the send time-out for each wait until
// the socket takes more bytes, the receive time-out for each wait for more
// bytes of the answer.

#include "platform/http.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "platform/tls.h"
#include "platform/url.h"

namespace plat::http {
namespace {

constexpr std::size_t kReadBlock = 16 * 1024;
// Idle connections the session keeps: several crawler threads may work on
// one server at once, each with its own connection; beyond these the
// oldest is closed.
constexpr std::size_t kMaxIdlePerServer = 8;
constexpr std::size_t kMaxIdle = 64;
// Servers close idle connections after a minute or less; an older one is
// not worth a try.
constexpr std::chrono::seconds kIdleKeep{60};
// A redirect's or a 401's body up to this size is read so that the next
// hop can reuse the connection; a longer one drops it.
constexpr std::size_t kDrainLimit = 64 * 1024;

std::string lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

bool iequals(const std::string& a, const std::string& b) { return lower(a) == lower(b); }

std::string trim(const std::string& s) {
  std::size_t b = 0, e = s.size();
  while (b < e && (s[b] == ' ' || s[b] == '\t')) ++b;
  while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t')) --e;
  return s.substr(b, e - b);
}

bool is_token_char(unsigned char c) {
  if (c <= 0x20 || c >= 0x7F) return false;
  return std::strchr("()<>@,;:\\\"/[]?={}", c) == nullptr;
}

bool is_token(const std::string& s) {
  if (s.empty()) return false;
  for (unsigned char c : s) {
    if (!is_token_char(c)) return false;
  }
  return true;
}

// No CR, LF or NUL: the text cannot end a line of the request.
bool one_line(const std::string& s) { return s.find_first_of(std::string("\r\n\0", 3)) == std::string::npos; }

std::string base64(const std::string& in) {
  static const char* k = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  std::size_t i = 0;
  while (i + 2 < in.size()) {
    unsigned v = (static_cast<unsigned char>(in[i]) << 16) | (static_cast<unsigned char>(in[i + 1]) << 8) |
                 static_cast<unsigned char>(in[i + 2]);
    out += k[(v >> 18) & 63];
    out += k[(v >> 12) & 63];
    out += k[(v >> 6) & 63];
    out += k[v & 63];
    i += 3;
  }
  if (i + 1 == in.size()) {
    unsigned v = static_cast<unsigned char>(in[i]) << 16;
    out += k[(v >> 18) & 63];
    out += k[(v >> 12) & 63];
    out += "==";
  } else if (i + 2 == in.size()) {
    unsigned v = (static_cast<unsigned char>(in[i]) << 16) | (static_cast<unsigned char>(in[i + 1]) << 8);
    out += k[(v >> 18) & 63];
    out += k[(v >> 12) & 63];
    out += k[(v >> 6) & 63];
    out += '=';
  }
  return out;
}

// The object as it goes on the request line: a leading "/", no fragment,
// blanks and bytes outside ASCII escaped. False when it holds CR, LF or NUL.
bool request_target(const std::string& object, std::string& out) {
  if (!one_line(object)) return false;
  std::string o = object.substr(0, object.find('#'));
  if (o.empty() || (o[0] != '/' && o != "*")) o = "/" + o;
  static const char* hex = "0123456789ABCDEF";
  out.clear();
  for (unsigned char c : o) {
    if (c <= 0x20 || c >= 0x7F) {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    } else {
      out += static_cast<char>(c);
    }
  }
  return true;
}

// Splits valid header text into (name, value) pairs.
bool split_headers(const std::string& text, std::vector<std::pair<std::string, std::string>>& out) {
  out.clear();
  if (text.find('\0') != std::string::npos) return false;
  std::size_t pos = 0;
  bool ended = false;  // an empty line was seen; only empty lines may follow
  while (pos < text.size()) {
    std::size_t nl = text.find('\n', pos);
    std::string line = text.substr(pos, nl == std::string::npos ? std::string::npos : nl - pos);
    pos = nl == std::string::npos ? text.size() : nl + 1;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.find('\r') != std::string::npos) return false;
    if (line.empty()) {
      ended = true;
      continue;
    }
    if (ended) return false;  // an empty line inside would end the head early
    std::size_t colon = line.find(':');
    if (colon == std::string::npos || !is_token(line.substr(0, colon))) return false;
    out.emplace_back(line.substr(0, colon), trim(line.substr(colon + 1)));
  }
  return true;
}

// Resolves "." and ".." segments of a path (the query is left alone), as a
// browser does with a relative Location.
std::string remove_dot_segments(const std::string& object) {
  std::size_t q = object.find_first_of("?#");
  std::string path = object.substr(0, q);
  std::string rest = q == std::string::npos ? "" : object.substr(q);
  std::vector<std::string> out;
  std::size_t pos = 1;
  bool trailing = false;
  while (pos <= path.size()) {
    std::size_t slash = path.find('/', pos);
    std::string seg = path.substr(pos, slash == std::string::npos ? std::string::npos : slash - pos);
    pos = slash == std::string::npos ? path.size() + 1 : slash + 1;
    trailing = seg == "." || seg == "..";
    if (seg == "..") {
      if (!out.empty()) out.pop_back();
    } else if (seg != ".") {
      out.push_back(seg);
    }
  }
  std::string r;
  for (const auto& seg : out) r += "/" + seg;
  if (trailing || r.empty()) r += "/";
  return r + rest;
}

using Clock = std::chrono::steady_clock;

int poll_one(int fd, short events, Millis timeout) {
  auto deadline = Clock::now() + timeout;
  for (;;) {
    auto left = std::chrono::duration_cast<Millis>(deadline - Clock::now()).count();
    if (left < 0) left = 0;
    pollfd p{fd, events, 0};
    int n = ::poll(&p, 1, static_cast<int>(std::min<long long>(left, 1 << 30)));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return -1;
    if (n == 0) return 0;
    return p.revents;
  }
}

int code_from_errno(int err) {
  switch (err) {
    case ECONNRESET:
    case EPIPE: return kErrorConnectionReset;
    case ETIMEDOUT: return kErrorTimeout;
    case EMFILE:
    case ENFILE:
    case ENOBUFS: return kErrorOutOfHandles;
    default: return kErrorConnectionAborted;
  }
}

}  // namespace

std::string error_message(int code) {
  switch (code) {
    case kErrorNone: return "";
    case kErrorInvalidParameter: return "The parameter is incorrect";
    case kErrorOutOfHandles: return "No more handles could be generated at this time";
    case kErrorTimeout: return "The operation timed out";
    case kErrorInvalidUrl: return "The URL is invalid";
    case kErrorNameNotResolved: return "The server name or address could not be resolved";
    case kErrorOperationCancelled: return "The operation was canceled";
    case kErrorIncorrectHandleState: return "The requested operation cannot be carried out in the current state";
    case kErrorCannotConnect: return "A connection with the server could not be established";
    case kErrorConnectionAborted: return "The connection with the server was terminated abnormally";
    case kErrorConnectionReset: return "The connection with the server was reset";
    case kErrorInvalidServerResponse: return "The server returned an invalid or unrecognized response";
    case kErrorRedirectFailure: return "The redirection failed because too many redirections were made";
    case kErrorSecureCertDateInvalid: return "The certificate has expired or is not yet valid";
    case kErrorSecureCertNameInvalid: return "The certificate is not for this server";
    case kErrorSecureInvalidCa: return "The certificate authority is invalid or incorrect";
    case kErrorSecureChannel: return "An error occurred in the secure channel support";
    case kErrorSecureInvalidCert: return "The certificate is invalid";
    default: return "Internet error " + std::to_string(code);
  }
}

bool valid_header_text(const std::string& text) {
  std::vector<std::pair<std::string, std::string>> h;
  return split_headers(text, h);
}

// ---- ResponseParser ----

namespace {

// The head's lines without their CR LF, the trailing empty lines dropped.
std::vector<std::string> head_lines(const std::string& head) {
  std::vector<std::string> lines;
  std::size_t pos = 0;
  while (pos < head.size()) {
    std::size_t nl = head.find('\n', pos);
    if (nl == std::string::npos) nl = head.size();
    std::string line = head.substr(pos, nl - pos);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
    pos = nl + 1;
  }
  while (!lines.empty() && lines.back().empty()) lines.pop_back();
  return lines;
}

bool is_digit(char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; }

// "HTTP/d.d SP ddd [SP reason]", no control bytes but tabs. The status
// code (at least 100), or 0 when the line is malformed.
[[nodiscard]] int parse_status_line(const std::string& sl) {
  if (sl.size() < 12 || sl.compare(0, 5, "HTTP/") != 0 || !is_digit(sl[5]) || sl[6] != '.' || !is_digit(sl[7]) ||
      sl[8] != ' ') {
    return 0;
  }
  if (!is_digit(sl[9]) || !is_digit(sl[10]) || !is_digit(sl[11])) return 0;
  if (sl.size() > 12 && sl[12] != ' ') return 0;
  for (unsigned char c : sl) {
    if (c < 0x20 && c != '\t') return 0;
  }
  int status = (sl[9] - '0') * 100 + (sl[10] - '0') * 10 + (sl[11] - '0');
  return status < 100 ? 0 : status;
}

// The header lines after the status line into (name, value) pairs; a line
// starting with a blank continues the one before. False when malformed.
[[nodiscard]] bool parse_header_lines(const std::vector<std::string>& lines,
                                      std::vector<std::pair<std::string, std::string>>& headers) {
  for (std::size_t i = 1; i < lines.size(); ++i) {
    const std::string& l = lines[i];
    if (l.find('\r') != std::string::npos || l.find('\0') != std::string::npos) return false;
    if ((l[0] == ' ' || l[0] == '\t') && !headers.empty()) {
      headers.back().second += " " + trim(l);  // folded continuation line
      continue;
    }
    std::size_t colon = l.find(':');
    if (colon == std::string::npos || !is_token(l.substr(0, colon))) return false;
    headers.emplace_back(l.substr(0, colon), trim(l.substr(colon + 1)));
  }
  return true;
}

// True when the last transfer coding named is "chunked".
bool chunked_coding(const std::string& transfer_encoding) {
  std::string te = lower(transfer_encoding);
  if (te.empty()) return false;
  std::size_t comma = te.rfind(',');
  return trim(comma == std::string::npos ? te : te.substr(comma + 1)) == "chunked";
}

// The Content-Length fields: `out` is their value, -1 when there is none.
// False when one is not a plain decimal number or two disagree.
[[nodiscard]] bool content_length_of(const std::vector<std::pair<std::string, std::string>>& headers, long long& out) {
  out = -1;
  for (const auto& [n, v] : headers) {
    if (!iequals(n, "Content-Length")) continue;
    if (v.empty() || v.size() > 18) return false;
    long long value = 0;
    for (char c : v) {
      if (c < '0' || c > '9') return false;
      value = value * 10 + (c - '0');
    }
    if (out >= 0 && value != out) return false;
    out = value;
  }
  return true;
}

// A chunk-size line (extensions after ";" ignored) to its value. False
// when it is not 1 to 15 hex digits.
[[nodiscard]] bool parse_chunk_size(const std::string& line, unsigned long long& out) {
  std::string size = trim(line.substr(0, line.find(';')));
  if (size.empty() || size.size() > 15) return false;
  unsigned long long v = 0;
  for (char h : size) {
    int d = is_digit(h) ? h - '0' : (h >= 'a' && h <= 'f') ? h - 'a' + 10 : (h >= 'A' && h <= 'F') ? h - 'A' + 10 : -1;
    if (d < 0) return false;
    v = v * 16 + static_cast<unsigned>(d);
  }
  out = v;
  return true;
}

// True when `head` ends with the empty line that closes a head (LF LF or
// LF CR LF); `head` ends with the LF just added.
bool ends_head(const std::string& head) {
  std::size_t n = head.size();
  return (n >= 2 && head[n - 2] == '\n') || (n >= 3 && head[n - 2] == '\r' && head[n - 3] == '\n');
}

}  // namespace

bool ResponseParser::fail(int code) {
  state_ = State::kError;
  error_.code = code;
  error_.message = error_message(code);
  return false;
}

std::string ResponseParser::header(const std::string& name) const {
  for (const auto& [n, v] : headers_) {
    if (iequals(n, name)) return v;
  }
  return "";
}

bool ResponseParser::has_header(const std::string& name) const {
  for (const auto& h : headers_) {
    if (iequals(h.first, name)) return true;
  }
  return false;
}

bool ResponseParser::parse_head() {
  // buf_ holds the head up to and including the empty line.
  std::vector<std::string> lines = head_lines(buf_);
  if (lines.empty() || lines.size() > kMaxHeaderLines) return fail(kErrorInvalidServerResponse);
  const std::string& sl = lines[0];
  int status = parse_status_line(sl);
  if (status == 0) return fail(kErrorInvalidServerResponse);
  std::vector<std::pair<std::string, std::string>> headers;
  if (!parse_header_lines(lines, headers)) return fail(kErrorInvalidServerResponse);

  if (status < 200 && status != 101) {
    // An interim answer ("100 Continue"): the real head follows.
    buf_.clear();
    return true;
  }

  status_ = status;
  status_line_ = sl;
  version_ = sl.substr(0, 8);
  reason_ = sl.size() > 13 ? sl.substr(13) : "";
  headers_ = std::move(headers);
  raw_head_ = buf_;
  buf_.clear();
  return start_body();
}

bool ResponseParser::start_body() {
  bool chunked = chunked_coding(header("Transfer-Encoding"));
  if (!content_length_of(headers_, content_length_)) return fail(kErrorInvalidServerResponse);
  if (chunked) content_length_ = -1;

  if (head_only_ || status_ == 204 || status_ == 304 || status_ == 101) {
    state_ = State::kDone;
  } else if (chunked) {
    state_ = State::kChunkSize;
  } else if (content_length_ >= 0) {
    remaining_ = static_cast<unsigned long long>(content_length_);
    state_ = remaining_ == 0 ? State::kDone : State::kBody;
  } else {
    state_ = State::kUntilClose;
  }
  return true;
}

bool ResponseParser::feed_head(const char*& p, const char* end) {
  // Blank lines before the status line are skipped.
  while (buf_.empty() && p < end && (*p == '\r' || *p == '\n')) ++p;
  while (p < end) {
    char c = *p++;
    buf_ += c;
    if (c == '\n' && ends_head(buf_)) return parse_head();
    if (buf_.size() > kMaxHeadBytes) return fail(kErrorInvalidServerResponse);
  }
  return true;
}

// Bytes counted by remaining_ (a Content-Length body or one chunk's data)
// go to `body`; once all have come the state becomes `after`.
void ResponseParser::feed_counted(const char*& p, const char* end, std::string& body, State after) {
  std::size_t take = static_cast<std::size_t>(std::min<unsigned long long>(remaining_, end - p));
  body.append(p, take);
  p += take;
  remaining_ -= take;
  if (remaining_ == 0) state_ = after;
}

bool ResponseParser::feed_chunk_line(const char*& p, const char* end) {
  while (p < end) {
    char c = *p++;
    if (c != '\n') {
      buf_ += c;
      if (buf_.size() > kMaxChunkLine) return fail(kErrorInvalidServerResponse);
      continue;
    }
    std::string line = buf_;
    buf_.clear();
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (state_ == State::kTrailer) {
      if (line.empty()) {
        state_ = State::kDone;
        return true;
      }
      continue;  // trailer fields are read and dropped
    }
    unsigned long long size = 0;
    if (!parse_chunk_size(line, size)) return fail(kErrorInvalidServerResponse);
    if (size == 0) {
      state_ = State::kTrailer;
    } else {
      remaining_ = size;
      state_ = State::kChunkData;
    }
    return true;
  }
  return true;
}

bool ResponseParser::feed_chunk_end(const char*& p, const char* end) {
  // The CR LF after a chunk's data.
  while (p < end) {
    char c = *p++;
    if (c == '\r' && buf_.empty()) {
      buf_ = "\r";
      continue;
    }
    if (c == '\n') {
      buf_.clear();
      state_ = State::kChunkSize;
      return true;
    }
    return fail(kErrorInvalidServerResponse);
  }
  return true;
}

// Consumes bytes from [p, end) for the current state; false on error.
bool ResponseParser::feed_one(const char*& p, const char* end, std::string& body) {
  switch (state_) {
    case State::kHead: return feed_head(p, end);
    case State::kBody: feed_counted(p, end, body, State::kDone); return true;
    case State::kUntilClose:
      body.append(p, end);
      p = end;
      return true;
    case State::kChunkSize:
    case State::kTrailer: return feed_chunk_line(p, end);
    case State::kChunkData: feed_counted(p, end, body, State::kChunkDataEnd); return true;
    case State::kChunkDataEnd: return feed_chunk_end(p, end);
    case State::kDone:
    case State::kError: p = end; return state_ == State::kDone;
  }
  return false;
}

bool ResponseParser::feed(const char* data, std::size_t len, std::string& body) {
  if (state_ == State::kError) return false;
  const char* p = data;
  const char* end = data + len;
  while (p < end && state_ != State::kDone) {
    const char* before = p;
    if (!feed_one(p, end, body)) return false;
    consumed_ += static_cast<std::size_t>(p - before);
  }
  return true;
}

bool ResponseParser::finish() {
  switch (state_) {
    case State::kDone: return true;
    case State::kUntilClose: state_ = State::kDone; return true;
    case State::kError: return false;
    default: return fail(kErrorConnectionAborted);
  }
}

// ---- Links, Session, Connection ----

// One open connection: the socket and, over https, its TLS session.
struct Link {
  int fd = -1;
  std::unique_ptr<tls::Session> tls;
  std::string key;  // "scheme://host:port", whose idle list it joins
  bool reused = false;
  Clock::time_point idle_since{};

  Link() = default;
  Link(const Link&) = delete;
  Link& operator=(const Link&) = delete;
  ~Link() {
    if (tls) tls->close_notify();
    tls.reset();
    if (fd >= 0) ::close(fd);
  }
};

struct Session::State {
  mutable std::mutex mu;
  std::string agent;
  Timeouts timeouts;
  std::shared_ptr<NameService> names;

  mutable std::mutex idle_mu;
  std::vector<std::unique_ptr<Link>> idle;  // oldest first
};

namespace {

// The idle list's key of a server.
std::string link_key(Transport transport, const std::string& host, std::uint16_t port) {
  return std::string(transport == Transport::kTls ? "https://" : "http://") + lower(host) + ":" + std::to_string(port);
}

// An idle connection the server has not closed: nothing to read (over TLS
// nothing but handshake messages such as session tickets).
bool still_open(Link& link) {
  pollfd p{link.fd, POLLIN, 0};
  int n = ::poll(&p, 1, 0);
  if (n == 0) return true;
  if (n < 0 || (p.revents & (POLLERR | POLLHUP | POLLNVAL)) || !link.tls) return false;
  char byte;
  std::size_t got = 0;
  return link.tls->read(&byte, 1, got) == tls::Step::kWantRead;
}

// The newest idle connection for `key` that is still open, or null.
std::unique_ptr<Link> take_idle(Session::State& s, const std::string& key) {
  for (;;) {
    std::unique_ptr<Link> found;
    {
      std::lock_guard<std::mutex> lock(s.idle_mu);
      const auto now = Clock::now();
      std::erase_if(s.idle, [&](const std::unique_ptr<Link>& l) { return now - l->idle_since > kIdleKeep; });
      for (auto it = s.idle.rbegin(); it != s.idle.rend(); ++it) {
        if ((*it)->key == key) {
          found = std::move(*it);
          s.idle.erase(std::next(it).base());
          break;
        }
      }
    }
    if (!found) return nullptr;
    if (still_open(*found)) {
      found->reused = true;
      return found;
    }
  }
}

// Keeps `link` for the next request to its server, within the limits.
void put_idle(Session::State& s, std::unique_ptr<Link> link) {
  link->idle_since = Clock::now();
  std::unique_ptr<Link> dropped;  // closed outside the lock
  std::lock_guard<std::mutex> lock(s.idle_mu);
  std::size_t same = 0;
  for (const auto& l : s.idle) same += l->key == link->key ? 1 : 0;
  if (same >= kMaxIdlePerServer) {
    auto oldest = std::find_if(s.idle.begin(), s.idle.end(), [&](const auto& l) { return l->key == link->key; });
    dropped = std::move(*oldest);
    s.idle.erase(oldest);
  } else if (s.idle.size() >= kMaxIdle) {
    dropped = std::move(s.idle.front());
    s.idle.erase(s.idle.begin());
  }
  s.idle.push_back(std::move(link));
}

}  // namespace

Session::Session(std::string agent, std::shared_ptr<NameService> names) : state_(std::make_shared<State>()) {
  state_->agent = std::move(agent);
  state_->names = names ? std::move(names) : system_name_service();
}

void Session::set_timeouts(const Timeouts& t) {
  std::lock_guard<std::mutex> lock(state_->mu);
  state_->timeouts = t;
}

Timeouts Session::timeouts() const {
  std::lock_guard<std::mutex> lock(state_->mu);
  return state_->timeouts;
}

std::string Session::agent() const {
  std::lock_guard<std::mutex> lock(state_->mu);
  return state_->agent;
}

std::size_t Session::idle_connections() const {
  std::lock_guard<std::mutex> lock(state_->idle_mu);
  return state_->idle.size();
}

void Session::close_idle() {
  std::vector<std::unique_ptr<Link>> closing;
  std::lock_guard<std::mutex> lock(state_->idle_mu);
  closing.swap(state_->idle);
}

Connection Session::connect(const std::string& server, std::uint16_t port, const std::string& user,
                            const std::string& password, Transport transport) const {
  Connection c;
  c.session_ = state_;
  c.server_ = server;
  c.transport_ = transport;
  c.port_ = port == 0 ? default_port(transport) : port;
  c.user_ = user;
  c.password_ = password;
  return c;
}

struct Canceller::State {
  std::mutex m;
  int fd = -1;  // the request's socket while it has one
  bool cancelled = false;
};

Request Connection::open_request(const std::string& verb, const std::string& object, const std::string& referer,
                                 RequestFlags flags) const {
  Request r;
  r.conn_ = *this;
  r.verb_ = verb;
  r.object_ = object;
  r.referer_ = referer;
  r.flags_ = flags;
  r.cancel_ = std::make_shared<Canceller::State>();
  return r;
}

// ---- Request ----

namespace {

// What a request needs from its session, read under the session's lock.
struct SessionSettings {
  Timeouts timeouts;
  std::shared_ptr<NameService> names;
  std::string agent;
};

SessionSettings settings_of(Session::State& session) {
  std::lock_guard<std::mutex> lock(session.mu);
  return SessionSettings{session.timeouts, session.names, session.agent};
}

Millis receive_timeout_of(Session::State& session) {
  std::lock_guard<std::mutex> lock(session.mu);
  return session.timeouts.receive;
}

// One connect to `address`, waiting at most `timeout`. kErrorNone with the
// socket in `fd`; else kErrorOutOfHandles (no socket to be had),
// kErrorTimeout or kErrorCannotConnect.
[[nodiscard]] int connect_one(std::uint32_t address, std::uint16_t port, Millis timeout, int& fd) {
  int s = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (s < 0) return kErrorOutOfHandles;
  int one = 1;
  ::setsockopt(s, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  sockaddr_in sa{};
  sa.sin_family = AF_INET;
  sa.sin_port = htons(port);
  sa.sin_addr.s_addr = address;
  int r = ::connect(s, reinterpret_cast<sockaddr*>(&sa), sizeof sa);
  if (r != 0 && errno == EINPROGRESS) {
    int rev = poll_one(s, POLLOUT, timeout);
    if (rev == 0) {
      ::close(s);
      return kErrorTimeout;
    }
    int err = 0;
    socklen_t len = sizeof err;
    if (rev < 0 || ::getsockopt(s, SOL_SOCKET, SO_ERROR, &err, &len) != 0) err = errno ? errno : EIO;
    r = err == 0 ? 0 : -1;
  }
  if (r != 0) {
    ::close(s);
    return kErrorCannotConnect;
  }
  fd = s;
  return kErrorNone;
}

// The connect step: `host` through the name service, then its addresses in
// turn until one answers. kErrorNone with the socket in `fd`; else
// kErrorNameNotResolved, kErrorOutOfHandles, or the last address's
// kErrorTimeout or kErrorCannotConnect.
[[nodiscard]] int connect_to_host(NameService& names, const std::string& host, std::uint16_t port, Millis timeout,
                                  int& fd) {
  LookupResult addr = names.resolve_name(host);
  if (!addr.ok() || addr.addresses.empty()) return kErrorNameNotResolved;
  int last = kErrorCannotConnect;
  for (std::uint32_t a : addr.addresses) {
    last = connect_one(a, port, timeout, fd);
    if (last == kErrorNone || last == kErrorOutOfHandles) return last;
  }
  return last;
}

// The send step: all of `bytes`, each wait for room bounded by `timeout`.
// kErrorNone, kErrorTimeout, or the connection's error.
[[nodiscard]] int send_all(int fd, const std::string& bytes, Millis timeout) {
  std::size_t sent = 0;
  while (sent < bytes.size()) {
    ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n > 0) {
      sent += static_cast<std::size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      int rev = poll_one(fd, POLLOUT, timeout);
      if (rev == 0) return kErrorTimeout;
      if (rev < 0) return kErrorConnectionAborted;
      continue;
    }
    return code_from_errno(errno);
  }
  return kErrorNone;
}

// The HTTP error code of a TLS failure; its message goes with it.
int code_of(const tls::Failure& f) {
  switch (f.fault) {
    case tls::Fault::kExpired: return kErrorSecureCertDateInvalid;
    case tls::Fault::kWrongName: return kErrorSecureCertNameInvalid;
    case tls::Fault::kSelfSigned: return kErrorSecureInvalidCa;
    case tls::Fault::kUntrusted: return kErrorSecureInvalidCert;
    case tls::Fault::kHandshakeTimeout:
    case tls::Fault::kTimeout: return kErrorTimeout;
    case tls::Fault::kBroken: return f.sys_error != 0 ? code_from_errno(f.sys_error) : kErrorConnectionAborted;
    default: return kErrorSecureChannel;
  }
}

bool is_redirect(int status) {
  return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// Requests that may be sent twice: the retry on a connection the server
// had closed.
bool idempotent(const std::string& verb) {
  return verb == "GET" || verb == "HEAD" || verb == "PUT" || verb == "DELETE" || verb == "OPTIONS" || verb == "TRACE";
}

// The answer leaves the connection open for the next request.
bool server_keeps_open(const ResponseParser& p) {
  const std::string connection = lower(p.header("Connection"));
  if (connection.find("close") != std::string::npos || p.status_code() == 101) return false;
  if (p.version() == "HTTP/1.1") return true;
  return p.version() == "HTTP/1.0" && connection.find("keep-alive") != std::string::npos;
}

// Where a request goes: server (maybe "host:port"), port, scheme and object.
struct Target {
  std::string server;
  std::uint16_t port = kDefaultPort;
  std::string object;
  Transport transport = Transport::kPlain;
};

// Where a redirect's `location` leads from `from`: an absolute http:// or
// https:// URL, a "//server/..." one in from's scheme, an absolute path,
// or a path relative to from's object. False when it cannot be followed.
[[nodiscard]] bool redirect_target(std::string location, const Target& from, Target& to) {
  to.server = from.server;
  to.port = from.port;
  to.transport = from.transport;
  if (location.compare(0, 2, "//") == 0) {
    location = (from.transport == Transport::kTls ? "https:" : "http:") + location;
  }
  if (location.find("://") != std::string::npos) {
    ParsedUrl u;
    if (!parse_url(location, u) || (u.service != kServiceHttp && u.service != kServiceHttps)) return false;
    to.server = u.server;
    to.port = u.port;
    to.object = u.object;
    to.transport = u.service == kServiceHttps ? Transport::kTls : Transport::kPlain;
  } else if (!location.empty() && location[0] == '/') {
    to.object = location;
  } else {
    std::string dir = from.object.substr(0, from.object.find_first_of("?#"));
    dir = dir.substr(0, dir.rfind('/') + 1);
    if (dir.empty()) dir = "/";
    to.object = remove_dot_segments(dir + location);
  }
  std::string target;
  return request_target(to.object, target);
}

}  // namespace

void Canceller::cancel() {
  if (!state_) return;
  std::lock_guard<std::mutex> lock(state_->m);
  state_->cancelled = true;
  if (state_->fd >= 0) ::shutdown(state_->fd, SHUT_RDWR);
}

bool Canceller::cancelled() const {
  if (!state_) return false;
  std::lock_guard<std::mutex> lock(state_->m);
  return state_->cancelled;
}

Request::Request() = default;

Request::~Request() { close(); }

Request::Request(Request&& o) noexcept { *this = std::move(o); }

Request& Request::operator=(Request&& o) noexcept {
  if (this != &o) {
    close();
    conn_ = std::move(o.conn_);
    verb_ = std::move(o.verb_);
    object_ = std::move(o.object_);
    referer_ = std::move(o.referer_);
    flags_ = o.flags_;
    extra_headers_ = std::move(o.extra_headers_);
    link_ = std::move(o.link_);
    fed_ = o.fed_;
    deadline_ = o.deadline_;
    cancel_ = std::move(o.cancel_);
    parser_ = std::move(o.parser_);
    pending_ = std::move(o.pending_);
    error_ = std::move(o.error_);
  }
  return *this;
}

void Request::close() {
  if (!link_) return;
  if (cancel_) {
    // Under the canceller's lock: a cancel never shuts down a number the
    // system has already given to another file.
    std::lock_guard<std::mutex> lock(cancel_->m);
    cancel_->fd = -1;
    link_.reset();
  } else {
    link_.reset();
  }
}

void Request::finish_link() {
  if (!link_) return;
  const bool keep = flags_.connection == ConnectionUse::kKeepAlive && parser_ && parser_->done() &&
                    fed_ == parser_->consumed() && (!link_->tls || link_->tls->pending() == 0) &&
                    server_keeps_open(*parser_);
  std::unique_ptr<Link> kept;
  if (keep && cancel_) {
    std::lock_guard<std::mutex> lock(cancel_->m);
    if (!cancel_->cancelled) {
      cancel_->fd = -1;
      kept = std::move(link_);
    }
  } else if (keep) {
    kept = std::move(link_);
  }
  if (kept) {
    put_idle(*conn_.session_, std::move(kept));
  } else {
    close();
  }
}

void Request::drain_for_next_hop() {
  if (!link_ || !parser_) return;
  const long long length = parser_->content_length();
  const bool small = length >= 0 ? length <= static_cast<long long>(kDrainLimit)
                                 : chunked_coding(parser_->header("Transfer-Encoding"));
  if (flags_.connection != ConnectionUse::kKeepAlive || !small) {
    close();
    return;
  }
  const std::size_t head = parser_->raw_head().size();
  const Millis receive = receive_timeout_of(*conn_.session_);
  while (link_ && !parser_->done() && parser_->consumed() - head <= kDrainLimit) {
    if (receive_more(within(receive)) != Received::kSome) break;
  }
  // A failure here only costs the connection, not the next hop.
  if (error_.code != kErrorOperationCancelled) error_ = Error{};
  pending_.clear();
  if (parser_->done()) {
    finish_link();
  } else {
    close();
  }
}

Canceller Request::canceller() {
  Canceller c;
  c.state_ = cancel_;
  return c;
}

bool Request::register_socket() {
  if (!cancel_) return true;
  {
    std::lock_guard<std::mutex> lock(cancel_->m);
    if (!cancel_->cancelled) {
      cancel_->fd = link_->fd;
      return true;
    }
  }
  return fail(kErrorOperationCancelled);
}

Millis Request::within(Millis wait) const {
  if (deadline_ == Clock::time_point::max()) return wait;
  const auto left = std::chrono::duration_cast<Millis>(deadline_ - Clock::now());
  return std::max(Millis(0), std::min(wait, left));
}

bool Request::fail(int code) { return fail(code, error_message(code)); }

bool Request::fail(int code, const std::string& message) {
  // Whatever a cancelled request's last wait saw, the cancel is why it ended.
  bool cancelled = false;
  if (cancel_) {
    std::lock_guard<std::mutex> lock(cancel_->m);
    cancelled = cancel_->cancelled;
  }
  close();
  error_.code = cancelled ? kErrorOperationCancelled : code;
  error_.message = cancelled ? error_message(kErrorOperationCancelled) : message;
  return false;
}

int Request::status_code() const { return parser_ && parser_->head_done() ? parser_->status_code() : 0; }
std::string Request::status_text() const { return parser_ && parser_->head_done() ? parser_->status_text() : ""; }
std::string Request::status_line() const { return parser_ && parser_->head_done() ? parser_->status_line() : ""; }
std::string Request::raw_headers() const { return parser_ && parser_->head_done() ? parser_->raw_head() : ""; }
std::string Request::header(const std::string& name) const { return parser_ ? parser_->header(name) : ""; }
bool Request::has_header(const std::string& name) const { return parser_ && parser_->has_header(name); }

const std::vector<std::pair<std::string, std::string>>& Request::headers() const {
  static const std::vector<std::pair<std::string, std::string>> none;
  return parser_ ? parser_->headers() : none;
}

long long Request::content_length() const { return parser_ && parser_->head_done() ? parser_->content_length() : -1; }

std::string Request::url() const {
  std::string u = (conn_.transport_ == Transport::kTls ? "https://" : "http://") + conn_.server_;
  if (conn_.port_ != default_port(conn_.transport_)) u += ":" + std::to_string(conn_.port_);
  return u + (object_.empty() || object_[0] != '/' ? "/" + object_ : object_);
}

int Request::request_error(const std::string& headers) const {
  std::string agent;
  {
    std::lock_guard<std::mutex> lock(conn_.session_->mu);
    agent = conn_.session_->agent;
  }
  std::vector<std::pair<std::string, std::string>> parsed;
  if (!is_token(verb_) || !one_line(referer_) || !one_line(agent) || !one_line(conn_.user_) ||
      !one_line(conn_.password_) || !split_headers(headers, parsed)) {
    return kErrorInvalidParameter;
  }
  std::string target;
  if (!request_target(object_, target)) return kErrorInvalidParameter;
  std::string host_check;
  std::uint16_t port_check;
  if (!one_line(conn_.server_) || !split_host_port(conn_.server_, host_check, port_check) ||
      conn_.server_.find_first_of(" \t/") != std::string::npos) {
    return kErrorInvalidUrl;
  }
  return kErrorNone;
}

bool Request::asks_for_credentials() const {
  return parser_->status_code() == 401 && !conn_.user_.empty() &&
         lower(parser_->header("WWW-Authenticate")).find("basic") != std::string::npos;
}

bool Request::send(const std::string& headers, const std::string& body) {
  close();
  parser_.reset();
  pending_.clear();
  error_ = Error{};
  if (!conn_.session_) return fail(kErrorIncorrectHandleState);
  if (int err = request_error(headers)) return fail(err);
  extra_headers_ = headers;
  const Millis total = settings_of(*conn_.session_).timeouts.total;
  deadline_ = total > Millis(0) ? Clock::now() + total : Clock::time_point::max();

  std::string verb = verb_;
  std::string send_body = body;
  const std::string first_server = conn_.server_;
  const std::uint16_t first_port = conn_.port_;
  const Transport first_transport = conn_.transport_;
  bool auth_tried = false;
  for (int hop = 0;; ++hop) {
    bool same_server = iequals(conn_.server_, first_server) && conn_.port_ == first_port &&
                       conn_.transport_ == first_transport;
    if (!exchange(verb, send_body, auth_tried && same_server)) return false;
    if (!auth_tried && same_server && asks_for_credentials()) {
      auth_tried = true;
      --hop;
      drain_for_next_hop();
      continue;
    }
    int status = parser_->status_code();
    std::string location = parser_->header("Location");
    if (!is_redirect(status) || !flags_.follow_redirects || location.empty()) return true;
    Target next;
    if (!redirect_target(location, Target{conn_.server_, conn_.port_, object_, conn_.transport_}, next)) return true;
    if (hop + 1 > kMaxRedirects) return fail(kErrorRedirectFailure);
    if (status == 303 || ((status == 301 || status == 302) && verb == "POST")) {
      if (verb != "HEAD") verb = "GET";
      send_body.clear();
    }
    drain_for_next_hop();
    conn_.server_ = next.server;
    conn_.port_ = next.port;
    conn_.transport_ = next.transport;
    object_ = next.object;
  }
}

// One exchange with the current server: connect, compose, send, read the
// head; the body is read later by read().
bool Request::exchange(const std::string& verb, const std::string& body, bool with_auth) {
  close();
  pending_.clear();
  const SessionSettings session = settings_of(*conn_.session_);

  // The server may be written "host:port"; a port given there wins.
  std::string host;
  std::uint16_t port = conn_.port_;
  // request_error() checked the server; a redirect's server is checked here.
  if (!split_host_port(conn_.server_, host, port, conn_.port_)) return fail(kErrorInvalidUrl);
  if (canceller().cancelled()) return fail(kErrorOperationCancelled);
  const std::string request = compose(verb, body, with_auth, host, port, session.agent);
  const bool head_only = verb == "HEAD";
  if (flags_.connection == ConnectionUse::kKeepAlive) {
    link_ = take_idle(*conn_.session_, link_key(conn_.transport_, host, port));
    if (link_) {
      Attempt a = attempt(request, head_only, idempotent(verb));
      if (a != Attempt::kStale) return a == Attempt::kDone;
    }
  }
  if (!open_link(host, port)) return false;
  return attempt(request, head_only, false) == Attempt::kDone;
}

bool Request::open_link(const std::string& host, std::uint16_t port) {
  const SessionSettings session = settings_of(*conn_.session_);
  int fd = -1;
  if (int err = connect_to_host(*session.names, host, port, within(session.timeouts.connect), fd)) return fail(err);
  link_ = std::make_unique<Link>();
  link_->fd = fd;
  link_->key = link_key(conn_.transport_, host, port);
  if (!register_socket()) return false;
  if (conn_.transport_ != Transport::kTls) return true;
  // The handshake is part of connecting: the connect time-out bounds it.
  link_->tls = std::make_unique<tls::Session>(fd, host);
  if (!tls::handshake_until(*link_->tls, Clock::now() + within(session.timeouts.connect))) {
    const tls::Failure f = link_->tls->failure();
    return fail(code_of(f), f.message);
  }
  return true;
}

Request::Attempt Request::attempt(const std::string& request, bool head_only, bool retry_allowed) {
  if (!register_socket()) return Attempt::kFailed;
  const SessionSettings session = settings_of(*conn_.session_);
  parser_ = std::make_unique<ResponseParser>(head_only);
  fed_ = 0;
  bool sent = false;
  if (link_->tls) {
    sent = tls::write_all_until(*link_->tls, request.data(), request.size(),
                                Clock::now() + within(session.timeouts.send));
    if (!sent) {
      const tls::Failure f = link_->tls->failure();
      fail(code_of(f), f.message);
    }
  } else if (int err = send_all(link_->fd, request, within(session.timeouts.send))) {
    fail(err);
  } else {
    sent = true;
  }
  if (sent && read_head(session.timeouts.receive, session.timeouts.head)) {
    if (parser_->done()) finish_link();
    return Attempt::kDone;
  }
  // A kept connection the server closed meanwhile: nothing of the answer
  // came, so the request can go again on a new one.
  const bool closed_early = error_.code == kErrorConnectionReset || error_.code == kErrorConnectionAborted;
  if (retry_allowed && closed_early && parser_->consumed() == 0) {
    error_ = Error{};
    parser_.reset();
    return Attempt::kStale;
  }
  return Attempt::kFailed;
}

std::string Request::compose(const std::string& verb, const std::string& body, bool with_auth, const std::string& host,
                             std::uint16_t port, const std::string& agent) const {
  std::string target;
  request_target(object_, target);
  std::vector<std::pair<std::string, std::string>> extra;
  split_headers(extra_headers_, extra);
  auto given = [&](const char* name) {
    for (const auto& h : extra) {
      if (iequals(h.first, name)) return true;
    }
    return false;
  };

  const bool v10 = flags_.version == HttpVersion::kHttp10;
  std::string req = verb + " " + target + (v10 ? " HTTP/1.0\r\n" : " HTTP/1.1\r\n");
  if (!given("Host")) {
    req += "Host: " + host + (port != default_port(conn_.transport_) ? ":" + std::to_string(port) : "") + "\r\n";
  }
  if (!agent.empty() && !given("User-Agent")) req += "User-Agent: " + agent + "\r\n";
  if (!referer_.empty() && !given("Referer")) req += "Referer: " + referer_ + "\r\n";
  if (with_auth) req += "Authorization: Basic " + base64(conn_.user_ + ":" + conn_.password_) + "\r\n";
  const bool pragma = flags_.no_cache && !given("Pragma");
  if (pragma && !v10) req += "Pragma: no-cache\r\n";
  if (!given("Accept")) req += "Accept: */*\r\n";
  if (pragma && v10) req += "Pragma: no-cache\r\n";
  if (flags_.connection == ConnectionUse::kKeepAlive) {
    req += "Connection: keep-alive\r\n";
  } else if (!v10) {
    req += "Connection: close\r\n";
  }
  for (const auto& [n, v] : extra) {
    // The framing of the message is ours alone.
    if (iequals(n, "Content-Length") || iequals(n, "Transfer-Encoding") || iequals(n, "Connection")) continue;
    req += n + ": " + v + "\r\n";
  }
  if (!body.empty() || verb == "POST" || verb == "PUT")
    req += "Content-Length: " + std::to_string(body.size()) + "\r\n";
  req += "\r\n";
  req += body;
  return req;
}

Request::Received Request::receive_more(Millis timeout) {
  char block[kReadBlock];
  ssize_t n = 0;
  if (link_->tls) {
    n = tls::read_until(*link_->tls, block, sizeof block, Clock::now() + timeout);
    if (n < 0) {
      const tls::Failure f = link_->tls->failure();
      fail(code_of(f), f.message);
      return Received::kFailed;
    }
  } else {
    int rev = poll_one(link_->fd, POLLIN, timeout);
    if (rev <= 0) {
      fail(rev == 0 ? kErrorTimeout : kErrorConnectionAborted);
      return Received::kFailed;
    }
    n = ::recv(link_->fd, block, sizeof block, MSG_DONTWAIT);
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) return Received::kSome;
    if (n < 0) {
      fail(code_from_errno(errno));
      return Received::kFailed;
    }
  }
  if (n == 0) return Received::kClosed;
  fed_ += static_cast<std::size_t>(n);
  if (!parser_->feed(block, static_cast<std::size_t>(n), pending_)) {
    fail(parser_->error().code);
    return Received::kFailed;
  }
  return Received::kSome;
}

bool Request::read_head(Millis receive, Millis head) {
  const auto head_deadline = head > Millis(0) ? Clock::now() + head : Clock::time_point::max();
  while (!parser_->head_done()) {
    Millis wait = within(receive);
    if (head_deadline != Clock::time_point::max()) {
      wait = std::min(wait, std::max(Millis(0), std::chrono::duration_cast<Millis>(head_deadline - Clock::now())));
    }
    Received r = receive_more(wait);
    if (r == Received::kFailed) return false;
    if (r == Received::kClosed) {
      (void)parser_->finish();  // failing either way; finish() leaves the parser's own error
      return fail(parser_->error().code ? parser_->error().code : kErrorConnectionAborted);
    }
  }
  return true;
}

long Request::read(void* buf, std::size_t len) {
  if (error_) return -1;
  if (!parser_ || len == 0) return 0;
  // The read-body step: more of the answer until some body is decoded.
  while (pending_.empty() && !parser_->done()) {
    if (!link_) return 0;
    Received r = receive_more(within(receive_timeout_of(*conn_.session_)));
    if (r == Received::kFailed) return -1;
    if (r == Received::kClosed) {
      close();
      if (!parser_->finish()) {
        fail(parser_->error().code);
        return -1;
      }
      break;
    }
  }
  if (parser_->done()) finish_link();
  std::size_t take = std::min(len, pending_.size());
  std::memcpy(buf, pending_.data(), take);
  pending_.erase(0, take);
  return static_cast<long>(take);
}

bool Request::read_all(std::string& out, std::size_t limit) {
  char buf[kReadBlock];
  while (out.size() < limit) {
    long n = read(buf, std::min(sizeof buf, limit - out.size()));
    if (n < 0) return false;
    if (n == 0) break;
    out.append(buf, static_cast<std::size_t>(n));
  }
  return true;
}

}  // namespace plat::http
