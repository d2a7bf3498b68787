// HTTP client over blocking-with-deadline POSIX sockets.
//
// Each request (and each redirect hop) opens its own connection, sends
// "Connection: close" and reads the answer through ResponseParser. Every
// wait on the socket is a poll() bounded by the session's time-outs: the
// connect time-out for the connect, the send time-out for each wait until
// the socket takes more bytes, the receive time-out for each wait for more
// bytes of the answer.

#include "platform/http.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cctype>
#include <chrono>
#include <cstring>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "platform/url.h"

namespace plat::http {
namespace {

constexpr std::size_t kReadBlock = 16 * 1024;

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
    case ECONNRESET: case EPIPE: return kErrorConnectionReset;
    case ETIMEDOUT: return kErrorTimeout;
    case EMFILE: case ENFILE: case ENOBUFS: return kErrorOutOfHandles;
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
    default: return "Internet error " + std::to_string(code);
  }
}

bool valid_header_text(const std::string& text) {
  std::vector<std::pair<std::string, std::string>> h;
  return split_headers(text, h);
}

// ---- ResponseParser ----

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
  std::vector<std::string> lines;
  std::size_t pos = 0;
  while (pos < buf_.size()) {
    std::size_t nl = buf_.find('\n', pos);
    if (nl == std::string::npos) nl = buf_.size();
    std::string line = buf_.substr(pos, nl - pos);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
    pos = nl + 1;
  }
  while (!lines.empty() && lines.back().empty()) lines.pop_back();
  if (lines.empty()) return fail(kErrorInvalidServerResponse);
  if (lines.size() > kMaxHeaderLines) return fail(kErrorInvalidServerResponse);

  // "HTTP/d.d SP ddd [SP reason]"
  const std::string& sl = lines[0];
  if (sl.size() < 12 || sl.compare(0, 5, "HTTP/") != 0 || !std::isdigit(static_cast<unsigned char>(sl[5])) ||
      sl[6] != '.' || !std::isdigit(static_cast<unsigned char>(sl[7])) || sl[8] != ' ') {
    return fail(kErrorInvalidServerResponse);
  }
  for (int i = 9; i < 12; ++i) {
    if (!std::isdigit(static_cast<unsigned char>(sl[i]))) return fail(kErrorInvalidServerResponse);
  }
  if (sl.size() > 12 && sl[12] != ' ') return fail(kErrorInvalidServerResponse);
  for (unsigned char c : sl) {
    if (c < 0x20 && c != '\t') return fail(kErrorInvalidServerResponse);
  }
  int status = (sl[9] - '0') * 100 + (sl[10] - '0') * 10 + (sl[11] - '0');
  if (status < 100) return fail(kErrorInvalidServerResponse);

  std::vector<std::pair<std::string, std::string>> headers;
  for (std::size_t i = 1; i < lines.size(); ++i) {
    const std::string& l = lines[i];
    if (l.find('\r') != std::string::npos || l.find('\0') != std::string::npos) {
      return fail(kErrorInvalidServerResponse);
    }
    if ((l[0] == ' ' || l[0] == '\t') && !headers.empty()) {
      headers.back().second += " " + trim(l);  // folded continuation line
      continue;
    }
    std::size_t colon = l.find(':');
    if (colon == std::string::npos || !is_token(l.substr(0, colon))) return fail(kErrorInvalidServerResponse);
    headers.emplace_back(l.substr(0, colon), trim(l.substr(colon + 1)));
  }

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

  // Framing of the body.
  bool chunked = false;
  std::string te = lower(header("Transfer-Encoding"));
  if (!te.empty()) {
    std::size_t comma = te.rfind(',');
    chunked = trim(comma == std::string::npos ? te : te.substr(comma + 1)) == "chunked";
  }
  content_length_ = -1;
  bool length_seen = false;
  for (const auto& [n, v] : headers_) {
    if (!iequals(n, "Content-Length")) continue;
    if (v.empty() || v.size() > 18) return fail(kErrorInvalidServerResponse);
    long long value = 0;
    for (char c : v) {
      if (c < '0' || c > '9') return fail(kErrorInvalidServerResponse);
      value = value * 10 + (c - '0');
    }
    if (length_seen && value != content_length_) return fail(kErrorInvalidServerResponse);
    length_seen = true;
    content_length_ = value;
  }
  if (chunked) content_length_ = -1;

  if (head_only_ || status == 204 || status == 304 || status == 101) {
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

// Consumes bytes from [p, end) for the current state; false on error.
bool ResponseParser::feed_one(const char*& p, const char* end, std::string& body) {
  switch (state_) {
    case State::kHead: {
      // Blank lines before the status line are skipped.
      while (buf_.empty() && p < end && (*p == '\r' || *p == '\n')) ++p;
      while (p < end) {
        char c = *p++;
        buf_ += c;
        std::size_t n = buf_.size();
        if (c == '\n' && ((n >= 2 && buf_[n - 2] == '\n') || (n >= 3 && buf_[n - 2] == '\r' && buf_[n - 3] == '\n'))) {
          return parse_head();
        }
        if (n > kMaxHeadBytes) return fail(kErrorInvalidServerResponse);
      }
      return true;
    }
    case State::kBody: {
      std::size_t take = static_cast<std::size_t>(std::min<unsigned long long>(remaining_, end - p));
      body.append(p, take);
      p += take;
      remaining_ -= take;
      if (remaining_ == 0) state_ = State::kDone;
      return true;
    }
    case State::kUntilClose:
      body.append(p, end);
      p = end;
      return true;
    case State::kChunkSize:
    case State::kTrailer: {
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
        std::string size = trim(line.substr(0, line.find(';')));
        if (size.empty() || size.size() > 15) return fail(kErrorInvalidServerResponse);
        unsigned long long v = 0;
        for (char h : size) {
          int d = std::isdigit(static_cast<unsigned char>(h)) ? h - '0'
                  : (h >= 'a' && h <= 'f')                    ? h - 'a' + 10
                  : (h >= 'A' && h <= 'F')                    ? h - 'A' + 10
                                                              : -1;
          if (d < 0) return fail(kErrorInvalidServerResponse);
          v = v * 16 + static_cast<unsigned>(d);
        }
        if (v == 0) {
          state_ = State::kTrailer;
        } else {
          remaining_ = v;
          state_ = State::kChunkData;
        }
        return true;
      }
      return true;
    }
    case State::kChunkData: {
      std::size_t take = static_cast<std::size_t>(std::min<unsigned long long>(remaining_, end - p));
      body.append(p, take);
      p += take;
      remaining_ -= take;
      if (remaining_ == 0) state_ = State::kChunkDataEnd;
      return true;
    }
    case State::kChunkDataEnd: {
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
    case State::kDone:
    case State::kError:
      p = end;
      return state_ == State::kDone;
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
    case State::kDone:
      return true;
    case State::kUntilClose:
      state_ = State::kDone;
      return true;
    case State::kError:
      return false;
    default:
      return fail(kErrorConnectionAborted);
  }
}

// ---- Session, Connection ----

struct Session::State {
  mutable std::mutex mu;
  std::string agent;
  Timeouts timeouts;
  std::shared_ptr<NameService> names;
};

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

Connection Session::connect(const std::string& server, std::uint16_t port, const std::string& user,
                            const std::string& password) const {
  Connection c;
  c.session_ = state_;
  c.server_ = server;
  c.port_ = port == 0 ? kDefaultPort : port;
  c.user_ = user;
  c.password_ = password;
  return c;
}

Request Connection::open_request(const std::string& verb, const std::string& object, const std::string& referer,
                                 RequestFlags flags) const {
  Request r;
  r.conn_ = *this;
  r.verb_ = verb;
  r.object_ = object;
  r.referer_ = referer;
  r.flags_ = flags;
  return r;
}

// ---- Request ----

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
    fd_ = o.fd_;
    o.fd_ = -1;
    parser_ = std::move(o.parser_);
    pending_ = std::move(o.pending_);
    error_ = std::move(o.error_);
  }
  return *this;
}

