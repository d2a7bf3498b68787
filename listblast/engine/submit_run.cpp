/*
 * Start copies the plan into one shared SubmitData, resets each site's list under its lock and
 * starts one WorkerThread per work slice, each owning a shared SubmitJob. Workers write through
 * JobAlive, SetRowStatus, BumpCounters and StepProgress, which refuse once the site is closed or
 * its epoch has moved on. The supervisor loop holds jobs_mu_ for each step, so Start cannot
 * replace the job table while a scan or reap is under way. A job that outlives the reap wait is
 * unlinked, cancelled and detached, and keeps only its own shared state.
 */
#include "listblast/engine/submit_run.h"

#include <algorithm>

namespace listblast {

namespace {

// Process-wide and starting at 1, so job ids stay distinct across runs and across concurrent
// starts.
std::atomic<long> g_next_job_id{1};
// Raised before the thread exists and lowered when the body returns, so Alive never misses a
// thread that is starting.
std::atomic<int> g_workers_alive{0};

// kSkipped breaks out to the final return, which also gives every switch path a return value.
long& CounterField(SiteCounters& c, StatusCounter which) {
  switch (which) {
    case StatusCounter::kWaiting: return c.waiting;
    case StatusCounter::kPassed: return c.passed;
    case StatusCounter::kFailed: return c.failed;
    case StatusCounter::kSkipped: break;
  }
  return c.skipped;
}

}  // namespace

// ---------------------------------------------------------------------------
// Worker threads and the link of a job to its run.

WorkerThread::~WorkerThread() {
  if (!thread_.joinable()) return;
  // When the last owner of the job is the worker itself, this destructor runs on that thread, and
  // joining itself would fail. It detaches instead.
  if (thread_.get_id() == std::this_thread::get_id()) {
    thread_.detach();  // the last owner of its job is the thread itself
    return;
  }
  (void)JoinFor(plat::kInfinite);  // without a limit it always ends
}

bool WorkerThread::Start(std::function<void()> body) {
  // The State is shared by the object and the lambda, so the done flag lives as long as either of
  // them.
  if (thread_.joinable() || !body) return false;
  auto st = std::make_shared<State>();
  g_workers_alive.fetch_add(1);
  try {
    thread_ = std::thread([st, body = std::move(body)] {
      body();
      g_workers_alive.fetch_sub(1);
      std::lock_guard<std::mutex> lock(st->m);
      st->done = true;
      st->cv.notify_all();
    });
  } catch (const std::system_error&) {
    // std::thread construction threw, so the count is undone and state_ stays null. Running then
    // reports false, and JoinFor reports true because nothing is joinable.
    g_workers_alive.fetch_sub(1);
    return false;
  }
  state_ = std::move(st);
  return true;
}

// std::thread has no timed join, so this waits on the done flag instead. Join is called only after
// done is set, so it returns as soon as the lambda exits. On time-out the thread stays joinable,
// and Reap can still detach it.
bool WorkerThread::JoinFor(plat::Millis timeout) {
  if (!thread_.joinable()) return true;
  {
    std::unique_lock<std::mutex> lock(state_->m);
    auto done = [&] { return state_->done; };
    if (timeout == plat::kInfinite) {
      state_->cv.wait(lock, done);
    } else if (!state_->cv.wait_for(lock, timeout, done)) {
      return false;
    }
  }
  thread_.join();
  return true;
}

bool WorkerThread::Running() const {
  if (!state_) return false;
  std::lock_guard<std::mutex> lock(state_->m);
  return !state_->done;
}

void WorkerThread::Detach() {
  if (thread_.joinable()) thread_.detach();
}

int WorkerThread::Alive() { return g_workers_alive.load(); }

bool SubmitJob::WithRun(const std::function<bool(SubmitRun&)>& f) {
  // The link stays locked while f runs. LetGo therefore waits for any report in progress, and
  // after LetGo returns, f is never called again.
  std::lock_guard<std::mutex> lock(link_mu_);
  return run_ != nullptr && f(*run_);
}

void SubmitJob::LetGo() {
  std::lock_guard<std::mutex> lock(link_mu_);
  run_ = nullptr;
}

StartRefusal CheckStart(const PersProp& pers, const SubmitPlan& plan) {
  // Checks run in this order, so a plan with no email and no engines is refused as kNoEmail.
  if (pers.email.empty()) return StartRefusal::kNoEmail;
  if (plan.engines.empty()) return StartRefusal::kNoEngines;
  if (plan.sites.empty()) return StartRefusal::kNoUrls;
  return StartRefusal::kNone;
}

const char* RefusalText(StartRefusal refusal) {
  switch (refusal) {
    case StartRefusal::kNoEmail: return kMsgNoEmail;
    case StartRefusal::kNoEngines: return kMsgNoEngines;
    case StartRefusal::kNoUrls: return kMsgNoUrls;
    case StartRefusal::kNone: break;
  }
  return "";
}

SubmitRun::SubmitRun(const EngineTable& engines, SubmitView& view, SubmitSettings settings)
    : engines_(engines), view_(view), settings_(std::move(settings)) {}

SubmitRun::~SubmitRun() {
  // The supervisor is stopped first so it no longer walks jobs_. Clearing drops only the run's
  // references; a worker that was let go still holds its own job.
  Shutdown();
  std::lock_guard<std::mutex> lock(jobs_mu_);
  jobs_.clear();  // every worker has ended or was let go
}

bool SubmitRun::StartSupervisor() {
  if (supervising_) return true;
  // Both events are reset, so a signal left over from earlier does not wake the new supervisor at
  // once.
  terminate_ = plat::Event::open_named(kEventTerminate);
  sheet_closed_ = plat::Event::open_named(kEventSheetClosed);
  terminate_->reset();
  sheet_closed_->reset();
  supervising_ = supervisor_.start([this] { SubmitSupervisor(this); });
  return supervising_;
}

bool SubmitRun::Start(const PersProp& pers, const std::array<CURLSheet, kSiteSlots>& sheets, const SubmitPlan& plan) {
  if (!supervising_ || CheckStart(pers, plan) != StartRefusal::kNone) return false;
  const int e = static_cast<int>(plan.engines.size());
  const int s = std::min(static_cast<int>(plan.sites.size()), kSiteSlots);
  auto data = std::make_shared<SubmitData>();
  data->pers = pers;
  data->sheets = sheets;
  data->engines = plan.engines;
  for (int i = 0; i < s; ++i) data->urls.push_back(plan.sites[static_cast<std::size_t>(i)].url);
  // One slicing serves every site. For example, if the rule gives 3 workers for 10 engines, the
  // slices are (0,3), (3,3) and (6,4).
  const std::vector<WorkSlice> slices = DivideWork(e, ThreadsPerSite(s, e));

  std::lock_guard<std::mutex> lock(jobs_mu_);
  // This check sits under jobs_mu_, so two concurrent Starts cannot both pass it.
  if (active_.load()) return false;  // the running submission's jobs stay
  jobs_.clear();                     // a worker that was let go keeps its own job
  active_.store(true);
  for (int i = 0; i < s; ++i) {
    const SubmitPlan::Site& p = plan.sites[static_cast<std::size_t>(i)];
    // Every site is reset, even one left without workers, so no stale rows from an earlier run
    // remain.
    ResetSite(i, p.listed, plan.engines);
    if (!p.listed || p.slot < 0 || p.slot >= kSiteSlots) continue;  // not a site row: its list stays idle
    StartJobs(i, p.slot, slices, data);
  }
  return true;
}

void SubmitRun::ResetSite(int i, bool listed, const std::vector<std::string>& engines) {
  Site& s = site(i);
  std::lock_guard<std::mutex> lock(s.mu);
  // Raising the epoch makes every write from a job of an earlier start fail its epoch check.
  // Waiting starts at the engine count.
  ++s.epoch;
  s.open = listed;
  s.busy = false;
  s.rows.clear();
  for (const std::string& name : engines) s.rows.emplace_back(name, std::string());
  s.counters = SiteCounters{static_cast<long>(engines.size()), 0, 0, 0};
  s.progress = 0;
}

void SubmitRun::StartJobs(int i, int slot, const std::vector<WorkSlice>& slices,
                          const std::shared_ptr<const SubmitData>& data) {
  unsigned epoch = 0;
  {
    Site& s = site(i);
    std::lock_guard<std::mutex> lock(s.mu);
    s.busy = true;
    epoch = s.epoch;
  }
  for (const WorkSlice& slice : slices) {
    auto job = std::make_shared<SubmitJob>();
    job->run_ = this;
    job->data = data;
    job->id = g_next_job_id.fetch_add(1);
    job->first = slice.first;
    job->count.store(slice.count);
    job->site = i;
    job->site_slot = slot;
    job->epoch = epoch;
    job->status_slot.store(i);
    job->timeouts = settings_.timeouts;
    job->names = settings_.names;
    job->thread = std::make_unique<WorkerThread>();
    jobs_.push_back(job);
    // A worker that cannot be started counts as ended: Busy() asks Running().
    (void)jobs_.back()->thread->Start([job] { SubmitWorker(job); });
  }
}

void SubmitRun::CloseSite(int i) {
  // An out-of-range index is ignored. The flag is cleared under the lock before the supervisor is
  // woken, so its scan sees the site as closed.
  if (i < 0 || i >= kSiteSlots) return;
  {
    Site& s = site(i);
    std::lock_guard<std::mutex> lock(s.mu);
    s.open = false;
  }
  SignalSheetClosed();
}

void SubmitRun::SignalSheetClosed() {
  if (sheet_closed_) sheet_closed_->set();
}

void SubmitRun::Shutdown() {
  // Clearing supervising_ after the join makes a second call a no-op.
  if (!supervising_) return;
  terminate_->set();
  supervisor_.join();
  supervising_ = false;
}

StatusRows SubmitRun::Rows(int i) const {
  if (i < 0 || i >= kSiteSlots) return {};
  const Site& s = sites_[static_cast<std::size_t>(i)];
  std::lock_guard<std::mutex> lock(s.mu);
  return s.rows;
}

SiteCounters SubmitRun::Counters(int i) const {
  if (i < 0 || i >= kSiteSlots) return {};
  const Site& s = sites_[static_cast<std::size_t>(i)];
  std::lock_guard<std::mutex> lock(s.mu);
  return s.counters;
}

int SubmitRun::Progress(int i) const {
  if (i < 0 || i >= kSiteSlots) return 0;
  const Site& s = sites_[static_cast<std::size_t>(i)];
  std::lock_guard<std::mutex> lock(s.mu);
  return s.progress;
}

bool SubmitRun::Busy(int i) const {
  if (i < 0 || i >= kSiteSlots) return false;
  const Site& s = sites_[static_cast<std::size_t>(i)];
  std::lock_guard<std::mutex> lock(s.mu);
  return s.busy;
}

bool SubmitRun::Open(int i) const {
  // There is no range check here; the only callers are supervisor loops over 0..kSiteSlots-1.
  const Site& s = sites_[static_cast<std::size_t>(i)];
  std::lock_guard<std::mutex> lock(s.mu);
  return s.open;
}

std::size_t SubmitRun::JobCount() {
  std::lock_guard<std::mutex> lock(jobs_mu_);
  return jobs_.size();
}

// ---------------------------------------------------------------------------
// What a worker changes.

bool SubmitRun::JobAlive(const SubmitJob& job) const {
  const Site& s = sites_[static_cast<std::size_t>(job.site)];
  std::lock_guard<std::mutex> lock(s.mu);
  return s.open && s.epoch == job.epoch;
}

bool SubmitRun::SetRowStatus(const SubmitJob& job, int row, const std::string& text) {
  Site& s = site(job.site);
  std::lock_guard<std::mutex> lock(s.mu);
  if (!s.open || s.epoch != job.epoch) return false;
  if (row < 0 || static_cast<std::size_t>(row) >= s.rows.size()) return false;
  s.rows[static_cast<std::size_t>(row)].second = text;
  // The view is told inside the lock, so updates reach it in the order they were made.
  view_.ShowRowStatus(job.site, row, text);
  return true;
}

bool SubmitRun::BumpCounters(const SubmitJob& job, std::initializer_list<Bump> changes) {
  Site& s = site(job.site);
  std::lock_guard<std::mutex> lock(s.mu);
  if (!s.open || s.epoch != job.epoch) return false;
  for (const Bump& b : changes) CounterField(s.counters, b.counter) += b.delta;
  view_.ShowCounters(job.site, s.counters);
  return true;
}

bool SubmitRun::StepProgress(const SubmitJob& job) {
  Site& s = site(job.site);
  std::lock_guard<std::mutex> lock(s.mu);
  if (!s.open || s.epoch != job.epoch) return false;
  ++s.progress;
  view_.ShowProgress(job.site, s.progress);
  return true;
}

// ---------------------------------------------------------------------------
// The supervisor.

void SubmitRun::Reap(SubmitJob& job) {
  // Setting count to 0 first stops the worker from starting another engine while it is waited for.
  job.count.store(0);
  if (job.thread) {
    if (!job.thread->JoinFor(settings_.reap_wait)) {
      // It outlived the wait: cut it off from the run, end its request
      // and let its thread go. It holds its own job and data.
      job.LetGo();
      job.cancel.Cancel();
      job.thread->Detach();
    }
    // Resetting the thread here is cheap, because the thread has already been joined or detached.
    job.thread.reset();
  }
  // Setting the slot to -1 keeps later scans of this site from touching the job again.
  job.status_slot.store(-1);
}

void SubmitRun::StopAndReapAll() {
  // Every worker is told to stop before any is waited for, so none starts
  // another request while the supervisor waits for the others.
  for (auto& job : jobs_) job->count.store(0);
  for (auto& job : jobs_) Reap(*job);
}

void SubmitRun::ReapClosedSites() {
  // An unlisted site never opens, so it counts as closed here. When no site is open, exchange
  // makes RunEnded fire at most once.
  bool any_open = false;
  for (int i = 0; i < kSiteSlots; ++i) {
    if (Open(i)) {
      any_open = true;
      continue;
    }
    for (auto& job : jobs_)
      if (job->status_slot.load() == i) job->count.store(0);
    for (auto& job : jobs_)
      if (job->status_slot.load() == i) Reap(*job);
  }
  if (!any_open && active_.exchange(false)) view_.RunEnded();
}

void SubmitRun::IdleFinishedSites() {
  bool busy_left = false;
  for (int i = 0; i < kSiteSlots; ++i) {
    if (!Busy(i) || !Open(i)) continue;
    bool running = false;
    for (auto& job : jobs_)
      if (job->status_slot.load() == i && job->thread && job->thread->Running()) running = true;
    // A job whose thread never started does not count as running. An empty job table keeps the
    // site busy.
    if (running || jobs_.empty()) {
      busy_left = true;
      continue;
    }
    {
      Site& s = site(i);
      std::lock_guard<std::mutex> lock(s.mu);
      s.busy = false;
    }
    view_.SiteIdle(i);
  }
  if (!busy_left && active_.exchange(false)) view_.RunEnded();
}

int SubmitSupervisor(SubmitRun* run) {
  SubmitRun& r = *run;
  // wait_any returns 0 for terminate and 1 for sheet-closed; any other value is the poll time-out.
  std::vector<plat::Event*> events = {r.terminate_.get(), r.sheet_closed_.get()};
  for (;;) {
    int which = plat::Event::wait_any(events, r.settings_.poll);
    // Reaping can hold this lock for up to reap_wait per job, and Start blocks for that long.
    std::lock_guard<std::mutex> lock(r.jobs_mu_);
    if (which == 0) {  // "LBLTerminate"
      r.StopAndReapAll();
      return 0;
    }
    if (which == 1) {  // "LBLSheetClosed"
      r.ReapClosedSites();
    } else {  // time-out: sites whose workers have all ended become idle
      r.IdleFinishedSites();
    }
  }
}

}  // namespace listblast
