// The crawler's dialogs: "Options" (103) over COptions and options.dat,
// "Add Site" (102) and "Find" (105) with their history boxes, and the about
// box (100). Each runs modally over its owner and returns what the user
// chose; options and history files are read and written in the current
// directory as the dialogs open and close.
//
//   RunOptionsDialog(frame, [&](const COptions& o) { crawler.SetOptions(o); });
//   std::optional<std::string> url = RunAddSiteDialog(frame);
//   std::optional<FindRequest> find = RunFindDialog(frame, FindTarget::kFiles, kFindFileHistoryFile);
//   RunAboutBox(frame);
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "crawlbench/engine/options.h"
#include "platform/ui/ui.h"

namespace crawlbench::ui {

// The program's own message boxes ("Please enter an integer.", "You must
// specify a HTTP URL.") carry its title.
inline constexpr const char* kProgramTitle = "crawlbench";
inline constexpr const char* kVersionText = "crawlbench Version 1.01";
inline constexpr const char* kNotIntegerText = "Please enter an integer.";
inline constexpr const char* kNotHttpText = "You must specify a HTTP URL.";

// CHistoryCombo: a combo box that remembers its texts in a history file.
// Load fills the list with at most kHistoryEntries entries, the first also
// as the text; Save writes the text, then every entry that differs from
// it. A missing or unreadable file gives an empty box; a file that cannot
// be made is not saved.
class CHistoryCombo {
 public:
  CHistoryCombo(plat::Hwnd dlg, int id, std::string file) : dlg_(dlg), id_(id), file_(std::move(file)) {}
  void Load() const;
  void Save() const;

 private:
  plat::Hwnd dlg_;
  int id_;
  std::string file_;
};

// The Options dialog. IDOK after the options were saved, IDCANCEL when
// nothing more changed. A field that is not a whole number leaves the
// dialog open with "Please enter an integer."; the fields before it are
// applied and saved. `apply` gets the options each time they are saved.
using ApplyOptions = std::function<void(const COptions&)>;
int RunOptionsDialog(plat::Hwnd owner, ApplyOptions apply);
plat::ui::Template OptionsTemplate();

// "Add Site": the http:// or https:// URL typed (with "http://" added when
// it has no ':' and its tail stripped); nullopt on Cancel.
std::optional<std::string> RunAddSiteDialog(plat::Hwnd owner);
plat::ui::Template AddSiteTemplate();

enum class FindTarget { kSites, kFiles };
enum class FindMode { kOne, kAll };
struct FindRequest {
  std::string text;
  FindMode mode = FindMode::kOne;
};
// "Find": for files both modes can be chosen ("Find All" first); for
// sites the mode is "Find One". nullopt on Cancel.
std::optional<FindRequest> RunFindDialog(plat::Hwnd owner, FindTarget target, const std::string& history_file);
plat::ui::Template FindTemplate();

void RunAboutBox(plat::Hwnd owner);
plat::ui::Template AboutTemplate();

// The dialogs opened modelessly and filled as they open, for the screens.
plat::Hwnd OpenOptionsForScreen();
plat::Hwnd OpenAddSiteForScreen();
plat::Hwnd OpenFindForScreen(FindTarget target);
plat::Hwnd OpenAboutForScreen();

}  // namespace crawlbench::ui
