// Event loop: one per thread; see loop.h for the model.
//
// Each loop has a queue (messages and tasks, guarded by a mutex so any
// thread may post) and an eventfd that wakes its poll(). Timers and fd
// watches belong to the loop's own thread and need no lock. Windows live in
// one process-wide registry so that post_message can find the owning loop
// from any thread; handles are never reused, which makes a message for a
// destroyed window harmless: it is dropped when dequeued. A thread may hand
// the waiting to a LoopWaiter (platform/loop_wait.h): the Qt backend waits
// in Qt's dispatcher that way.
#include "platform/loop.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <atomic>
#include <deque>
#include <map>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/loop_wait.h"

namespace plat {

namespace {

using Clock = std::chrono::steady_clock;

struct QueueItem {
  Hwnd hwnd = 0;  // 0: a task
  unsigned msg = 0;
  WParam wp = 0;
  LParam lp = 0;
  std::function<void()> task;
};

}  // namespace

struct EventLoop::Handle::State {
  std::mutex m;
  std::deque<QueueItem> queue;
  bool alive = true;
  int wake_fd = -1;
  std::thread::id owner;
  EventLoop::Impl* impl = nullptr;  // touched only on the owner thread

  void wake() {
    std::uint64_t one = 1;
    // A full counter still wakes the poll; nothing to do on failure.
    [[maybe_unused]] ssize_t n = ::write(wake_fd, &one, sizeof one);
  }
};

namespace {

using LoopState = EventLoop::Handle::State;

struct WindowEntry {
  std::shared_ptr<WindowProc> proc;
  std::shared_ptr<LoopState> loop;
  bool destroying = false;  // WM_DESTROY is being handled
};

struct Registry {
  std::mutex m;
  std::unordered_map<Hwnd, WindowEntry> windows;
  std::atomic<Hwnd> next{1};
};

Registry& registry() {
  static Registry* r = new Registry;  // lives as long as the process
  return *r;
}

bool find_window(Hwnd hwnd, WindowEntry& out) {
  Registry& r = registry();
  std::lock_guard<std::mutex> lock(r.m);
  auto it = r.windows.find(hwnd);
  if (it == r.windows.end()) return false;
  out = it->second;
  return true;
}

bool enqueue(const std::shared_ptr<LoopState>& st, QueueItem item) {
  std::lock_guard<std::mutex> lock(st->m);
  if (!st->alive) return false;
  st->queue.push_back(std::move(item));
  st->wake();
  return true;
}

}  // namespace

struct EventLoop::Impl {
  struct Timer {
    unsigned period_ms;
    Clock::time_point due;
  };
  struct Watch {
    int fd;
    short events;
    std::shared_ptr<FdCallback> cb;
  };
  struct Frame {
    bool quit = false;
    int code = 0;
  };

  std::shared_ptr<LoopState> state = std::make_shared<LoopState>();
  std::map<std::pair<Hwnd, unsigned>, Timer> timers;
  std::map<int, Watch> watches;
  int next_watch = 1;
  std::vector<Frame*> frames;
  detail::LoopWaiter* waiter = nullptr;  // null: poll() waits

  bool owns(Hwnd hwnd) {
    WindowEntry e;
    return find_window(hwnd, e) && e.loop == state;
  }

  void dispatch(const QueueItem& item) {
    if (item.hwnd == 0) {
      if (item.task) item.task();
      return;
    }
    WindowEntry e;
    if (!find_window(item.hwnd, e) || e.loop != state) return;  // gone
    (*e.proc)(item.hwnd, item.msg, item.wp, item.lp);
  }

  bool quit_requested() const { return !frames.empty() && frames.back()->quit; }

  std::optional<Clock::time_point> next_timer() const {
    std::optional<Clock::time_point> t;
    for (const auto& [key, timer] : timers)
      if (!t || timer.due < *t) t = timer.due;
    return t;
  }

  bool has_queued() {
    std::lock_guard<std::mutex> lock(state->m);
    return !state->queue.empty();
  }

  // Waits up to `timeout_ms` (-1: no limit) in poll() or in the thread's
  // waiter; returns poll()'s count of ready fds (revents filled in).
  int wait_for(std::vector<pollfd>& fds, int timeout_ms) {
    if (!waiter) return ::poll(fds.data(), fds.size(), timeout_ms);
    // The waiter always gets its turn, without blocking when work is ready,
    // so that its own events are handled even while fds stay busy.
    int n = ::poll(fds.data(), fds.size(), 0);
    waiter->wait(fds, n > 0 ? 0 : timeout_ms);
    for (pollfd& p : fds) p.revents = 0;
    return ::poll(fds.data(), fds.size(), 0);
  }

