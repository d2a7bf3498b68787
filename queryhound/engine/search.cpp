/*
 * Runs a search as a set of fetch slots, each taking one job through a state machine. A slot goes
 * from idle to resolving and connecting, then to connected, or to securing (after tunnelling
 * through a proxy for a secure URL), then to receiving, and back to idle once the page is
 * processed. Three sources drive it, all delivered to one window and routed by HandleMessage: a
 * heartbeat timer that steps idle and receiving slots and times out stalled ones, connect and read
 * notifications matched to a slot by its socket, and a name-lookup message per slot. NextJob hands
 * out the next engine, domain and type from cursors shared by all slots, and StepIdle records each
 * finished job, also in history_, before taking the next. Pages go to the hooks, and when no job
 * is left and no slot is busy, Complete writes the report; PlanRequests walks the same job order
 * without any network.
 */
#include "queryhound/engine/search.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <string_view>

#include "queryhound/engine/memory.h"
#include "queryhound/engine/query.h"
#include "queryhound/engine/text.h"

namespace queryhound {

// One lookup-reply message per slot, so a reply names its slot by its message alone; the
// constructor gives slot j entry j, and HandleMessage searches this array.
const std::array<unsigned, kSlotCount> kLookupMessages = {1332, 1333, 1334, 1335, 1336, 1337, 1341, 1342, 1343, 1344,
                                                          1345, 1346, 1348, 1349, 1350, 1351, 1352, 1353, 1354, 1355};

namespace {

// A host made only of digits and dots is used as an address without a lookup, and the empty host
// is not; StepConnecting still checks it when translating.
bool DigitsAndDots(const std::string& host) {
  if (host.empty()) return false;
  return std::all_of(host.begin(), host.end(), [](char c) { return (c >= '0' && c <= '9') || c == '.'; });
}

// Header values never carry a line break into the request.
std::string RemoveLineBreaks(std::string text) {
  text.erase(std::remove_if(text.begin(), text.end(), [](char c) { return c == '\r' || c == '\n'; }), text.end());
  return text;
}

// Start of the host part: after "//", or the whole text without one.
std::size_t HostStart(const std::string& url) {
  std::size_t at = url.find("//");
  return at == std::string::npos ? 0 : at + 2;
}

// The request line of a raw POST ("POST target HTTP 1.0", up to the first
// CR LF) with its target escaped like a GET target: a tab, a space or a
// line break of a template or a domain code never gives a second protocol
// word or a header of its own. Headers and body after it stay as built.
std::string SafePostLine(const std::string& raw) {
  constexpr std::string_view kMethod = "POST ";
  constexpr std::string_view kProtocol = " HTTP 1.0";
  std::size_t line_end = raw.find("\r\n");
  std::string line = raw.substr(0, line_end);
  std::string rest = line_end == std::string::npos ? "" : raw.substr(line_end);
  if (line.rfind(kMethod, 0) != 0) return EscapeControlBytes(line, SpaceRule::kEscape) + rest;
  std::string_view target = std::string_view(line).substr(kMethod.size());
  std::string_view protocol;
  // Example: "POST /cgi?q=a b HTTP 1.0\r\nX: 1" keeps "POST ", escapes only "/cgi?q=a b" and puts
  // back " HTTP 1.0" and the rest. Without that exact suffix the whole line after "POST " counts
  // as the target, and a line not starting with "POST " is escaped whole.
  if (target.size() >= kProtocol.size() && target.substr(target.size() - kProtocol.size()) == kProtocol) {
    protocol = kProtocol;
    target.remove_suffix(kProtocol.size());
  }
  return std::string(kMethod) + EscapeControlBytes(target, SpaceRule::kEscape) + std::string(protocol) + rest;
}

// Reads leading digits only. A value over 65535, or no digits at all, gives 0, which UrlPort turns
// into the scheme's default. Example: "8443" gives 8443, "99999" gives 0.
long ParsePort(const std::string& text) {
  long value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') break;
    value = value * 10 + (c - '0');
    if (value > 65535) return 0;
  }
  return value;
}

// The per-job receive buffer grows by whole steps, zero-filled.
bool Grow(std::string& buffer) {
  TolerateAllocationFailure may_fail;  // "Out of Memory" and a retry, not the end
  try {
    // On bad_alloc the caller shows "Out of Memory" and leaves the slot in its state, so a later
    // step or the abort timeout goes on from there.
    buffer.resize(buffer.size() + kBufferStep, '\0');
    return true;
  } catch (const std::bad_alloc&) {
    return false;
  }
}

// The status text of a secure slot's failed session.
std::string SecureFailureText(const FetchSlot& s) {
  // With no session, or a failure that has no text, the fixed text is shown.
  std::string text = s.tls ? s.tls->failure().message : "";
  return text.empty() ? "Secure Connection Failed" : text;
}

}  // namespace

// Only refused and timed-out connects get words; any other code is shown with the connect message
// number.
std::string ConnectErrorText(int error) {
  if (error == plat::WSAECONNREFUSED) return "Connection Refused";
  if (error == plat::WSAETIMEDOUT) return "Connect Timeout";
  return "Winsock Error " + std::to_string(error) + " (" + std::to_string(kMsgConnect) + ")";
}

std::string SearchRun::UrlHost(const std::string& url) {
  if (url.find("//") == std::string::npos) return url;
  std::size_t start = HostStart(url);
  std::size_t slash = url.find('/', start);
  std::string host = url.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
  std::size_t at = host.find('@');
  if (at != std::string::npos) host = host.substr(at + 1);
  std::size_t colon = host.find(':');
  if (colon != std::string::npos) host.resize(colon);
  return host;
}

int SearchRun::UrlPort(const std::string& url) {
  // Only a ":" inside the host part names a port; one in the path or the
  // query does not.
  const int fallback = IsSecureUrl(url) ? kDefaultHttpsPort : kDefaultHttpPort;
  if (url.find("//") == std::string::npos) return fallback;
  std::size_t start = HostStart(url);
  std::size_t slash = url.find('/', start);
  std::string host = url.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
  std::size_t colon = host.find(':');
  if (colon == std::string::npos) return fallback;
  long port = ParsePort(host.substr(colon + 1));
  return port > 0 ? static_cast<int>(port) : fallback;
}

bool SearchRun::IsSecureUrl(const std::string& url) { return StartsNoCase(url, 0, "https://"); }

