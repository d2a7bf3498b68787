// The search run ("hunt") and its fetch engine.
//
// A hunt asks every selected engine every ticked kind of search for every
// selected domain. There is no worker thread: twenty FetchSlots are moved
// through a small state machine by the window's message loop --
//
//   heartbeat timer 1227     ticks every slot, starts new jobs, retries
//                            and aborts slots that make no progress;
//   message 1224             a slot's non-blocking connect finished;
//   message 1225             a slot's socket has data (or was closed);
//   messages 1332..1355      a slot's host lookup finished.
//
//   idle -> resolving -> connecting -> connected -> receiving -> idle
//                            |     \-> securing -/          (https://)
//                            \-> tunnelling -/    (https:// by a proxy)
//
// Each slot sends one HTTP/1.0 GET (or the raw POST an engine's template
// holds), reads the answer in 228-byte pieces until the server closes,
// follows a 302 and hands a "200 "/"302" page to the page parser. An
// https:// job runs the same way over a TLS session (platform/tls.h) on the
// slot's socket: after the connect the slot is "securing" while the
// handshake goes on, driven by the same read (and write) notifications;
// a certificate fault ends the job as a refused connect does, and a
// handshake that stalls is ended by the heartbeat like any other slot.
// Through a proxy an https:// job first asks the proxy for a tunnel
// (CONNECT host:port) and then runs the session through it, so that the
// proxy sees neither the request nor the page. When no
// job is left and every slot is idle the hunt is complete: the report is
// written and opened. All of it runs on the thread that owns the run.
//
// What a run shows goes to the main window through RunView (the status
// line, the result count, Start and Cancel, the search inputs, the "Limit
// to Domain:" box) and, while it is open, to the status window's twenty
// slot lines. What it does with a page, a failed job and a
// finished hunt goes through RunHooks, so the parser and the report writer
// plug in from their own files.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/loop.h"
#include "platform/names.h"
#include "platform/socket.h"
#include "platform/tls.h"
#include "queryhound/engine/engines.h"

