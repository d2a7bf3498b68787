// HTTP client for the worker programs: session, connection, request.
//
// The submitter's workers and the crawler's threads talk HTTP through an
// internet library in three steps: a session (the agent name, time-outs),
// a connection (server, port, user and password) and a request (verb,
// object, referer, header text, body) that is sent, whose status code and
// headers are queried and whose body is read in chunks. This is that
// library: own code over POSIX sockets, HTTP/1.1 (or HTTP/1.0 when asked),
// plain or over TLS (platform/tls.h), blocking calls meant for worker
// threads.
//
//   http::Session session("CBench100");
//   http::Connection conn = session.connect("www.example.com", 443, "mivo", "mivo", http::Transport::kTls);
//   http::RequestFlags flags;
//   flags.connection = http::ConnectionUse::kKeepAlive;  // reuse the server's connection
//   http::Request req = conn.open_request("GET", "/index.htm", "", flags);
//   if (!req.send()) log(req.error().message);           // transport error
//   else if (req.status_code() < 300) {
//     char buf[1024];
//     long n;
//     while ((n = req.read(buf, sizeof buf)) > 0) page.append(buf, n);
//     if (n < 0) ...req.error()...                        // broken off
//   }
//
// Failures are results, never exceptions: send() and read() return false or
// -1 and error() holds a code (in the internet library's 12000 numbering)
// and a readable message without a trailing line break, such as
// "The operation timed out". Input that would split the request (CR or LF
// in the verb, object, referer, agent, server, user or password, or header
// text that is not "Name: value" lines) is refused before anything is sent.
//
// Redirects (301, 302, 303, 307, 308 with a Location) are followed unless
// the request says otherwise, up to kMaxRedirects, between http:// and
// https:// alike; a 303, and a 301/302 answering a POST, continue as GET
// without body. The user and password are sent (Basic) only when the
// server asks for them with a 401, and never to another server (scheme,
// host or port) reached by a redirect. Bodies come with Content-Length,
// chunked, or until the server closes; a body cut short reads as an error.
//
// Connections. By default every request (and every redirect hop) opens its
// own connection and sends "Connection: close": these bytes are what the
// programs have always sent. A request opened with ConnectionUse::kKeepAlive
// instead takes the session's idle connection to the same server (scheme,
// host, port) when there is one, sends "Connection: keep-alive", and once
// its body has been read to the end hands the connection back to the
// session when the server keeps it open (HTTP/1.1 without "Connection:
// close", or HTTP/1.0 with "Connection: keep-alive"). A body not read to
// its end, a cancel or any error drops the connection instead. When a
// reused connection turns out closed by the server before any byte of the
// answer came, an idempotent request (GET, HEAD, PUT, DELETE, OPTIONS,
// TRACE) is sent once more on a fresh connection.
//
// TLS: https:// (Transport::kTls) verifies the server's certificate and
// name; its failures are errors with their own codes and readable texts
// ("certificate has expired", "certificate is not for HOST", "self-signed
// certificate", "TLS handshake timed out", "server does not speak TLS").
//
// Threads: a Session may be shared by many threads (its settings are
// locked); a Connection or Request is used by one thread at a time.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "platform/loop.h"
#include "platform/names.h"

