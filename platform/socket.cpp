// Sockets with window notifications over POSIX sockets and EventLoop fd
// watches.
//
// Every socket is an entry in one process-wide table, keyed by a handle that
// only grows. A selected socket has one fd watch on the loop of the thread
// that selected it; the watch's poll events are recomputed after every
// change (refresh), so that read readiness is only watched while a read
// notification is "armed": after FD_READ is posted the watch stops asking
// for POLLIN until the program calls recv_socket. Notifications are posted
// to the owning loop as tasks that look the socket up again when they run;
// a socket closed or re-selected meanwhile is thus never reported.

#include "platform/socket.h"

#include <arpa/inet.h>
#include <cerrno>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace plat {
namespace {

constexpr Socket kFirstSocket = 100;

struct Entry {
  int fd = -1;
  Hwnd hwnd = 0;
  unsigned msg = 0;
  long events = 0;
  unsigned gen = 0;  // bumped by every async_select and by close
  std::thread::id owner;
  std::shared_ptr<EventLoop::Handle> loop;
  int watch = 0;
  bool connecting = false;
  int deferred_connect_error = 0;  // connect failed at once, reported later
  bool read_armed = true;
  bool write_wanted = false;
  bool eof_seen = false;      // recv_socket returned 0
  bool eof_notified = false;  // the close notification was posted
  bool connect_failed = false;  // a failed connect: nothing more will come
};

std::mutex g_mu;
std::map<Socket, Entry> g_socks;
Socket g_next = kFirstSocket;
thread_local int t_last_error = 0;

int fail(int err) {
  t_last_error = err;
  return SOCKET_ERROR;
}

// Failures asked for by fail_socket_call, by SocketOp.
struct Injected {
  int error = 0;
  int after = 0;
};
thread_local Injected t_injected[4];

// The error this call of `op` must fail with, or 0.
int injected_error(SocketOp op) {
  Injected& i = t_injected[static_cast<int>(op)];
  if (i.error == 0) return 0;
  if (i.after > 0) {
    --i.after;
    return 0;
  }
  int err = i.error;
  i.error = 0;
  return err;
}

// Poll events the watch needs now.
short wanted_events(const Entry& e) {
  if (e.events == 0 || e.hwnd == 0) return 0;
  if (e.connecting) return e.deferred_connect_error ? 0 : kFdWrite;
  short ev = 0;
  if ((e.events & (FD_READ | FD_CLOSE)) && e.read_armed && !e.eof_notified) ev |= kFdRead;
  if ((e.events & FD_WRITE) && e.write_wanted) ev |= kFdWrite;
  return ev;
}

void deliver(Socket s, unsigned gen, long event, int error) {
  Hwnd hwnd;
  unsigned msg;
  {
    std::lock_guard<std::mutex> lock(g_mu);
    auto it = g_socks.find(s);
    if (it == g_socks.end() || it->second.gen != gen || !(it->second.events & event)) return;
    hwnd = it->second.hwnd;
    msg = it->second.msg;
  }
  LParam lp = make_lparam(static_cast<std::uint16_t>(event), static_cast<std::uint16_t>(error));
  if (!send_message(hwnd, msg, s, lp)) post_message(hwnd, msg, s, lp);
}

// Queues a notification on the socket's loop. Caller holds g_mu.
void notify(Socket s, Entry& e, long event, int error) {
  if (!(e.events & event) || !e.loop) return;
  unsigned gen = e.gen;
  e.loop->post([s, gen, event, error] { deliver(s, gen, event, error); });
}

// Applies wanted_events to the watch. Owner thread only; caller holds g_mu.
void refresh_locked(Entry& e) {
  if (e.watch) EventLoop::current().set_fd_events(e.watch, wanted_events(e));
}

void refresh_on_owner(Socket s);

// Refreshes now when on the owner thread, else asks the owner to.
void refresh_anywhere(Socket s, Entry& e) {
  if (!e.watch) return;
  if (e.owner == std::this_thread::get_id()) {
    refresh_locked(e);
  } else {
    e.loop->post([s] { refresh_on_owner(s); });
  }
}

void refresh_on_owner(Socket s) {
  std::lock_guard<std::mutex> lock(g_mu);
  auto it = g_socks.find(s);
  if (it != g_socks.end() && it->second.owner == std::this_thread::get_id()) refresh_locked(it->second);
}

// A finished connect: clears `connecting` and reports. Caller holds g_mu.
void connect_finished(Socket s, Entry& e, int err) {
  e.connecting = false;
  e.deferred_connect_error = 0;
  notify(s, e, FD_CONNECT, err);
  if (err == 0) {
    notify(s, e, FD_WRITE, 0);
  } else {
    e.eof_notified = true;  // nothing more will come from this socket
    e.connect_failed = true;
  }
}

int pending_socket_error(int fd) {
  int err = 0;
  socklen_t len = sizeof err;
  if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len) != 0) return errno;
  return err;
}