void Request::close() {
  if (fd_ >= 0) {
    ::close(fd_);
    fd_ = -1;
  }
}

bool Request::fail(int code) {
  close();
  error_.code = code;
  error_.message = error_message(code);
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
  std::string u = "http://" + conn_.server_;
  if (conn_.port_ != kDefaultPort) u += ":" + std::to_string(conn_.port_);
  return u + (object_.empty() || object_[0] != '/' ? "/" + object_ : object_);
}

bool Request::send(const std::string& headers, const std::string& body) {
  close();
  parser_.reset();
  pending_.clear();
  error_ = Error{};
  if (!conn_.session_) return fail(kErrorIncorrectHandleState);

  std::string agent;
  {
    std::lock_guard<std::mutex> lock(conn_.session_->mu);
    agent = conn_.session_->agent;
  }
  std::vector<std::pair<std::string, std::string>> parsed;
  if (!is_token(verb_) || !one_line(referer_) || !one_line(agent) || !one_line(conn_.user_) ||
      !one_line(conn_.password_) || !split_headers(headers, parsed)) {
    return fail(kErrorInvalidParameter);
  }
  std::string target;
  if (!request_target(object_, target)) return fail(kErrorInvalidParameter);
  std::string host_check;
  std::uint16_t port_check;
  if (!one_line(conn_.server_) || !split_host_port(conn_.server_, host_check, port_check) ||
      conn_.server_.find_first_of(" \t/") != std::string::npos) {
    return fail(kErrorInvalidUrl);
  }
  extra_headers_ = headers;

  std::string verb = verb_;
  std::string send_body = body;
  const std::string first_server = conn_.server_;
  const std::uint16_t first_port = conn_.port_;
  bool auth_tried = false;
  for (int hop = 0;; ++hop) {
    bool same_server = iequals(conn_.server_, first_server) && conn_.port_ == first_port;
    if (!exchange(verb, send_body, auth_tried && same_server)) return false;
    int status = parser_->status_code();

    if (status == 401 && !auth_tried && same_server && !conn_.user_.empty() &&
        lower(parser_->header("WWW-Authenticate")).find("basic") != std::string::npos) {
      auth_tried = true;
      --hop;
      continue;
    }
    bool redirect = status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
    std::string location = parser_->header("Location");
    if (!redirect || !flags_.follow_redirects || location.empty()) return true;

    // Where the redirect points; only plain HTTP can be followed.
    std::string next_server = conn_.server_, next_object;
    std::uint16_t next_port = conn_.port_;
    if (location.compare(0, 2, "//") == 0) location = "http:" + location;
    ParsedUrl u;
    if (location.find("://") != std::string::npos) {
      if (!parse_url(location, u) || u.service != kServiceHttp) return true;
      next_server = u.server;
      next_port = u.port;
      next_object = u.object;
    } else if (!location.empty() && location[0] == '/') {
      next_object = location;
    } else {
      std::string dir = object_.substr(0, object_.find_first_of("?#"));
      dir = dir.substr(0, dir.rfind('/') + 1);
      if (dir.empty()) dir = "/";
      next_object = remove_dot_segments(dir + location);
    }
    std::string next_target;
    if (!request_target(next_object, next_target)) return true;
    if (hop + 1 > kMaxRedirects) return fail(kErrorRedirectFailure);
    if (status == 303 || ((status == 301 || status == 302) && verb == "POST")) {
      if (verb != "HEAD") verb = "GET";
      send_body.clear();
    }
    close();
    conn_.server_ = next_server;
    conn_.port_ = next_port;
    object_ = next_object;
  }
}