std::string SearchRun::BuildRequest(const std::string& url, const std::string& home_page, bool proxy) {
  bool has_slashes = url.find("//") != std::string::npos;
  std::size_t start = HostStart(url);
  std::size_t slash = url.find('/', start);
  // Without "//" the host start is 0, so the path begins at the URL's first "/"; a URL with no
  // path asks for "/".
  std::string path = slash == std::string::npos ? "/" : url.substr(slash);

  if (path.rfind("/POST", 0) == 0) {
    // The filled template already holds request line, headers and body;
    // its request line is filtered as a GET line is.
    std::string raw = SafePostLine(path.substr(1));
    if (proxy) raw = "POST " + url.substr(0, slash) + raw.substr(5);
    return raw;
  }

  // The direct target loses everything from its first ":" on, while the proxy target (the whole
  // URL) does not; both lose a fragment after "#".
  std::size_t colon = path.find(':');
  if (colon != std::string::npos) path.resize(colon);
  std::string target = proxy ? url : path;
  std::size_t hash = target.find('#');
  if (hash != std::string::npos) target.resize(hash);

  std::string req = "GET " + EscapeControlBytes(target, SpaceRule::kEscape) + " HTTP/1.0\r\n";
  // A home page starting with "*" sends no Referer. The Host header is sent only when the URL has
  // a "//" to take the host from.
  if (!home_page.empty() && home_page[0] != '*') req += "Referer: " + RemoveLineBreaks(home_page) + "\r\n";
  req += "Connection: close\r\n";
  req += "User-Agent: Mozilla/4.03 [en] (Win95; I)\r\n";
  if (has_slashes) {
    std::string host = url.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
    req += "Host: " + RemoveLineBreaks(host) + "\r\n";
  }
  req += "Pragma: No-Cache\r\n";
  req += "Accept: image/gif, image/x-xbitmap, image/jpeg, image/pjpeg, */*\r\n";
  req += "Accept-Charset: iso-8859-1,*,utf-8\r\n";
  req += "\r\n\r\n";
  return req;
}

SearchRun::SearchRun(EngineList& engines, DomainList& domains, RunView& view, std::shared_ptr<plat::NameService> names,
                     plat::Hwnd hwnd)
    : engines_(engines), domains_(domains), view_(view), names_(std::move(names)), hwnd_(hwnd) {
  // Without a name service the system's one is used. Without a window the run makes its own, whose
  // procedure passes every message to HandleMessage, and the destructor destroys only that one.
  if (!names_) names_ = plat::system_name_service();
  if (hwnd_ == 0) {
    hwnd_ = plat::create_window([this](plat::Hwnd, unsigned msg, plat::WParam wp, plat::LParam lp) -> plat::LParam {
      return HandleMessage(msg, wp, lp) ? 1 : 0;
    });
    own_window_ = true;
  }
  for (int j = 0; j < kSlotCount; ++j)
    slots_[static_cast<std::size_t>(j)].lookup_message = kLookupMessages[static_cast<std::size_t>(j)];
  // history_index_ needs one entry per slot before StepIdle, RecordJob or Stop index it.
  history_index_.assign(kSlotCount, 0);
}

SearchRun::~SearchRun() {
  // Quietly: the window may be gone already.
  cancelled_ = true;
  // Timer, lookups and sockets are stopped so that no message reaches a destroyed run.
  if (timer_running_) plat::kill_timer(hwnd_, kHeartbeatTimer);
  for (FetchSlot& s : slots_) {
    CloseSocket(s);
    if (s.lookup) names_->cancel(s.lookup);
  }
  if (own_window_) plat::destroy_window(hwnd_);
}

void SearchRun::set_options(const FetchOptions& options) {
  options_ = options;
  // 0 would leave every slot unused and the run endless; below 0 and above
  // 20 are clamped like the preferences do.
  options_.concurrency = std::clamp(options_.concurrency, 1, kSlotCount);
  // A zero heartbeat interval becomes 1 ms, and a proxy port outside 1..65535 becomes the default.
  if (options_.heartbeat_ms == 0) options_.heartbeat_ms = 1;
  if (options_.proxy_port <= 0 || options_.proxy_port > 65535) options_.proxy_port = kDefaultProxyPort;
}

// Only slots below this number are stepped by the heartbeat and matched to sockets, while
// busy_slots counts every slot.
int SearchRun::working_slots() const { return options_.concurrency; }

int SearchRun::busy_slots() const {
  int n = 0;
  for (const FetchSlot& s : slots_) n += s.state != SlotState::kIdle;
  return n;
}

// On opening, the window gets each slot's last line, which SetStatus keeps even while the window
// is closed.
void SearchRun::SetStatusWindowOpen(bool open) {
  status_window_open_ = open;
  if (!open) return;
  for (int j = 0; j < kSlotCount; ++j) {
    const std::string& st = slots_[static_cast<std::size_t>(j)].status;
    if (!st.empty()) view_.ShowSlotStatus(j, st);
  }
  RefreshCount();
}

// ---------------------------------------------------------------------------
// Status lines.

void SearchRun::SetStatus(int j, const std::string& text) {
  // Each line starts with a space and holds at most kStatusWidth characters of the text. Control
  // bytes become spaces, so a status line taken from a page shows on one line. The line also goes
  // to the status bar and to status_changed with the slot index.
  std::string line(1, ' ');
  line.append(text, 0, kStatusWidth);
  for (char& c : line) {
    if (static_cast<unsigned char>(c) < 0x20) c = ' ';
  }
  slots_[static_cast<std::size_t>(j)].status = line;
  if (status_window_open_) view_.ShowSlotStatus(j, line);
  view_.ShowStatus(line);
  RefreshCount();
  if (hooks_.status_changed) hooks_.status_changed(j, line);
}

void SearchRun::SetStatusAll(const std::string& text) {
  std::string line(1, ' ');
  line.append(text, 0, kStatusWidth);
  for (int j = 0; j < kSlotCount; ++j) {
    slots_[static_cast<std::size_t>(j)].status = line;
    if (status_window_open_) view_.ShowSlotStatus(j, line);
  }
  view_.ShowStatus(line);
  RefreshCount();
  // -1 stands for a line meant for every slot.
  if (hooks_.status_changed) hooks_.status_changed(-1, line);
}