namespace queryhound {

// Slots and messages.
constexpr int kSlotCount = 20;
constexpr unsigned kHeartbeatTimer = 1227;
constexpr unsigned kMsgConnect = 1224;
constexpr unsigned kMsgRead = 1225;
extern const std::array<unsigned, kSlotCount> kLookupMessages;

// Sizes and limits of the fetch engine.
constexpr std::size_t kReadChunk = 228;        // one read
constexpr std::size_t kBufferStep = 2048;      // receive buffer growth
constexpr std::size_t kBufferSlack = 300;      // grow when less is free
constexpr std::size_t kMaxPageBytes = 500000;  // a page is cut after this
constexpr std::size_t kMaxAddressText = 19;    // dotted address text
constexpr std::size_t kStatusWidth = 80;       // after the leading space
constexpr std::size_t kMaxJobName = 50;
constexpr std::size_t kResponseHead = 100;  // status line and first headers
constexpr int kRetryTicks = 10;             // heartbeats without progress
constexpr int kAbortTicks = 21;
constexpr int kMaxNesting = 20;    // slot step re-entrancy
constexpr int kMaxRedirects = 10;  // per job; then taken as a page
constexpr unsigned kDefaultHeartbeatMs = 2000;
constexpr int kDefaultProxyPort = 8080;
constexpr int kDefaultHttpPort = 80;
constexpr int kDefaultHttpsPort = 443;
constexpr std::size_t kMaxTunnelAnswer = 4096;  // a proxy's answer to CONNECT

// Job flags. 2, 8, 256 and 1024 are the error flags the report prints.
enum JobFlag : unsigned {
  kFlagConnectFailed = 2,
  kFlagRecorded = 4,
  kFlagError = 8,
  kFlagUnreachable = 256,
  kFlagTimedOut = 1024,
  kFlagParsed = 2048,
};

enum class JobKind { kEngine, kNews, kDownload };

struct SearchJob {
  // Copied from the engine.
  std::string name;  // at most 50 characters
  std::string request_template;
  std::string usenet_template;
  std::string home_page;
  int profile = 0;
  unsigned rules = 0;
  unsigned types_done = 0;
  // The request.
  std::string url;     // the template, then the filled URL, then a redirect's target
  unsigned type = 0;   // one SearchType bit
  std::string domain;  // "" = none
  JobKind kind = JobKind::kEngine;
  unsigned flags = 0;
  int redirects = 0;
};

// kSecuring: an https:// slot's TLS handshake, between connecting and
// connected; kTunnelling: before it, a proxy's answer to CONNECT.
enum class SlotState : int {
  kIdle = 0,
  kResolving = 10,
  kConnecting = 1,
  kConnected = 2,
  kSecuring = 3,
  kReceiving = 4,
  kTunnelling = 5,
};

struct FetchSlot {
  plat::Socket socket = plat::INVALID_SOCKET;
  SlotState state = SlotState::kIdle;
  int ticks = 0;
  SearchJob job;
  bool has_job = false;  // job holds a job taken from the scheduler
  unsigned lookup_message = 0;
  plat::LookupId lookup = 0;  // the host lookup in flight, 0 when none
  std::string address;        // dotted IPv4 text
  std::string buffer;         // receive buffer; its size is the capacity
                              // (handed to the parser as the page text)
  std::size_t received = 0;
  std::string status;  // latest status line (leading space included)
  // The TLS session of an https:// job from its connect on (or from the
  // proxy's tunnel on); null for http://.
  std::unique_ptr<plat::tls::Session> tls;
};

// What the run reads from the window at Start.
struct RunSettings {
  std::string query;
  MatchMode mode = kMatchAll;
  long hits = 10;
  unsigned types = WEB;  // ticked type boxes
};

// What comes from the preferences ("timeout=", "packcount=", "proxy=", "port=").
struct FetchOptions {
  unsigned heartbeat_ms = kDefaultHeartbeatMs;
  int concurrency = kSlotCount;
  std::string proxy;  // "" = no proxy
  int proxy_port = kDefaultProxyPort;
};

// The window side of a run, in the run's own terms (the window maps them
// to its controls; queryhound/ui/controls.h has the ids).
class RunView {
 public:
  virtual ~RunView() = default;
  // Query, match mode, hits and ticked types, as the window shows them.
  virtual RunSettings ReadSettings() = 0;
  // The main window's status line (the latest of any slot) and result count.
  virtual void ShowStatus(const std::string& line) = 0;
  virtual void ShowCount(const std::string& count) = 0;
  // A run started (Start reads "Status", Cancel is enabled) or ended.
  virtual void ShowRunning(bool running) = 0;
  // The inputs a run must not change (match mode, hits, domain edit and
  // clear, type boxes): enabled when `on`, the type boxes only for the
  // SearchType bits in `available_types`.
  virtual void EnableInputs(bool on, unsigned available_types) = 0;
  // The status window's line of slot `slot` (0..19) and its count, only
  // called while that window is open.
  virtual void ShowSlotStatus(int slot, const std::string& line) = 0;
  virtual void ShowStatusWindowCount(const std::string& count) = 0;
  // First visible line of the "Limit to Domain:" box.
  virtual void ScrollDomainBox(int first_line) = 0;
  virtual void SetWaitCursor(bool on) = 0;
};

// What the run does with pages, failed jobs and a finished hunt. Empty
// functions are skipped (the run still counts pages and markers).
struct RunHooks {
  // Start: empty the result list and its view, clear the per-engine
  // counters and the duplicate set.
  std::function<void()> reset_results;
  // A received "200 "/"302" page of an engine job (text with headers; the
  // parser may write into it).
  std::function<void(const SearchJob&, std::string& text)> parse_page;
  // A job that ended without a parsed page: append its failure marker.
  std::function<void(const SearchJob&)> append_marker;
  // The hunt is complete: write "report.htm", then open it.
  std::function<void()> write_report;
  std::function<void(const std::string& target)> open_browser;
  // Results so far, for the count box.
  std::function<long()> result_count;
  // The maker-server jobs ahead of the engines (news request, downloads).
  // Fill the job and return true to hand out one of them.
  std::function<bool(SearchJob&)> maker_job;
  std::function<bool(const std::string& url)> is_maker_url;
  std::function<void(const SearchJob&, std::string& text)> news_reply;
  std::function<void(const SearchJob&, std::string& text)> save_download;
  // Every status change of slot j (-1: all slots).
  std::function<void(int slot, const std::string& status)> status_changed;
};

class SearchRun {
 public:
  // `hwnd`: the window whose messages drive the run (its procedure must
  // pass them to HandleMessage); 0 makes a window of the run's own.
  SearchRun(EngineList& engines, DomainList& domains, RunView& view, std::shared_ptr<plat::NameService> names,
            plat::Hwnd hwnd = 0);
  ~SearchRun();
  SearchRun(const SearchRun&) = delete;
  SearchRun& operator=(const SearchRun&) = delete;

  void set_options(const FetchOptions& options);
  const FetchOptions& options() const { return options_; }
  RunHooks& hooks() { return hooks_; }
  // The status window opened (true) or closed; while open it gets every
  // status line, and when it opens it shows each slot's last one.
  void SetStatusWindowOpen(bool open);

  // The Start button while no run is active. False when a run is active.
  bool Start();
  // Reads the window's settings into the run again (before "Full >" and
  // "Brief>" write the report). Ignored while a run is active.
  void ReadSettings();
  // The Cancel button.
  void Cancel();
  // Closes every socket and resets the slots (after completion, on Cancel
  // and when the window closes).
  void Stop();
  // Fewer connections: slots `first` to the last get an empty status and
  // their sockets are closed (their jobs are dropped).
  void DropSlotsFrom(int first);

