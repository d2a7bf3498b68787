// SubmitWorker: one worker's walk over its slice of the engine list, one
// request per engine (see submit_run.h).
#include <string>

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

// Sends the request without reading the body (redirects are not followed)
// and puts the answer's status code into `code`. False on a transport
// error, with `error` set to its text.
bool SendRequest(plat::http::Session& session, const SubmitRequest& req, int& code, std::string& error) {
  plat::http::Connection conn = session.connect(req.host, req.port);
  plat::http::RequestFlags flags;
  flags.follow_redirects = false;
  flags.no_cache = true;
  plat::http::Request request = conn.open_request(VerbName(req.verb), req.object, req.referer.value_or(""), flags);
  bool sent = request.send(req.headers, req.verb == Verb::kPost ? req.body : std::string());
  if (sent) {
    code = request.status_code();  // the body is never read
  } else {
    error = TransportErrorText(request.error());
  }
  request.close();
  return sent;
}

}  // namespace

bool SubmitOne(SubmitRun& run, SubmitJob& job, plat::http::Session& session, int row) {
  const SubmitData& data = *job.data;
  const std::size_t r = static_cast<std::size_t>(row);
  const std::string name = r < data.engines.size() ? data.engines[r] : std::string();
  int n = run.engines_.FindEngine(name);
  if (n < 0) {
    run.view_.EngineNotFound(name);
    return false;
  }
  EngineRow engine = run.engines_.Row(n);
  const CURLSheet& site = data.sheets[static_cast<std::size_t>(job.site_slot)];
  if (FlagsNeedCompany(engine.flags) && (data.pers.company.empty() || site.desc.category == kPersonalCategory))
    return run.BumpCounters(job, {{StatusCounter::kWaiting, -1}, {StatusCounter::kSkipped, +1}});

  SubmitRequest req = ExpandTemplate(engine, data.pers, site, data.urls[static_cast<std::size_t>(job.site)]);
  session.set_timeouts(run.settings_.timeouts);
  int code = kTransportErrorStatus;
  std::string error;
  if (!SendRequest(session, req, code, error)) {
    if (!run.SetRowStatus(job, row, error)) return false;
    if (!run.BumpCounters(job, {{StatusCounter::kFailed, +1}})) return false;
  }
  if (!run.BumpCounters(job, {{StatusCounter::kWaiting, -1}})) return false;
  Classification c = ClassifyStatus(code);
  if (c.text && !run.SetRowStatus(job, row, c.text)) return false;
  if (c.outcome == Outcome::kPassed && !run.BumpCounters(job, {{StatusCounter::kPassed, +1}})) return false;
  if (c.outcome == Outcome::kFailed && !run.BumpCounters(job, {{StatusCounter::kFailed, +1}})) return false;
  return run.StepProgress(job);
}

int SubmitWorker(SubmitJob* job) {
  SubmitRun& run = *job->run;
  if (job->site < 0 || job->site >= kSiteSlots || !job->data) return 0;
  plat::http::Session session(std::to_string(job->id), run.settings_.names);
  if (!run.JobAlive(*job)) return 0;
  for (int row = job->first; row >= job->first && row < job->first + job->count.load(); ++row) {
    if (!run.JobAlive(*job)) return 0;
    if (!SubmitOne(run, *job, session, row)) return 0;
  }
  return 0;
}

}  // namespace listblast