void SearchRun::RefreshCount() {
  // Without a result_count hook the count shown is 0.
  long count = hooks_.result_count ? hooks_.result_count() : 0;
  view_.ShowCount(std::to_string(count));
  if (status_window_open_) view_.ShowStatusWindowCount(std::to_string(count));
}

void SearchRun::SetInputsEnabled(bool on) {
  // Web Pages is always available; the others only while a selected engine
  // has the rule.
  view_.EnableInputs(on, SelectedRules(engines_) | WEB);
}

// ---------------------------------------------------------------------------
// Start, Stop, Cancel.

void SearchRun::ResetRunState() {
  // Shared by Start and PlanRequests: resets cursors, counters, history and each engine's
  // progress, and clears each slot's job and buffer. Slot states, sockets and lookups are left to
  // Stop.
  engine_cursor_ = 0;
  domain_cursor_ = 0;
  domain_restriction_used_ = false;
  finished_jobs_ = 0;
  pages_parsed_ = 0;
  markers_appended_ = 0;
  heartbeats_ = 0;
  history_.clear();
  history_index_.assign(kSlotCount, 0);
  for (FetchSlot& s : slots_) {
    s.job = SearchJob();
    s.has_job = false;
    s.ticks = 0;
    s.received = 0;
    s.buffer.clear();
  }
  for (EngineRecord& e : engines_) {
    e.types_done = 0;
    e.current_type = 0;
    e.current_domain.clear();
  }
}

bool SearchRun::Start() {
  // Refused while running.
  if (running_) return false;
  cancelled_ = false;
  complete_ = false;
  settings_ = view_.ReadSettings();
  // The settings and the query are read once per run, with the query cut to kMaxQueryLength, so
  // every job of the run sees the same ones.
  settings_.query = settings_.query.substr(0, kMaxQueryLength);

  for (FetchSlot& s : slots_) s.status.clear();
  running_ = true;
  view_.ShowRunning(true);
  view_.SetWaitCursor(true);
  SetInputsEnabled(false);

  if (hooks_.reset_results) hooks_.reset_results();
  ResetRunState();

  view_.ScrollDomainBox(0);
  view_.SetWaitCursor(false);
  // The run's own window, which lives as long as the run.
  (void)plat::set_timer(hwnd_, kHeartbeatTimer, options_.heartbeat_ms);
  timer_running_ = true;
  (void)plat::post_message(hwnd_, plat::WM_TIMER, kHeartbeatTimer, 0);
  return true;
}

void SearchRun::ReadSettings() {
  // Ignored during a run, so the run's settings stay as Start read them.
  if (running_) return;
  settings_ = view_.ReadSettings();
  settings_.query = settings_.query.substr(0, kMaxQueryLength);
}

void SearchRun::CloseSocket(FetchSlot& s) {
  if (s.tls) {
    // The session goes before its socket; a finished handshake says goodbye.
    if (s.tls->handshake_done()) s.tls->close_notify();
    s.tls.reset();
  }
  if (s.socket != plat::INVALID_SOCKET) {
    plat::close_socket(s.socket);  // also cancels its notifications
    s.socket = plat::INVALID_SOCKET;
  }
}

void SearchRun::Stop() {
  view_.SetWaitCursor(true);
  for (FetchSlot& s : slots_) {
    CloseSocket(s);
    if (s.lookup) {
      names_->cancel(s.lookup);
      s.lookup = 0;
    }
    s.state = SlotState::kIdle;
    s.ticks = 0;
  }
  // Flags are settled after every socket is closed: a parsed job counts as recorded unless the run
  // was cancelled, and each slot's flags are copied into its history entry. The heartbeat timer is
  // left to Cancel and Complete.
  for (std::size_t j = 0; j < slots_.size(); ++j) {
    FetchSlot& s = slots_[j];
    if (!cancelled_ && (s.job.flags & kFlagParsed)) s.job.flags |= kFlagRecorded;
    if (s.has_job && history_index_[j] < history_.size()) history_[history_index_[j]].flags = s.job.flags;
  }
  view_.ShowRunning(false);
  running_ = false;
  SetInputsEnabled(true);
  view_.SetWaitCursor(false);
}

void SearchRun::DropSlotsFrom(int first) {
  // Unlike Stop, this also frees each buffer and clears each status line, and it leaves job flags
  // and history alone; a negative first means all slots.
  for (int j = std::max(first, 0); j < kSlotCount; ++j) {
    FetchSlot& s = slots_[static_cast<std::size_t>(j)];
    CloseSocket(s);
    if (s.lookup) {
      names_->cancel(s.lookup);
      s.lookup = 0;
    }
    s.state = SlotState::kIdle;
    s.ticks = 0;
    ReleaseBuffer(s);
    s.status.clear();
    view_.ShowSlotStatus(j, "");
  }
}

void SearchRun::Cancel() {
  // Set before Stop, so Stop leaves parsed jobs unrecorded. From here on Heartbeat, Step, NextJob,
  // OnConnect and OnRead do nothing, and lookup replies are only cancelled.
  cancelled_ = true;
  if (timer_running_) plat::kill_timer(hwnd_, kHeartbeatTimer);
  timer_running_ = false;
  Stop();
  SetStatusAll("Search Cancelled");
}

void SearchRun::Complete() {
  // A job that ended in another slot since that slot's last idle step is
  // recorded now, so that its failure still reaches the report.
  for (FetchSlot& s : slots_) {
    if (s.has_job && !(s.job.flags & kFlagRecorded)) RecordJob(s);
  }
  SetStatusAll("Hunt Complete");
  plat::kill_timer(hwnd_, kHeartbeatTimer);
  timer_running_ = false;
  complete_ = true;
  // Stop runs after the recording above, so the history gets the final flags, and the report hook
  // runs only once every slot is closed.
  Stop();
  if (hooks_.write_report) hooks_.write_report();
  if (hooks_.open_browser) hooks_.open_browser("report.htm");
}

// ---------------------------------------------------------------------------
// Scheduler.

void SearchRun::TakeJob(SearchJob& job, const EngineRecord& engine) {
  // The job URL starts as the raw request template; FilledUrl fills it in when the slot is
  // connected.
  job = SearchJob();
  job.name = engine.name.substr(0, kMaxJobName);
  job.request_template = engine.request_template;
  job.usenet_template = engine.usenet_template;
  job.home_page = engine.home_page;
  job.profile = engine.profile;
  job.rules = engine.rules;
  job.url = engine.request_template;
  job.kind = JobKind::kEngine;
}