namespace plat::http {

// Error codes (the internet library's numbering) and their messages.
inline constexpr int kErrorNone = 0;
inline constexpr int kErrorInvalidParameter = 87;  // "The parameter is incorrect"
inline constexpr int kErrorOutOfHandles = 12001;
inline constexpr int kErrorTimeout = 12002;  // "The operation timed out"
inline constexpr int kErrorInvalidUrl = 12005;
inline constexpr int kErrorNameNotResolved = 12007;  // "The server name or address could not be resolved"
inline constexpr int kErrorOperationCancelled = 12017;
inline constexpr int kErrorIncorrectHandleState = 12019;
inline constexpr int kErrorCannotConnect = 12029;      // "A connection with the server could not be established"
inline constexpr int kErrorConnectionAborted = 12030;  // "The connection with the server was terminated abnormally"
inline constexpr int kErrorConnectionReset = 12031;    // "The connection with the server was reset"
inline constexpr int kErrorInvalidServerResponse = 12152;
inline constexpr int kErrorRedirectFailure = 12156;
// TLS failures. The error's message is the specific text; error_message()
// of the code is the generic one.
inline constexpr int kErrorSecureCertDateInvalid = 12037;  // "certificate has expired"
inline constexpr int kErrorSecureCertNameInvalid = 12038;  // "certificate is not for HOST"
inline constexpr int kErrorSecureInvalidCa = 12045;        // "self-signed certificate"
inline constexpr int kErrorSecureChannel = 12157;          // "server does not speak TLS", failed handshakes
inline constexpr int kErrorSecureInvalidCert = 12169;      // "certificate is not trusted: ..."
// A TLS handshake that ran out of time is kErrorTimeout with the message
// "TLS handshake timed out".

// The readable text of a code ("" for 0).
std::string error_message(int code);

struct Error {
  int code = kErrorNone;
  std::string message;
  explicit operator bool() const { return code != kErrorNone; }
};

struct Timeouts {
  Millis connect{60000};
  Millis send{30000};
  Millis receive{30000};  // each wait for more of the answer
  // The whole head (status line and headers) within this, however slowly
  // it trickles in; 0: only `receive` for each wait.
  Millis head{0};
  // From the start of send() to the last byte of the body, redirects
  // included; 0: no bound but the waits' own.
  Millis total{0};
};

// Ends a request from another thread. cancel() shuts the request's
// connection down, so that a wait in send() or read() returns at once and
// the request fails with kErrorOperationCancelled; a request cancelled
// before it connects never connects. A connect already under way ends at
// its own time-out. Copies share one request; safe from any thread.
class Canceller {
 public:
  void cancel();
  bool cancelled() const;

  struct State;

 private:
  friend class Request;
  std::shared_ptr<State> state_;
};

inline constexpr int kMaxRedirects = 10;
inline constexpr std::uint16_t kDefaultPort = 80;
inline constexpr std::uint16_t kDefaultTlsPort = 443;

// How a connection carries its requests: plain TCP (http://) or TLS (https://).
enum class Transport { kPlain, kTls };

// The port a transport uses when none is given: 80 or 443.
constexpr std::uint16_t default_port(Transport t) { return t == Transport::kTls ? kDefaultTlsPort : kDefaultPort; }

// What a request does with its connection.
enum class ConnectionUse {
  kClose,      // a connection of its own, "Connection: close"
  kKeepAlive,  // the session's idle connection to the server, kept for the next request
};

// The version on the request line.
enum class HttpVersion {
  kHttp11,  // "HTTP/1.1" with Host
  kHttp10,  // "HTTP/1.0": no Connection header unless kKeepAlive; Accept before Pragma
};

// Request options.
struct RequestFlags {
  bool follow_redirects = true;  // false: a 3xx is the answer
  bool no_cache = false;         // sends "Pragma: no-cache"
  ConnectionUse connection = ConnectionUse::kClose;
  HttpVersion version = HttpVersion::kHttp11;
};

// Incremental reader of an HTTP response (status line, headers, body),
// fed with the bytes a server sends. Used by Request; public so that tests
// and the fuzz target can drive it without a socket.
class ResponseParser {
 public:
  // Limits on what a server may send before the body.
  static constexpr std::size_t kMaxHeadBytes = 64 * 1024;
  static constexpr std::size_t kMaxHeaderLines = 200;
  static constexpr std::size_t kMaxChunkLine = 1024;

  // `head_only`: the request was HEAD, so no body follows the head.
  explicit ResponseParser(bool head_only = false) : head_only_(head_only) {}

  // Feeds bytes; body bytes ready for the caller are appended to `body`.
  // Returns false when the response is malformed (error() tells why);
  // feeding after that or after done() consumes nothing more.
  [[nodiscard]] bool feed(const char* data, std::size_t len, std::string& body);
  // The server closed the connection. Returns false when the response was
  // incomplete (no full head, a short body, an unfinished chunked body).
  [[nodiscard]] bool finish();

  bool head_done() const { return state_ != State::kHead && state_ != State::kError; }
  bool done() const { return state_ == State::kDone; }
  bool failed() const { return state_ == State::kError; }
  const Error& error() const { return error_; }

