// SubmitRun: a submission's workers and their supervisor, and the status
// list of each site while they run. The form with its status windows and
// the command line are two views of one run.
//
// Start takes the plan (the chosen engine names in list order; per site of
// the URL list its URL and its site slot), gives every site a status list
// (a row per engine, four counters, a progress count) and starts T workers
// per site, each with its own slice of the engine list (a SubmitJob). A
// worker (SubmitWorker) walks its slice: it finds the engine by the name in
// its site's list, expands the template from the run's copy of the personal
// data and the site, sends the request with the platform HTTP client and
// records the outcome in the site's status list: the row's status text, the
// counters and the progress, each change under the site's lock and reported
// at once through SubmitView, on the worker's thread.
//
// The supervisor thread (SubmitSupervisor) runs from StartSupervisor until
// Shutdown. Every 50 ms, or when "LBLSheetClosed" or "LBLTerminate" is
// signalled, it looks at the sites: a busy site whose workers have all
// ended becomes idle; when no site is busy the run has ended; a closed
// site's jobs are reaped; on "LBLTerminate" every job's count is set to 0
// (so its worker stops after its current request) and every worker is
// waited for. A worker still running after the reaping wait is let go: it
// is cut off from the run (it reports nothing more), its socket is shut
// down so that its request ends at once, and its thread is detached; it
// keeps its own job and data alive until it has ended.
//
//   SubmitRun run(engines, view, settings);
//   run.StartSupervisor();
//   if (CheckStart(pers, plan) == StartRefusal::kNone) run.Start(pers, sheets, plan);
//   ... view.ShowRowStatus / ShowCounters / ShowProgress from the workers,
//       view.SiteIdle and view.RunEnded from the supervisor
//   run.CloseSite(i);   // site i's list went away: its workers stop
//   run.Shutdown();     // every worker stops after its current request
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <condition_variable>
#include <functional>
#include <thread>

#include "listblast/engine/engine_table.h"
#include "listblast/engine/expand.h"
#include "listblast/engine/site_data.h"
#include "listblast/engine/submission.h"
#include "platform/http.h"
#include "platform/names.h"
#include "platform/thread.h"

namespace listblast {

// Named events that tie the supervisor to the views.
inline constexpr const char* kEventTerminate = "LBLTerminate";
inline constexpr const char* kEventSheetClosed = "LBLSheetClosed";

// Refusal texts of a start, and of a worker that cannot find its engine.
inline constexpr const char* kMsgNoEmail = "Email address must be filled in under Personal";
inline constexpr const char* kMsgNoEngines = "No Engines chosen to submit!";
inline constexpr const char* kMsgNoUrls = "No URLs entered!";
inline constexpr const char* kMsgEngineNotFound = "Fatal cannot find engine in list";

// Periods and limits of a submission; tests shorten them.
struct SubmitSettings {
  plat::http::Timeouts timeouts{plat::Millis(30000), plat::Millis(10000), plat::Millis(10000)};
  plat::Millis reap_wait{45000};             // per worker, when stopping or reaping
  plat::Millis poll{50};                     // supervisor's wait on its events
  std::shared_ptr<plat::NameService> names;  // null: the system's
};

// What a run is asked to do.
struct SubmitPlan {
  struct Site {
    std::string url;     // as listed; the status list's caption is its first 512 characters
    int slot = -1;       // its site data; outside 0..4 the site gets no workers and stays idle
    bool listed = true;  // false: no status list could be made for it; it gets no workers
  };
  std::vector<std::string> engines;  // every status list's rows, in order
  std::vector<Site> sites;           // at most kSiteSlots; site i has status list i
};

// Why a start is refused, checked in this order.
enum class StartRefusal { kNone, kNoEmail, kNoEngines, kNoUrls };
StartRefusal CheckStart(const PersProp& pers, const SubmitPlan& plan);
// The text shown for a refusal; "" for kNone.
const char* RefusalText(StartRefusal refusal);

// The four counters of a status list, and their names.
enum class StatusCounter { kWaiting, kPassed, kFailed, kSkipped };
struct SiteCounters {
  long waiting = 0;
  long passed = 0;
  long failed = 0;
  long skipped = 0;
};

// The views of a run. Every call comes from one of the run's threads (a
// worker or the supervisor), so each must be safe from any thread, quick,
// and must not call back into the run.
class SubmitView {
 public:
  virtual ~SubmitView() = default;
  // A worker changed site `site`'s list (under the site's lock).
  virtual void ShowRowStatus(int site, int row, const std::string& text) = 0;
  virtual void ShowCounters(int site, const SiteCounters& counters) = 0;
  virtual void ShowProgress(int site, int position) = 0;
  // A worker found no engine of that name; it has ended.
  virtual void EngineNotFound(const std::string& name) = 0;
  // The supervisor: every worker of the site has ended.
  virtual void SiteIdle(int site) = 0;
  // The supervisor: no site is busy any more; Active() is now false.
  virtual void RunEnded() = 0;
};

class SubmitRun;

// The answer's head, or the transport error that came instead.
struct HeadResult {
  bool ok = false;  // a head arrived (whatever its status)
  int status = 0;
  plat::http::Error error;  // when !ok
};

// The request a worker is waiting on, as the supervisor sees it: Cancel
// ends it at once (its socket is shut down) and every later one before it
// connects. Safe from any thread.
class RequestCancel {
 public:
  void Cancel();
  bool cancelled() const;
  // The worker's side: `current` is the canceller of the request it is
  // about to send; cancelled at once when Cancel came first.
  void Attach(plat::http::Canceller current);

