// TLS client sessions over a connected TCP socket (OpenSSL 3).
//
// One place for everything secure: every https:// connection of the
// programs goes through a tls::Session. A session speaks TLS 1.2 or 1.3
// only, sends the server's name (SNI, not for a numeric address), verifies
// the certificate chain against the system's trust store and checks that
// the certificate is for the host asked for (DNS name or IP address).
// There is no way to skip the check. The trust store is OpenSSL's default:
// SSL_CERT_FILE and SSL_CERT_DIR, when set, replace the system's; they are
// read when a session is made, so a test that sets them before its first
// connection brings its own certificate authority.
//
// Every step returns a Step: done, want-read / want-write (the socket must
// become readable / writable before the same call is made again, with the
// same arguments), closed, or failed with failure() telling why as a fault
// and a readable text ("certificate has expired", "certificate is not for
// HOST", "self-signed certificate", "server does not speak TLS", ...).
//
// Non-blocking use (a socket whose readiness arrives as loop messages):
//
//   tls::Session tls(fd, "www.example.com");         // fd connected, O_NONBLOCK
//   on connected / readable / writable:
//     switch (tls.handshake()) {                     // until kDone
//       case tls::Step::kWantRead:  select FD_READ;  return;
//       case tls::Step::kWantWrite: select FD_WRITE; return;
//       case tls::Step::kFailed:    show(tls.failure().message); close; return;
//       default: break;                               // kDone: send the request
//     }
//   std::size_t n = 0;
//   tls.write(request.data() + sent, request.size() - sent, n);  // sent += n on kDone
//   on readable:                                     // read until not kDone:
//     while (tls.read(buf, sizeof buf, n) == tls::Step::kDone) page.append(buf, n);
//     // kWantRead: wait for the next FD_READ; kClosed: the server is done.
//   a stalled handshake: the caller's own timer ends it, then
//     tls.fail_timed_out() gives the failure its text.
//
// Blocking use with deadlines (worker threads, a socket with O_NONBLOCK
// set and poll() for waits):
//
//   tls::Session tls(fd, host);
//   if (!tls::handshake_until(tls, deadline)) return fail(tls.failure());
//   if (!tls::write_all_until(tls, bytes.data(), bytes.size(), deadline)) ...;
//   long n = tls::read_until(tls, buf, sizeof buf, deadline);  // >0, 0 closed, -1 failed
//   tls.close_notify();                              // before closing the fd
//
// Important for both: a read that returned kDone may leave more decrypted
// bytes inside the session that no poll() will announce; read until the
// step is not kDone (or check pending()) before waiting on the socket.
//
// Threads: the OpenSSL context behind all sessions is shared and safe to
// use from any thread; one Session is used by one thread at a time.
#pragma once

#include <chrono>
#include <cstddef>
#include <string>

namespace plat::tls {

enum class Step {
  kDone,       // the step is complete (read/write: n bytes moved)
  kWantRead,   // wait until the socket is readable, then call again
  kWantWrite,  // wait until the socket is writable, then call again
  kClosed,     // read: the server ended the stream (close_notify or TCP end)
  kFailed,     // failure() tells why; the session is unusable
};

// Why a session failed.
enum class Fault {
  kNone,
  kExpired,           // "certificate has expired" (or "... is not yet valid")
  kWrongName,         // "certificate is not for HOST"
  kSelfSigned,        // "self-signed certificate"
  kUntrusted,         // another verification failure, OpenSSL's reason in the text
  kNotTls,            // "server does not speak TLS"
  kHandshakeTimeout,  // "TLS handshake timed out"
  kTimeout,           // a wait after the handshake ran out: "The operation timed out"
  kHandshake,         // the handshake failed otherwise (no common version, alert, ...)
  kBroken,            // the connection broke (reset, error after the handshake)
  kSetup,             // no TLS context or session could be made
};

struct Failure {
  Fault fault = Fault::kNone;
  std::string message;  // readable, no trailing line break; "" when none
  int sys_error = 0;    // errno behind a kBroken failure, 0 when none
};

// The readable text of a fault about `host` (kWrongName names the host).
std::string fault_text(Fault fault, const std::string& host);

class Session {
 public:
  // A client session over the connected socket `fd` (not owned, not
  // closed by the session) to `host`: a DNS name, or a numeric IPv4/IPv6
  // address (brackets allowed), checked against the certificate. On a
  // setup failure the first step returns kFailed with Fault::kSetup.
  Session(int fd, const std::string& host);
  ~Session();
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  // Runs the handshake as far as the socket allows. kDone once it is
  // complete and the certificate verified; kFailed with the fault.
  Step handshake();
  bool handshake_done() const { return handshake_done_; }
  // Reads up to `len` decrypted bytes into `buf`: kDone with n > 0, or
  // kWantRead/kWantWrite (n = 0), kClosed at the end of the stream, kFailed.
  Step read(void* buf, std::size_t len, std::size_t& n);
  // Writes up to `len` bytes: kDone with n > 0 bytes taken (perhaps fewer
  // than len), or kWantWrite/kWantRead (n = 0), kFailed.
  Step write(const void* buf, std::size_t len, std::size_t& n);
  // Decrypted bytes ready to be read without waiting on the socket.
  std::size_t pending() const;
  // Sends close_notify if it can go out at once; never waits, never fails.
  void close_notify();
  // Marks the session failed because the caller's time limit ran out:
  // Fault::kHandshakeTimeout before the handshake completed, else kTimeout.
  void fail_timed_out();

  const Failure& failure() const { return failure_; }
  const std::string& host() const { return host_; }
  int fd() const { return fd_; }

 private:
  // Turns the last OpenSSL result `ret` of a step into a Step, setting
  // failure_ for a failure (handshake faults from the verify result).
  Step step_result(int ret, bool in_handshake);
  Step fail(Fault fault, std::string message = "", int sys_error = 0);
  friend struct Driver;  // the blocking helpers (tls.cpp)

  struct Impl;
  Impl* impl_ = nullptr;  // the OpenSSL connection object
  int fd_ = -1;
  std::string host_;
  bool handshake_done_ = false;
  Failure failure_;
};

using Clock = std::chrono::steady_clock;

// Blocking helpers over a non-blocking socket: each drives the session's
// step, waiting with poll() for what it asks, until `deadline`.
//
// The handshake; false with the session failed (kHandshakeTimeout when the
// deadline passed first).
[[nodiscard]] bool handshake_until(Session& session, Clock::time_point deadline);
// All `len` bytes; false with the session failed (kTimeout at the deadline).
[[nodiscard]] bool write_all_until(Session& session, const char* data, std::size_t len, Clock::time_point deadline);
// Up to `len` bytes: the count (> 0), 0 at the end of the stream, -1 when
// failed (kTimeout when nothing came before the deadline).
[[nodiscard]] long read_until(Session& session, void* buf, std::size_t len, Clock::time_point deadline);

}  // namespace plat::tls