  int status_code() const { return status_; }
  const std::string& status_line() const { return status_line_; }
  const std::string& version() const { return version_; }
  const std::string& status_text() const { return reason_; }
  // The head as received (status line and header lines, each ended by CR LF,
  // and the empty line), and the header fields in order.
  const std::string& raw_head() const { return raw_head_; }
  const std::vector<std::pair<std::string, std::string>>& headers() const { return headers_; }
  // Value of the first header of that name (case-insensitive); "" if none.
  std::string header(const std::string& name) const;
  bool has_header(const std::string& name) const;
  // Content-Length, or -1 when absent, invalid or the body is chunked.
  long long content_length() const { return content_length_; }
  // Bytes of head and body consumed so far.
  std::size_t consumed() const { return consumed_; }

 private:
  enum class State { kHead, kBody, kChunkSize, kChunkData, kChunkDataEnd, kTrailer, kUntilClose, kDone, kError };
  bool fail(int code);
  // Each consumes bytes from [p, end) for its state; false on error.
  bool feed_one(const char*& p, const char* end, std::string& body);
  bool feed_head(const char*& p, const char* end);
  void feed_counted(const char*& p, const char* end, std::string& body, State after);
  bool feed_chunk_line(const char*& p, const char* end);
  bool feed_chunk_end(const char*& p, const char* end);
  // The head is complete in buf_: status line and headers, then the body's
  // framing (start_body). False when the head is malformed.
  bool parse_head();
  bool start_body();

  bool head_only_;
  State state_ = State::kHead;
  Error error_;
  std::string buf_;  // head or current chunk-size/trailer line
  std::string raw_head_;
  std::string status_line_, version_, reason_;
  int status_ = 0;
  std::vector<std::pair<std::string, std::string>> headers_;
  long long content_length_ = -1;
  unsigned long long remaining_ = 0;
  std::size_t consumed_ = 0;
};

class Connection;
class Request;
struct Link;  // one open connection to a server (http.cpp)

class Session {
 public:
  // `agent` is sent as the User-Agent header (none when empty). Host names
  // are resolved through `names` (the system name service when null).
  explicit Session(std::string agent = "", std::shared_ptr<NameService> names = nullptr);

  void set_timeouts(const Timeouts& t);
  Timeouts timeouts() const;
  std::string agent() const;

  // A connection to `server` and `port` (0: the transport's default).
  // Nothing goes over the network yet: each request connects when it is
  // sent (or reuses an idle connection, see ConnectionUse). `user` and
  // `password` are offered when the server asks (401 with Basic).
  Connection connect(const std::string& server, std::uint16_t port = kDefaultPort, const std::string& user = "",
                     const std::string& password = "", Transport transport = Transport::kPlain) const;

  // Connections kept open for reuse, and closing them all (a program that
  // is done with its servers; also done when the last copy of the
  // session goes).
  std::size_t idle_connections() const;
  void close_idle();

  struct State;

 private:
  std::shared_ptr<State> state_;
};

class Connection {
 public:
  Connection() = default;
  const std::string& server() const { return server_; }
  std::uint16_t port() const { return port_; }
  Transport transport() const { return transport_; }

  // A request; nothing is checked or sent until send(). `referer` empty:
  // no Referer header.
  Request open_request(const std::string& verb, const std::string& object, const std::string& referer = "",
                       RequestFlags flags = {}) const;

 private:
  friend class Session;
  friend class Request;
  std::shared_ptr<Session::State> session_;
  std::string server_;
  std::uint16_t port_ = kDefaultPort;
  Transport transport_ = Transport::kPlain;
  std::string user_, password_;
};

class Request {
 public:
  Request();
  ~Request();
  Request(Request&&) noexcept;
  Request& operator=(Request&&) noexcept;
  Request(const Request&) = delete;
  Request& operator=(const Request&) = delete;

  // Sends the request with extra header text ("Name: value" lines, each
  // ended or separated by CR LF) and a body, follows redirects and reads
  // the answer's head. True when a head arrived (whatever its status).
  [[nodiscard]] bool send(const std::string& headers = "", const std::string& body = "");