  // Waits in poll() up to `timeout_ms` (-1: no limit), then runs the
  // callbacks of ready fds. True when any callback ran.
  bool poll_fds(int timeout_ms) {
    std::vector<pollfd> fds;
    std::vector<int> ids;
    fds.push_back({state->wake_fd, POLLIN, 0});
    ids.push_back(0);
    for (const auto& [id, w] : watches) {
      if (w.events == 0) continue;
      fds.push_back({w.fd, w.events, 0});
      ids.push_back(id);
    }
    int n = wait_for(fds, timeout_ms);
    if (n <= 0) return false;
    if (fds[0].revents & POLLIN) {
      std::uint64_t v;
      [[maybe_unused]] ssize_t r = ::read(state->wake_fd, &v, sizeof v);
    }
    bool any = false;
    for (size_t i = 1; i < fds.size(); ++i) {
      if (fds[i].revents == 0) continue;
      auto it = watches.find(ids[i]);
      // A callback that ran before may have removed or paused this watch.
      if (it == watches.end() || it->second.fd != fds[i].fd || it->second.events == 0) continue;
      short revents = fds[i].revents;
      if (any) {
        // It may also have changed the events or drained this fd (a nested
        // loop): ask again rather than report stale readiness.
        pollfd again{fds[i].fd, it->second.events, 0};
        if (::poll(&again, 1, 0) <= 0 || again.revents == 0) continue;
        revents = again.revents;
      }
      // A number that is no longer an open fd stays "ready" for ever: the
      // watch is paused so that the loop does not spin on it.
      if (revents & POLLNVAL) it->second.events = 0;
      auto cb = it->second.cb;
      (*cb)(revents);
      any = true;
      if (quit_requested()) break;
    }
    return any;
  }

  bool run_queue() {
    size_t n;
    {
      std::lock_guard<std::mutex> lock(state->m);
      n = state->queue.size();
    }
    bool any = false;
    // Only what was queued when we started: a handler that posts to itself
    // cannot starve timers and fds.
    for (size_t i = 0; i < n; ++i) {
      QueueItem item;
      {
        std::lock_guard<std::mutex> lock(state->m);
        if (state->queue.empty()) break;
        item = std::move(state->queue.front());
        state->queue.pop_front();
      }
      dispatch(item);
      any = true;
      if (quit_requested()) break;
    }
    return any;
  }

  bool run_timers() {
    auto now = Clock::now();
    std::vector<std::pair<Hwnd, unsigned>> due;
    for (const auto& [key, timer] : timers)
      if (timer.due <= now) due.push_back(key);
    bool any = false;
    for (const auto& key : due) {
      auto it = timers.find(key);
      if (it == timers.end() || it->second.due > now) continue;  // killed or re-set meanwhile
      // Missed periods are not made up: one tick, then a full period.
      it->second.due = now + Millis(it->second.period_ms);
      WindowEntry e;
      if (!find_window(key.first, e) || e.loop != state) {
        timers.erase(key);
        continue;
      }
      (*e.proc)(key.first, WM_TIMER, key.second, 0);
      any = true;
      if (quit_requested()) break;
    }
    return any;
  }
};

namespace {

thread_local std::unique_ptr<EventLoop> t_loop;

EventLoop::Impl* current_impl_for(Hwnd hwnd) {
  WindowEntry e;
  if (!find_window(hwnd, e)) return nullptr;
  if (e.loop->owner != std::this_thread::get_id()) return nullptr;
  return e.loop->impl;
}

}  // namespace

struct LoopAccess {
  static EventLoop* make() { return new EventLoop(); }
  static EventLoop::Impl& impl(EventLoop& l) { return *l.impl_; }
};

EventLoop& EventLoop::current() {
  if (!t_loop) t_loop.reset(LoopAccess::make());
  return *t_loop;
}

EventLoop::EventLoop() : impl_(std::make_unique<Impl>()) {
  impl_->state->wake_fd = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  impl_->state->owner = std::this_thread::get_id();
  impl_->state->impl = impl_.get();
}

EventLoop::~EventLoop() {
  auto st = impl_->state;
  {
    std::lock_guard<std::mutex> lock(st->m);
    st->alive = false;
    st->queue.clear();
    st->impl = nullptr;
  }
  {
    // The thread is ending: its windows go with it (without WM_DESTROY, as
    // the objects behind their procedures may already be gone).
    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.m);
    for (auto it = r.windows.begin(); it != r.windows.end();)
      it = it->second.loop == st ? r.windows.erase(it) : std::next(it);
  }
  ::close(st->wake_fd);
}

bool EventLoop::pump(bool wait, Millis max_wait) {
  Impl& im = *impl_;
  bool busy = im.has_queued();
  int timeout_ms = 0;
  if (wait && !busy) {
    auto next = im.next_timer();
    long long ms = max_wait.count() < 0 ? -1 : max_wait.count();
    if (next) {
      // Rounded up, so that a timer due in 0.4 ms does not make us spin.
      auto until = std::chrono::ceil<Millis>(*next - Clock::now()).count();
      if (until < 0) until = 0;
      ms = ms < 0 ? until : std::min<long long>(ms, until);
    }
    timeout_ms = ms > 1000000000 ? 1000000000 : static_cast<int>(ms);
  }
  bool any = im.poll_fds(timeout_ms);
  if (im.quit_requested()) return any;
  any = im.run_queue() || any;
  if (im.quit_requested()) return any;
  any = im.run_timers() || any;
  return any;
}

