// The notification engine: asynchronous selection over EventLoop fd
// watches.
//
// A selected socket has one fd watch on the loop of the thread that
// selected it; the watch's poll events are recomputed after every change
// (refresh), so that read readiness is only watched while a read
// notification is "armed": after FD_READ is posted the watch stops asking
// for POLLIN until the program calls recv_socket. Notifications are posted
// to the owning loop as tasks that look the socket up again when they run;
// a socket closed or re-selected meanwhile is thus never reported.

#include "platform/socket_notify.h"

#include <cerrno>
#include <sys/socket.h>

namespace plat {
namespace detail {
namespace {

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
  if (!send_message(hwnd, msg, s, lp)) (void)post_message(hwnd, msg, s, lp);  // window gone: nobody to tell
}

// Queues a notification on the socket's loop. Caller holds g_mu.
void notify(Socket s, Entry& e, long event, int error) {
  if (!(e.events & event) || !e.loop) return;
  unsigned gen = e.gen;
  (void)e.loop->post([s, gen, event, error] { deliver(s, gen, event, error); });  // loop ended: nobody to tell
}

// Applies wanted_events to the watch. Owner thread only; caller holds g_mu.
void refresh_locked(Entry& e) {
  if (e.watch) (void)EventLoop::current().set_fd_events(e.watch, wanted_events(e));  // this loop's own watch
}

void refresh_on_owner(Socket s) {
  std::lock_guard<std::mutex> lock(g_mu);
  auto it = g_socks.find(s);
  if (it != g_socks.end() && it->second.owner == std::this_thread::get_id()) refresh_locked(it->second);
}

// The watch saw the fd ready while a read notification is armed: data
// waiting posts FD_READ (once, until the program reads); the peer's close
// or an error posts the one close notification. Caller holds g_mu.
void on_readable(Socket s, Entry& e) {
  char c;
  ssize_t n = ::recv(e.fd, &c, 1, MSG_PEEK | MSG_DONTWAIT);
  if (n > 0) {
    if (e.events & FD_READ) notify(s, e, FD_READ, 0);
    e.read_armed = false;
    return;
  }
  if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) return;
  int err = n == 0 ? 0 : wsa_error_from_errno(errno);
  e.eof_notified = true;
  if (e.events & FD_CLOSE) {
    notify(s, e, FD_CLOSE, err);
  } else if (!e.eof_seen || err) {
    notify(s, e, FD_READ, err);
  }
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
  if ((revents & (kFdRead | kFdError | kFdHangup)) && e.read_armed && !e.eof_notified) on_readable(s, e);
  refresh_locked(e);
}

// Puts the socket's watch on the calling thread's loop (moving it from
// another thread's loop when it was selected there). Caller holds g_mu.
void watch_here(Socket s, Entry& e) {
  auto me = std::this_thread::get_id();
  if (e.watch && e.owner != me) {
    // Selected again from another thread: the watch moves to this loop.
    int old = e.watch;
    (void)e.loop->post([old] { EventLoop::current().unwatch_fd(old); });  // loop ended: its watches went with it
    e.watch = 0;
  }
  if (!e.watch) {
    EventLoop& loop = EventLoop::current();
    e.owner = me;
    e.loop = loop.handle();
    e.watch = loop.watch_fd(e.fd, 0, [s](short revents) { on_ready(s, revents); });
  }
}

}  // namespace

void refresh_anywhere(Socket s, Entry& e) {
  if (!e.watch) return;
  if (e.owner == std::this_thread::get_id()) {
    refresh_locked(e);
  } else {
    (void)e.loop->post([s] { refresh_on_owner(s); });  // loop ended: nothing left to refresh
  }
}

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

}  // namespace detail

int async_select(Socket s, Hwnd hwnd, unsigned msg, long events) {
  using namespace detail;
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
  if (events != 0) watch_here(s, e);
  if (e.connecting && e.deferred_connect_error) {
    connect_finished(s, e, e.deferred_connect_error);
  }
  refresh_anywhere(s, e);
  set_last_socket_error(0);
  return 0;
}

}  // namespace plat