  // The run's messages; true when the message was one of them.
  bool HandleMessage(unsigned msg, plat::WParam wp, plat::LParam lp);

  // Dry run: the jobs in scheduler order and each one's exact request
  // bytes, without connecting anywhere.
  struct PlannedRequest {
    SearchJob job;
    std::string host;  // where the request would go
    int port = 80;
    std::string request;  // bytes that would be sent
  };
  std::vector<PlannedRequest> PlanRequests(const RunSettings& settings);

  // State, for the window, the command line and tests.
  bool running() const { return running_; }
  bool cancelled() const { return cancelled_; }
  bool complete() const { return complete_; }
  bool heartbeat_running() const { return timer_running_; }
  bool domain_restricted() const { return domain_restriction_used_; }
  MatchMode mode() const { return settings_.mode; }
  const RunSettings& settings() const { return settings_; }
  const FetchSlot& slot(int j) const { return slots_[static_cast<std::size_t>(j)]; }
  int finished_jobs() const { return finished_jobs_; }
  long pages_parsed() const { return pages_parsed_; }
  long markers_appended() const { return markers_appended_; }
  long heartbeats() const { return heartbeats_; }
  int busy_slots() const;
  // Every job handed out by the scheduler in this run, in order, with its
  // final flags.
  const std::vector<SearchJob>& jobs() const { return history_; }
  plat::Hwnd hwnd() const { return hwnd_; }

  // Request bytes for a job whose URL is already filled (used by the slot
  // step and by the dry run).
  static std::string BuildRequest(const std::string& url, const std::string& home_page, bool proxy);
  // Host part a connection for `url` goes to (before any ":" and after a
  // "user@"), and its port (80, or 443 for https://, unless the host part
  // names one).
  static std::string UrlHost(const std::string& url);
  static int UrlPort(const std::string& url);
  // True when `url` begins with "https://" (in any case).
  static bool IsSecureUrl(const std::string& url);

 private:
  int working_slots() const;
  void ResetRunState();
  bool NextJob(FetchSlot& slot);
  void TakeJob(SearchJob& job, const EngineRecord& engine);

  void Heartbeat();
  void Step(int j);
  void StepIdle(int j);
  void StartLookup(int j);
  void StepConnecting(int j);
  void StepConnected(int j);
  void StepReceiving(int j);
  // The secure slot's parts: start the session after the connect, drive
  // the handshake, send the request and read the answer through it.
  void StartSecuring(int j);
  void StartTunnel(int j);
  void StepTunnelling(int j);
  void StepSecuring(int j);
  bool SendRequest(FetchSlot& s, const std::string& request, std::string& failure);
  void StepReceivingSecure(int j);
  // Selects the notifications a session step asked for (kWantRead or
  // kWantWrite); false when the socket is gone.
  bool AwaitSecure(FetchSlot& s, plat::tls::Step step);
  void ProcessResponse(int j);
  void MakeIdle(int j);
  void ReleaseBuffer(FetchSlot& s);
  void CloseSocket(FetchSlot& s);
  void Complete();
  void RecordJob(FetchSlot& s);
  std::string FilledUrl(FetchSlot& s);

  void OnConnect(plat::WParam wp, plat::LParam lp);
  void OnRead(plat::WParam wp, plat::LParam lp);
  void OnLookup(int j, plat::WParam wp, plat::LParam lp);
  int FindSlotBySocket(plat::Socket s) const;

  void SetStatus(int j, const std::string& text);
  void SetStatusAll(const std::string& text);
  void RefreshCount();
  void SetInputsEnabled(bool on);

  EngineList& engines_;
  DomainList& domains_;
  RunView& view_;
  std::shared_ptr<plat::NameService> names_;
  plat::Hwnd hwnd_ = 0;
  bool own_window_ = false;
  FetchOptions options_;
  RunHooks hooks_;
  RunSettings settings_;

  std::array<FetchSlot, kSlotCount> slots_;
  bool running_ = false;
  bool cancelled_ = false;
  bool complete_ = false;
  bool timer_running_ = false;
  bool status_window_open_ = false;
  std::size_t engine_cursor_ = 0;
  std::size_t domain_cursor_ = 0;
  bool domain_restriction_used_ = false;
  int finished_jobs_ = 0;
  int depth_ = 0;
  long pages_parsed_ = 0;
  long markers_appended_ = 0;
  long heartbeats_ = 0;
  std::vector<SearchJob> history_;
  std::vector<std::size_t> history_index_;  // per slot: its job's entry in history_
};

// The status texts of a connect notification error.
std::string ConnectErrorText(int error);

}  // namespace queryhound
