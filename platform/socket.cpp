// The socket calls over POSIX sockets, and the socket table they share with
// the notification engine (socket_notify.cpp).

#include "platform/socket.h"

#include <arpa/inet.h>
#include <cerrno>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "platform/socket_notify.h"
#include "platform/socket_table.h"

namespace plat {

namespace detail {

std::mutex g_mu;
std::map<Socket, Entry> g_socks;

namespace {
thread_local int t_last_error = 0;
}  // namespace

int fail(int err) {
  t_last_error = err;
  return SOCKET_ERROR;
}

}  // namespace detail

using namespace detail;

namespace {

constexpr Socket kFirstSocket = 100;
Socket g_next = kFirstSocket;  // guarded by g_mu

// A connect the system refused at once with `wsa`: when FD_CONNECT is
// selected it is reported like one that failed later (true); errors in the
// call itself are not (false). Caller holds g_mu.
bool report_refusal_later(Socket s, Entry& e, int wsa) {
  if (!(e.events & FD_CONNECT) || !e.loop || wsa == WSAEINVAL || wsa == WSAEFAULT || wsa == WSAEADDRNOTAVAIL) {
    return false;
  }
  e.connecting = true;
  e.deferred_connect_error = wsa;
  connect_finished(s, e, wsa);
  refresh_anywhere(s, e);
  return true;
}

// A send before the loop has told of the finished connect: looks for itself
// whether it has finished. 0 when connected; else the error to fail with
// (WSAENOTCONN while it goes on). Caller holds g_mu.
int finish_connect_for_send(Socket s, Entry& e) {
  pollfd p{e.fd, POLLOUT, 0};
  if (e.deferred_connect_error || ::poll(&p, 1, 0) <= 0) return WSAENOTCONN;
  int err = pending_socket_error(e.fd);
  connect_finished(s, e, err ? wsa_error_from_errno(err) : 0);
  refresh_anywhere(s, e);
  return err ? wsa_error_from_errno(err) : 0;
}

}  // namespace

Socket open_socket() {
  if (int err = injected_error(SocketOp::Open)) {
    set_last_socket_error(err);
    return INVALID_SOCKET;
  }
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    set_last_socket_error(wsa_error_from_errno(errno));
    return INVALID_SOCKET;
  }
  int one = 1;
  ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  std::lock_guard<std::mutex> lock(g_mu);
  Socket s = g_next++;
  g_socks[s].fd = fd;
  set_last_socket_error(0);
  return s;
}

int connect_socket(Socket s, std::uint32_t addr, std::uint16_t port) {
  std::lock_guard<std::mutex> lock(g_mu);
  auto it = g_socks.find(s);
  if (it == g_socks.end()) return fail(WSAENOTSOCK);
  Entry& e = it->second;
  if (e.connecting) return fail(WSAEALREADY);
  if (int err = injected_error(SocketOp::Connect)) return fail(err);
  sockaddr_in sa{};
  sa.sin_family = AF_INET;
  sa.sin_port = htons(port);
  sa.sin_addr.s_addr = addr;
  int r = ::connect(e.fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa);
  int err = r == 0 ? 0 : errno;
  if (r == 0 || err == EINPROGRESS || err == EINTR) {
    // Also a connect that finished at once is reported by FD_CONNECT.
    e.connecting = true;
    refresh_anywhere(s, e);
    return fail(WSAEWOULDBLOCK);
  }
  if (err == EISCONN) return fail(WSAEISCONN);
  if (err == EALREADY) return fail(WSAEALREADY);
  int wsa = wsa_error_from_errno(err);
  return fail(report_refusal_later(s, e, wsa) ? WSAEWOULDBLOCK : wsa);
}

long send_socket(Socket s, const void* data, std::size_t len) {
  std::lock_guard<std::mutex> lock(g_mu);
  auto it = g_socks.find(s);
  if (it == g_socks.end()) return fail(WSAENOTSOCK);
  Entry& e = it->second;
  if (e.connecting) {
    if (int err = finish_connect_for_send(s, e)) return fail(err);
  }
  if (int err = injected_error(SocketOp::Send)) return fail(err);
  ssize_t n = ::send(e.fd, data, len, MSG_NOSIGNAL | MSG_DONTWAIT);
  if (n < 0) {
    int err = errno;
    if (err == EAGAIN || err == EWOULDBLOCK) {
      e.write_wanted = true;
      refresh_anywhere(s, e);
    }
    return fail(wsa_error_from_errno(err));
  }
  set_last_socket_error(0);
  return static_cast<long>(n);
}

long send_socket(Socket s, const std::string& data) { return send_socket(s, data.data(), data.size()); }

long recv_socket(Socket s, void* buf, std::size_t len) {
  std::lock_guard<std::mutex> lock(g_mu);
  auto it = g_socks.find(s);
  if (it == g_socks.end()) return fail(WSAENOTSOCK);
  Entry& e = it->second;
  if (e.connecting) return fail(WSAENOTCONN);
  if (int err = injected_error(SocketOp::Recv)) {
    e.read_armed = true;
    refresh_anywhere(s, e);
    return fail(err);
  }
  ssize_t n = ::recv(e.fd, buf, len, MSG_DONTWAIT);
  int err = n < 0 ? errno : 0;
  if (n == 0 && len > 0) e.eof_seen = true;
  e.read_armed = true;
  refresh_anywhere(s, e);
  if (n < 0) return fail(wsa_error_from_errno(err));
  set_last_socket_error(0);
  return static_cast<long>(n);
}

int socket_descriptor(Socket s) {
  std::lock_guard<std::mutex> lock(g_mu);
  auto it = g_socks.find(s);
  return it == g_socks.end() ? -1 : it->second.fd;
}

int want_write_notification(Socket s) {
  std::lock_guard<std::mutex> lock(g_mu);
  auto it = g_socks.find(s);
  if (it == g_socks.end()) return fail(WSAENOTSOCK);
  it->second.write_wanted = true;
  refresh_anywhere(s, it->second);
  set_last_socket_error(0);
  return 0;
}

int close_socket(Socket s) {
  Entry e;
  {
    std::lock_guard<std::mutex> lock(g_mu);
    auto it = g_socks.find(s);
    if (it == g_socks.end()) return fail(WSAENOTSOCK);
    e = it->second;
    g_socks.erase(it);
  }
  set_last_socket_error(0);
  if (!e.watch || e.owner == std::this_thread::get_id()) {
    if (e.watch) EventLoop::current().unwatch_fd(e.watch);
    ::close(e.fd);
    return 0;
  }
  // The fd stays open until the owning loop has dropped its watch, so that
  // the loop never polls a number the system has handed out again.
  int fd = e.fd, watch = e.watch;
  if (!e.loop->post([fd, watch] {
        EventLoop::current().unwatch_fd(watch);
        ::close(fd);
      })) {
    ::close(fd);  // the loop's thread has ended; its watches are gone
  }
  return 0;
}

int last_socket_error() { return detail::t_last_error; }
void set_last_socket_error(int err) { detail::t_last_error = err; }

std::size_t open_socket_count() {
  std::lock_guard<std::mutex> lock(g_mu);
  return g_socks.size();
}

}  // namespace plat