// Watch callback: the fd is ready.
void on_ready(Socket s, short revents) {
  std::lock_guard<std::mutex> lock(g_mu);
  auto it = g_socks.find(s);
  if (it == g_socks.end()) return;
  Entry& e = it->second;
  if (e.connecting) {
    if (revents & (kFdWrite | kFdError | kFdHangup)) {
      int err = pending_socket_error(e.fd);
      connect_finished(s, e, err ? wsa_error_from_errno(err) : 0);
    }
    refresh_locked(e);
    return;
  }
  if ((revents & kFdWrite) && e.write_wanted) {
    e.write_wanted = false;
    notify(s, e, FD_WRITE, 0);
  }
  if ((revents & (kFdRead | kFdError | kFdHangup)) && e.read_armed && !e.eof_notified) {
    char c;
    ssize_t n = ::recv(e.fd, &c, 1, MSG_PEEK | MSG_DONTWAIT);
    if (n > 0) {
      if (e.events & FD_READ) notify(s, e, FD_READ, 0);
      e.read_armed = false;
    } else if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) {
      int err = n == 0 ? 0 : wsa_error_from_errno(errno);
      e.eof_notified = true;
      if (e.events & FD_CLOSE) {
        notify(s, e, FD_CLOSE, err);
      } else if (!e.eof_seen || err) {
        notify(s, e, FD_READ, err);
      }
    }
  }
  refresh_locked(e);
}

}  // namespace

int wsa_error_from_errno(int err) {
  switch (err) {
    case 0: return 0;
    case EINTR: return WSAEINTR;
    case EBADF: return WSAEBADF;
    case EACCES: case EPERM: return WSAEACCES;
    case EFAULT: return WSAEFAULT;
    case EINVAL: return WSAEINVAL;
    case EMFILE: case ENFILE: return WSAEMFILE;
#if EWOULDBLOCK != EAGAIN
    case EWOULDBLOCK:
#endif
    case EAGAIN: return WSAEWOULDBLOCK;
    case EINPROGRESS: return WSAEINPROGRESS;
    case EALREADY: return WSAEALREADY;
    case ENOTSOCK: return WSAENOTSOCK;
    case EMSGSIZE: return WSAEMSGSIZE;
    case EADDRINUSE: return WSAEADDRINUSE;
    case EADDRNOTAVAIL: return WSAEADDRNOTAVAIL;
    case ENETDOWN: return WSAENETDOWN;
    case ENETUNREACH: return WSAENETUNREACH;
    case ENETRESET: return WSAENETRESET;
    case ECONNABORTED: return WSAECONNABORTED;
    case ECONNRESET: case EPIPE: return WSAECONNRESET;
    case ENOBUFS: case ENOMEM: return WSAENOBUFS;
    case EISCONN: return WSAEISCONN;
    case ENOTCONN: return WSAENOTCONN;
    case ESHUTDOWN: return WSAESHUTDOWN;
    case ETIMEDOUT: return WSAETIMEDOUT;
    case ECONNREFUSED: return WSAECONNREFUSED;
    case EHOSTDOWN: return WSAEHOSTDOWN;
    case EHOSTUNREACH: return WSAEHOSTUNREACH;
    default: return WSAEINVAL;
  }
}

Socket open_socket() {
  if (int err = injected_error(SocketOp::Open)) {
    t_last_error = err;
    return INVALID_SOCKET;
  }
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    t_last_error = wsa_error_from_errno(errno);
    return INVALID_SOCKET;
  }
  int one = 1;
  ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  std::lock_guard<std::mutex> lock(g_mu);
  Socket s = g_next++;
  g_socks[s].fd = fd;
  t_last_error = 0;
  return s;
}

