// Inside the event loop: how a thread's EventLoop waits. Not for programs.
//
// By default a loop waits in poll() on its wake-up fd and its fd watches,
// up to the next timer's deadline. A GUI toolkit that needs its own event
// dispatcher to run on the same thread installs a LoopWaiter instead; the
// loop then asks it to wait, and the toolkit's events are handled inside
// that wait (one thread, one wait: no second loop, no polling tick).
//
//   struct QtWaiter : plat::detail::LoopWaiter { void wait(...) override; };
//   plat::detail::set_thread_waiter(&waiter);    // on the loop's thread
//   ... EventLoop::current().run() ...           // waits in waiter.wait()
//   plat::detail::set_thread_waiter(nullptr);    // back to poll()
//
// Each pump: the loop checks the fds without blocking; the waiter's wait()
// is called with timeout 0 when something is ready or queued (it handles
// its own pending events and returns), else with the time to the next
// deadline; then the loop finds the ready fds with a zero-timeout poll()
// and runs their callbacks, the queue and the due timers as usual. wait()
// may return early (after handling an event of its own); the loop simply
// pumps again. wait() may run handlers that start nested loops
// (EventLoop::run_until), which call wait() again on the same waiter.
#pragma once

#include <poll.h>

#include <vector>

namespace plat::detail {

class LoopWaiter {
 public:
  virtual ~LoopWaiter() = default;
  // Blocks until one of `fds` (events as in poll(2); fds[0] is the loop's
  // wake-up fd) may be ready, `timeout_ms` passes (-1: no limit; 0: do not
  // block), or the waiter handled events of its own.
  virtual void wait(const std::vector<pollfd>& fds, int timeout_ms) = 0;
};

// Installs `w` for the calling thread's EventLoop (null: poll() again).
// The caller keeps ownership and removes it before destroying it.
void set_thread_waiter(LoopWaiter* w);
LoopWaiter* thread_waiter();

}  // namespace plat::detail