 private:
  mutable std::mutex mu_;
  plat::http::Canceller current_;
  bool cancelled_ = false;
};

// Sends `req` (verb, object, referer, header text, body) over `session`
// and reads the answer's head; redirects are answers too, and the body is
// never read. The session's head time-out bounds the whole head. Never
// throws; a failure is in the result.
HeadResult SendForHead(const SubmitRequest& req, const plat::http::Session& session, RequestCancel& cancel);

// What the workers of one start read: made by Start, never changed after.
struct SubmitData {
  PersProp pers;
  std::array<CURLSheet, kSiteSlots> sheets;
  std::vector<std::string> urls;     // per site, as listed
  std::vector<std::string> engines;  // per row
};

// A worker's thread: joined with a limit, or let go. Not copied.
class WorkerThread {
 public:
  WorkerThread() = default;
  // Joins a thread that is neither joined nor detached (the run has told
  // it to stop); on the thread itself it lets it go instead.
  ~WorkerThread();
  WorkerThread(const WorkerThread&) = delete;
  WorkerThread& operator=(const WorkerThread&) = delete;

  // False when the thread could not be created.
  [[nodiscard]] bool Start(std::function<void()> body);
  // True when the thread has ended (it is then joined) within `timeout`,
  // or was never started.
  [[nodiscard]] bool JoinFor(plat::Millis timeout);
  bool Running() const;
  // The thread goes on alone; this object no longer waits for it.
  void Detach();

  // Worker threads of every run that have not ended yet, detached ones
  // included.
  static int Alive();

 private:
  struct State {
    std::mutex m;
    std::condition_variable cv;
    bool done = false;
  };
  std::shared_ptr<State> state_;
  std::thread thread_;
};

// One worker's record, shared by the run and the worker's thread.
struct SubmitJob {
  std::shared_ptr<const SubmitData> data;
  long id = 0;  // written as the User-Agent while it runs
  int first = 0;
  std::atomic<int> count{0};         // 0 stops the worker after its current engine
  int site = 0;                      // its status list
  int site_slot = 0;                 // its site data
  unsigned epoch = 0;                // its status list's epoch when it was started
  std::atomic<int> status_slot{-1};  // `site` until reaped, then -1
  std::unique_ptr<WorkerThread> thread;
  // The worker's own copies of the run's settings.
  plat::http::Timeouts timeouts;
  std::shared_ptr<plat::NameService> names;
  // Its HTTP client instance (made by the worker, used by it alone), with
  // the job's identity as the agent name.
  plat::http::Session session;
  // Its current request, which the supervisor ends when it lets the
  // worker go.
  RequestCancel cancel;

  // Runs `f` with the run while the worker still belongs to it (the link
  // is held meanwhile, so the run cannot let it go halfway); false when
  // it was let go or `f` says so.
  bool WithRun(const std::function<bool(SubmitRun&)>& f);
  // Cuts the worker off from its run: it reports nothing more.
  void LetGo();

