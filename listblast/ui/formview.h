// The main form (FORMVIEW) as far as a submission needs it, the five status
// windows (PropSheet with its page CUrlStatus) and the submission's threads.
//
// A submission runs like this. StartSubmission (the "&Submit" handler, on
// the UI thread) checks its prerequisites, disables the form, opens one
// status window per URL row and starts T workers per site, each with its
// own slice of the engine list (a SubmitJob). A worker (SubmitWorker)
// walks its slice: it copies the site's data, finds the engine by the name
// in its status window's list, expands the template, sends the request with
// the platform HTTP client and writes the outcome into the status window:
// the row's status text, the counters (under the site slot's counter lock)
// and the progress bar. The window model's state functions are safe from
// any thread, so workers never wait for the UI thread.
//
// The supervisor thread (SubmitSupervisor) runs from the engine file's
// loading until the form ends. Every 50 ms, or when "LBLSheetClosed" or
// "LBLTerminate" is signalled, it looks at the windows: a busy window whose
// workers have all ended becomes idle ("&Close" and "&SaveAs" enabled);
// when no window is busy the form is enabled again; a closed window's jobs
// are reaped; on "LBLTerminate" every job's count is set to 0 (so its
// worker stops after its current request) and every worker is waited for.
#pragma once

#include <array>
#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "listblast/engine/engine_table.h"
#include "listblast/engine/expand.h"
#include "listblast/engine/site_data.h"
#include "listblast/engine/submission.h"
#include "listblast/ui/ids.h"
#include "platform/http.h"
#include "platform/names.h"
#include "platform/thread.h"
#include "platform/ui/ui.h"

namespace listblast {

// Periods and limits of a submission; tests shorten them.
struct SubmitSettings {
  plat::http::Timeouts timeouts{plat::Millis(30000), plat::Millis(10000), plat::Millis(10000)};
  plat::Millis reap_wait{45000};    // per worker, when stopping or reaping
  plat::Millis poll{50};            // supervisor's wait on its events
  std::shared_ptr<plat::NameService> names;  // null: the system's
};

class FORMVIEW;

// One worker's record. The job table owns it and its thread.
struct SubmitJob {
  FORMVIEW* form = nullptr;
  long id = 0;                      // written as the User-Agent while it runs
  int first = 0;
  std::atomic<int> count{0};        // 0 stops the worker after its current engine
  int url_row = 0;
  int site_slot = 0;
  std::atomic<int> status_slot{-1}; // -1 once reaped
  std::unique_ptr<plat::Thread> thread;
  bool forgotten = false;           // its thread outlived the reaping wait
};

int SubmitWorker(SubmitJob* job);
int SubmitSupervisor(FORMVIEW* form);

// A status window: one page "URL Submission Status" with the engine list
// (columns "Engine" and "Status"), the four counters, the progress bar and
// "&Close" / "&SaveAs", plus the busy flag.
class PropSheet {
 public:
  // (Re)opens the window, without waiting, listing `engines` with empty
  // status texts; counters and progress bar as a new submission sets them.
  bool Open(FORMVIEW& form, int index, const std::vector<std::string>& engines,
            const std::string& caption);
  plat::Hwnd hwnd() const { return hwnd_.load(); }
  bool Exists() const;
  bool busy() const { return busy_.load(); }
  // Busy disables "&Close" and "&SaveAs"; idle enables them.
  void SetBusy(bool on);
  // Destroys the window (UI thread).
  void Destroy();

  StatusRows Rows() const;
  long Counter(int id) const;  // IDC_WAITING .. IDC_SKIPPED; -1 when gone

  // Handlers.
  void OnCloseButton();
  void OnCloseRequest();  // title bar, system menu
  void SaveStatusCsv();   // "&SaveAs"

 private:
  plat::LParam Proc(plat::Hwnd hwnd, unsigned msg, plat::WParam wp, plat::LParam lp);
  FORMVIEW* form_ = nullptr;
  int index_ = 0;
  std::atomic<plat::Hwnd> hwnd_{0};
  std::atomic<bool> busy_{false};
};

class FORMVIEW {
 public:
  explicit FORMVIEW(SubmitSettings settings = {});
  ~FORMVIEW();
  FORMVIEW(const FORMVIEW&) = delete;
  FORMVIEW& operator=(const FORMVIEW&) = delete;

  // Creates the form's window on the calling thread (its UI thread).
  bool Create(bool visible = true);
  plat::Hwnd hwnd() const { return hwnd_; }

  // Loads the engine file into the table and the "All Engines" list (with
  // the small loading window), then creates the events and starts the
  // supervisor. A file that cannot be read shows "Error finding engine
  // input file"; the supervisor still starts, with an empty table.
  bool LoadEngineFile(const std::string& path = kEngineFileName);

  // "&Submit". `ask` puts the "continue?" question first (the command line
  // has asked its user already). True when workers were started.
  bool StartSubmission(bool ask = true);

  // The form's end: signals "LBLTerminate" and waits for the supervisor,
  // which stops and waits for every worker. Idempotent.
  void Shutdown();

  // The form's lists, as its editing commands fill them.
  // Marks slot `slot` in use and appends its URL row; the row number, -1
  // when there is no such slot or it is listed already.
  int AddSite(int slot);
  // Moves the engine of that name from "All Engines" to "Submit Engines".
  bool ChooseEngine(const std::string& name);
  void ChooseAllEngines();

  // True from StartSubmission until the supervisor has enabled the form again.
  bool Submitting() const { return disabled_.load(); }
  PropSheet& StatusWindow(int i) { return status_[static_cast<std::size_t>(i)]; }
  const SubmitSettings& settings() const { return settings_; }

  // Read by the workers while a submission runs; changed only while the
  // form is enabled.
  EngineTable engines;
  PersProp pers;
  std::array<CURLSheet, kSiteSlots> sheets;

  // Number of jobs in the table (for tests and the command line).
  std::size_t JobCount();

 private:
  friend int SubmitWorker(SubmitJob* job);
  friend int SubmitSupervisor(FORMVIEW* form);
  friend class PropSheet;

  plat::LParam Proc(plat::Hwnd hwnd, unsigned msg, plat::WParam wp, plat::LParam lp);
  void EnableForm();
  void ShowTotals();
  void Reap(SubmitJob& job);
  bool BumpCounters(SubmitJob& job, plat::Hwnd status, std::initializer_list<std::pair<int, int>> changes);
  void SignalSheetClosed();

  SubmitSettings settings_;
  plat::Hwnd hwnd_ = 0;
  std::array<plat::Mutex, kSiteSlots> counter_locks_;
  std::array<PropSheet, kSiteSlots> status_;
  std::atomic<bool> disabled_{false};

  std::mutex jobs_mu_;
  std::vector<std::unique_ptr<SubmitJob>> jobs_;
  // Workers that did not end within the reaping wait: left to finish, and
  // joined when the form goes away so none outlives the data it reads.
  // Their jobs are kept (out of the table) until then, as they still read them.
  std::vector<std::unique_ptr<plat::Thread>> forgotten_;
  std::vector<std::unique_ptr<SubmitJob>> retired_jobs_;

  std::shared_ptr<plat::Event> terminate_;
  std::shared_ptr<plat::Event> sheet_closed_;
  plat::Thread supervisor_;
  bool supervising_ = false;
};

}  // namespace listblast