  int status_code() const;          // 0 before a successful send
  std::string status_text() const;  // "OK"
  std::string status_line() const;  // "HTTP/1.1 200 OK"
  std::string raw_headers() const;  // status line and headers, CR LF ended
  std::string header(const std::string& name) const;
  bool has_header(const std::string& name) const;
  const std::vector<std::pair<std::string, std::string>>& headers() const;
  long long content_length() const;  // -1 when unknown
  // Where the answer came from after redirects: "http://server:port/object"
  // or "https://..." (the port only when not the scheme's default).
  std::string url() const;

  // Reads up to `len` bytes of the body: the count, 0 at its end, -1 on a
  // transport error (error() tells which). 0 when nothing was sent.
  [[nodiscard]] long read(void* buf, std::size_t len);
  // Reads the rest of the body, at most `limit` bytes; false on an error
  // (what arrived is kept in `out`).
  [[nodiscard]] bool read_all(std::string& out, std::size_t limit = SIZE_MAX);

  const Error& error() const { return error_; }
  // Closes the socket; the request can no longer be read.
  void close();
  // The handle another thread may end this request with.
  Canceller canceller();

 private:
  friend class Connection;
  // What send() refuses before anything is sent: kErrorInvalidParameter
  // (text that would split the request), kErrorInvalidUrl, else kErrorNone.
  [[nodiscard]] int request_error(const std::string& headers) const;
  // The answer is a 401 asking for Basic credentials, and there are some.
  bool asks_for_credentials() const;
  // One hop: connect (or reuse), compose, send, read the head. False after fail().
  [[nodiscard]] bool exchange(const std::string& verb, const std::string& body, bool with_auth);
  // One try of a hop on link_: kDone, kFailed after fail(), or kStale
  // when a reused connection was found closed before any byte of the
  // answer and the request may go again on a fresh one (error cleared).
  enum class Attempt { kDone, kFailed, kStale };
  [[nodiscard]] Attempt attempt(const std::string& request, bool head_only, bool retry_allowed);
  // A fresh connection to the current server in link_; false after fail().
  [[nodiscard]] bool open_link(const std::string& host, std::uint16_t port);
  // The answer is complete: its connection goes back to the session when
  // it may be reused, else it is closed.
  void finish_link();
  // Before the next hop: the rest of a small body is read so that the
  // connection can be reused; else it is dropped.
  void drain_for_next_hop();
  // The request's bytes: request line, headers, empty line, body.
  std::string compose(const std::string& verb, const std::string& body, bool with_auth, const std::string& host,
                      std::uint16_t port, const std::string& agent) const;
  // One wait (at most `timeout`) and one read of the answer, fed to the
  // parser: kSome (perhaps nothing yet), kClosed when the server closed,
  // kFailed after fail() (time-out, broken connection, malformed answer).
  enum class Received { kSome, kClosed, kFailed };
  [[nodiscard]] Received receive_more(Millis timeout);
  // Reads until the head is complete, each wait at most `receive` and the
  // whole head within `head` (0: no such bound); false after fail().
  [[nodiscard]] bool read_head(Millis receive, Millis head);
  bool fail(int code);
  bool fail(int code, const std::string& message);
  // `wait` cut to what is left before the whole request's deadline.
  Millis within(Millis wait) const;
  // Hands the new socket to the canceller; false (and failed) when the
  // request was cancelled meanwhile.
  [[nodiscard]] bool register_socket();

  Connection conn_;
  std::string verb_, object_, referer_;
  RequestFlags flags_;
  std::string extra_headers_;
  std::unique_ptr<Link> link_;
  std::size_t fed_ = 0;  // bytes given to parser_, to tell whether it took them all
  std::unique_ptr<ResponseParser> parser_;
  std::string pending_;  // body bytes decoded but not yet read
  Error error_;
  std::chrono::steady_clock::time_point deadline_ = std::chrono::steady_clock::time_point::max();
  std::shared_ptr<Canceller::State> cancel_;  // made by open_request
};

// Checks header text: "Name: value" lines separated or ended by CR LF (or
// LF), no other CR or LF, no NUL, names made of token characters. Used by
// send(); public for callers that want to check early.
[[nodiscard]] bool valid_header_text(const std::string& text);

}  // namespace plat::http
