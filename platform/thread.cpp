/*
 * Implements plat's Thread, Event and Mutex on std::thread, std::mutex and condition variables. A
 * Thread shares a State with its body, which marks it done once the body returns, so join_for can
 * wait with a limit before the real join. All Events guard their flags with one process-wide mutex
 * and condition variable. That lets wait_any watch any set of events under a single lock, and each
 * set() wakes every waiter to re-check. Mutex keeps a held flag under its own condition variable,
 * which is what lets lock_for give up after a time-out.
 */
#include "platform/thread.h"

#include <map>

namespace plat {

namespace {

using Clock = std::chrono::steady_clock;

std::mutex& event_lock() {
  // Never deleted, so it stays valid for the whole life of the process, static destruction
  // included.
  static std::mutex* m = new std::mutex;
  return *m;
}
std::condition_variable& event_cond() {
  static std::condition_variable* c = new std::condition_variable;
  return *c;
}

// Waits on `cv` until `ready()` or the time-out; kInfinite waits for ever.
template <class Pred>
bool wait_with_limit(std::condition_variable& cv, std::unique_lock<std::mutex>& lock, Millis timeout, Pred ready) {
  // kInfinite waits with no deadline and so always returns true.
  if (timeout == kInfinite) {
    cv.wait(lock, ready);
    return true;
  }
  return cv.wait_until(lock, Clock::now() + timeout, ready);
}

}  // namespace

// ---- Thread -------------------------------------------------------------

struct Thread::State {
  std::mutex m;
  std::condition_variable cv;
  bool done = false;
};

Thread::~Thread() { join(); }

Thread::Thread(Thread&& o) noexcept : state_(std::move(o.state_)), thread_(std::move(o.thread_)) {}

Thread& Thread::operator=(Thread&& o) noexcept {
  if (this != &o) {
    join();
    state_ = std::move(o.state_);
    thread_ = std::move(o.thread_);
  }
  return *this;
}

bool Thread::start(std::function<void()> body) {
  // Refuses while a thread is still joinable or the body is empty; an object that was joined or
  // detached may start again.
  if (thread_.joinable() || !body) return false;
  auto st = std::make_shared<State>();
  try {
    // The thread holds its own copy of st, so the State outlives the Thread object after detach.
    thread_ = std::thread([st, body = std::move(body)] {
      body();
      std::lock_guard<std::mutex> lock(st->m);
      st->done = true;
      st->cv.notify_all();
    });
  } catch (const std::system_error&) {
    // If the thread cannot start, state_ keeps its earlier value and false is returned.
    return false;
  }
  state_ = std::move(st);
  return true;
}

bool Thread::join_for(Millis timeout) {
  if (!thread_.joinable()) return true;
  {
    std::unique_lock<std::mutex> lock(state_->m);
    // Waits on done rather than on the thread, so a time-out returns false while the body still
    // runs; once done is set, the join below returns promptly.
    if (!wait_with_limit(state_->cv, lock, timeout, [&] { return state_->done; })) return false;
  }
  thread_.join();
  return true;
}

void Thread::detach() {
  if (thread_.joinable()) thread_.detach();
  // With state_ dropped and thread_ no longer joinable, running() reports false and join_for
  // returns true at once.
  state_.reset();
}

bool Thread::running() const {
  if (!thread_.joinable()) return false;
  std::lock_guard<std::mutex> lock(state_->m);
  return !state_->done;
}

// ---- Event --------------------------------------------------------------

std::shared_ptr<Event> Event::open_named(const std::string& name, bool manual_reset, bool initially_set) {
  static std::mutex* m = new std::mutex;
  static auto* named = new std::map<std::string, std::weak_ptr<Event>>;
  std::lock_guard<std::mutex> lock(*m);
  // The map holds weak_ptrs, so a name lasts only while some caller holds its Event; an open after
  // the last holder lets go creates a fresh one.
  auto& slot = (*named)[name];
  if (auto e = slot.lock()) return e;
  auto e = std::make_shared<Event>(manual_reset, initially_set);
  slot = e;
  return e;
}

void Event::set() {
  std::lock_guard<std::mutex> lock(event_lock());
  set_ = true;
  event_cond().notify_all();
}

void Event::reset() {
  std::lock_guard<std::mutex> lock(event_lock());
  set_ = false;
}

bool Event::is_set() const {
  std::lock_guard<std::mutex> lock(event_lock());
  return set_;
}

bool Event::wait(Millis timeout) { return wait_any({this}, timeout) == 0; }

int Event::wait_any(const std::vector<Event*>& events, Millis timeout) {
  std::unique_lock<std::mutex> lock(event_lock());
  int which = -1;
  auto ready = [&] {
    for (size_t i = 0; i < events.size(); ++i)
      if (events[i]->set_) {
        which = static_cast<int>(i);
        return true;
      }
    return false;
  };
  if (!wait_with_limit(event_cond(), lock, timeout, ready)) return -1;
  // An auto-reset event is cleared by the waiter that sees it, so one set releases one wait; if
  // several are set, the lowest index wins.
  if (!events[which]->manual_) events[which]->set_ = false;
  return which;
}

// ---- Mutex --------------------------------------------------------------

bool Mutex::lock_for(Millis timeout) {
  std::unique_lock<std::mutex> lock(m_);
  // held_ is the lock itself; m_ guards it only for this check.
  if (!wait_with_limit(cv_, lock, timeout, [&] { return !held_; })) return false;
  held_ = true;
  return true;
}

void Mutex::unlock() {
  {
    std::lock_guard<std::mutex> lock(m_);
    held_ = false;
  }
  // Notifies after releasing m_, and one waiter is enough because only one lock_for can take
  // held_.
  cv_.notify_one();
}

}  // namespace plat