 private:
  friend class SubmitRun;
  std::mutex link_mu_;
  SubmitRun* run_ = nullptr;
};

int SubmitWorker(const std::shared_ptr<SubmitJob>& job);
int SubmitSupervisor(SubmitRun* run);
// One engine of a job: row `row` of its site's list. False when the worker
// must end (its list is gone, it was let go, or the engine is not in the
// table).
bool SubmitOne(SubmitJob& job, int row);
// Records the answer (or the transport error) of row `row`: its status
// text, the counters and the progress bar. False when the list is gone.
bool RecordAnswer(SubmitRun& run, SubmitJob& job, int row, const HeadResult& answer);

class SubmitRun {
 public:
  // `engines` is read by the workers while a run is active; it must not
  // change then, and must outlive the run.
  SubmitRun(const EngineTable& engines, SubmitView& view, SubmitSettings settings = {});
  ~SubmitRun();
  SubmitRun(const SubmitRun&) = delete;
  SubmitRun& operator=(const SubmitRun&) = delete;

  // Creates the events and starts the supervisor; once only. False when it
  // could not be started.
  bool StartSupervisor();
  bool Supervising() const { return supervising_; }

  // Starts the workers of the plan, with a copy of `pers` and the site
  // slots. False, with nothing started, when the supervisor is not running,
  // a run is active, or the plan is refused by CheckStart.
  bool Start(const PersProp& pers, const std::array<CURLSheet, kSiteSlots>& sheets, const SubmitPlan& plan);

  // True from Start until the supervisor finds no busy site.
  bool Active() const { return active_.load(); }

  // Site i's list went away (its window was destroyed): its workers stop
  // at their next step and the supervisor reaps them.
  void CloseSite(int site);
  // Wakes the supervisor to look at the closed sites.
  void SignalSheetClosed();

  // Signals "LBLTerminate" and waits for the supervisor, which stops and
  // waits for every worker. Idempotent.
  void Shutdown();

  // A site's status list as it stands (empty when i is out of range).
  StatusRows Rows(int site) const;
  SiteCounters Counters(int site) const;
  int Progress(int site) const;
  bool Busy(int site) const;

  // Number of jobs in the table.
  std::size_t JobCount();
  const SubmitSettings& settings() const { return settings_; }

 private:
  friend int SubmitWorker(const std::shared_ptr<SubmitJob>& job);
  friend int SubmitSupervisor(SubmitRun* run);
  friend bool SubmitOne(SubmitJob& job, int row);
  friend bool RecordAnswer(SubmitRun& run, SubmitJob& job, int row, const HeadResult& answer);

  struct Site {
    mutable std::mutex mu;
    unsigned epoch = 0;  // counts the starts; a worker of an older one writes nothing
    bool open = false;
    bool busy = false;
    StatusRows rows;
    SiteCounters counters;
    int progress = 0;
  };
  // A counter's change, made under the site's lock and shown at once.
  struct Bump {
    StatusCounter counter;
    int delta;
  };

  // Worker steps; false when the job's status list is closed or was
  // started afresh.
  bool JobAlive(const SubmitJob& job) const;
  bool SetRowStatus(const SubmitJob& job, int row, const std::string& text);
  bool BumpCounters(const SubmitJob& job, std::initializer_list<Bump> changes);
  bool StepProgress(const SubmitJob& job);
  // Supervisor steps, with jobs_mu_ held.
  void StopAndReapAll();
  void ReapClosedSites();
  void IdleFinishedSites();
  void Reap(SubmitJob& job);
  // Start steps, with jobs_mu_ held.
  void ResetSite(int i, bool listed, const std::vector<std::string>& engines);
  void StartJobs(int i, int slot, const std::vector<WorkSlice>& slices, const std::shared_ptr<const SubmitData>& data);
  bool Open(int i) const;
  Site& site(int i) { return sites_[static_cast<std::size_t>(i)]; }

  const EngineTable& engines_;
  SubmitView& view_;
  SubmitSettings settings_;
  std::array<Site, kSiteSlots> sites_;
  std::atomic<bool> active_{false};

  std::mutex jobs_mu_;
  std::vector<std::shared_ptr<SubmitJob>> jobs_;

  std::shared_ptr<plat::Event> terminate_;
  std::shared_ptr<plat::Event> sheet_closed_;
  plat::Thread supervisor_;
  bool supervising_ = false;
};

}  // namespace listblast