bool SearchRun::NextJob(FetchSlot& slot) {
  if (cancelled_) return false;
  // Built aside: without a next job the slot keeps its finished one.
  SearchJob job;
  // A job from the maker_job hook comes before any engine job, on every call.
  if (hooks_.maker_job && hooks_.maker_job(job)) {
    slot.job = job;
    return true;
  }
  // The cursors belong to the run, so successive calls walk each selected engine, for each its
  // selected domains (or none), and for each the ticked types, one combination per call. Example:
  // engines A and B, domains de and fr, only WEB ticked: the calls give A/de, A/fr, B/de, B/fr and
  // then false, with types_done reset at each change of domain.
  while (true) {
    // 5.1: the next selected engine.
    while (engine_cursor_ < engines_.size() && !engines_[engine_cursor_].selected) {
      ++engine_cursor_;
      domain_cursor_ = 0;
    }
    if (engine_cursor_ >= engines_.size()) return false;
    EngineRecord& engine = engines_[engine_cursor_];

    // 5.2: its next selected domain, if domains are in use.
    TakeJob(job, engine);
    while (domain_cursor_ < domains_.size() && !domains_[domain_cursor_].selected) ++domain_cursor_;
    bool with_domain = domain_cursor_ < domains_.size();
    if (with_domain) {
      job.domain = domains_[domain_cursor_].code;
      engine.current_domain = job.domain;
      domain_restriction_used_ = true;
    } else if (domain_restriction_used_) {
      ++engine_cursor_;  // this engine has used up its domains
      domain_cursor_ = 0;
      continue;
    } else {
      engine.current_domain.clear();
    }

    // 5.3: the type, in order of preference.
    unsigned type = 0;
    // These five types need the engine's rule and the user's tick. WEB needs only the tick and
    // comes last.
    for (unsigned t : {unsigned(USENET), unsigned(SITE), unsigned(URL), unsigned(TITLE), unsigned(LINK)}) {
      if ((engine.rules & t) && !(engine.types_done & t) && (settings_.types & t)) {
        type = t;
        break;
      }
    }
    if (!type && !(engine.types_done & WEB) && (settings_.types & WEB)) type = WEB;

    // 5.4: nothing left for this domain (or this engine).
    if (!type) {
      if (with_domain) {
        ++domain_cursor_;
        engine.types_done = 0;
      } else {
        ++engine_cursor_;
        domain_cursor_ = 0;
      }
      continue;
    }

    // 5.5
    engine.current_type = type;
    // types_done marks the type taken for the current domain, so the next call for this engine
    // moves on to another type.
    engine.types_done |= type;
    job.type = type;
    job.types_done = engine.types_done;
    slot.job = std::move(job);
    return true;
  }
}

// ---------------------------------------------------------------------------
// Heartbeat and slot step.

void SearchRun::Heartbeat() {
  if (cancelled_) return;
  ++heartbeats_;
  // The loop also stops when a step inside it completes the run, since Complete kills the timer.
  for (int j = 0; j < working_slots() && !cancelled_ && timer_running_; ++j) {
    FetchSlot& s = slots_[static_cast<std::size_t>(j)];
    // ticks counts heartbeats since the slot last made progress. Step resets it, except on a
    // receive poll or at the retry count, and a read resets it only when bytes arrive.
    int t = s.ticks;
    s.ticks = t + 1;
    // When ticks reaches kRetryTicks the slot is stepped once more with a retry status. Step keeps
    // ticks at kRetryTicks, so the wait goes on towards kAbortTicks.
    if (t == kRetryTicks - 1) {
      SetStatus(j, "Timeout Error...(Retry)");
      Step(j);
    }
    if (s.ticks < kAbortTicks) {
      // Only idle slots (to take a job) and receiving ones (to poll their socket) are stepped on
      // each beat; the others wait for their notifications.
      if (s.state == SlotState::kIdle || s.state == SlotState::kReceiving) Step(j);
    } else {
      SetStatus(j, "Timeout Error...(Abort)");
      // At the abort limit a slot with data processes what came as its page. A slot without data
      // is flagged timed out, goes idle and takes its next job in the same beat.
      if (s.received > 0) {
        ProcessResponse(j);
        s.ticks = 0;  // the slot starts afresh (next job or redirect)
      } else {
        s.job.flags |= kFlagTimedOut;
        if (s.tls && !s.tls->handshake_done()) {
          // The handshake stalled: the slot's last line says so.
          s.tls->fail_timed_out();
          SetStatus(j, s.tls->failure().message);
        }
        MakeIdle(j);
        Step(j);
      }
    }
  }
}

void SearchRun::Step(int j) {
  // Step reaches itself again through StartLookup and the connect and handshake steps; depth_
  // bounds that nesting, and a call beyond kMaxNesting is dropped.
  if (depth_ > kMaxNesting || cancelled_) return;
  ++depth_;
  FetchSlot& s = slots_[static_cast<std::size_t>(j)];
  // A slot whose socket is gone cannot go on in its state, so it is made idle and takes a job on a
  // later step.
  if (s.socket == plat::INVALID_SOCKET && s.state != SlotState::kIdle) {
    MakeIdle(j);
  } else {
    // Any step except a receive poll or the retry counts as progress and resets the timeout count.
    if (s.ticks != kRetryTicks && s.state != SlotState::kReceiving) s.ticks = 0;
    switch (s.state) {
      case SlotState::kIdle: StepIdle(j); break;
      case SlotState::kResolving: break;  // waits for its lookup message
      case SlotState::kConnecting: StepConnecting(j); break;
      case SlotState::kConnected: StepConnected(j); break;
      case SlotState::kSecuring: StepSecuring(j); break;
      case SlotState::kTunnelling: StepTunnelling(j); break;
      case SlotState::kReceiving: StepReceiving(j); break;
    }
  }
  --depth_;
}

void SearchRun::MakeIdle(int j) {
  // The socket stays open until StepIdle closes it, and the job is recorded there too; only a
  // pending lookup is cancelled here.
  FetchSlot& s = slots_[static_cast<std::size_t>(j)];
  s.state = SlotState::kIdle;
  if (s.lookup) {
    names_->cancel(s.lookup);
    s.lookup = 0;
  }
}

void SearchRun::ReleaseBuffer(FetchSlot& s) {
  // Swapping with an empty string frees the capacity, which clear() would keep.
  std::string().swap(s.buffer);
  s.received = 0;
}

