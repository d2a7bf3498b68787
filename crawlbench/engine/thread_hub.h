// Crawler: the thread hub. The crawler's program-wide state and the
// protocol between its threads.
//
// The window thread owns the document, the site tree and the file list.
// Browse threads (one per explored site) and download threads (up to the
// option's number) never touch them: they report with five messages posted
// to the main window, which carries each change out on its own thread:
//
//   WM_START_DOWNLOAD  (0, 0)           start a download thread if allowed
//   WM_SET_STATUS      (0, heap text)   status pane 0; the handler frees it
//                      (2, count)       browse threads, pane 2, "%02d"
//                      (3, count)       download queue length, pane 3, "%04d"
//   WM_ADD_ITEM        (-, item)        the document takes the item
//   WM_SET_SITE_STATE  (image, item)    a page's node shows image 1 or 2
//   WM_PROGRESS_STEP   (1 or -1, 0)     the activity bar steps (by every step
//                                       counted meanwhile) or clears
//
// Everything the threads share lives in Crawler: the options (read under a
// lock), the visited set, the log, the HTTP session, the download queue and
// the atomic counters and cancel flags. It starts the threads and joins
// them.
//
//   Crawler crawler;
//   crawler.SetWindow(frame_window);        // window thread, before any thread
//   crawler.StartThread([&] { ... crawler.Post(WM_ADD_ITEM, 0, item) ... });
//   crawler.cancel_browse = true; crawler.JoinThreads();
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <list>
#include <mutex>
#include <set>
#include <string>

#include "crawlbench/engine/item_array.h"
#include "crawlbench/engine/log_file.h"
#include "crawlbench/engine/options.h"
#include "crawlbench/engine/url_item.h"
#include "crawlbench/engine/visited.h"
#include "platform/http.h"
#include "platform/loop.h"
#include "platform/thread.h"

namespace crawlbench {

inline constexpr unsigned WM_START_DOWNLOAD = plat::WM_USER + 99;   // 1123
inline constexpr unsigned WM_SET_STATUS = plat::WM_USER + 100;      // 1124
inline constexpr unsigned WM_ADD_ITEM = plat::WM_USER + 101;        // 1125
inline constexpr unsigned WM_SET_SITE_STATE = plat::WM_USER + 102;  // 1126
inline constexpr unsigned WM_PROGRESS_STEP = plat::WM_USER + 103;   // 1127
// Sent by a worker after a counter of live threads changed without a
// message of its own (an explorer ended after its thread's last message).
inline constexpr unsigned kWakeMessage = 0;

inline constexpr plat::WParam kStatusText = 0;
inline constexpr plat::WParam kStatusBrowseThreads = 2;
inline constexpr plat::WParam kStatusQueueLength = 3;

// Site tree images.
inline constexpr int kImageNotExplored = 0;
inline constexpr int kImageExploring = 1;
inline constexpr int kImageExplored = 2;

inline constexpr const char* kAgentName = "CBench100";
inline constexpr const char* kMessageCaption = "Crawl Bench";

class Crawler {
 public:
  explicit Crawler(std::shared_ptr<plat::NameService> names = nullptr);
  ~Crawler();
  Crawler(const Crawler&) = delete;
  Crawler& operator=(const Crawler&) = delete;

  // A session like `session` (its agent and name service) with its own
  // time-outs: for a request that must not wait as long as a crawl may.
  plat::http::Session BoundedSession(const plat::http::Timeouts& timeouts) const;

  COptions Options() const;
  void SetOptions(const COptions& options);

  // The window the threads post to. Set on the window thread before any
  // thread starts.
  void SetWindow(plat::Hwnd hwnd) {
    window_.store(hwnd);
    progress_pending_.store(0);  // a step message to the old window is lost
  }
  plat::Hwnd Window() const { return window_.load(); }

  // Posting helpers; each returns false when the window is gone (a heap
  // text is then freed here).
  bool Post(unsigned msg, plat::WParam wp, plat::LParam lp);
  bool PostText(const std::string& text);
  bool PostCount(plat::WParam which, long count);
  // One step of the activity bar. While a step message is on its way,
  // further steps are only counted: the window adds them all when it takes
  // that message (TakeProgressSteps). The bar moves as far as with one
  // message a step, but a page of a million links does not double the
  // messages the window handles.
  void ProgressStep();
  // The steps counted since the last call (window thread).
  long TakeProgressSteps() { return progress_pending_.exchange(0); }
  // An empty message that only wakes the window's loop, so a wait for a
  // counter to reach 0 sees the last change (and the window's commands
  // follow it).
  void Wake() { Post(kWakeMessage, 0, 0); }

  // Message boxes of the download threads (no owner window). The command
  // line and tests replace it; the default writes to stderr.
  void SetMessageBox(std::function<void(const std::string& text)> box) { message_box_ = std::move(box); }
  void MessageBox(const std::string& text);

  // Runs `body` on a new thread owned by the crawler; finished threads are
  // joined on the next call and at Shutdown.
  bool StartThread(std::function<void()> body);
  // Joins every thread the crawler started (they end by the cancel flags).
  void JoinThreads();

  CVisitedSet visited;
  CLogFile log;
  plat::http::Session session;
  CUrlItemArray download_queue;

  std::atomic<bool> cancel_browse{false};
  std::atomic<bool> cancel_download{false};
  std::atomic<long> browse_threads{0};
  std::atomic<long> live_explorers{0};
  std::atomic<long> download_threads{0};
  // Downloads broken off or not written in full ("Download problem with").
  std::atomic<long> download_problems{0};
  // Queued files that were not fetched: the server refused them or could
  // not be reached (a size out of range is no failure).
  std::atomic<long> download_failures{0};
  // Body bytes written to downloaded files.
  std::atomic<long long> bytes_downloaded{0};
  // Sites whose start page could not be read.
  std::atomic<long> unreadable_sites{0};

  // Downloads that ended with a problem, by url: the command line reports
  // them as failed although their status text says "Downloaded".
  void NoteBroken(const std::string& url);
  // True (once) when url was noted.
  bool TakeBroken(const std::string& url);

 private:
  std::shared_ptr<plat::NameService> names_;  // the session's, for BoundedSession
  mutable std::mutex options_mu_;
  COptions options_;
  std::atomic<plat::Hwnd> window_{0};
  std::atomic<long> progress_pending_{0};
  std::function<void(const std::string&)> message_box_;
  std::mutex broken_mu_;
  std::multiset<std::string> broken_;
  std::mutex threads_mu_;
  std::list<plat::Thread> threads_;
};

}  // namespace crawlbench
