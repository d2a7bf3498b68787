// Event loop, windows and window messages.
//
// The programs were written for a desktop where every thread that owns a
// window pumps a message queue: work arrives as (window, message, wParam,
// lParam) and is dispatched to the window's procedure on the thread that
// created the window. This file provides exactly that, and nothing more:
//
//   - one EventLoop per thread, created on first use (EventLoop::current());
//   - windows: a handle and a procedure, owned by the creating thread's loop;
//   - post_message from any thread (queued, wakes the owner's loop) and
//     send_message on the owner's thread (a direct call);
//   - timers by (window, id): WM_TIMER with wParam = id is delivered to the
//     window every period; setting the same id again changes the period;
//   - fd watches: a callback on the loop's thread when an fd is ready
//     (the socket layer builds its notifications on these);
//   - tasks: a function run on the loop's thread, posted from anywhere.
//
// Nested loops serve modal dialogs and message boxes: a handler may call
// run_until(), which keeps dispatching everything (messages, timers, fds)
// until its condition holds. quit() ends the innermost run()/run_until().
//
// Posted messages to a window that no longer exists are dropped, as are
// timer ticks and messages for a destroyed window still in the queue.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace plat {

using Hwnd = std::uint32_t;  // 0 is "no window"
using WParam = std::uintptr_t;
using LParam = std::intptr_t;

inline constexpr unsigned WM_DESTROY = 0x0002;
inline constexpr unsigned WM_CLOSE = 0x0010;
inline constexpr unsigned WM_COMMAND = 0x0111;
inline constexpr unsigned WM_TIMER = 0x0113;
inline constexpr unsigned WM_USER = 0x0400;

// The two 16-bit halves of an lParam, as the programs' notifications use them
// (socket event and error, lookup buffer length and error).
constexpr std::uint16_t loword(LParam v) { return static_cast<std::uint16_t>(v & 0xFFFF); }
constexpr std::uint16_t hiword(LParam v) { return static_cast<std::uint16_t>((v >> 16) & 0xFFFF); }
constexpr LParam make_lparam(std::uint16_t lo, std::uint16_t hi) {
  return static_cast<LParam>(static_cast<std::uint32_t>(lo) | (static_cast<std::uint32_t>(hi) << 16));
}

using WindowProc = std::function<LParam(Hwnd, unsigned msg, WParam, LParam)>;
using Millis = std::chrono::milliseconds;

// Creates a window owned by the calling thread's loop. Never returns 0.
Hwnd create_window(WindowProc proc);
// Sends WM_DESTROY to the procedure, then forgets the window, its timers and
// its queued messages. False for an unknown window, from another thread, or
// from the window's own WM_DESTROY (it is already being destroyed).
bool destroy_window(Hwnd hwnd);
bool is_window(Hwnd hwnd);

// Queues a message for the window's thread. Any thread. False when the
// window does not exist (or its thread has ended).
[[nodiscard]] bool post_message(Hwnd hwnd, unsigned msg, WParam wp, LParam lp);
// Calls the window's procedure now. Only on the window's own thread;
// nullopt for an unknown window or when called from another thread.
std::optional<LParam> send_message(Hwnd hwnd, unsigned msg, WParam wp, LParam lp);

// Starts or re-periods timer `id` of the window; the first WM_TIMER comes one
// period from now. Window's thread only. False for an unknown window.
[[nodiscard]] bool set_timer(Hwnd hwnd, unsigned id, unsigned period_ms);
// False when there was no such timer.
bool kill_timer(Hwnd hwnd, unsigned id);

// Readiness bits for fd watches (poll(2) meanings).
inline constexpr short kFdRead = 0x001;   // POLLIN
inline constexpr short kFdWrite = 0x004;  // POLLOUT
// In revents only: error or hang-up on the fd.
inline constexpr short kFdError = 0x008;   // POLLERR
inline constexpr short kFdHangup = 0x010;  // POLLHUP
// In revents only: the fd was closed while watched; the watch is paused.
inline constexpr short kFdInvalid = 0x020;  // POLLNVAL

class EventLoop {
 public:
  // The calling thread's loop, created on first use and destroyed (with its
  // windows) when the thread ends.
  static EventLoop& current();

  // Dispatches what is ready: queued messages and tasks, due timers, ready
  // fds. With `wait`, first blocks until something is ready or `max_wait`
  // has passed (negative: no limit). True when anything was dispatched.
  bool pump(bool wait, Millis max_wait = Millis(-1));

  // Dispatches until quit(); returns quit's code.
  int run();
  // Nested loop (modal dialogs): dispatches until done() is true or quit()
  // is called, or the deadline passes. True when done() became true.
  bool run_until(const std::function<bool()>& done, std::optional<Millis> timeout = std::nullopt);
  // Ends the innermost run() or run_until().
  void quit(int code = 0);

  // For tests: pumps until cond() holds or `timeout` passes; returns cond().
  bool spin_until(const std::function<bool()>& cond, Millis timeout);

  // Runs `task` on this loop's thread. Any thread, through the handle from
  // handle(); the handle stays valid (and posting to it fails quietly) after
  // the loop is gone.
  class Handle;
  std::shared_ptr<Handle> handle();

  // Calls `cb(revents)` on this thread whenever fd is ready for `events`.
  // Returns a watch id (> 0). Change the events (0 pauses the watch) or
  // remove it from this thread only; a removed watch is never called again.
  using FdCallback = std::function<void(short revents)>;
  int watch_fd(int fd, short events, FdCallback cb);
  [[nodiscard]] bool set_fd_events(int watch_id, short events);
  bool unwatch_fd(int watch_id);

  EventLoop(const EventLoop&) = delete;
  EventLoop& operator=(const EventLoop&) = delete;
  ~EventLoop();

  struct Impl;

 private:
  EventLoop();
  std::unique_ptr<Impl> impl_;
  friend struct LoopAccess;
};

class EventLoop::Handle {
 public:
  // False when the loop's thread has ended.
  [[nodiscard]] bool post(std::function<void()> task);

  struct State;
  explicit Handle(std::shared_ptr<State> s) : state_(std::move(s)) {}

 private:
  std::shared_ptr<State> state_;
};

}  // namespace plat
