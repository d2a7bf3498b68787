/*
 * Carries out the hub's shared services: posting to the window, batched progress steps, the locked
 * options and broken-download set, and the owned thread list, reaped on each start and emptied on
 * join.
 */
#include "crawlbench/engine/thread_hub.h"

#include <cstdio>

namespace crawlbench {

// session is declared before names_, so it is built from the parameter before that is moved into
// names_.
Crawler::Crawler(std::shared_ptr<plat::NameService> names) : session(kAgentName, names), names_(std::move(names)) {}

plat::http::Session Crawler::BoundedSession(const plat::http::Timeouts& timeouts) const {
  plat::http::Session bounded(kAgentName, names_);
  bounded.set_timeouts(timeouts);
  return bounded;
}

Crawler::~Crawler() {
  cancel_browse.store(true);
  cancel_download.store(true);
  JoinThreads();
}

COptions Crawler::Options() const {
  std::lock_guard lock(options_mu_);
  return options_;
}

void Crawler::SetOptions(const COptions& options) {
  std::lock_guard lock(options_mu_);
  options_ = options;
}

bool Crawler::Post(unsigned msg, plat::WParam wp, plat::LParam lp) {
  plat::Hwnd hwnd = window_.load();
  return hwnd != 0 && plat::post_message(hwnd, msg, wp, lp);
}

void Crawler::ProgressStep() {
  // fetch_add returns the old count: nonzero means a step message is already queued and will carry
  // this step too.
  if (progress_pending_.fetch_add(1) != 0) return;  // rides on the message on its way
  // If posting failed, the count is reset so the next step posts again.
  if (!Post(WM_PROGRESS_STEP, 1, 0)) progress_pending_.store(0);
}

bool Crawler::PostText(const std::string& text) {
  auto* copy = new std::string(text);
  // On success the window's handler owns and frees the copy.
  if (Post(WM_SET_STATUS, kStatusText, reinterpret_cast<plat::LParam>(copy))) return true;
  delete copy;
  return false;
}

bool Crawler::PostCount(plat::WParam which, long count) {
  return Post(WM_SET_STATUS, which, static_cast<plat::LParam>(count));
}

void Crawler::MessageBox(const std::string& text) {
  if (message_box_) {
    message_box_(text);
    return;
  }
  std::fprintf(stderr, "%s: %s\n", kMessageCaption, text.c_str());
}

void Crawler::NoteBroken(const std::string& url) {
  std::lock_guard lock(broken_mu_);
  broken_.insert(url);
}

bool Crawler::TakeBroken(const std::string& url) {
  std::lock_guard lock(broken_mu_);
  auto it = broken_.find(url);
  if (it == broken_.end()) return false;
  broken_.erase(it);
  return true;
}

bool Crawler::StartThread(std::function<void()> body) {
  std::lock_guard lock(threads_mu_);
  // Finished threads are joined and dropped first, so they do not pile up.
  for (auto it = threads_.begin(); it != threads_.end();) {
    if (!it->running()) {
      it->join();
      it = threads_.erase(it);
    } else {
      ++it;
    }
  }
  threads_.emplace_back();
  if (!threads_.back().start(std::move(body))) {
    threads_.pop_back();
    return false;
  }
  return true;
}

void Crawler::JoinThreads() {
  std::list<plat::Thread> all;
  {
    std::lock_guard lock(threads_mu_);
    // Joining happens outside the lock, so a thread calling StartThread while ending cannot block
    // on threads_mu_; threads started meanwhile wait for a later call.
    all.swap(threads_);
  }
  for (plat::Thread& t : all) t.join();
}

}  // namespace crawlbench
