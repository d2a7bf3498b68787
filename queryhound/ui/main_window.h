// queryhound's main window (dialog 101) and the dialogs it opens.
//
// Start-up: the engine and domain definitions and the settings are read,
// then the window opens; when it opens it sets its icon, makes the result
// list's columns, loads the project named by "deffile=", labels and ticks
// the engine boxes, sorts the domains by name, fills the "Limit to
// Domain:" box, the title and the controls from the project, reads them
// back (every loaded record takes its engine's visibility), fills the
// result list and shows the "Report" page. Shut-down (the window is
// destroyed): any run is cancelled and stopped, the controls are read
// into the project, the settings and the project are saved.
//
//   MainWindow window(setup);
//   if (!window.Create()) return 1;
//   window.on_closed = [&loop] { loop.quit(0); };
//   loop.run();
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/names.h"
#include "platform/ui/ui.h"
#include "queryhound/engine/hunt.h"
#include "queryhound/engine/news.h"
#include "queryhound/engine/project.h"
#include "queryhound/ui/browser.h"
#include "queryhound/ui/run_window.h"

namespace queryhound {

// Control ids of the About box (102).
namespace about_ids {
constexpr int kVersion = 1101;
constexpr int kBuild = 1102;
constexpr int kRelease = 1103;
}  // namespace about_ids
inline constexpr const char* kBuildText = "006";
inline constexpr const char* kHelpFile = "chelp.htm";
// Help > FAQ and Help > Home Page: pages of the shipped help.
inline constexpr const char* kFaqFile = "cfaq.htm";
inline constexpr const char* kHomePageFile = "chome.htm";
inline constexpr const char* kQueryPrompt = "Enter a list of Keywords to Search For";

struct MainWindowSetup {
  std::shared_ptr<plat::NameService> names;  // null: the system's
  // Lists to start from instead of "engines.dat" and "domain.dat" (the
  // demo windows); read from the files when `load_files`.
  bool load_files = true;
  EngineList engines;
  DomainList domains;
  // Settings to start from instead of "search.ini" (when !load_files).
  Settings settings;
  SearchOptions options;
  // The browser launcher; null: one without DDE whose "start" goes to the
  // window model's "open" (recorded without a display).
  std::unique_ptr<BrowserLauncher> launcher;
  // Ask the desktop for browser candidates at start (off in tests).
  bool discover_browser = true;
};

class MainWindow {
 public:
  explicit MainWindow(MainWindowSetup setup);
  ~MainWindow();
  MainWindow(const MainWindow&) = delete;
  MainWindow& operator=(const MainWindow&) = delete;

  // Opens the window; false when the template was refused.
  bool Create();
  plat::Hwnd hwnd() const { return dlg_; }
  HuntSession& hunt() { return *hunt_; }
  NewsChannel& news() { return *news_; }
  Settings& settings() { return settings_; }
  Project& project() { return project_; }
  // Called once the window is gone.
  std::function<void()> on_closed;

  // Shows a page or file in the browser: a text without ":" is a file of
  // the working directory.
  void ShowInBrowser(const std::string& target);
  // Opens the About box (102) and the status window (127); the About box
  // returns when it is closed. Without `modal` they are left open and
  // their window is returned (the demo screens).
  plat::Hwnd OpenAbout(bool modal = true);
  plat::Hwnd OpenStatusWindow(bool modal = true);
  // The dialogs of the menu and the pages (main_dialogs.cpp), with the
  // same `modal` rule. The detail window is always modeless: it shows
  // record `record` of the results (or refreshes itself when open).
  plat::Hwnd OpenPreferences(bool modal = true);
  plat::Hwnd OpenEngines(bool modal = true);
  plat::Hwnd OpenRegion(bool modal = true);
  plat::Hwnd OpenDetail(std::size_t record);
  plat::Hwnd OpenResultWindow(bool modal = true);
  plat::Hwnd detail_window() const { return detail_; }
  plat::Hwnd result_window() const { return result_window_; }
  BrowserLauncher& launcher() { return *launcher_; }

  // Puts the project into every control and the result list.
  void FillWindow();
  // Reads the controls into the project and the engines' selections.
  void ReadControls();
  // One row per listable record of the results.
  void FillResultList();

 private:
  plat::LParam Proc(unsigned msg, plat::WParam wp, plat::LParam lp);
  void OnInitDialog();
  void OnCommand(int id, int code, plat::LParam lp);
  bool OnMenu(int id);
  void OnDestroy();
  void StartOrStatus();
  void EngineBoxClicked();
  void FillHistory();
  void SetTitle();
  void EnableStart();
  ProjectState State();
  MessageFn Message();

  // The dialogs' shared parts (main_dialogs.cpp).
  plat::LParam PreferencesProc(plat::Hwnd h, unsigned msg, plat::WParam wp);
  plat::LParam EnginesProc(plat::Hwnd h, unsigned msg, plat::WParam wp);
  plat::LParam RegionProc(plat::Hwnd h, unsigned msg, plat::WParam wp);
  plat::LParam DetailProc(plat::Hwnd h, unsigned msg, plat::WParam wp, plat::LParam lp);
  plat::LParam ResultWindowProc(plat::Hwnd h, unsigned msg, plat::WParam wp, plat::LParam lp);
  void OnResultListNotice(int code, plat::LParam lp);
  void StorePreferences(plat::Hwnd h);
  // The engine boxes and their buttons on a dialog; true when `id` was one.
  bool HandleEngineControl(plat::Hwnd h, int id, int clear_id);
  // An engine selection changed: visibility, the lists, the type boxes.
  void EnginesChanged();
  void ShowRegionPage(plat::Hwnd h);
  void SaveRegionTicks(plat::Hwnd h);
  void RegionJumpToLetter(plat::Hwnd h, char letter);
  void ShowRecord(plat::Hwnd h, std::size_t record);
  void DeleteRecords(std::vector<std::size_t> records);
  void FillResultWindowList();
  void CloseResultWindow(plat::Hwnd h);

  // Project operations.
  void NewProject();
  void OpenProject();
  void SaveCurrentProject();
  void SaveProjectAs();
  void DeleteCurrentProject();

  MainWindowSetup setup_;
  Settings settings_;
  Project project_;
  plat::Hwnd dlg_ = 0;
  std::unique_ptr<DialogRunView> view_;
  std::unique_ptr<HuntSession> hunt_;
  std::unique_ptr<NewsChannel> news_;
  plat::ui::Picture banner_;
  plat::ui::Picture icon_;
  std::unique_ptr<BrowserLauncher> launcher_;
  BrowserCandidates candidates_;
  // The detail window and the record it shows.
  plat::Hwnd detail_ = 0;
  std::size_t detail_record_ = 0;
  // The result window, its domain filter and whether the filter is locked.
  plat::Hwnd result_window_ = 0;
  std::string filter_;
  bool filter_locked_ = false;
  // The region dialog's page and order.
  std::size_t region_first_ = 0;
  bool region_by_code_ = false;
};

plat::ui::Template AboutTemplate();

}  // namespace queryhound