void SearchRun::RecordJob(FetchSlot& s) {
  ++finished_jobs_;
  view_.ScrollDomainBox(finished_jobs_);
  // A job without a parsed page gets a failure marker through the hook, unless its URL is a maker
  // URL or it is not an engine job. kFlagRecorded keeps StepIdle and Complete from recording the
  // same job twice.
  if (!(s.job.flags & kFlagParsed)) {
    bool maker = hooks_.is_maker_url && hooks_.is_maker_url(s.job.url);
    if (!maker && s.job.kind == JobKind::kEngine) {
      ++markers_appended_;
      if (hooks_.append_marker) hooks_.append_marker(s.job);
    }
  }
  s.job.flags |= kFlagRecorded;
  // The index is taken from the address, so s must be an element of slots_.
  std::size_t j = static_cast<std::size_t>(&s - slots_.data());
  if (history_index_[j] < history_.size()) history_[history_index_[j]].flags = s.job.flags;
}

void SearchRun::StepIdle(int j) {
  FetchSlot& s = slots_[static_cast<std::size_t>(j)];
  ReleaseBuffer(s);
  // The finished job is recorded before NextJob overwrites slot.job.
  if (s.has_job && !(s.job.flags & kFlagRecorded)) RecordJob(s);

  if (!NextJob(s)) {
    // This slot already counts as idle here; timer_running_ lets completion happen once, because
    // Complete kills the timer.
    if (timer_running_ && busy_slots() == 0) Complete();
    return;
  }
  s.has_job = true;
  // The slot remembers its history entry, so later changes to the job's flags can be copied into
  // it.
  history_index_[static_cast<std::size_t>(j)] = history_.size();
  history_.push_back(s.job);

  CloseSocket(s);
  s.socket = plat::open_socket();
  if (s.socket == plat::INVALID_SOCKET) {
    SetStatus(j, "Unable to get socket (waiting)");
    return;  // recorded without results at the next idle step
  }
  s.state = SlotState::kResolving;
  StartLookup(j);
}

void SearchRun::StartLookup(int j) {
  FetchSlot& s = slots_[static_cast<std::size_t>(j)];
  if (s.job.url.empty()) return;  // waits in resolving until the heartbeat aborts it
  // Through a proxy the proxy's host is resolved, not the engine's.
  bool proxy = !options_.proxy.empty();
  std::string host = proxy ? options_.proxy : UrlHost(s.job.url);
  SetStatus(j, (proxy ? "Contacting Proxy -> " : "Contacting ") + host);
  // At most one lookup per slot is pending; an older one is cancelled, and OnLookup ignores any
  // reply to it.
  if (s.lookup) {
    names_->cancel(s.lookup);
    s.lookup = 0;
  }
  if (DigitsAndDots(host)) {
    s.address = host.substr(0, kMaxAddressText);
    s.state = SlotState::kConnecting;
    Step(j);
    return;
  }
  s.lookup = names_->lookup_name(host, hwnd_, s.lookup_message);
  // A lookup that cannot start leaves the slot idle without error bits; the job still gets its
  // failure marker, having no parsed page.
  if (s.lookup == 0) MakeIdle(j);
}

void SearchRun::OnLookup(int j, plat::WParam wp, plat::LParam lp) {
  FetchSlot& s = slots_[static_cast<std::size_t>(j)];
  plat::LookupId id = static_cast<plat::LookupId>(wp);
  // A reply with another lookup id, or for a slot that has left resolving, is cancelled and
  // ignored.
  if (id == 0 || id != s.lookup || s.state != SlotState::kResolving) {
    names_->cancel(id);  // a lookup this slot no longer waits for
    return;
  }
  plat::LookupResult result;
  bool have = names_->take_result(id, result);
  s.lookup = 0;
  if (have && plat::lookup_error(lp) == 0 && result.ok()) {
    s.address = result.first_address().substr(0, kMaxAddressText);
    s.state = SlotState::kConnecting;
    Step(j);
  } else {
    SetStatus(j, "Host Not Found");
    MakeIdle(j);
    // A failed lookup sets both the unreachable bit and the error bit.
    s.job.flags |= kFlagUnreachable | kFlagError;
  }
}

void SearchRun::StepConnecting(int j) {
  FetchSlot& s = slots_[static_cast<std::size_t>(j)];
  bool proxy = !options_.proxy.empty();
  int port = proxy ? options_.proxy_port : UrlPort(s.job.url);
  std::uint32_t addr = plat::inet_addr(s.address);
  if (addr == plat::kAddrNone) {
    SetStatus(j, "Address translation error");
    MakeIdle(j);
    return;
  }
  // Connect notifications are requested before the connect starts, so a quick outcome is not
  // missed; a failure here is shown, but the connect still goes ahead.
  if (plat::async_select(s.socket, hwnd_, kMsgConnect, plat::FD_CONNECT) != 0) {
    SetStatus(j, "Winsock Error " + std::to_string(plat::last_socket_error()) + " (" + std::to_string(s.socket) + ")");
  }
  if (plat::connect_socket(s.socket, addr, static_cast<std::uint16_t>(port)) != 0) {
    int err = plat::last_socket_error();
    if (err == plat::WSAEWOULDBLOCK) return;                              // 1224 tells the outcome
    if (err == plat::WSAEALREADY || err == plat::WSAEINPROGRESS) return;  // a retry while the connect goes on
    (void)plat::async_select(s.socket, hwnd_, 0, 0);                      // cancels; fails only for a socket not open
    SetStatus(j, "Connect Failed");
    MakeIdle(j);
    // A refused connect replaces any earlier timeout bit with the connect-failed bit.
    s.job.flags &= ~unsigned(kFlagTimedOut);
    s.job.flags |= kFlagConnectFailed;
  }
}

std::string SearchRun::FilledUrl(FetchSlot& s) {
  if (s.job.kind != JobKind::kEngine) return s.job.url;  // maker-server jobs go unchanged
  QueryTarget target;
  target.profile = s.job.profile;
  target.type = s.job.type;
  target.domain = s.job.domain;
  target.home_page = s.job.home_page;
  // The job's profile, type, domain and home page choose how the template is filled with the run's
  // query, mode and hit count.
  return FillTemplate(s.job.url, target, settings_.query, settings_.mode, settings_.hits);
}

