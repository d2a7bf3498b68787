// The main form (FORMVIEW) as far as a submission needs it, and the five
// status windows (PropSheet with its page CUrlStatus): the window side of a
// SubmitRun (listblast/engine/submit_run.h), which holds the workers, the
// supervisor and every status list.
//
// "&Submit" (StartSubmission, on the UI thread) asks, checks the start's
// prerequisites, disables the form, opens one status window per URL row and
// starts the run. The run reports each change of a status list through the
// form's SubmitView, on the worker's thread: the row's status text, the
// counters and the progress bar go straight into the status window (the
// window model's state functions are safe from any thread, so workers never
// wait for the UI thread). The supervisor's "site idle" enables a window's
// "&Close" and "&SaveAs"; its "run ended" and a worker's "engine not found"
// are posted to the form, which enables itself or shows the message.
//
// The same window is the program's frame (CMainFrame): the menus "&File",
// "&View" and "&Help", the toolbar and the status bar; and it keeps the
// project (CFanoutDoc): the path name, the modified flag and the file
// commands (frame.cpp, project.cpp). The editing commands of the form and
// its property sheets are in form_commands.cpp and sheets.cpp.
//
//   FORMVIEW form(settings);
//   form.Create();
//   form.LoadEngineFile();       // fills "All Engines", starts the supervisor
//   form.FirstShow();            // sized to the "ENGINES" group, caption
//   ... the user lists sites and chooses engines ...
//   form.StartSubmission();      // "&Submit"
//   ... WM_LBL_ENABLE_FORM: Submitting() is false again
//   form.Shutdown();             // the form's end
#pragma once

#include <array>
#include <atomic>
#include <functional>
#include <string>
#include <vector>

#include "listblast/engine/engine_table.h"
#include "listblast/engine/site_data.h"
#include "listblast/engine/submission.h"
#include "listblast/engine/submit_run.h"
#include "listblast/ui/ids.h"
#include "platform/ui/ui.h"

namespace listblast {

class FORMVIEW;

// A status window: one page "URL Submission Status" with the engine list
// (columns "Engine" and "Status"), the four counters, the progress bar and
// "&Close" / "&SaveAs". Window i shows the run's status list i.
class PropSheet {
 public:
  // (Re)opens the window, without waiting, listing `engines` with empty
  // status texts; counters and progress bar as a new submission sets them.
  bool Open(FORMVIEW& form, int index, const std::vector<std::string>& engines, const std::string& caption);
  plat::Hwnd hwnd() const { return hwnd_.load(); }
  bool Exists() const;
  // The run's site is busy (its workers have not all ended).
  bool busy() const;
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
};

class FORMVIEW : private SubmitView {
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

  // "&Submit". `ask` puts the "continue?" question first (false: the
  // caller has asked already). True when workers were started.
  bool StartSubmission(bool ask = true);

  // The form's end: signals "LBLTerminate" and waits for the supervisor,
  // which stops and waits for every worker. Idempotent.
  void Shutdown() { run_.Shutdown(); }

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
  const SubmitSettings& settings() const { return run_.settings(); }
  SubmitRun& run() { return run_; }

  // `engines` is read by the run's workers while a submission runs; `pers`
  // and `sheets` are copied into the run at its start. All three change
  // only while the form is enabled.
  EngineTable engines;
  PersProp pers;
  std::array<CURLSheet, kSiteSlots> sheets;

  // Number of jobs in the run's table (for tests).
  std::size_t JobCount() { return run_.JobCount(); }

  // The loading window "LBL - Loading Engines" showing `name` and `count`
  // (left open; the screens show it).
  plat::Hwnd ShowLoadingWindow(const std::string& name, int count);

  // The frame: sized to the "ENGINES" group and captioned, once, when the
  // form is first shown.
  void FirstShow();
  // Called when the main window has closed (after asking to save and
  // stopping the run): the program ends.
  void SetClosedHook(std::function<void()> hook) { closed_ = std::move(hook); }

  // The project.
  const std::string& path_name() const { return path_name_; }
  bool modified() const { return modified_; }
  void SetModified() { modified_ = true; }

  // Commands of the form (form_commands.cpp).
  void OnPersonal();
  void OnAddUrl();
  void OnDeleteUrl();
  void OnEditUrl();
  void OnEraseAllUrls();
  void OnUrlDoubleClick();
  void OnAddEngine();
  void OnAddAllEngines();
  void OnRemoveEngine();
  void OnRemoveAllEngines();
  void OnEngineDoubleClick(int list);
  // Commands of the frame and the project (frame.cpp, project.cpp). Each
  // returns false when it was abandoned (Cancel) or failed.
  bool OnFileNew();
  bool OnFileOpen();
  bool OnFileSave();
  bool OnFileSaveAs();
  // Exit and the close box: asks to save, stops the run, closes.
  bool OnClose();
  void OnAbout();
  void OnViewBar(int command);
  // Reads `path` as the project; false (message shown) on failure.
  bool OpenProject(const std::string& path);
  // Writes the project to `path`; false (message shown) on failure.
  bool SaveProject(const std::string& path);

 private:
  friend class PropSheet;

  bool OnCommand(int id, int code, plat::LParam item);
  bool OnFrameCommand(int id);
  // Before New, Open and closing: false when the user cancelled.
  bool AskToSave();
  void SetCaption();
  // Moves every chosen engine back to "All Engines".
  void ResetEngines();
  // Frees every slot and empties the URL list.
  void ClearSites();
  // Inserts into an engine list; shows "Fatal:Can't Add Item to list box"
  // and answers -1 when it fails.
  int InsertEngine(int list, const std::string& name, bool widen);
  // Widens a list's first column to the text's width plus 10 when the
  // text is wider than it.
  void WidenColumn(int list, const std::string& text);
  // Shows a site slot's sheet; true when confirmed.
  bool EditSlot(int slot);

  plat::LParam Proc(plat::Hwnd hwnd, unsigned msg, plat::WParam wp, plat::LParam lp);
  void EnableForm();
  void ShowTotals();
  // The chosen engines and the listed sites, as a run's plan.
  SubmitPlan Plan() const;
  void CascadeStatusWindows(int count);

  // SubmitView: the run's changes, from its threads.
  void ShowRowStatus(int site, int row, const std::string& text) override;
  void ShowCounters(int site, const SiteCounters& counters) override;
  void ShowProgress(int site, int position) override;
  void EngineNotFound(const std::string& name) override;
  void SiteIdle(int site) override;
  void RunEnded() override;

  plat::Hwnd hwnd_ = 0;
  std::function<void()> closed_;
  std::string path_name_;
  bool named_ = false;  // opened from or saved to path_name_
  bool modified_ = false;
  bool shown_ = false;
  std::array<PropSheet, kSiteSlots> status_;
  std::atomic<bool> disabled_{false};
  // Declared last: it goes first, so no worker it still waits for can
  // reach a status window that is already gone.
  SubmitRun run_;
};

}  // namespace listblast
