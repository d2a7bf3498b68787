// Loopback fixture web server for tests.
//
// A FixtureServer listens on 127.0.0.1 (or another 127.x.y.z address) on a
// port the system picks, and answers each request from a script that the
// test writes beforehand: per path a Response with status line, headers and
// body, and the misbehaviours a real server shows now and then (a delay
// before the answer, a stall after some bytes, an early close, a body that
// arrives in small pieces, plain garbage). Paths the script does not know
// are served from an optional folder. Every request's raw bytes are kept in
// arrival order so a test can check exactly what its client sent.
//
// The server runs on its own thread around poll(), so a test drives the
// program's event loop on the main thread meanwhile. Any number of
// connections are served at once; a stalled one blocks nobody. stop() and
// the destructor close everything and return promptly. It never resolves
// names: the bind address is numeric.
//
// The same script can be served over TLS too: listen_tls() opens another
// port on the same address whose connections speak TLS with a certificate
// of the test authority (testing/tls_authority.h): a good one, an expired
// one, one for another name, a self-signed one; or that port accepts and
// never answers the handshake, or answers in plain text.
//
//   fixture::FixtureServer web;
//   web.on("/search", fixture::Response::text("<html>hits</html>"));
//   web.on("/slow", {.body = "late", .delay_ms = 300});
//   ... run the client against web.url("/search") ...
//   ASSERT_TRUE(web.wait_for_requests(1, std::chrono::seconds(5)));
//   EXPECT_EQ(web.requests()[0].target, "/search");
//
//   fixture::TestAuthority::instance().trust();   // before the first connection
//   web.listen_tls(fixture::TlsMode::kGood);
//   ... the client fetches web.tls_url("/search") ...
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace fixture {

// How a TLS port of the server behaves.
enum class TlsMode {
  kGood,            // a certificate for 127.0.0.1 and "localhost" from the test CA
  kExpired,         // the same names, from the test CA, expired
  kWrongName,       // from the test CA for "wrong.invalid" only
  kSelfSigned,      // for 127.0.0.1 and "localhost", signed by itself
  kStallHandshake,  // accepts the connection and never answers
  kPlainText,       // answers at once in plain HTTP, as a server without TLS
};

// One scripted answer. Unless told otherwise the server sends the status
// line, the headers in order, "Content-Length: <body size>" and the body,
// then closes the connection (HTTP/1.0 style). To a HEAD request it sends
// the head without the body.
struct Response {
  std::string status = "HTTP/1.0 200 OK";
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
  // When not empty the body is read from this file when the answer is sent
  // (a missing file gives "HTTP/1.0 500 Internal Server Error").
  std::string body_file;
  // Wait this long after the request has arrived before sending anything.
  int delay_ms = 0;
  // After the head and this many body bytes, send nothing more and keep the
  // connection open until the client closes or the server stops. A value
  // at or beyond the body size sends everything and then never closes.
  long stall_after = -1;
  // After the head and this many body bytes, close the connection.
  long close_after = -1;
  // Send the body in writes of this many bytes, trickle_gap_ms apart.
  std::size_t trickle = 0;
  int trickle_gap_ms = 5;
  // Send `body` (or the file) verbatim: no status line, no headers, no
  // Content-Length. stall_after, close_after and trickle count from the
  // first byte.
  bool raw = false;
  // Add "Content-Length" unless a header of that name is given already.
  bool content_length = true;
  // Keep the connection open after the answer and read the next request.
  bool keep_alive = false;
  // Fill in the body (text or file) when answering: "$BASE" becomes the
  // server's base_url(), "$QUERY" the request's query, and "$SERIAL" a
  // number that counts, from 1, the answers of this server that used it
  // (a portal handing out a new identifier to each first visitor); a HEAD
  // is answered with the number the next GET will get.
  bool expand = false;

  // "200 OK" with the body and a Content-Type header.
  static Response text(std::string body, std::string content_type = "text/html");
  // A redirect: status line (default "HTTP/1.0 302 Found") and Location.
  static Response redirect(std::string location, std::string status = "HTTP/1.0 302 Found");
  // Bytes sent verbatim, for garbage answers.
  static Response raw_bytes(std::string bytes);
  // Status line only, with an empty body ("HTTP/1.0 404 Not Found").
  static Response status_only(std::string status);
};

// One received request, recorded in arrival order.
struct Request {
  std::string raw;                                           // request line, headers and body, byte for byte
  std::string method;                                        // "GET"
  std::string target;                                        // "/search?q=a" as sent
  std::string path;                                          // "/search"
  std::string query;                                         // "q=a" (without "?"), empty when none
  std::string version;                                       // "HTTP/1.0"
  std::vector<std::pair<std::string, std::string>> headers;  // as sent
  std::string body;                                          // Content-Length bytes after the head
  // Bytes that had arrived after the request when its answer began, on a
  // connection that is not kept alive (a client's stray CR LF, say).
  std::string trailing;
  // False when the client closed before the head (or the body) was
  // complete; `raw` then holds what arrived.
  bool complete = true;
  // Arrived on a TLS port.
  bool secure = false;

  // Value of the first header of that name (case-insensitive), or "".
  std::string header(const std::string& name) const;
  bool has_header(const std::string& name) const;
};

// Computes an answer when it is needed (for answers that change from one
// request to the next). Called on the server's thread, without locks held;
// it may call on(), requests() and the like but not stop().
using Handler = std::function<Response(const Request&)>;

class FixtureServer {
 public:
  // Binds `address` (numeric, 127.x.y.z) on `port` (0: the system picks)
  // and starts serving. Check ok() when the address or port may be taken.
  explicit FixtureServer(const std::string& address = "127.0.0.1", std::uint16_t port = 0);
  ~FixtureServer();
  FixtureServer(const FixtureServer&) = delete;
  FixtureServer& operator=(const FixtureServer&) = delete;

  bool ok() const { return ok_; }
  const std::string& error() const { return error_; }
  std::uint16_t port() const { return port_; }
  const std::string& address() const { return address_; }
  // "http://127.0.0.1:PORT", and that followed by `path`.
  std::string base_url() const;
  std::string url(const std::string& path) const;

  // Opens another port on the same address that serves the same script
  // over TLS as `mode` says, and returns it (0 on failure, error() tells
  // why). May be called while serving; any number of TLS ports.
  std::uint16_t listen_tls(TlsMode mode = TlsMode::kGood);
  // The first TLS port (0 when none): "https://127.0.0.1:PORT", and that
  // followed by `path`. "$BASE" in an answer sent over TLS is this URL.
  std::uint16_t tls_port() const;
  std::string tls_base_url() const;
  std::string tls_url(const std::string& path) const;

  // Script. A target with "?" matches only that exact target; a target
  // without one matches that path with any query. Lookup order: exact
  // target, path, longest prefix rule, the default, the folder, 404.
  // Changes take effect for requests that arrive afterwards.
  void on(const std::string& target, Response response);
  void on(const std::string& target, Handler handler);
  void on_prefix(const std::string& prefix, Response response);
  void on_prefix(const std::string& prefix, Handler handler);
  void set_default(Response response);
  void set_default(Handler handler);
  void clear_script();
  // Serve files under `folder` for paths the script does not answer
  // (GET, HEAD and POST alike; a folder gives its "index.html"). Paths with
  // a ".." segment are refused with 403. Empty: no folder.
  void set_root(const std::string& folder);

  // Record of requests.
  std::vector<Request> requests() const;
  std::size_t request_count() const;
  // Waits until at least n requests have been recorded; false on time-out.
  bool wait_for_requests(std::size_t n, std::chrono::milliseconds timeout) const;
  void clear_requests();

  // Connections accepted so far, and those still open on the server side.
  std::size_t connections_accepted() const { return accepted_.load(); }
  std::size_t connections_open() const { return open_.load(); }
  // The most connections that were at once accepted and not yet answered
  // in full. Exact, unlike sampling connections_open() from another thread,
  // which still counts a connection the client has already closed.
  std::size_t peak_connections_in_service() const { return peak_serving_.load(); }

  // Closes every connection and the listening socket and ends the thread.
  // Idempotent; also done by the destructor.
  void stop();

 private:
  struct Rule {
    Response response;
    Handler handler;
  };
  struct Conn;
  friend struct Conn;
  struct Listener {
    int fd = -1;
    std::uint16_t port = 0;
    bool tls = false;
    TlsMode mode = TlsMode::kGood;
  };
  struct Loop;  // the serving loop's steps (fixture_server.cpp)
  friend struct Loop;

  void run();
  bool answer_for(const Request& request, Response& out);
  // Applies Response::expand to `r` for `request` arrived at `base` (the
  // file read into the body; a file that cannot be read is left for the
  // answer's 500).
  void expand(const Request& request, const std::string& base, Response& r);
  // The listeners' current list, for the serving loop.
  std::vector<Listener> listeners() const;
  void record(Request request);

  std::string address_;
  std::uint16_t port_ = 0;
  bool ok_ = false;
  std::string error_;
  int listen_fd_ = -1;
  mutable std::mutex listeners_mu_;
  std::vector<Listener> tls_listeners_;
  int wake_fds_[2] = {-1, -1};
  std::atomic<bool> stopping_{false};
  std::atomic<std::size_t> accepted_{0};
  std::atomic<std::size_t> open_{0};
  std::atomic<std::size_t> peak_serving_{0};
  std::atomic<long> serial_{0};  // "$SERIAL" of expanded answers
  std::thread thread_;
  std::mutex stop_mu_;

  mutable std::mutex script_mu_;
  std::map<std::string, Rule> exact_;
  std::map<std::string, Rule> prefix_;
  bool has_default_ = false;
  Rule default_;
  std::string root_;

  mutable std::mutex req_mu_;
  mutable std::condition_variable req_cv_;
  std::vector<Request> requests_;
};

// Parses a request head (and body, if present) from raw bytes. Used by the
// server; exposed for tests that want to read what a client would send.
Request parse_request(const std::string& raw);

// The line format of fixtureweb's script files (see testing/web/README.md).
// Relative file names are taken from `base_folder`. Returns false with a
// message naming the line on a bad script; nothing is applied then.
bool load_script(const std::string& text, const std::string& base_folder, FixtureServer& server, std::string& error);

}  // namespace fixture
