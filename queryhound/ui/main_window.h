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

#include "platform/names.h"
#include "platform/ui/ui.h"
#include "queryhound/engine/hunt.h"
#include "queryhound/engine/project.h"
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
  plat::ui::Picture banner_;
  plat::ui::Picture icon_;
};

plat::ui::Template AboutTemplate();

}  // namespace queryhound
