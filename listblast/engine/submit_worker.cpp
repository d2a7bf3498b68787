// SubmitWorker: one worker's walk over its slice of the engine list, one
// request per engine (see submit_run.h). It reaches the run only through
// its job's link, which the supervisor cuts when it lets the worker go.
#include <mutex>
#include <string>
#include <utility>

#include "listblast/engine/expand.h"
#include "listblast/engine/submit_run.h"

namespace listblast {

namespace {

std::string WithoutTrailingLineBreak(std::string s) {
  while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.pop_back();
  return s;
}

// The readable text of a transport error, on one line.
std::string TransportErrorText(const plat::http::Error& err) {
  std::string text = WithoutTrailingLineBreak(err.message.empty() ? plat::http::error_message(err.code) : err.message);
  if (text.empty()) text = "Error " + std::to_string(err.code);
  return text;
}

HeadResult Fail(int code) {
  HeadResult r;
  r.error = plat::http::Error{code, plat::http::error_message(code)};
  return r;
}

}  // namespace

void RequestCancel::Cancel() {
  std::lock_guard<std::mutex> lock(mu_);
  cancelled_ = true;
  current_.cancel();
}

bool RequestCancel::cancelled() const {
  std::lock_guard<std::mutex> lock(mu_);
  return cancelled_;
}

void RequestCancel::Attach(plat::http::Canceller current) {
  std::lock_guard<std::mutex> lock(mu_);
  current_ = std::move(current);
  if (cancelled_) current_.cancel();  // the request then never connects
}

HeadResult SendForHead(const SubmitRequest& req, const plat::http::Session& session, RequestCancel& cancel) {
  if (req.host.empty() || req.object.empty()) return Fail(plat::http::kErrorInvalidUrl);
  plat::http::RequestFlags flags;
  flags.follow_redirects = false;  // a 3xx counts as "Information"
  flags.no_cache = true;
  plat::http::Connection conn = session.connect(req.host, req.port, "", "", req.transport);
  plat::http::Request request = conn.open_request(VerbName(req.verb), req.object, req.referer.value_or(""), flags);
  cancel.Attach(request.canceller());
  HeadResult r;
  if (request.send(req.headers, req.verb == Verb::kPost ? req.body : std::string())) {
    r.ok = true;
    r.status = request.status_code();
  } else {
    r.error = request.error();
  }
  request.close();  // the answer's body is never read
  return r;
}

// Records the answer (or the transport error) of row `row`: its status
// text, the counters and the progress bar. False when the list is gone.
bool RecordAnswer(SubmitRun& run, SubmitJob& job, int row, const HeadResult& answer) {
  int code = kTransportErrorStatus;
  if (answer.ok) {
    code = answer.status;
  } else {
    if (!run.SetRowStatus(job, row, TransportErrorText(answer.error))) return false;
    if (!run.BumpCounters(job, {{StatusCounter::kFailed, +1}})) return false;
  }
  if (!run.BumpCounters(job, {{StatusCounter::kWaiting, -1}})) return false;
  Classification c = ClassifyStatus(code);
  if (c.text && !run.SetRowStatus(job, row, c.text)) return false;
  if (c.outcome == Outcome::kPassed && !run.BumpCounters(job, {{StatusCounter::kPassed, +1}})) return false;
  if (c.outcome == Outcome::kFailed && !run.BumpCounters(job, {{StatusCounter::kFailed, +1}})) return false;
  return run.StepProgress(job);
}

bool SubmitOne(SubmitJob& job, int row) {
  const SubmitData& data = *job.data;
  const std::size_t r = static_cast<std::size_t>(row);
  const std::string name = r < data.engines.size() ? data.engines[r] : std::string();
  EngineRow engine;
  bool found = job.WithRun([&](SubmitRun& run) {
    int n = run.engines_.FindEngine(name);
    if (n < 0) {
      run.view_.EngineNotFound(name);
      return false;
    }
    engine = run.engines_.Row(n);
    return true;
  });
  if (!found) return false;
  const CURLSheet& site = data.sheets[static_cast<std::size_t>(job.site_slot)];
  if (FlagsNeedCompany(engine.flags) && (data.pers.company.empty() || site.desc.category == kPersonalCategory)) {
    return job.WithRun([&](SubmitRun& run) {
      return run.BumpCounters(job, {{StatusCounter::kWaiting, -1}, {StatusCounter::kSkipped, +1}});
    });
  }
  SubmitRequest req = ExpandTemplate(engine, data.pers, site, data.urls[static_cast<std::size_t>(job.site)]);
  // The answer's body is never read; redirects are answers too.
  HeadResult answer = SendForHead(req, job.session, job.cancel);
  return job.WithRun([&](SubmitRun& run) { return RecordAnswer(run, job, row, answer); });
}

int SubmitWorker(const std::shared_ptr<SubmitJob>& job) {
  if (job->site < 0 || job->site >= kSiteSlots || !job->data) return 0;
  // Its own client instance, for all of its engines; the receive time-out
  // also bounds each answer's whole head.
  job->session = plat::http::Session(std::to_string(job->id), job->names);
  plat::http::Timeouts timeouts = job->timeouts;
  if (timeouts.head == plat::Millis(0)) timeouts.head = timeouts.receive;
  job->session.set_timeouts(timeouts);
  auto alive = [&] { return job->WithRun([&](SubmitRun& run) { return run.JobAlive(*job); }); };
  for (int row = job->first; row >= job->first && row < job->first + job->count.load(); ++row) {
    if (!alive()) return 0;
    if (!SubmitOne(*job, row)) return 0;
  }
  return 0;
}

}  // namespace listblast
