// Threads and kernel objects as the worker programs use them: threads that
// can be joined with a time limit, auto-reset (or manual-reset) events that
// can be shared by name within the process, and mutexes with timed waits.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace plat {

using Millis = std::chrono::milliseconds;
inline constexpr Millis kInfinite = Millis::max();

// A thread that is joined by its owner. The destructor joins (without a
// limit) when the thread is still running: a thread is never left behind.
class Thread {
 public:
  Thread() = default;
  // A thread that could not be created leaves running() false.
  explicit Thread(std::function<void()> body) { (void)start(std::move(body)); }
  ~Thread();
  Thread(Thread&&) noexcept;
  Thread& operator=(Thread&&) noexcept;

  // False when a thread is already running or could not be created.
  [[nodiscard]] bool start(std::function<void()> body);
  // Waits up to `timeout` for the thread to end; true when it has ended
  // (and is then joined). True at once when no thread was started.
  [[nodiscard]] bool join_for(Millis timeout);
  void join() { (void)join_for(kInfinite); }  // without a limit it always ends
  bool running() const;
  // Lets the thread run on by itself: it is no longer waited for, and this
  // object is empty again. What the thread uses must outlive it on its
  // own (hold it by shared_ptr in the body).
  void detach();

 private:
  struct State;
  std::shared_ptr<State> state_;
  std::thread thread_;
};

// An event: set() makes it signalled; a wait returns when it is signalled.
// An auto-reset event releases one waiter and becomes unsignalled again; a
// manual-reset one stays signalled until reset().
class Event {
 public:
  explicit Event(bool manual_reset = false, bool initially_set = false) : manual_(manual_reset), set_(initially_set) {}
  Event(const Event&) = delete;
  Event& operator=(const Event&) = delete;

  // The process-wide event of this name, created on first open with the
  // given flags (later opens get the existing one). Names are case-sensitive.
  static std::shared_ptr<Event> open_named(const std::string& name, bool manual_reset = false,
                                           bool initially_set = false);

  void set();
  void reset();
  // True when the event was signalled within `timeout`.
  [[nodiscard]] bool wait(Millis timeout = kInfinite);
  bool is_set() const;

  // Waits for any of the events; returns the index of the one that released
  // the caller (consumed if auto-reset) or -1 on time-out.
  [[nodiscard]] static int wait_any(const std::vector<Event*>& events, Millis timeout);

 private:
  // All events share one lock and one condition, so that wait_any needs no
  // more than a plain wait; events are few and rarely contended.
  const bool manual_;
  bool set_;
};

// A mutex whose lock can be waited for with a limit. Built on a plain
// mutex and a condition (not std::timed_mutex, whose timed lock the thread
// sanitizer cannot follow).
class Mutex {
 public:
  void lock() { (void)lock_for(kInfinite); }  // without a limit it is always taken
  void unlock();
  [[nodiscard]] bool try_lock() { return lock_for(Millis(0)); }
  // True when the lock was taken within `timeout`.
  [[nodiscard]] bool lock_for(Millis timeout);

 private:
  std::mutex m_;
  std::condition_variable cv_;
  bool held_ = false;
};

// Takes a Mutex for a scope, with a limit; check owns() before going on.
class TimedLock {
 public:
  TimedLock(Mutex& m, Millis timeout) : m_(m), owns_(m.lock_for(timeout)) {}
  ~TimedLock() {
    if (owns_) m_.unlock();
  }
  bool owns() const { return owns_; }
  TimedLock(const TimedLock&) = delete;
  TimedLock& operator=(const TimedLock&) = delete;

 private:
  Mutex& m_;
  bool owns_;
};

using AtomicCounter = std::atomic<long>;

}  // namespace plat
