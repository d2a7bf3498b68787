// TLS sessions over OpenSSL 3. One client context is shared by all
// sessions; it is rebuilt only when SSL_CERT_FILE or SSL_CERT_DIR has
// changed since it was made, so that the trust store always follows the
// environment of the moment a connection is made. Sessions talk to the
// socket through a small BIO of our own that sends with MSG_NOSIGNAL, so a
// server that has gone away never raises SIGPIPE in the process.
#include "platform/tls.h"

#include <arpa/inet.h>
#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>
#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <mutex>

namespace plat::tls {

struct Session::Impl {
  SSL* ssl = nullptr;
};

namespace {

// ---- The socket BIO: recv/send on the fd, retry flags for EAGAIN ----

int fd_of(BIO* bio) { return static_cast<int>(reinterpret_cast<std::intptr_t>(BIO_get_data(bio))); }

bool retryable(int err) { return err == EAGAIN || err == EWOULDBLOCK || err == EINTR || err == EINPROGRESS; }

int bio_write(BIO* bio, const char* data, int len) {
  BIO_clear_retry_flags(bio);
  ssize_t n = ::send(fd_of(bio), data, static_cast<std::size_t>(len), MSG_NOSIGNAL);
  if (n < 0 && retryable(errno)) BIO_set_retry_write(bio);
  return static_cast<int>(n);
}

int bio_read(BIO* bio, char* data, int len) {
  BIO_clear_retry_flags(bio);
  ssize_t n = ::recv(fd_of(bio), data, static_cast<std::size_t>(len), 0);
  if (n < 0 && retryable(errno)) BIO_set_retry_read(bio);
  return static_cast<int>(n);
}

long bio_ctrl(BIO* /*bio*/, int cmd, long /*num*/, void* /*ptr*/) {
  // Writes go straight to the socket: nothing to flush. Everything else
  // (kernel TLS, datagram queries) is not supported.
  return cmd == BIO_CTRL_FLUSH ? 1 : 0;
}

int bio_create(BIO* bio) {
  BIO_set_init(bio, 1);
  return 1;
}

int bio_destroy(BIO* /*bio*/) { return 1; }

BIO_METHOD* socket_method() {
  static BIO_METHOD* method = [] {
    BIO_METHOD* m = BIO_meth_new(BIO_get_new_index() | BIO_TYPE_SOURCE_SINK | BIO_TYPE_DESCRIPTOR, "plat socket");
    if (m) {
      BIO_meth_set_write(m, bio_write);
      BIO_meth_set_read(m, bio_read);
      BIO_meth_set_ctrl(m, bio_ctrl);
      BIO_meth_set_create(m, bio_create);
      BIO_meth_set_destroy(m, bio_destroy);
    }
    return m;
  }();
  return method;
}

// ---- The shared client context ----

// The trust store's environment: the context is rebuilt when it changes.
std::string trust_environment() {
  const char* file = std::getenv("SSL_CERT_FILE");
  const char* dir = std::getenv("SSL_CERT_DIR");
  return std::string(file ? file : "") + '\n' + (dir ? dir : "");
}

SSL_CTX* make_context() {
  SSL_CTX* ctx = SSL_CTX_new(TLS_client_method());
  if (!ctx) return nullptr;
  SSL_CTX_set_min_proto_version(ctx, TLS1_2_VERSION);
  SSL_CTX_set_max_proto_version(ctx, TLS1_3_VERSION);
  SSL_CTX_set_verify(ctx, SSL_VERIFY_PEER, nullptr);
  // Reads SSL_CERT_FILE / SSL_CERT_DIR as they are now (else the system's).
  SSL_CTX_set_default_verify_paths(ctx);
  // A server that closes without close_notify ends the stream like one
  // that sends it: bodies delimited by the close stay readable.
  SSL_CTX_set_options(ctx, SSL_OP_IGNORE_UNEXPECTED_EOF | SSL_OP_NO_RENEGOTIATION);
  SSL_CTX_set_mode(ctx, SSL_MODE_ENABLE_PARTIAL_WRITE | SSL_MODE_ACCEPT_MOVING_WRITE_BUFFER);
  return ctx;
}

// A new connection object from the context for the present environment;
// null when no context can be made.
SSL* new_connection() {
  static std::mutex mu;
  static SSL_CTX* ctx = nullptr;
  static std::string made_for;
  std::lock_guard<std::mutex> lock(mu);
  std::string env = trust_environment();
  if (!ctx || env != made_for) {
    SSL_CTX* fresh = make_context();
    if (!fresh) return nullptr;
    // Sessions made from the old context hold their own reference to it.
    if (ctx) SSL_CTX_free(ctx);
    ctx = fresh;
    made_for = env;
  }
  return SSL_new(ctx);
}

// "[::1]" -> "::1"; other names unchanged.
std::string bare_host(const std::string& host) {
  if (host.size() >= 2 && host.front() == '[' && host.back() == ']') return host.substr(1, host.size() - 2);
  return host;
}

bool is_ip_literal(const std::string& host) {
  unsigned char buf[16];
  return ::inet_pton(AF_INET, host.c_str(), buf) == 1 || ::inet_pton(AF_INET6, host.c_str(), buf) == 1;
}

// A record that is no TLS record: the peer speaks something else.
bool not_tls_reason(int reason) {
  return reason == SSL_R_WRONG_VERSION_NUMBER || reason == SSL_R_HTTP_REQUEST || reason == SSL_R_HTTPS_PROXY_REQUEST ||
         reason == SSL_R_UNKNOWN_PROTOCOL || reason == SSL_R_PACKET_LENGTH_TOO_LONG ||
         reason == SSL_R_RECORD_LENGTH_MISMATCH || reason == SSL_R_UNEXPECTED_MESSAGE ||
         reason == SSL_R_UNEXPECTED_RECORD || reason == SSL_R_LENGTH_TOO_SHORT;
}

// The fault for a failed certificate verification.
Fault verify_fault(long result) {
  switch (result) {
    case X509_V_ERR_CERT_HAS_EXPIRED:
    case X509_V_ERR_CERT_NOT_YET_VALID: return Fault::kExpired;
    case X509_V_ERR_HOSTNAME_MISMATCH:
    case X509_V_ERR_IP_ADDRESS_MISMATCH:
    case X509_V_ERR_EMAIL_MISMATCH: return Fault::kWrongName;
    case X509_V_ERR_DEPTH_ZERO_SELF_SIGNED_CERT:
    case X509_V_ERR_SELF_SIGNED_CERT_IN_CHAIN: return Fault::kSelfSigned;
    default: return Fault::kUntrusted;
  }
}

int poll_ms_until(Clock::time_point deadline) {
  auto now = Clock::now();
  if (deadline <= now) return 0;
  if (deadline == Clock::time_point::max()) return -1;
  // Rounded up so that a wait never ends just before the deadline and spins.
  auto us = std::chrono::duration_cast<std::chrono::microseconds>(deadline - now).count();
  return static_cast<int>(std::min<long long>((us + 999) / 1000, 1 << 30));
}

}  // namespace

std::string fault_text(Fault fault, const std::string& host) {
  switch (fault) {
    case Fault::kNone: return "";
    case Fault::kExpired: return "certificate has expired";
    case Fault::kWrongName: return "certificate is not for " + host;
    case Fault::kSelfSigned: return "self-signed certificate";
    case Fault::kUntrusted: return "certificate is not trusted";
    case Fault::kNotTls: return "server does not speak TLS";
    case Fault::kHandshakeTimeout: return "TLS handshake timed out";
    case Fault::kTimeout: return "The operation timed out";
    case Fault::kHandshake: return "TLS handshake failed";
    case Fault::kBroken: return "The connection with the server was terminated abnormally";
    case Fault::kSetup: return "TLS is not available";
  }
  return "";
}

Session::Session(int fd, const std::string& host) : fd_(fd), host_(bare_host(host)) {
  SSL* ssl = new_connection();
  BIO* bio = ssl ? BIO_new(socket_method()) : nullptr;
  if (!bio) {
    if (ssl) SSL_free(ssl);
    fail(Fault::kSetup);
    return;
  }
  BIO_set_data(bio, reinterpret_cast<void*>(static_cast<std::intptr_t>(fd)));
  SSL_set_bio(ssl, bio, bio);  // the connection owns the BIO
  SSL_set_connect_state(ssl);
  X509_VERIFY_PARAM* param = SSL_get0_param(ssl);
  bool named = false;
  if (is_ip_literal(host_)) {
    // No SNI for an address; the certificate must name the address.
    named = X509_VERIFY_PARAM_set1_ip_asc(param, host_.c_str()) == 1;
  } else {
    X509_VERIFY_PARAM_set_hostflags(param, X509_CHECK_FLAG_NO_PARTIAL_WILDCARDS);
    named = SSL_set_tlsext_host_name(ssl, host_.c_str()) == 1 && SSL_set1_host(ssl, host_.c_str()) == 1;
  }
  impl_ = new Impl{ssl};
  if (!named) fail(Fault::kSetup, "TLS is not available: the server name \"" + host_ + "\" cannot be checked");
}

Session::~Session() {
  if (impl_) SSL_free(impl_->ssl);
  delete impl_;
}

Step Session::fail(Fault fault, std::string message, int sys_error) {
  // The first failure is the one that counts.
  if (failure_.fault != Fault::kNone) return Step::kFailed;
  failure_.fault = fault;
  failure_.message = message.empty() ? fault_text(fault, host_) : std::move(message);
  failure_.sys_error = sys_error;
  return Step::kFailed;
}

void Session::fail_timed_out() { fail(handshake_done_ ? Fault::kTimeout : Fault::kHandshakeTimeout); }

Step Session::step_result(int ret, bool in_handshake) {
  const int err = SSL_get_error(impl_->ssl, ret);
  const int sys = errno;
  switch (err) {
    case SSL_ERROR_WANT_READ: return Step::kWantRead;
    case SSL_ERROR_WANT_WRITE: return Step::kWantWrite;
    case SSL_ERROR_ZERO_RETURN:
      if (!in_handshake) return Step::kClosed;
      return fail(Fault::kHandshake, "TLS handshake failed: the server closed the connection");
    case SSL_ERROR_SYSCALL:
      if (in_handshake && sys == 0) {
        return fail(Fault::kHandshake, "TLS handshake failed: the server closed the connection");
      }
      return fail(Fault::kBroken, "", sys);
    default: break;
  }
  const unsigned long e = ERR_peek_last_error();
  const int reason = ERR_GET_REASON(e);
  if (in_handshake) {
    const long verified = SSL_get_verify_result(impl_->ssl);
    if (verified != X509_V_OK) {
      Fault f = verify_fault(verified);
      if (f == Fault::kUntrusted) {
        return fail(f, std::string("certificate is not trusted: ") + X509_verify_cert_error_string(verified));
      }
      if (verified == X509_V_ERR_CERT_NOT_YET_VALID) return fail(f, "certificate is not yet valid");
      return fail(f);
    }
    if (ERR_GET_LIB(e) == ERR_LIB_SSL && not_tls_reason(reason)) return fail(Fault::kNotTls);
    if (ERR_GET_LIB(e) == ERR_LIB_SSL && reason == SSL_R_UNEXPECTED_EOF_WHILE_READING) {
      return fail(Fault::kHandshake, "TLS handshake failed: the server closed the connection");
    }
  }
  const char* why = e != 0 ? ERR_reason_error_string(e) : nullptr;
  if (in_handshake)
    return fail(Fault::kHandshake, std::string("TLS handshake failed") + (why ? ": " : "") + (why ? why : ""));
  return fail(Fault::kBroken, std::string("TLS error") + (why ? ": " : "") + (why ? why : ""));
}

Step Session::handshake() {
  if (failure_.fault != Fault::kNone) return Step::kFailed;
  if (handshake_done_) return Step::kDone;
  ERR_clear_error();
  errno = 0;
  int r = SSL_connect(impl_->ssl);
  if (r == 1) {
    handshake_done_ = true;
    return Step::kDone;
  }
  return step_result(r, true);
}

Step Session::read(void* buf, std::size_t len, std::size_t& n) {
  n = 0;
  if (failure_.fault != Fault::kNone) return Step::kFailed;
  if (!handshake_done_) {
    Step h = handshake();
    if (h != Step::kDone) return h;
  }
  ERR_clear_error();
  errno = 0;
  int r = SSL_read_ex(impl_->ssl, buf, len, &n);
  if (r == 1) return Step::kDone;
  n = 0;
  return step_result(r, false);
}

Step Session::write(const void* buf, std::size_t len, std::size_t& n) {
  n = 0;
  if (failure_.fault != Fault::kNone) return Step::kFailed;
  if (!handshake_done_) {
    Step h = handshake();
    if (h != Step::kDone) return h;
  }
  if (len == 0) return Step::kDone;
  ERR_clear_error();
  errno = 0;
  int r = SSL_write_ex(impl_->ssl, buf, len, &n);
  if (r == 1) return Step::kDone;
  n = 0;
  return step_result(r, false);
}

std::size_t Session::pending() const {
  if (!impl_ || failure_.fault != Fault::kNone) return 0;
  return static_cast<std::size_t>(SSL_pending(impl_->ssl));
}

void Session::close_notify() {
  if (!impl_ || !handshake_done_ || failure_.fault != Fault::kNone) return;
  ERR_clear_error();
  (void)SSL_shutdown(impl_->ssl);  // one try; a full socket just drops it
  ERR_clear_error();
}

// ---- Blocking helpers ----

struct Driver {
  // Calls `step` until it is neither want-read nor want-write, waiting on
  // the socket in between, at most until `deadline`.
  template <class StepFn>
  static Step drive(Session& s, StepFn step, Clock::time_point deadline) {
    for (;;) {
      Step r = step();
      if (r != Step::kWantRead && r != Step::kWantWrite) return r;
      pollfd p{s.fd(), static_cast<short>(r == Step::kWantRead ? POLLIN : POLLOUT), 0};
      int n = ::poll(&p, 1, poll_ms_until(deadline));
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) return s.fail(Fault::kBroken, "", errno);
      if (n == 0) {
        s.fail_timed_out();
        return Step::kFailed;
      }
    }
  }
};

bool handshake_until(Session& session, Clock::time_point deadline) {
  return Driver::drive(
             session, [&] { return session.handshake(); }, deadline) == Step::kDone;
}

bool write_all_until(Session& session, const char* data, std::size_t len, Clock::time_point deadline) {
  std::size_t sent = 0;
  while (sent < len) {
    std::size_t n = 0;
    Step r = Driver::drive(
        session, [&] { return session.write(data + sent, len - sent, n); }, deadline);
    if (r != Step::kDone) return false;
    sent += n;
  }
  return true;
}

long read_until(Session& session, void* buf, std::size_t len, Clock::time_point deadline) {
  std::size_t n = 0;
  Step r = Driver::drive(
      session, [&] { return session.read(buf, len, n); }, deadline);
  if (r == Step::kDone) return static_cast<long>(n);
  return r == Step::kClosed ? 0 : -1;
}

}  // namespace plat::tls
