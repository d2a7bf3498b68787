// The process-wide socket table, shared by the socket calls (socket.cpp),
// the notification engine (socket_notify.cpp) and the fault hooks
// (socket_faults.cpp). Not for use outside platform/socket*.cpp.
//
// Every socket is an entry keyed by a handle that only grows, so a late
// notification about a closed socket can never name a new one. Every
// access holds g_mu:
//
//   std::lock_guard<std::mutex> lock(detail::g_mu);
//   auto it = detail::g_socks.find(s);
//   if (it == detail::g_socks.end()) return detail::fail(WSAENOTSOCK);
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/loop.h"
#include "platform/socket.h"
#include "platform/socket_faults.h"

namespace plat::detail {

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
  bool eof_seen = false;        // recv_socket returned 0
  bool eof_notified = false;    // the close notification was posted
  bool connect_failed = false;  // a failed connect: nothing more will come
};

extern std::mutex g_mu;
extern std::map<Socket, Entry> g_socks;

// Sets this thread's last socket error to `err`; returns SOCKET_ERROR.
int fail(int err);

// The error this call of `op` must fail with (fail_socket_call), or 0.
[[nodiscard]] int injected_error(SocketOp op);

}  // namespace plat::detail