bool Request::exchange(const std::string& verb, const std::string& body, bool with_auth) {
  close();
  pending_.clear();
  Timeouts to;
  std::shared_ptr<NameService> names;
  std::string agent;
  {
    std::lock_guard<std::mutex> lock(conn_.session_->mu);
    to = conn_.session_->timeouts;
    names = conn_.session_->names;
    agent = conn_.session_->agent;
  }

  // The server may be written "host:port"; a port given there wins.
  std::string host;
  std::uint16_t port = conn_.port_;
  split_host_port(conn_.server_, host, port, conn_.port_);
  LookupResult addr = names->resolve_name(host);
  if (!addr.ok() || addr.addresses.empty()) return fail(kErrorNameNotResolved);

  int last = kErrorCannotConnect;
  for (std::uint32_t a : addr.addresses) {
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) return fail(kErrorOutOfHandles);
    int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(port);
    sa.sin_addr.s_addr = a;
    int r = ::connect(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa);
    if (r != 0 && errno == EINPROGRESS) {
      int rev = poll_one(fd, POLLOUT, to.connect);
      if (rev == 0) {
        ::close(fd);
        last = kErrorTimeout;
        continue;
      }
      int err = 0;
      socklen_t len = sizeof err;
      if (rev < 0 || ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len) != 0) err = errno ? errno : EIO;
      r = err == 0 ? 0 : -1;
    }
    if (r != 0) {
      ::close(fd);
      last = kErrorCannotConnect;
      continue;
    }
    fd_ = fd;
    break;
  }
  if (fd_ < 0) return fail(last);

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

  std::string req = verb + " " + target + " HTTP/1.1\r\n";
  if (!given("Host")) {
    req += "Host: " + host + (port != kDefaultPort ? ":" + std::to_string(port) : "") + "\r\n";
  }
  if (!agent.empty() && !given("User-Agent")) req += "User-Agent: " + agent + "\r\n";
  if (!referer_.empty() && !given("Referer")) req += "Referer: " + referer_ + "\r\n";
  if (with_auth) req += "Authorization: Basic " + base64(conn_.user_ + ":" + conn_.password_) + "\r\n";
  if (flags_.no_cache && !given("Pragma")) req += "Pragma: no-cache\r\n";
  if (!given("Accept")) req += "Accept: */*\r\n";
  req += "Connection: close\r\n";
  for (const auto& [n, v] : extra) {
    // The framing of the message is ours alone.
    if (iequals(n, "Content-Length") || iequals(n, "Transfer-Encoding") || iequals(n, "Connection")) continue;
    req += n + ": " + v + "\r\n";
  }
  if (!body.empty() || verb == "POST" || verb == "PUT") req += "Content-Length: " + std::to_string(body.size()) + "\r\n";
  req += "\r\n";
  req += body;

  std::size_t sent = 0;
  while (sent < req.size()) {
    ssize_t n = ::send(fd_, req.data() + sent, req.size() - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n > 0) {
      sent += static_cast<std::size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      int rev = poll_one(fd_, POLLOUT, to.send);
      if (rev == 0) return fail(kErrorTimeout);
      if (rev < 0) return fail(kErrorConnectionAborted);
      continue;
    }
    return fail(code_from_errno(errno));
  }

  parser_ = std::make_unique<ResponseParser>(verb == "HEAD");
  char buf[kReadBlock];
  while (!parser_->head_done()) {
    if (parser_->failed()) return fail(parser_->error().code);
    int rev = poll_one(fd_, POLLIN, to.receive);
    if (rev == 0) return fail(kErrorTimeout);
    if (rev < 0) return fail(kErrorConnectionAborted);
    ssize_t n = ::recv(fd_, buf, sizeof buf, MSG_DONTWAIT);
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) continue;
    if (n < 0) return fail(code_from_errno(errno));
    if (n == 0) {
      parser_->finish();
      return fail(parser_->error().code ? parser_->error().code : kErrorConnectionAborted);
    }
    if (!parser_->feed(buf, static_cast<std::size_t>(n), pending_)) return fail(parser_->error().code);
  }
  if (parser_->done()) close();
  return true;
}

long Request::read(void* buf, std::size_t len) {
  if (error_) return -1;
  if (!parser_ || len == 0) return 0;
  while (pending_.empty() && !parser_->done()) {
    if (fd_ < 0) return 0;
    Millis receive = Millis(30000);
    {
      std::lock_guard<std::mutex> lock(conn_.session_->mu);
      receive = conn_.session_->timeouts.receive;
    }
    char block[kReadBlock];
    int rev = poll_one(fd_, POLLIN, receive);
    if (rev <= 0) {
      fail(rev == 0 ? kErrorTimeout : kErrorConnectionAborted);
      return -1;
    }
    ssize_t n = ::recv(fd_, block, sizeof block, MSG_DONTWAIT);
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) continue;
    if (n < 0) {
      fail(code_from_errno(errno));
      return -1;
    }
    if (n == 0) {
      if (!parser_->finish()) {
        fail(parser_->error().code);
        return -1;
      }
      break;
    }
    if (!parser_->feed(block, static_cast<std::size_t>(n), pending_)) {
      fail(parser_->error().code);
      return -1;
    }
  }
  if (parser_->done()) close();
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
