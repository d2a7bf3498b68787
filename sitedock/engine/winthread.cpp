#include "sitedock/engine/winthread.h"

#include <thread>
#include <utility>

namespace sitedock {

namespace {

// The thread running a procedure right now, so that Stop() called from
// inside it does not wait for itself.
thread_local bool tls_in_worker = false;

}  // namespace

TWinThread::TWinThread()
    : state_(std::make_shared<State>()),
      loop_(plat::EventLoop::current().handle()),
      terminate_(std::make_shared<std::function<void()>>()) {
  *terminate_ = [this] {
    if (OnTerminate) OnTerminate();
  };
}

TWinThread::~TWinThread() {
  *terminate_ = nullptr;  // posted ends find nothing to call
  Stop();
}

bool TWinThread::Execute() {
  Reap();
  if (!ThreadProc) return false;
  if (state_->running.load() == 0) state_->stop = false;
  state_->running.fetch_add(1);
  std::shared_ptr<State> state = state_;
  std::shared_ptr<plat::EventLoop::Handle> loop = loop_;
  std::weak_ptr<std::function<void()>> terminate = terminate_;
  Proc proc = ThreadProc;
  threads_.emplace_back();
  const bool started = threads_.back().start([state, loop, terminate, proc] {
    tls_in_worker = true;
    proc(state->stop);
    state->running.fetch_sub(1);
    // The window thread raises the event; a component gone by then (or a
    // loop that has ended) drops it.
    (void)loop->post([terminate] {
      if (auto t = terminate.lock(); t && *t) (*t)();
    });
  });
  if (!started) {
    threads_.pop_back();
    state_->running.fetch_sub(1);
  }
  return started;
}

void TWinThread::Stop() {
  state_->stop = true;
  if (tls_in_worker) return;
  for (plat::Thread& t : threads_) t.join();
  threads_.clear();
}

void TWinThread::Reap() {
  threads_.remove_if([](plat::Thread& t) { return !t.running() && t.join_for(plat::Millis(0)); });
}

}  // namespace sitedock
