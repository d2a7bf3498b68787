/*
 * Runs the program's main dialog. Create reads the engine, domain and settings files when setup
 * asks for it, picks a browser, loads the art and opens the dialog. The dialog procedure hands
 * every message to the hunt's run first, then handles init, commands, close and destroy.
 * OnInitDialog builds the run view, the HuntSession and the news channel; the other handlers use
 * hunt_ and view_ directly, so they rely on it having run. FillWindow copies the project into the
 * controls and ReadControls copies them back; OnDestroy cancels any run and saves before
 * on_closed.
 */
#include "queryhound/ui/main_window.h"

#include <unistd.h>

#include <climits>
#include <cstdint>
#include <cstdio>
#include <utility>

#include "queryhound/engine/results.h"
#include "queryhound/ui/art.h"
#include "queryhound/ui/controls.h"
#include "queryhound/ui/dialogs.h"

namespace queryhound {

namespace ui = plat::ui;

namespace {

// Shared by the New, Open and Save As dialogs, so all three show the same *.src project files.
constexpr const char* kProjectFilter = "Project Files (*.src)|*.src||";
// Zero-pads the release number to three digits, so settings_.version 7 shows as "007"; OpenAbout
// prints it into a 16-byte buffer with snprintf, which truncates rather than overruns.
constexpr const char* kReleaseFormat = "%03i";

// Falls back to "." when getcwd fails, for example on a path longer than PATH_MAX, so the file
// dialogs always get a starting folder.
std::string WorkingDirectory() {
  char buf[PATH_MAX];
  return ::getcwd(buf, sizeof buf) == nullptr ? std::string(".") : std::string(buf);
}

ui::Control Label(int id, const std::string& text, ui::Rect r) { return ui::static_text(id, text, r, ui::kCenter); }

}  // namespace

// The three labels with ids start empty and are filled by OpenAbout's WM_INITDIALOG; the icon and
// the tagline use id -1 because nothing addresses them.
ui::Template AboutTemplate() {
  ui::Template t;
  t.caption = "About queryhound";
  t.width = 300;
  t.height = 200;
  t.controls = {
      ui::image(-1, {134, 14, kIconSide, kIconSide}, ProgramIcon()),
      Label(about_ids::kVersion, "", {20, 58, 260, 18}),
      Label(about_ids::kBuild, "", {20, 80, 260, 18}),
      Label(about_ids::kRelease, "", {20, 102, 260, 18}),
      Label(-1, "A meta-search engine: one query, twelve engines.", {20, 128, 260, 18}),
      ui::button(ui::IDOK, "OK", {110, 158, 80, 26}, ui::kDefault),
  };
  return t;
}

// Fills in defaults for what the setup left null: the system name service, and a launcher built on
// the system DDE client and shell open. The launcher is moved out of setup_, so setup_.launcher is
// empty afterwards.
MainWindow::MainWindow(MainWindowSetup setup) : setup_(std::move(setup)) {
  if (!setup_.names) setup_.names = plat::system_name_service();
  launcher_ = std::move(setup_.launcher);
  if (!launcher_) launcher_ = std::make_unique<BrowserLauncher>(SystemDdeClient(), OpenThroughShell, ui::shell_open);
  settings_ = setup_.settings;
  project_.options = setup_.options;
}

// OnDestroy zeroes dlg_, so a window already destroyed skips end_dialog; is_dialog also skips a
// handle that no longer names a dialog.
MainWindow::~MainWindow() {
  if (dlg_ != 0 && ui::is_dialog(dlg_)) ui::end_dialog(dlg_, ui::IDCANCEL);
}

// The error reporter handed to the engine layer shows its boxes over the main window; it captures
// this, so it must not outlive the window.
MessageFn MainWindow::Message() {
  return [this](const std::string& text, const std::string& caption) {
    ui::message_box(dlg_, text, caption, ui::MB_OK | ui::MB_ICONERROR);
  };
}

// Needs hunt_, so it is only usable after OnInitDialog.
ProjectState MainWindow::State() {
  return ProjectState{project_, hunt_->engines, hunt_->domains, hunt_->totals, hunt_->results};
}

bool MainWindow::Create() {
  // Program start: definitions, settings, pictures; then the window.
  if (setup_.load_files) {
    // No window exists yet, so load errors go to message boxes with no owner.
    MessageFn say = [](const std::string& text, const std::string& caption) {
      ui::message_box(0, text, caption, ui::MB_OK | ui::MB_ICONERROR);
    };
    LoadEngines("engines.dat", setup_.engines, say);
    LoadDomains("domain.dat", setup_.domains, say);
    LoadSettings(settings_, project_.options);
  }
  if (setup_.discover_browser) {
    candidates_ = FindBrowserCandidates();
    settings_.browser = DiscoverBrowser(settings_.browser, candidates_, FindOnPath);
  }
  // With no project name the default is used, so the title, load and save always have a path.
  if (settings_.deffile.empty()) settings_.deffile = kDefaultProject;
  banner_ = LoadArt(kBannerFile, BannerBitmap());
  icon_ = LoadArt(kIconFile, ProgramIcon());
  // The handlers run before create_dialog returns and they use dlg_, so it is set from h on
  // WM_INITDIALOG. The return value then overwrites it, and is 0 when creation failed.
  dlg_ = ui::create_dialog(MainWindowTemplate(), [this](plat::Hwnd h, unsigned msg, plat::WParam wp, plat::LParam lp) {
    if (msg == ui::WM_INITDIALOG) dlg_ = h;
    return Proc(msg, wp, lp);
  });
  return dlg_ != 0;
}

plat::LParam MainWindow::Proc(unsigned msg, plat::WParam wp, plat::LParam lp) {
  // The run sees every message first, and anything it consumes never reaches the switch. hunt_ is
  // null until WM_INITDIALOG, so earlier messages skip this step.
  if (hunt_ && hunt_->run->HandleMessage(msg, wp, lp)) return 1;
  switch (msg) {
    case ui::WM_INITDIALOG: OnInitDialog(); return 1;
    case plat::WM_COMMAND:
      // The low word of wParam carries the control or menu id, and the high word the notification
      // code.
      OnCommand(plat::loword(static_cast<plat::LParam>(wp)), plat::hiword(static_cast<plat::LParam>(wp)), lp);
      return 1;
    // Close destroys the window rather than hiding it, which leads to WM_DESTROY and the saves in
    // OnDestroy.
    case plat::WM_CLOSE: plat::destroy_window(dlg_); return 1;
    case plat::WM_DESTROY: OnDestroy(); return 1;
    default: return 0;
  }
}

// Order matters here. The view must exist before the HuntSession that takes it. The hunt must
// exist before the news channel connects and before State() is called. The engine boxes are filled
// before ReadControls reads them back.
void MainWindow::OnInitDialog() {
  view_ = std::make_unique<DialogRunView>(dlg_);
  hunt_ = std::make_unique<HuntSession>(*view_, setup_.names, dlg_);
  hunt_->engines = std::move(setup_.engines);
  hunt_->domains = std::move(setup_.domains);
  hunt_->message = Message();
  hunt_->open = [this](const std::string& path) { ShowInBrowser(path); };
  FetchOptions fetch;
  // A timeout of 0 or below means the default heartbeat; a timeout of 5000 gives heartbeat_ms
  // 5000.
  fetch.heartbeat_ms = settings_.timeout > 0 ? static_cast<unsigned>(settings_.timeout) : kDefaultHeartbeatMs;
  fetch.concurrency = settings_.packcount;
  fetch.proxy = settings_.proxy;
  fetch.proxy_port = settings_.port;
  hunt_->run->set_options(fetch);
  news_ = std::make_unique<NewsChannel>(settings_, [this](const std::string& text, const std::string& caption) {
    ui::message_box(dlg_, text, caption, ui::MB_OK | ui::MB_ICONINFORMATION);
  });
  if (setup_.load_files) news_->ReadBlocks();
  news_->Connect(*hunt_);

  (void)ui::name_window(dlg_, MainWindowNames());
  ui::set_window_icon(dlg_, icon_);
  ui::set_wait_cursor(true);
  ui::set_picture(dlg_, kBanner, banner_);
  ConnectResultList(dlg_, *hunt_);
  ProjectState state = State();
  // The project file is read only when files are in use; demo windows show the options from setup.
  if (setup_.load_files) LoadProject(settings_.deffile, state);
  SortDomains(hunt_->domains, false);
  FillWindow();
  // Reading the controls right after filling them brings the project in line with the screen. It
  // also applies each engine's visibility to the loaded records before the list is filled.
  ReadControls();
  FillResultList();
  ui::tab_select(dlg_, kTabs, 0);
  ui::set_wait_cursor(false);
}

// FillHistory keeps the query box's current text, and WriteRunSettings then gets the project's
// query.
void MainWindow::FillWindow() {
  RunSettings run;
  run.query = project_.query;
  run.mode = project_.options.mode;
  run.hits = project_.options.hits;
  run.types = project_.options.types;
  FillHistory();
  WriteRunSettings(dlg_, run);
  ReportSettings report;
  report.sort = project_.options.sort;
  report.bold = project_.options.bold;
  report.no_duplicates = project_.options.no_duplicates;
  report.titles_only = project_.options.titles_only;
  WriteReportOptions(dlg_, report);
  FillEngineBoxes(dlg_, hunt_->engines);
  FillDomainBox(dlg_, hunt_->domains);
  // Inputs are re-enabled only when no run is going; the mask is the selected engines' rules plus
  // WEB.
  if (!hunt_->run->running()) view_->EnableInputs(true, SelectedRules(hunt_->engines) | WEB);
  ui::set_text(dlg_, ids::kCount, std::to_string(hunt_->results.hits));
  SetTitle();
  EnableStart();
}

void MainWindow::FillHistory() {
  // combo_clear drops the edit text, so it is saved here and restored at the end. Empty history
  // entries are skipped; if none remain, the prompt is the only item, so a history of {"", ""}
  // lists just kQueryPrompt.
  const std::string text = ui::get_text(dlg_, ids::kQuery);
  ui::combo_clear(dlg_, ids::kQuery);
  bool any = false;
  for (const std::string& q : project_.history) {
    if (q.empty()) continue;
    ui::combo_add(dlg_, ids::kQuery, q);
    any = true;
  }
  if (!any) ui::combo_add(dlg_, ids::kQuery, kQueryPrompt);
  ui::set_text(dlg_, ids::kQuery, text);
}

// The report options go both into project_ and into hunt_->report, so a run uses what is on
// screen. ApplyVisibility then shows or hides records by the engines' new selections.
void MainWindow::ReadControls() {
  RunSettings run = view_->ReadSettings();
  project_.query = run.query;
  project_.options.mode = run.mode;
  project_.options.hits = run.hits;
  project_.options.types = run.types;
  ReportSettings report;
  ReadReportOptions(dlg_, report);
  project_.options.sort = report.sort;
  project_.options.bold = report.bold;
  project_.options.no_duplicates = report.no_duplicates;
  project_.options.titles_only = report.titles_only;
  hunt_->report = report;
  ReadEngineBoxes(dlg_, hunt_->engines);
  ApplyVisibility(hunt_->results, hunt_->engines);
}

void MainWindow::FillResultList() {
  ui::list_clear(dlg_, kResultList);
  const std::vector<ResultRecord>& records = hunt_->results.records;
  for (std::size_t i = 0; i < records.size(); ++i) {
    const ResultRecord& r = records[i];
    // Records that are not listable or have no URL get no row, so row numbers can differ from
    // record indexes; each row's data holds its record index instead.
    if (!r.listable() || r.url.empty()) continue;
    const int row = ui::list_add(dlg_, kResultList, r.title);
    ui::list_set_text(dlg_, kResultList, row, 1, r.size);
    ui::list_set_data(dlg_, kResultList, row, static_cast<std::intptr_t>(i));
  }
}

void MainWindow::SetTitle() { ui::set_caption(dlg_, ProjectWindowTitle(settings_.deffile)); }

void MainWindow::EnableStart() {
  // During a run Start reads "Status" and stays available.
  if (hunt_->run->running()) return;
  ui::enable(dlg_, ids::kStart, !ui::get_text(dlg_, ids::kQuery).empty());
}

void MainWindow::ShowInBrowser(const std::string& target) {
  // Only kFailed produces a message; any other outcome is silent.
  if (launcher_->Show(target, settings_.browser, WindowChoiceFromSetting(settings_.newwin)) == LaunchOutcome::kFailed) {
    ui::message_box(dlg_, kBrowserErrorText, kBrowserErrorCaption, ui::MB_OK | ui::MB_ICONERROR);
  }
}

void MainWindow::OnCommand(int id, int code, plat::LParam lp) {
  if (OnMenu(id)) return;
  // Engine boxes use kMaxEngineBoxes ids starting at kFirstEngineBox, so the third box is
  // kFirstEngineBox + 2. The check comes before the report buttons and the switch, so these ids
  // never reach them.
  if (id >= ids::kFirstEngineBox && id < ids::kFirstEngineBox + kMaxEngineBoxes) {
    EngineBoxClicked();
    return;
  }
  if (HandleReportButton(dlg_, *hunt_, id)) return;
  switch (id) {
    case ids::kQuery:
      // Typing in the query box or picking from its list updates Start; other notices are ignored.
      if (code == ui::CBN_EDITCHANGE || code == ui::CBN_SELCHANGE || code == ui::EN_CHANGE) EnableStart();
      return;
    case ids::kStart: StartOrStatus(); return;
    case ids::kCancel: hunt_->run->Cancel(); return;
    case ids::kDomainClear:
      // Clears every domain selection and refills the box; nothing is saved here.
      for (DomainRecord& d : hunt_->domains) d.selected = false;
      FillDomainBox(dlg_, hunt_->domains);
      return;
    case kResultList: OnResultListNotice(code, lp); return;
    case kReportEdit: OpenResultWindow(); return;
    case ids::kDomainEdit: OpenRegion(); return;
    default: return;
  }
}

bool MainWindow::OnMenu(int id) {
  switch (id) {
    case menu_ids::kNew: NewProject(); return true;
    case menu_ids::kOpen: OpenProject(); return true;
    case menu_ids::kSave: SaveCurrentProject(); return true;
    case menu_ids::kSaveAs: SaveProjectAs(); return true;
    case menu_ids::kDelete: DeleteCurrentProject(); return true;
    // Quit destroys the window just as WM_CLOSE does, so the shutdown saves still run.
    case menu_ids::kQuit: plat::destroy_window(dlg_); return true;
    case menu_ids::kStatus: OpenStatusWindow(); return true;
    case menu_ids::kLastResults: ShowInBrowser(kReportFileName); return true;
    case menu_ids::kEngines: OpenEngines(); return true;
    case menu_ids::kPreferences: OpenPreferences(); return true;
    case menu_ids::kAbout: OpenAbout(); return true;
    case menu_ids::kFaq: ShowInBrowser(kFaqFile); return true;
    case menu_ids::kHomePage: ShowInBrowser(kHomePageFile); return true;
    default: return false;
  }
}

// While a run is going, Start acts as the status button. Before a run, the controls are read and
// the query is added to the history and the combo, so the run works from what is on screen.
void MainWindow::StartOrStatus() {
  if (hunt_->run->running()) {
    OpenStatusWindow();
    return;
  }
  ReadControls();
  RememberQuery(project_.history, project_.query);
  FillHistory();
  hunt_->run->Start();
}

void MainWindow::EngineBoxClicked() {
  ReadEngineBoxes(dlg_, hunt_->engines);
  ApplyVisibility(hunt_->results, hunt_->engines);
  FillResultList();
  // Matches the tail of FillWindow: after an idle selection change, the inputs follow the newly
  // selected engines' rules.
  if (!hunt_->run->running()) view_->EnableInputs(true, SelectedRules(hunt_->engines) | WEB);
}

plat::Hwnd MainWindow::OpenAbout(bool modal) {
  auto proc = [this](plat::Hwnd h, unsigned msg, plat::WParam, plat::LParam) -> plat::LParam {
    if (msg != ui::WM_INITDIALOG) return 0;
    (void)ui::name_window(h, DialogNames(dialog_numbers::kAbout));
    ui::set_text(h, about_ids::kVersion, std::string(kProductName) + " version " + kProductVersion);
    ui::set_text(h, about_ids::kBuild, std::string("Build: ") + kBuildText);
    char release[16];
    std::snprintf(release, sizeof release, kReleaseFormat, settings_.version);
    ui::set_text(h, about_ids::kRelease, release);
    return 1;
  };
  if (!modal) return ui::create_dialog(AboutTemplate(), proc, dlg_);
  ui::do_modal(AboutTemplate(), proc, dlg_);
  return 0;
}

plat::Hwnd MainWindow::OpenStatusWindow(bool modal) {
  auto proc = [this](plat::Hwnd h, unsigned msg, plat::WParam, plat::LParam) -> plat::LParam {
    if (msg == ui::WM_INITDIALOG) {
      (void)ui::name_window(h, DialogNames(dialog_numbers::kStatus));
      // While open, the status window registers with the view and the run; WM_DESTROY unregisters
      // it, so the run stops updating a window that is gone.
      view_->set_status_window(h);
      hunt_->run->SetStatusWindowOpen(true);
      ui::set_text(h, ids::kCount, std::to_string(hunt_->results.hits));
      return 1;
    }
    if (msg == plat::WM_DESTROY) {
      view_->set_status_window(0);
      hunt_->run->SetStatusWindowOpen(false);
    }
    return 0;
  };
  if (!modal) return ui::create_dialog(StatusWindowTemplate(), proc, dlg_);
  ui::do_modal(StatusWindowTemplate(), proc, dlg_);
  return 0;
}

void MainWindow::OnDestroy() {
  // Without hunt_, init never ran and there is nothing to save. The detail window is closed and
  // the run cancelled before ReadControls, so the saved project matches the screen. dlg_ is zeroed
  // before on_closed, so the destructor skips end_dialog.
  if (!hunt_) return;
  if (detail_ != 0) ui::end_dialog(detail_, ui::IDOK);
  if (hunt_->run->running()) hunt_->run->Cancel();
  ReadControls();
  if (setup_.load_files) {
    // These saves get no message function, so errors while shutting down show no box.
    SaveSettings(kSettingsFile, settings_, nullptr);
    SaveProject(settings_.deffile, State(), nullptr);
  }
  dlg_ = 0;
  if (on_closed) on_closed();
}

// ---------------------------------------------------------------------------
// Project operations.

void MainWindow::SaveCurrentProject() {
  // Reads the screen first, so unsaved edits reach the current file; errors show in a box over the
  // window.
  ReadControls();
  SaveProject(settings_.deffile, State(), Message());
}

void MainWindow::NewProject() {
  ui::FileDialog d;
  d.title = "New Project";
  d.filter = kProjectFilter;
  d.initial_dir = WorkingDirectory();
  std::optional<std::string> path = ui::file_dialog(dlg_, d);
  if (!path) return;
  // The current project is saved before deffile changes, so it goes to the old path. The new file
  // is then loaded, and the results, query and history are cleared.
  SaveCurrentProject();
  settings_.deffile = *path;
  ProjectState state = State();
  LoadProject(settings_.deffile, state);
  ui::list_clear(dlg_, kResultList);
  hunt_->results.clear();
  project_.query.clear();
  project_.history = {};
  FillWindow();
  FillResultList();
}

void MainWindow::OpenProject() {
  ui::FileDialog d;
  d.title = "Open Project";
  d.filter = kProjectFilter;
  d.initial_dir = WorkingDirectory();
  // Only existing files can be picked. Unlike NewProject, what the file loaded is kept and the
  // controls are read back, as at start-up.
  d.must_exist = true;
  std::optional<std::string> path = ui::file_dialog(dlg_, d);
  if (!path) return;
  SaveCurrentProject();
  settings_.deffile = *path;
  ProjectState state = State();
  LoadProject(settings_.deffile, state);
  FillWindow();
  ReadControls();
  FillResultList();
}

void MainWindow::SaveProjectAs() {
  ui::FileDialog d;
  d.save = true;
  d.title = "Save Project";
  d.filter = kProjectFilter;
  d.initial_dir = WorkingDirectory();
  std::optional<std::string> path = ui::file_dialog(dlg_, d);
  if (!path) return;
  ReadControls();
  // deffile changes before the save, so later saves and the shutdown save go to the new file, and
  // SetTitle shows its name.
  settings_.deffile = SaveAsPath(*path);
  SaveProject(settings_.deffile, State(), Message());
  SetTitle();
}

void MainWindow::DeleteCurrentProject() {
  // Anything but Yes leaves the project untouched. After DeleteProject, the result list and query
  // box are cleared and FillWindow shows what remains in project_.
  if (ui::message_box(dlg_, "Do you wish to delete the current Project?", "Confirmation",
                      ui::MB_YESNO | ui::MB_ICONQUESTION) != ui::IDYES) {
    return;
  }
  ProjectState state = State();
  DeleteProject(settings_.deffile, state);
  ui::list_clear(dlg_, kResultList);
  ui::set_text(dlg_, ids::kQuery, "");
  FillWindow();
}

}  // namespace queryhound
