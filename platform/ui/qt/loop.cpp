// The desktop thread's EventLoop waiting inside Qt's event dispatcher.
//
// One thread, one wait: while the desktop is open, the loop that runs the
// program's windows, timers and sockets does not poll() by itself (a second
// wait would leave Qt's events or ours waiting); it hands each wait to Qt:
//
//   - every fd the loop waits for (its wake-up eventfd first, then the fd
//     watches) has a QSocketNotifier for reading and/or writing, kept from
//     wait to wait while the watch stays the same;
//   - the next timer deadline is one single-shot precise QTimer;
//   - QAbstractEventDispatcher::processEvents(WaitForMoreEvents) then
//     sleeps until any of these, or any event of Qt's own (input, paint,
//     a posted event), and handles what came. Without a deadline and
//     without events nothing wakes the thread: an idle window costs no CPU.
//
// After the wait the loop itself finds the ready fds with a zero-timeout
// poll() and runs their callbacks (platform/loop_wait.h); the notifiers
// only wake the dispatcher. A handler run inside processEvents (a click)
// may start a nested loop (a message box's EventLoop::run_until), which
// waits here again, one level deeper: the notifiers are shared, the timer
// is restarted for the inner deadline, and the outer processEvents returns
// once the handler does. As in Ladybird's Qt event loop, but with our loop
// driving and Qt's dispatcher doing the sleeping.
#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QSocketNotifier>
#include <QTimer>

#include <map>
#include <memory>
#include <set>

#include "platform/loop_wait.h"
#include "platform/ui/qt/parts.h"

namespace plat::ui::qt {

namespace {

class QtWaiter final : public plat::detail::LoopWaiter {
 public:
  QtWaiter() {
    deadline_.setSingleShot(true);
    // A coarse timer may fire up to 5 % late; the loop's timers are exact.
    deadline_.setTimerType(Qt::PreciseTimer);
  }

  void wait(const std::vector<pollfd>& fds, int timeout_ms) override {
    QAbstractEventDispatcher* d = QAbstractEventDispatcher::instance();
    if (!d) return;
    keep_notifiers(fds);
    ++depth_;
    QEventLoop::ProcessEventsFlags flags = QEventLoop::AllEvents;
    if (timeout_ms != 0) flags |= QEventLoop::WaitForMoreEvents;
    if (timeout_ms > 0) deadline_.start(timeout_ms);
    d->processEvents(flags);
    deadline_.stop();
    --depth_;
    if (depth_ == 0) {
      // No Qt handler is on the stack out here: deletions asked for
      // outside any Qt event (deleteLater from our loop's own code) are
      // safe now, and Qt would otherwise keep them until an event loop
      // level it never reaches.
      QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
      if (detached_) forget_notifiers();
    }
  }

  // Back to poll(): notifiers go now, or when the outermost wait returns.
  void detach() {
    detached_ = true;
    if (depth_ == 0) forget_notifiers();
  }
  void attach() { detached_ = false; }

 private:
  using Key = std::pair<int, QSocketNotifier::Type>;

  // One notifier per (fd, direction) the loop waits for; those no longer
  // waited for are deleted (never inside their own activation: activation
  // only wakes the dispatcher, and this runs before it sleeps).
  void keep_notifiers(const std::vector<pollfd>& fds) {
    std::set<Key> wanted;
    for (const pollfd& p : fds) {
      if (p.fd < 0) continue;
      if (p.events & POLLIN) wanted.insert({p.fd, QSocketNotifier::Read});
      if (p.events & POLLOUT) wanted.insert({p.fd, QSocketNotifier::Write});
    }
    for (auto it = notifiers_.begin(); it != notifiers_.end();)
      it = wanted.contains(it->first) ? std::next(it) : notifiers_.erase(it);
    for (const Key& k : wanted)
      if (!notifiers_.contains(k)) notifiers_[k] = std::make_unique<QSocketNotifier>(k.first, k.second);
  }
  void forget_notifiers() { notifiers_.clear(); }

  std::map<Key, std::unique_ptr<QSocketNotifier>> notifiers_;
  QTimer deadline_;
  int depth_ = 0;  // nesting of wait() on the stack
  bool detached_ = false;
};

// The desktop thread's waiter. Kept for the process once made: a nested
// wait may still be on the stack when the desktop closes.
QtWaiter* g_waiter = nullptr;

}  // namespace

void attach_loop() {
  if (!g_waiter) g_waiter = new QtWaiter;
  g_waiter->attach();
  plat::detail::set_thread_waiter(g_waiter);
}

void detach_loop() {
  if (plat::detail::thread_waiter() == g_waiter) plat::detail::set_thread_waiter(nullptr);
  if (g_waiter) g_waiter->detach();
}

}  // namespace plat::ui::qt