int async_select(Socket s, Hwnd hwnd, unsigned msg, long events) {
  std::lock_guard<std::mutex> lock(g_mu);
  auto it = g_socks.find(s);
  if (it == g_socks.end()) return fail(WSAENOTSOCK);
  Entry& e = it->second;
  if (hwnd == 0) events = 0;
  e.hwnd = hwnd;
  e.msg = msg;
  e.events = events;
  ++e.gen;
  // The new generation cancels notifications still queued, so what they
  // told is told again: waiting data, and a close seen by the read path.
  e.read_armed = true;
  if (!e.connect_failed) e.eof_notified = false;
  auto me = std::this_thread::get_id();
  if (events != 0 && e.watch && e.owner != me) {
    // Selected again from another thread: the watch moves to this loop.
    int old = e.watch;
    e.loop->post([old] { EventLoop::current().unwatch_fd(old); });
    e.watch = 0;
  }
  if (events != 0 && !e.watch) {
    EventLoop& loop = EventLoop::current();
    e.owner = me;
    e.loop = loop.handle();
    e.watch = loop.watch_fd(e.fd, 0, [s](short revents) { on_ready(s, revents); });
  }
  if (e.connecting && e.deferred_connect_error) {
    connect_finished(s, e, e.deferred_connect_error);
  }
  refresh_anywhere(s, e);
  t_last_error = 0;
  return 0;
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
  if ((e.events & FD_CONNECT) && e.loop && wsa != WSAEINVAL && wsa != WSAEFAULT &&
      wsa != WSAEADDRNOTAVAIL) {
    // Refused at once: reported like a connect that failed later.
    e.connecting = true;
    e.deferred_connect_error = wsa;
    connect_finished(s, e, wsa);
    refresh_anywhere(s, e);
    return fail(WSAEWOULDBLOCK);
  }
  return fail(wsa);
}

long send_socket(Socket s, const void* data, std::size_t len) {
  std::lock_guard<std::mutex> lock(g_mu);
  auto it = g_socks.find(s);
  if (it == g_socks.end()) return fail(WSAENOTSOCK);
  Entry& e = it->second;
  if (e.connecting) {
    // Not yet told by the loop: look for ourselves whether it has finished.
    pollfd p{e.fd, POLLOUT, 0};
    if (e.deferred_connect_error || ::poll(&p, 1, 0) <= 0) return fail(WSAENOTCONN);
    int err = pending_socket_error(e.fd);
    connect_finished(s, e, err ? wsa_error_from_errno(err) : 0);
    refresh_anywhere(s, e);
    if (err) return fail(wsa_error_from_errno(err));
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
  t_last_error = 0;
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
  t_last_error = 0;
  return static_cast<long>(n);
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
  t_last_error = 0;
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

std::uint32_t inet_addr(const std::string& text) {
  std::uint32_t value = 0;
  int parts = 0;
  std::size_t i = 0;
  while (parts < 4) {
    std::size_t digits = 0;
    unsigned part = 0;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9' && digits < 4) {
      part = part * 10 + static_cast<unsigned>(text[i] - '0');
      ++i;
      ++digits;
    }
    if (digits == 0 || digits > 3 || part > 255) return kAddrNone;
    value = (value << 8) | part;
    ++parts;
    if (parts < 4) {
      if (i >= text.size() || text[i] != '.') return kAddrNone;
      ++i;
    }
  }
  if (i != text.size()) return kAddrNone;
  return htonl(value);
}

std::string inet_ntoa(std::uint32_t addr) {
  std::uint32_t v = ntohl(addr);
  return std::to_string(v >> 24) + "." + std::to_string((v >> 16) & 0xFF) + "." +
         std::to_string((v >> 8) & 0xFF) + "." + std::to_string(v & 0xFF);
}

int last_socket_error() { return t_last_error; }
void set_last_socket_error(int err) { t_last_error = err; }

void fail_socket_call(SocketOp op, int error, int after) {
  t_injected[static_cast<int>(op)] = Injected{error, error ? after : 0};
}

std::size_t open_socket_count() {
  std::lock_guard<std::mutex> lock(g_mu);
  return g_socks.size();
}

}  // namespace plat