void SearchRun::StepConnected(int j) {
  FetchSlot& s = slots_[static_cast<std::size_t>(j)];
  bool proxy = !options_.proxy.empty();
  s.job.url = FilledUrl(s);
  // Through a proxy's tunnel the request goes to the engine's server itself.
  std::string request = BuildRequest(s.job.url, s.job.home_page, proxy && !s.tls);

  SetStatus(j, "Requesting Object Header");
  // Reads are armed before sending, so the first reply is announced; the state stays connected
  // until OnRead moves it to receiving.
  if (plat::async_select(s.socket, hwnd_, kMsgRead, plat::FD_READ) != 0) {
    SetStatus(j, "Winsock Error " + std::to_string(plat::last_socket_error()));
  }
  std::string failure;
  if (!SendRequest(s, request, failure)) {
    SetStatus(j, "Request send Failed (" + failure + ")");
    (void)plat::async_select(s.socket, hwnd_, 0, 0);  // cancels; fails only for a socket not open
    MakeIdle(j);
    return;
  }
  SetStatus(j, proxy ? "Connected to Proxy Server" : "Connected to " + s.job.name);
}

bool SearchRun::SendRequest(FetchSlot& s, const std::string& request, std::string& failure) {
  std::size_t sent = 0;
  if (!s.tls) {
    while (sent < request.size()) {
      long n = plat::send_socket(s.socket, request.data() + sent, request.size() - sent);
      // A send that returns 0 or less ends the loop. The request fails unless every byte went out,
      // and the failure text is the socket error number.
      if (n <= 0) break;
      sent += static_cast<std::size_t>(n);
    }
    if (sent == request.size()) return true;
    failure = std::to_string(plat::last_socket_error());
    return false;
  }
  // Through the session: like the plain send, a write that would block
  // fails the request (it is a few hundred bytes on a fresh connection).
  while (sent < request.size()) {
    std::size_t n = 0;
    plat::tls::Step step = s.tls->write(request.data() + sent, request.size() - sent, n);
    if (step != plat::tls::Step::kDone || n == 0) {
      failure = step == plat::tls::Step::kFailed ? s.tls->failure().message : std::to_string(plat::WSAEWOULDBLOCK);
      return false;
    }
    sent += n;
  }
  return true;
}

// ---------------------------------------------------------------------------
// Secure slots.

bool SearchRun::AwaitSecure(FetchSlot& s, plat::tls::Step step) {
  // The session reads the descriptor itself, so the read notification is
  // armed again by selecting anew.
  long events = plat::FD_READ;
  if (step == plat::tls::Step::kWantWrite) events |= plat::FD_WRITE;
  if (plat::async_select(s.socket, hwnd_, kMsgRead, events) != 0) return false;
  // Returns false when arming fails; a write notification is asked for only when the session wants
  // to write.
  return step != plat::tls::Step::kWantWrite || plat::want_write_notification(s.socket) == 0;
}

void SearchRun::StartSecuring(int j) {
  FetchSlot& s = slots_[static_cast<std::size_t>(j)];
  // The session gets the engine's host from the job URL, also when the socket leads into a proxy's
  // tunnel.
  std::string host = UrlHost(s.job.url);
  s.tls = std::make_unique<plat::tls::Session>(plat::socket_descriptor(s.socket), host);
  s.state = SlotState::kSecuring;
  SetStatus(j, "Securing Connection to " + host);
  // The first handshake step runs at once, and the rest follow the read notifications.
  Step(j);
}

void SearchRun::StartTunnel(int j) {
  FetchSlot& s = slots_[static_cast<std::size_t>(j)];
  std::string host = UrlHost(s.job.url);
  // The CONNECT target is the engine's host and port, with line breaks removed so the host cannot
  // add headers.
  std::string target = RemoveLineBreaks(host) + ":" + std::to_string(UrlPort(s.job.url));
  // The state changes before the send, so the proxy's reply reaches StepTunnelling through OnRead.
  s.state = SlotState::kTunnelling;
  SetStatus(j, "Securing Connection to " + host);
  if (plat::async_select(s.socket, hwnd_, kMsgRead, plat::FD_READ) != 0) {
    SetStatus(j, "Winsock Error " + std::to_string(plat::last_socket_error()));
  }
  std::string failure;
  if (!SendRequest(s, "CONNECT " + target + " HTTP/1.0\r\nHost: " + target + "\r\n\r\n", failure)) {
    SetStatus(j, "Request send Failed (" + failure + ")");
    (void)plat::async_select(s.socket, hwnd_, 0, 0);  // cancels; fails only for a socket not open
    MakeIdle(j);
  }
}

void SearchRun::StepTunnelling(int j) {
  // The proxy's answer goes into the receive buffer (received stays 0):
  // nothing follows it before the handshake starts, as the client speaks
  // first in TLS.
  FetchSlot& s = slots_[static_cast<std::size_t>(j)];
  char chunk[kReadChunk];
  std::size_t end = std::string::npos;
  // Reads until the blank line that ends the answer, or until kMaxTunnelAnswer bytes. A partial
  // answer stays in the buffer for the next notification.
  while (end == std::string::npos && s.buffer.size() < kMaxTunnelAnswer) {
    long n = plat::recv_socket(s.socket, chunk, sizeof chunk);
    if (n < 0 && plat::last_socket_error() == plat::WSAEWOULDBLOCK) return;  // the rest comes with 1225
    if (n <= 0) break;                                                       // closed or broken before the answer's end
    s.buffer.append(chunk, static_cast<std::size_t>(n));
    end = s.buffer.find("\r\n\r\n");
  }
  std::string line = s.buffer.substr(0, s.buffer.find_first_of("\r\n"));
  ReleaseBuffer(s);
  // "HTTP/1.x 200", with or without a reason after it.
  std::size_t code = line.find(' ');
  // Example: "HTTP/1.0 200 Connection established" opens the tunnel. "HTTP/1.1 2000 x", an answer
  // cut before its blank line or a socket closed early does not.
  bool open = end != std::string::npos && line.rfind("HTTP/", 0) == 0 && code != std::string::npos &&
              line.compare(code, 4, " 200") == 0 && (line.size() == code + 4 || line[code + 4] == ' ');
  if (!open) {
    // Refused (or no answer): as a page with another status.
    SetStatus(j, "Request Error (" + line.substr(0, 30) + ")");
    // No error bit is set; the job still ends without a parsed page and so gets its failure
    // marker.
    MakeIdle(j);
    return;
  }
  StartSecuring(j);
}

