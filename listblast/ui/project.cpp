// The frame's commands and the project (CFanoutDoc): New, Open, Save,
// Save As with the question to save first, the caption, the bars, help,
// about, and the frame's size when the form is first shown.
#include <algorithm>
#include <filesystem>
#include <system_error>

#include "listblast/engine/project_file.h"
#include "listblast/ui/formview.h"
#include "listblast/ui/frame.h"

namespace listblast {

namespace ui = plat::ui;

namespace {

// A file of the working folder as the shell opens it.
std::string WorkingFile(const char* name) {
  std::error_code ec;
  std::filesystem::path cwd = std::filesystem::current_path(ec);
  return ec ? std::string(name) : (cwd / name).string();
}

}  // namespace

void FORMVIEW::FirstShow() {
  if (shown_ || hwnd_ == 0) return;
  shown_ = true;
  // Fitted to the "ENGINES" group, the top-left corner kept.
  const int width = FittedFrameWidth();
  const int height = FittedFrameHeight();
  const ui::Rect r = ui::get_window_rect(hwnd_);
  ui::set_window_rect(hwnd_, {r.x, r.y, width, height});
  ui::set_control_rect(hwnd_, IDC_TOOLBAR, {0, 0, width, kToolBarHeight});
  ui::set_control_rect(hwnd_, IDC_STATUSBAR, {0, height - kStatusBarHeight, width, kStatusBarHeight});
  SetCaption();
}

void FORMVIEW::SetCaption() {
  const std::string name = path_name_.empty() ? kUntitledProject : path_name_;
  ui::set_caption(hwnd_, std::string(kCaptionPrefix) + "[" + name + "]");
}

bool FORMVIEW::AskToSave() {
  if (!modified_) return true;
  const std::string name = path_name_.empty() ? kUntitledProject : path_name_;
  const int answer = ui::message_box(hwnd_, kMsgSaveChanges + name, kAppCaption,
                                     ui::MB_YESNOCANCEL | ui::MB_ICONQUESTION);
  if (answer == ui::IDCANCEL) return false;
  if (answer == ui::IDYES) (void)OnFileSave();  // goes on whatever the save did
  return true;
}

bool FORMVIEW::OnFileNew() {
  if (!AskToSave()) return false;
  pers = PersProp::NewProject();
  ClearSites();
  ResetEngines();
  path_name_ = kUntitledProject;
  named_ = false;
  modified_ = false;
  SetCaption();
  return true;
}

bool FORMVIEW::OnFileOpen() {
  if (!AskToSave()) return false;
  ui::FileDialog d;
  d.filter = kProjectFilterOpen;
  d.default_ext = kProjectExtension;
  std::optional<std::string> path = ui::file_dialog(hwnd_, d);
  return path && OpenProject(*path);
}

bool FORMVIEW::OpenProject(const std::string& path) {
  ProjectData read, partly;
  std::string error;
  const ReadOutcome outcome = ReadProjectFile(path, read, partly, error);
  if (outcome == ReadOutcome::kNotFound) {
    ui::message_box(hwnd_, kMsgFileNotFound, kAppCaption, ui::MB_OK | ui::MB_ICONERROR);
    return false;
  }
  const ProjectData& p = outcome == ReadOutcome::kRead ? read : partly;
  pers = p.pers;
  ClearSites();
  for (int slot = 0; slot < kSiteSlots; ++slot) {
    sheets[static_cast<std::size_t>(slot)] = p.slots[static_cast<std::size_t>(slot)];
    sheets[static_cast<std::size_t>(slot)].in_use = false;
    if (!UrlIsEmpty(sheets[static_cast<std::size_t>(slot)].prop.url)) AddSite(slot);
  }
  ResetEngines();
  if (outcome == ReadOutcome::kDamaged) {
    ui::message_box(hwnd_, error, kAppCaption, ui::MB_OK | ui::MB_ICONERROR);
    // What was read so far must not overwrite the file unseen: the project
    // has no name (Save asks for one) and counts as changed.
    path_name_.clear();
    named_ = false;
    modified_ = true;
    SetCaption();
    return false;
  }
  path_name_ = path;
  named_ = true;
  modified_ = false;
  SetCaption();
  return true;
}

bool FORMVIEW::OnFileSave() {
  // A project that was opened or saved goes back to its file; one that
  // never was asks for a name, so no file of that name is overwritten
  // unasked.
  std::error_code ec;
  if (named_ && std::filesystem::exists(path_name_, ec)) return SaveProject(path_name_);
  return OnFileSaveAs();
}

bool FORMVIEW::OnFileSaveAs() {
  ui::FileDialog d;
  d.save = true;
  d.filter = kProjectFilterSave;
  d.default_ext = kProjectExtension;
  d.initial_name = path_name_.empty() ? kUntitledProject : path_name_;
  d.overwrite_prompt = true;
  std::optional<std::string> path = ui::file_dialog(hwnd_, d);
  return path && SaveProject(*path);
}

bool FORMVIEW::SaveProject(const std::string& path) {
  ProjectData p;
  p.pers = pers;
  p.slots = sheets;
  std::string error;
  if (!WriteProjectFile(path, p, error)) {
    ui::message_box(hwnd_, error, kAppCaption, ui::MB_OK | ui::MB_ICONERROR);
    return false;
  }
  path_name_ = path;
  named_ = true;
  modified_ = false;
  SetCaption();
  return true;
}

bool FORMVIEW::OnClose() {
  if (!AskToSave()) return false;
  Shutdown();
  for (PropSheet& s : status_) s.Destroy();
  if (hwnd_ != 0 && ui::is_dialog(hwnd_)) plat::destroy_window(hwnd_);
  if (closed_) closed_();
  return true;
}

void FORMVIEW::OnAbout() { AboutBox(hwnd_); }

void FORMVIEW::OnViewBar(int command) {
  const int bar = command == ID_VIEW_TOOLBAR ? IDC_TOOLBAR : IDC_STATUSBAR;
  const bool on = !ui::menu_is_checked(hwnd_, command);
  ui::show(hwnd_, bar, on);
  ui::menu_check(hwnd_, command, on);
}

bool FORMVIEW::OnFrameCommand(int id) {
  switch (id) {
    case ID_FILE_NEW: (void)OnFileNew(); return true;
    case ID_FILE_OPEN: (void)OnFileOpen(); return true;
    case ID_FILE_SAVE: (void)OnFileSave(); return true;
    case ID_FILE_SAVE_AS: (void)OnFileSaveAs(); return true;
    case ID_APP_EXIT: (void)OnClose(); return true;
    case ID_VIEW_TOOLBAR:
    case ID_VIEW_STATUS_BAR: OnViewBar(id); return true;
    case ID_HELP_CONTENTS: (void)ui::shell_open(WorkingFile(kHelpFile)); return true;
    case ID_HELP_HOMEPAGE: (void)ui::shell_open(WorkingFile(kHomePageFile)); return true;
    case ID_APP_ABOUT: OnAbout(); return true;
    default: return false;
  }
}

}  // namespace listblast
