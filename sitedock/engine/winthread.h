// TWinThread: the thread component of the portal's form. Execute() starts
// a new thread that runs the thread procedure; ThreadsRunning() counts the
// threads still running; Stop() asks every thread to stop and waits for
// them; when a thread has ended, OnTerminate is raised on the thread that
// made the component (the window thread), through its event loop.
//
//   TWinThread WinThread1;                      // on the window thread
//   WinThread1.ThreadProc = [&](const std::atomic<bool>& stop) { ... };
//   WinThread1.OnTerminate = [&] { status("Data Updated"); };
//   if (WinThread1.ThreadsRunning() == 0) (void)WinThread1.Execute();
//   ...
//   WinThread1.Stop();                          // on exit
//
// The procedure sees the stop flag and should return soon after it is
// set. A thread counts as running until its procedure has returned; its
// OnTerminate comes after every task the procedure posted to the window
// thread. Stop() from inside the procedure only sets the flag.
#pragma once

#include <atomic>
#include <functional>
#include <list>
#include <memory>

#include "platform/loop.h"
#include "platform/thread.h"

namespace sitedock {

class TWinThread {
 public:
  using Proc = std::function<void(const std::atomic<bool>& stop)>;

  // Binds the component to the calling thread's event loop.
  TWinThread();
  // Stops and joins every thread.
  ~TWinThread();
  TWinThread(const TWinThread&) = delete;
  TWinThread& operator=(const TWinThread&) = delete;

  Proc ThreadProc;
  std::function<void()> OnTerminate;

  // Starts a new thread running ThreadProc. False when it could not start.
  [[nodiscard]] bool Execute();
  long ThreadsRunning() const { return state_->running.load(); }
  // Sets the stop flag; from another thread than a worker also waits for
  // the workers to end. A later Execute() starts with the flag clear.
  void Stop();

 private:
  struct State {
    std::atomic<long> running{0};
    std::atomic<bool> stop{false};
  };
  // Joins threads whose procedure has returned.
  void Reap();

  std::shared_ptr<State> state_;
  std::shared_ptr<plat::EventLoop::Handle> loop_;
  // The terminate event's target: cleared when the component goes, so a
  // late event is dropped.
  std::shared_ptr<std::function<void()>> terminate_;
  std::list<plat::Thread> threads_;
};

}  // namespace sitedock