int EventLoop::run() {
  Impl::Frame frame;
  impl_->frames.push_back(&frame);
  while (!frame.quit) pump(true);
  impl_->frames.pop_back();
  return frame.code;
}

bool EventLoop::run_until(const std::function<bool()>& done, std::optional<Millis> timeout) {
  Impl::Frame frame;
  impl_->frames.push_back(&frame);
  std::optional<Clock::time_point> deadline;
  if (timeout) deadline = Clock::now() + *timeout;
  bool ok = done();
  while (!ok && !frame.quit) {
    Millis wait(-1);
    if (deadline) {
      auto now = Clock::now();
      if (now >= *deadline) break;
      wait = std::chrono::ceil<Millis>(*deadline - now);
    }
    pump(true, wait);
    ok = done();
  }
  impl_->frames.pop_back();
  return ok;
}

void EventLoop::quit(int code) {
  if (impl_->frames.empty()) return;
  impl_->frames.back()->quit = true;
  impl_->frames.back()->code = code;
}

bool EventLoop::spin_until(const std::function<bool()>& cond, Millis timeout) { return run_until(cond, timeout); }

std::shared_ptr<EventLoop::Handle> EventLoop::handle() { return std::make_shared<Handle>(impl_->state); }

bool EventLoop::Handle::post(std::function<void()> task) {
  QueueItem item;
  item.task = std::move(task);
  return enqueue(state_, std::move(item));
}

int EventLoop::watch_fd(int fd, short events, FdCallback cb) {
  if (fd < 0 || !cb) return 0;
  int id = impl_->next_watch++;
  impl_->watches[id] = {fd, events, std::make_shared<FdCallback>(std::move(cb))};
  return id;
}

bool EventLoop::set_fd_events(int watch_id, short events) {
  auto it = impl_->watches.find(watch_id);
  if (it == impl_->watches.end()) return false;
  it->second.events = events;
  return true;
}

bool EventLoop::unwatch_fd(int watch_id) { return impl_->watches.erase(watch_id) > 0; }

namespace detail {
void set_thread_waiter(LoopWaiter* w) { LoopAccess::impl(EventLoop::current()).waiter = w; }
LoopWaiter* thread_waiter() { return LoopAccess::impl(EventLoop::current()).waiter; }
}  // namespace detail

Hwnd create_window(WindowProc proc) {
  EventLoop& loop = EventLoop::current();
  Registry& r = registry();
  Hwnd h = r.next.fetch_add(1);
  std::lock_guard<std::mutex> lock(r.m);
  r.windows[h] = {std::make_shared<WindowProc>(std::move(proc)), LoopAccess::impl(loop).state};
  return h;
}

bool destroy_window(Hwnd hwnd) {
  EventLoop::Impl* im = current_impl_for(hwnd);
  if (!im) return false;
  {
    // A WM_DESTROY handler that destroys its window again must not recurse.
    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.m);
    auto it = r.windows.find(hwnd);
    if (it == r.windows.end() || it->second.destroying) return false;
    it->second.destroying = true;
  }
  send_message(hwnd, WM_DESTROY, 0, 0);
  for (auto it = im->timers.begin(); it != im->timers.end();)
    it = it->first.first == hwnd ? im->timers.erase(it) : std::next(it);
  Registry& r = registry();
  std::lock_guard<std::mutex> lock(r.m);
  return r.windows.erase(hwnd) > 0;
}

bool is_window(Hwnd hwnd) {
  WindowEntry e;
  return find_window(hwnd, e);
}

bool post_message(Hwnd hwnd, unsigned msg, WParam wp, LParam lp) {
  WindowEntry e;
  if (!find_window(hwnd, e)) return false;
  QueueItem item;
  item.hwnd = hwnd;
  item.msg = msg;
  item.wp = wp;
  item.lp = lp;
  return enqueue(e.loop, std::move(item));
}

std::optional<LParam> send_message(Hwnd hwnd, unsigned msg, WParam wp, LParam lp) {
  WindowEntry e;
  if (!find_window(hwnd, e) || e.loop->owner != std::this_thread::get_id()) return std::nullopt;
  return (*e.proc)(hwnd, msg, wp, lp);
}

bool set_timer(Hwnd hwnd, unsigned id, unsigned period_ms) {
  EventLoop::Impl* im = current_impl_for(hwnd);
  if (!im) return false;
  im->timers[{hwnd, id}] = {period_ms, Clock::now() + Millis(period_ms)};
  return true;
}

bool kill_timer(Hwnd hwnd, unsigned id) {
  EventLoop::Impl* im = current_impl_for(hwnd);
  if (!im) return false;
  return im->timers.erase({hwnd, id}) > 0;
}

}  // namespace plat