void SearchRun::StepSecuring(int j) {
  FetchSlot& s = slots_[static_cast<std::size_t>(j)];
  plat::tls::Step step = s.tls ? s.tls->handshake() : plat::tls::Step::kFailed;
  switch (step) {
    case plat::tls::Step::kDone:
      // A finished handshake sends the request at once, through the session.
      s.state = SlotState::kConnected;
      Step(j);
      return;
    case plat::tls::Step::kWantRead:
    case plat::tls::Step::kWantWrite:
      // When the notifications cannot be armed, the case falls through to the failure handling
      // below.
      if (AwaitSecure(s, step)) return;
      SetStatus(j, "Winsock Error " + std::to_string(plat::last_socket_error()));
      break;
    case plat::tls::Step::kClosed:
    case plat::tls::Step::kFailed:
      // Refused like a connect: the fault's text, the error flag, the next job.
      SetStatus(j, SecureFailureText(s));
      break;
  }
  MakeIdle(j);
  s.job.flags |= kFlagError;
}

void SearchRun::StepReceivingSecure(int j) {
  // Each read takes at most one piece, but the session may hold decrypted
  // bytes that no notification will announce: read until it has none.
  FetchSlot& s = slots_[static_cast<std::size_t>(j)];
  const std::size_t before = s.received;
  plat::tls::Step step = plat::tls::Step::kDone;
  while (s.received <= kMaxPageBytes) {
    // At least kBufferSlack free bytes are kept past received before each read. When growing
    // fails, the slot keeps its state and the abort timeout later processes what came.
    if (s.buffer.size() < s.received + kBufferSlack && !Grow(s.buffer)) {
      SetStatus(j, "Out of Memory");
      return;
    }
    std::size_t n = 0;
    step = s.tls->read(s.buffer.data() + s.received, kReadChunk, n);
    // A read that would wait, or one giving no bytes, ends the loop, and its step decides what
    // follows.
    if (step != plat::tls::Step::kDone || n == 0) break;
    s.job.flags &= ~unsigned(kFlagTimedOut);
    s.ticks = 0;
    s.received += n;
  }
  if (s.received > kMaxPageBytes) step = plat::tls::Step::kClosed;  // the page is cut here
  switch (step) {
    // The page is not finished: any progress is shown and the slot waits for the next
    // notification.
    case plat::tls::Step::kDone:
    case plat::tls::Step::kWantRead:
    case plat::tls::Step::kWantWrite:
      if (s.received > before) SetStatus(j, "Downloading: " + std::to_string(s.received));
      if (!AwaitSecure(s, step)) SetStatus(j, "Winsock Error " + std::to_string(plat::last_socket_error()));
      return;
    case plat::tls::Step::kFailed:
      // A broken stream: what came so far is the page, as after a read error.
      SetStatus(j, SecureFailureText(s));
      if (s.received == 0) {
        MakeIdle(j);
        return;
      }
      ProcessResponse(j);
      return;
    case plat::tls::Step::kClosed: break;
  }
  s.job.flags &= ~unsigned(kFlagTimedOut);
  s.ticks = 0;
  // A closed stream with no bytes is no page: the slot goes idle and the job gets its failure
  // marker.
  if (s.received == 0) {
    MakeIdle(j);
    return;
  }
  SetStatus(j, "Transferred " + std::to_string(s.received) + " Bytes");
  ProcessResponse(j);
}

void SearchRun::StepReceiving(int j) {
  FetchSlot& s = slots_[static_cast<std::size_t>(j)];
  if (s.tls) {
    StepReceivingSecure(j);
    return;
  }
  if (s.buffer.size() < s.received + kBufferSlack && !Grow(s.buffer)) {
    SetStatus(j, "Out of Memory");
    return;
  }
  char chunk[kReadChunk];
  // One chunk per step; the next chunk is read on the next notification or heartbeat.
  long n = plat::recv_socket(s.socket, chunk, sizeof chunk);
  if (n < 0) {
    int err = plat::last_socket_error();
    // Nothing to read yet, so a later notification or heartbeat polls again.
    if (err == plat::WSAEWOULDBLOCK) return;
    SetStatus(j, "Winsock Error (" + std::to_string(err) + ")");
    if (s.received == 0) {
      MakeIdle(j);
      return;
    }
    ProcessResponse(j);
    return;
  }
  // Any read that did not fail, even one of 0 bytes, clears the timeout state.
  s.job.flags &= ~unsigned(kFlagTimedOut);
  s.ticks = 0;
  std::memcpy(s.buffer.data() + s.received, chunk, static_cast<std::size_t>(n));
  s.received += static_cast<std::size_t>(n);
  // n == 0 is the peer's close and ends the page; a read that takes the page past kMaxPageBytes
  // ends it too, cut there.
  if (n > 0 && s.received <= kMaxPageBytes) {
    SetStatus(j, "Downloading: " + std::to_string(s.received));
    return;
  }
  if (s.received == 0) {
    MakeIdle(j);
    return;
  }
  SetStatus(j, "Transferred " + std::to_string(s.received) + " Bytes");
  ProcessResponse(j);
}

void SearchRun::ProcessResponse(int j) {
  FetchSlot& s = slots_[static_cast<std::size_t>(j)];
  // The heartbeat steps only idle and receiving slots, and OnRead only connected and receiving
  // ones, so the hooks run undisturbed until MakeIdle below.
  s.state = SlotState::kResolving;  // nothing else drives the slot meanwhile
  // The receive buffer itself becomes the page text: the parser works on
  // it in place, no copy of the page is made.
  std::string text = std::move(s.buffer);
  text.resize(s.received);
  ReleaseBuffer(s);
  std::string head = text.substr(0, kResponseHead);

  // Any "302" in the first kResponseHead bytes counts as a redirect, and the new address is taken
  // from anywhere in the text.
  const bool moved = head.find("302") != std::string::npos;
  // The new address begins at the first "http:" or "https:".
  const std::size_t http = moved ? std::min(FindNoCase(text, "http:"), FindNoCase(text, "https:")) : std::string::npos;
  // The redirect reuses the job with a new socket and lookup, up to kMaxRedirects per job, and the
  // slot stays resolving for StartLookup.
  if (moved && http != std::string::npos && s.job.redirects < kMaxRedirects) {
    std::size_t end = text.find_first_of("\r\n", http);
    std::string location = text.substr(http, end == std::string::npos ? std::string::npos : end - http);
    while (!location.empty() && IsSpace(location.back())) location.pop_back();
    s.job.url = location;
    ++s.job.redirects;
    CloseSocket(s);
    s.socket = plat::open_socket();
    if (s.socket == plat::INVALID_SOCKET) {
      SetStatus(j, "Unable to get socket (waiting)");
      MakeIdle(j);
      return;
    }
    StartLookup(j);
    return;
  }

  // A 302 that was not followed (no address, or the redirect limit reached) is handled here like a
  // 200 page.
  if (head.find("200 ") != std::string::npos || head.find("302") != std::string::npos) {
    switch (s.job.kind) {
      case JobKind::kDownload:
        if (hooks_.save_download) hooks_.save_download(s.job, text);
        break;
      case JobKind::kNews:
        if (hooks_.news_reply) hooks_.news_reply(s.job, text);
        break;
      case JobKind::kEngine:
        SetStatus(j, head);
        ++pages_parsed_;
        if (hooks_.parse_page) hooks_.parse_page(s.job, text);
        // Only engine pages set kFlagParsed; RecordJob appends failure markers only for engine
        // jobs, so downloads and news replies need no such bit.
        s.job.flags |= kFlagParsed;
        break;
    }
    MakeIdle(j);
    return;
  }

  // Any other status shows its first line, cut to 30 characters. No error bit is set, so the job
  // is recorded as one without a page.
  std::string status_line = text.substr(0, text.find_first_of("\r\n")).substr(0, 30);
  SetStatus(j, "Request Error (" + status_line + ")");
  MakeIdle(j);
}

// ---------------------------------------------------------------------------
// Notifications.

int SearchRun::FindSlotBySocket(plat::Socket sock) const {
  // Only working slots are searched; a notification for any other socket is dropped by its caller.
  if (sock == plat::INVALID_SOCKET) return -1;
  for (int j = 0; j < working_slots(); ++j) {
    if (slots_[static_cast<std::size_t>(j)].socket == sock) return j;
  }
  return -1;
}

void SearchRun::OnConnect(plat::WParam wp, plat::LParam lp) {
  int j = FindSlotBySocket(static_cast<plat::Socket>(wp));
  if (j < 0) return;
  FetchSlot& s = slots_[static_cast<std::size_t>(j)];
  if (s.state != SlotState::kConnecting) return;  // already connected, or given up
  int err = plat::socket_error(lp);
  // A secure URL starts the handshake directly, or through a proxy after a CONNECT tunnel; a plain
  // URL sends its request at once.
  if (err == 0 && IsSecureUrl(s.job.url)) {
    if (options_.proxy.empty()) {
      StartSecuring(j);
    } else {
      StartTunnel(j);
    }
    return;
  }
  if (err == 0) {
    s.state = SlotState::kConnected;
    Step(j);
    return;
  }
  SetStatus(j, ConnectErrorText(err));
  MakeIdle(j);
  s.job.flags |= kFlagError;
}

void SearchRun::OnRead(plat::WParam wp, plat::LParam lp) {
  int j = FindSlotBySocket(static_cast<plat::Socket>(wp));
  if (j < 0) return;
  FetchSlot& s = slots_[static_cast<std::size_t>(j)];
  if (s.state == SlotState::kSecuring || s.state == SlotState::kTunnelling) {
    Step(j);  // the handshake goes on; its own failure tells of an error
    return;
  }
  // Other states have nothing to read. An error carried by the notification is shown, and the
  // receive step that follows meets it in its own read.
  if (s.state != SlotState::kConnected && s.state != SlotState::kReceiving) return;
  int err = plat::socket_error(lp);
  if (err != 0) SetStatus(j, "Winsock Error " + std::to_string(err) + " (" + std::to_string(kMsgRead) + ")");
  s.state = SlotState::kReceiving;
  Step(j);
}

bool SearchRun::HandleMessage(unsigned msg, plat::WParam wp, plat::LParam lp) {
  // Returns true for every message that belongs to the run, even one ignored after a cancel, and
  // false for any other, such as a foreign timer id.
  if (msg == plat::WM_TIMER) {
    if (wp != kHeartbeatTimer) return false;
    if (timer_running_ && !cancelled_) Heartbeat();
    return true;
  }
  if (msg == kMsgConnect) {
    if (!cancelled_) OnConnect(wp, lp);
    return true;
  }
  if (msg == kMsgRead) {
    if (!cancelled_) OnRead(wp, lp);
    return true;
  }
  for (int j = 0; j < kSlotCount; ++j) {
    if (msg == kLookupMessages[static_cast<std::size_t>(j)]) {
      // After a cancel a lookup reply is only cancelled, which drops its result.
      if (cancelled_) {
        names_->cancel(static_cast<plat::LookupId>(wp));
      } else {
        OnLookup(j, wp, lp);
      }
      return true;
    }
  }
  return false;
}

// ---------------------------------------------------------------------------
// Dry run.

std::vector<SearchRun::PlannedRequest> SearchRun::PlanRequests(const RunSettings& settings) {
  // Walks NextJob on a scratch slot with the given settings, without sockets or lookups, and
  // returns each job with its filled URL, host, port and request. It shares ResetRunState,
  // settings_ and history_ with a live run, so it returns an empty plan while a run is going and
  // leaves that state as its walk ended.
  std::vector<PlannedRequest> plan;
  if (running_) return plan;
  settings_ = settings;
  settings_.query = settings_.query.substr(0, kMaxQueryLength);
  cancelled_ = false;
  ResetRunState();
  bool proxy = !options_.proxy.empty();
  FetchSlot scratch;
  while (NextJob(scratch)) {
    PlannedRequest p;
    scratch.job.url = FilledUrl(scratch);
    p.job = scratch.job;
    p.host = proxy ? options_.proxy : UrlHost(scratch.job.url);
    p.port = proxy ? options_.proxy_port : UrlPort(scratch.job.url);
    // Secure URLs get the direct target form, because a live run sends them through a tunnel.
    p.request = BuildRequest(scratch.job.url, scratch.job.home_page, proxy && !IsSecureUrl(scratch.job.url));
    history_.push_back(scratch.job);
    plan.push_back(std::move(p));
  }
  return plan;
}

}  // namespace queryhound
