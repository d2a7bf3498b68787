/*
 * Builds the crawler's dialogs from code-made templates and drives each with a procedure that
 * handles only the messages it needs. The Options dialog loads the options file, shows it through
 * a table of member pointers, and on OK reads the controls back, saves and hands the result to a
 * callback. Add Site and Find share a history combo that is loaded as they open and saved as they
 * close; their result lands in a state object that the procedure's lambda shares, which the caller
 * reads once do_modal returns IDOK. The modal runners wrap each procedure with Named so the
 * controls are named first. The screen variants open the same templates modelessly, unnamed and
 * prefilled.
 */
#include "crawlbench/ui/dialogs.h"

#include <array>
#include <memory>

#include "crawlbench/engine/links.h"
#include "crawlbench/engine/url_parse.h"
#include "crawlbench/ui/icons.h"
#include "crawlbench/ui/ids.h"
#include "platform/ui/names.h"

namespace crawlbench::ui {

namespace pu = plat::ui;

namespace {

constexpr int kButtonWidth = 75;
constexpr int kButtonHeight = 24;

// Keeps only the low 16 bits of wp: 0x00010001 gives command 1.
std::uint16_t CommandOf(plat::WParam wp) { return static_cast<std::uint16_t>(wp & 0xFFFF); }

// ---------------------------------------------------------------------------
// Options.

// An integer field of the dialog and where it goes, in the order the
// fields are read on OK.
struct IntField {
  int id;
  // A pointer to a COptions member, so one loop can both show and read all eight integer fields.
  std::int32_t COptions::*field;
};
constexpr std::array<IntField, 8> kIntFields{{
    {IDC_DL_THREADS, &COptions::download_threads},
    {IDC_LOCAL_FOLLOW_MAX, &COptions::local_follow_max},
    {IDC_HISTORY_DEPTH, &COptions::history_depth},
    {IDC_CONNECTION_TIMEOUT, &COptions::connection_timeout},
    {IDC_EXTERNAL_FOLLOW_MAX, &COptions::external_follow_max},
    {IDC_MAX_DEPTH, &COptions::external_max_depth},
    {IDC_MAX_SIZE, &COptions::max_size},
    {IDC_MIN_SIZE, &COptions::min_size},
}};
// Each radio's index is the check_length value it stands for: 0 Never, 1 When found, 2 When
// downloaded.
constexpr std::array<int, 3> kCheckLengthRadios{IDC_CHECK_NEVER, IDC_CHECK_FOUND, IDC_CHECK_DOWNLOADED};

void ShowOptions(plat::Hwnd dlg, const COptions& o) {
  for (const IntField& f : kIntFields) pu::set_int(dlg, f.id, o.*(f.field));
  // Only the radio whose index equals check_length is checked; a value above 2 leaves none
  // checked.
  for (std::size_t i = 0; i < kCheckLengthRadios.size(); ++i)
    pu::check(dlg, kCheckLengthRadios[i], o.check_length == i);
  pu::set_text(dlg, IDC_EXCLUDE_MASKS, o.exclude_masks);
  pu::set_text(dlg, IDC_INCLUDE_EXTENSIONS, o.include_extensions);
  pu::set_text(dlg, IDC_DOWNLOAD_DIRECTORY, o.download_directory);
  pu::check(dlg, IDC_AUTO_FOLLOW, o.auto_follow != 0);
  pu::check(dlg, IDC_FOLLOW_PARENT, o.follow_parent != 0);
  // The automatic download is not offered: always off.
  pu::check(dlg, IDC_AUTO_DOWNLOAD, false);
  pu::enable(dlg, IDC_AUTO_DOWNLOAD, false);
}

// Reads the controls into `o`, integer fields in table order. The id of
// the first field that is not a whole number (the fields before it read),
// or 0 when all were.
int ReadOptions(plat::Hwnd dlg, COptions& o) {
  // With no radio checked, check_length keeps the loaded value; if several were checked, the last
  // one wins.
  for (std::size_t i = 0; i < kCheckLengthRadios.size(); ++i)
    if (pu::is_checked(dlg, kCheckLengthRadios[i])) o.check_length = static_cast<unsigned char>(i);
  o.exclude_masks = pu::get_text(dlg, IDC_EXCLUDE_MASKS);
  o.include_extensions = pu::get_text(dlg, IDC_INCLUDE_EXTENSIONS);
  o.download_directory = pu::get_text(dlg, IDC_DOWNLOAD_DIRECTORY);
  o.auto_follow = pu::is_checked(dlg, IDC_AUTO_FOLLOW) ? 1 : 0;
  o.follow_parent = pu::is_checked(dlg, IDC_FOLLOW_PARENT) ? 1 : 0;
  // Always written as 0, matching the disabled check box in ShowOptions.
  o.auto_download = 0;
  for (const IntField& f : kIntFields) {
    std::optional<long> v = pu::get_int(dlg, f.id);
    // A failed read or a value outside int32 stops the loop. For example, a bad History Depth
    // (third entry) writes only download_threads and local_follow_max and returns
    // IDC_HISTORY_DEPTH, and the later fields keep their loaded values.
    if (!v || *v < INT32_MIN || *v > INT32_MAX) return f.id;
    o.*(f.field) = static_cast<std::int32_t>(*v);
  }
  return 0;
}

// Holds the apply callback behind a shared_ptr so every copy of the procedure lambda uses the same
// one.
struct OptionsState {
  ApplyOptions apply;
};

plat::LParam OptionsDialogProc(plat::Hwnd dlg, unsigned msg, plat::WParam wp, const std::shared_ptr<OptionsState>& st) {
  if (msg == pu::WM_INITDIALOG) {
    COptions o;
    // Reloaded each time the dialog opens, so it shows what is in the file rather than earlier
    // unsaved input.
    LoadOptions(kOptionsFile, o);
    ShowOptions(dlg, o);
    return 1;
  }
  // Every other message, Cancel included, returns 0 and is not handled here.
  if (msg != plat::WM_COMMAND || CommandOf(wp) != pu::IDOK) return 0;
  COptions o;
  // Reading into the saved options keeps any member that the dialog does not write, and every
  // integer field after a bad one, at its saved value.
  LoadOptions(kOptionsFile, o);
  const int bad = ReadOptions(dlg, o);
  // Whatever was read is applied and saved, even before a bad field.
  if (SaveOptions(kOptionsFile, o) && st->apply) st->apply(o);
  if (bad != 0) {
    pu::message_box(dlg, kNotIntegerText, kProgramTitle, pu::MB_OK | pu::MB_ICONWARNING);
    // The dialog stays open with focus on the offending field, so the user can correct it and
    // press OK again.
    pu::set_focus(dlg, bad);
    return 1;
  }
  pu::end_dialog(dlg, pu::IDOK);
  return 1;
}

plat::WindowProc OptionsProcWith(ApplyOptions apply) {
  // The shared state lives as long as any copy of the returned procedure.
  auto st = std::make_shared<OptionsState>(OptionsState{std::move(apply)});
  return
      [st](plat::Hwnd dlg, unsigned msg, plat::WParam wp, plat::LParam) { return OptionsDialogProc(dlg, msg, wp, st); };
}

// Maps the text names to control ids, so name_window can label the dialog and each control in it.
pu::FormNames OptionsNames() {
  return {"COptionsDlg",
          IDD_OPTIONS,
          {{"IDC_DL_THREADS", IDC_DL_THREADS},
           {"IDC_CHECK_NEVER", IDC_CHECK_NEVER},
           {"IDC_CHECK_FOUND", IDC_CHECK_FOUND},
           {"IDC_CHECK_DOWNLOADED", IDC_CHECK_DOWNLOADED},
           {"IDC_LOCAL_FOLLOW_MAX", IDC_LOCAL_FOLLOW_MAX},
           {"IDC_AUTO_DOWNLOAD", IDC_AUTO_DOWNLOAD},
           {"IDC_HISTORY_DEPTH", IDC_HISTORY_DEPTH},
           {"IDC_EXCLUDE_MASKS", IDC_EXCLUDE_MASKS},
           {"IDC_AUTO_FOLLOW", IDC_AUTO_FOLLOW},
           {"IDC_CONNECTION_TIMEOUT", IDC_CONNECTION_TIMEOUT},
           {"IDC_DOWNLOAD_DIRECTORY", IDC_DOWNLOAD_DIRECTORY},
           {"IDC_EXTERNAL_FOLLOW_MAX", IDC_EXTERNAL_FOLLOW_MAX},
           {"IDC_MAX_DEPTH", IDC_MAX_DEPTH},
           {"IDC_INCLUDE_EXTENSIONS", IDC_INCLUDE_EXTENSIONS},
           {"IDC_FOLLOW_PARENT", IDC_FOLLOW_PARENT},
           {"IDC_MAX_SIZE", IDC_MAX_SIZE},
           {"IDC_MIN_SIZE", IDC_MIN_SIZE},
           {"OK", pu::IDOK},
           {"Cancel", pu::IDCANCEL}}};
}

// Gives a dialog its names in WM_INITDIALOG (before the script can see it).
plat::WindowProc Named(pu::FormNames names, plat::WindowProc proc) {
  return [names = std::move(names), proc = std::move(proc)](plat::Hwnd dlg, unsigned msg, plat::WParam wp,
                                                            plat::LParam lp) {
    // Runs before the wrapped procedure sees WM_INITDIALOG, so the names are already in place
    // while it initialises.
    if (msg == pu::WM_INITDIALOG) (void)pu::name_window(dlg, names);  // the dialog exists: it is being made
    return proc(dlg, msg, wp, lp);
  };
}

// ---------------------------------------------------------------------------
// Add Site and Find.

// Checks and completes the typed site URL; false when it is no http:// or
// https:// URL.
bool CompleteSiteUrl(std::string& url) {
  if (url.find(':') == std::string::npos) url = "http://" + url;
  UrlParts parts;
  // True only when the URL parses and its service counts as a web service.
  return ParseUrl(url, parts) && IsWebService(parts.service);
}

struct AddSiteState {
  std::string url;
};

plat::LParam AddSiteProc(plat::Hwnd dlg, unsigned msg, plat::WParam wp, AddSiteState& st) {
  // Rebuilt for each message; it holds only the dialog, the control id and the file name.
  CHistoryCombo history(dlg, IDC_HISTORY, kUrlHistoryFile);
  if (msg == pu::WM_INITDIALOG) {
    history.Load();
    pu::set_focus(dlg, IDC_HISTORY);
    return 1;
  }
  if (msg != plat::WM_COMMAND) return 0;
  const std::uint16_t cmd = CommandOf(wp);
  if (cmd == pu::IDCANCEL) {
    // Cancel also saves, so whatever was typed is remembered.
    history.Save();
    pu::end_dialog(dlg, pu::IDCANCEL);
    return 1;
  }
  if (cmd != pu::IDOK) return 0;
  std::string url = pu::get_text(dlg, IDC_HISTORY);
  const bool http = CompleteSiteUrl(url);
  // The completed text is written back even when it is rejected, so the user can see the added
  // prefix.
  pu::set_text(dlg, IDC_HISTORY, url);
  if (!http) {
    pu::message_box(dlg, kNotHttpText, kProgramTitle, pu::MB_OK | pu::MB_ICONWARNING);
    return 1;
  }
  StripUrlTail(url);
  // Set only after a successful check; RunAddSiteDialog reads it only when the dialog ended with
  // IDOK.
  st.url = url;
  history.Save();
  pu::end_dialog(dlg, pu::IDOK);
  return 1;
}

struct FindState {
  FindTarget target = FindTarget::kFiles;
  std::string history_file;
  FindRequest request;
};

plat::LParam FindProc(plat::Hwnd dlg, unsigned msg, plat::WParam wp, FindState& st) {
  // OpenFindForScreen leaves history_file empty.
  CHistoryCombo history(dlg, IDC_HISTORY, st.history_file);
  if (msg == pu::WM_INITDIALOG) {
    history.Load();
    const bool files = st.target == FindTarget::kFiles;
    // For files, Find All starts checked and both radios are enabled. For sites, Find One is
    // checked and both are disabled, so the mode is always kOne.
    pu::check(dlg, files ? IDC_FIND_ALL : IDC_FIND_ONE, true);
    pu::enable(dlg, IDC_FIND_ONE, files);
    pu::enable(dlg, IDC_FIND_ALL, files);
    pu::set_focus(dlg, IDC_HISTORY);
    return 1;
  }
  if (msg != plat::WM_COMMAND) return 0;
  const std::uint16_t cmd = CommandOf(wp);
  // OK and Cancel alike fill the request and save the history; only RunFindDialog decides whether
  // to use it.
  if (cmd != pu::IDOK && cmd != pu::IDCANCEL) return 0;
  st.request.text = pu::get_text(dlg, IDC_HISTORY);
  st.request.mode = pu::is_checked(dlg, IDC_FIND_ALL) ? FindMode::kAll : FindMode::kOne;
  history.Save();
  // Ending with cmd makes do_modal return IDOK or IDCANCEL.
  pu::end_dialog(dlg, cmd);
  return 1;
}

// The same names serve Add Site and Find; only the form name and the number differ.
pu::FormNames HistoryNames(const char* form, int number) {
  return {form,
          number,
          {{"IDC_HISTORY", IDC_HISTORY},
           {"IDC_FIND_ONE", IDC_FIND_ONE},
           {"IDC_FIND_ALL", IDC_FIND_ALL},
           {"OK", pu::IDOK},
           {"Cancel", pu::IDCANCEL}}};
}

pu::Control OkButton(int x, int y) {
  // OK is the default button, so Enter presses it.
  return pu::button(pu::IDOK, "OK", {x, y, kButtonWidth, kButtonHeight}, pu::kDefault);
}
pu::Control CancelButton(int x, int y) {
  return pu::button(pu::IDCANCEL, "Cancel", {x, y, kButtonWidth, kButtonHeight});
}

}  // namespace

// ---------------------------------------------------------------------------

void CHistoryCombo::Load() const {
  std::vector<std::string> entries = LoadHistory(file_);
  for (const std::string& e : entries) pu::combo_add(dlg_, id_, e);
  // The first entry also becomes the edit text; an empty history leaves the text untouched.
  if (!entries.empty()) pu::set_text(dlg_, id_, entries.front());
}

void CHistoryCombo::Save() const {
  std::vector<std::string> entries;
  // Collects the list entries in order; SaveHistory receives the current text separately.
  for (int i = 0, n = pu::combo_count(dlg_, id_); i < n; ++i) entries.push_back(pu::list_get_text(dlg_, id_, i));
  // A file that cannot be made keeps the old history.
  (void)SaveHistory(file_, pu::get_text(dlg_, id_), entries);
}

// The four hidden controls at the bottom still take part in ShowOptions and ReadOptions, so their
// values pass through to the file unchanged.
pu::Template OptionsTemplate() {
  pu::Template t;
  t.caption = "Options";
  t.width = 440;
  t.height = 348;
  t.controls = {
      pu::group_box(-1, "Local Sites", {10, 8, 205, 112}),
      pu::static_text(-1, "Follow Max:", {22, 60, 84, 16}),
      pu::edit(IDC_LOCAL_FOLLOW_MAX, "", {110, 57, 90, 22}),
      pu::check_box(IDC_FOLLOW_PARENT, "Follow Parent Sites", {22, 30, 180, 18}),
      pu::group_box(-1, "External Sites", {225, 8, 205, 112}),
      pu::check_box(IDC_AUTO_FOLLOW, "Automatically Follow", {237, 30, 180, 18}),
      pu::static_text(-1, "Follow Max:", {237, 60, 84, 16}),
      pu::edit(IDC_EXTERNAL_FOLLOW_MAX, "", {325, 57, 90, 22}),
      pu::static_text(-1, "Max Depth:", {237, 88, 84, 16}),
      pu::edit(IDC_MAX_DEPTH, "", {325, 85, 90, 22}),
      pu::static_text(-1, "Include Extensions:", {10, 133, 128, 16}),
      pu::edit(IDC_INCLUDE_EXTENSIONS, "", {145, 130, 285, 22}),
      pu::static_text(-1, "Exclude Masks:", {10, 161, 128, 16}),
      pu::edit(IDC_EXCLUDE_MASKS, "", {145, 158, 285, 22}),
      pu::static_text(-1, "Min Size:", {10, 189, 128, 16}),
      pu::edit(IDC_MIN_SIZE, "", {145, 186, 90, 22}),
      pu::static_text(-1, "Max Size:", {250, 189, 70, 16}),
      pu::edit(IDC_MAX_SIZE, "", {330, 186, 100, 22}),
      pu::group_box(-1, "Check Length:", {10, 218, 205, 94}),
      pu::radio(IDC_CHECK_NEVER, "Never", {22, 238, 185, 18}, pu::kGroup),
      pu::radio(IDC_CHECK_FOUND, "When file is found", {22, 262, 185, 18}),
      pu::radio(IDC_CHECK_DOWNLOADED, "When file is downloaded", {22, 286, 185, 18}),
      pu::static_text(-1, "Number of DL Threads:", {225, 227, 140, 16}),
      pu::edit(IDC_DL_THREADS, "", {370, 224, 60, 22}),
      pu::static_text(-1, "History Depth:", {225, 255, 140, 16}),
      pu::edit(IDC_HISTORY_DEPTH, "", {370, 252, 60, 22}),
      pu::check_box(IDC_AUTO_DOWNLOAD, "Automatically download files", {225, 284, 205, 18}),
      // Kept in the file, not offered.
      pu::static_text(-1, "Connection Timeout (secs):", {10, 322, 170, 16}, pu::kHidden),
      pu::edit(IDC_CONNECTION_TIMEOUT, "", {180, 319, 40, 22}, pu::kHidden),
      pu::static_text(-1, "Download Directory:", {10, 322, 130, 16}, pu::kHidden),
      pu::edit(IDC_DOWNLOAD_DIRECTORY, "", {140, 319, 80, 22}, pu::kHidden),
      OkButton(270, 316),
      CancelButton(355, 316),
  };
  return t;
}

int RunOptionsDialog(plat::Hwnd owner, ApplyOptions apply) {
  // Returns whatever do_modal returns: IDOK after a full read and save, otherwise the value the
  // dialog closed with.
  return pu::do_modal(OptionsTemplate(), Named(OptionsNames(), OptionsProcWith(std::move(apply))), owner);
}

pu::Template AddSiteTemplate() {
  pu::Template t;
  t.caption = "Add Site";
  t.width = 380;
  t.height = 104;
  t.controls = {
      pu::static_text(-1, "URL of the site to explore:", {10, 10, 360, 16}),
      pu::combo(IDC_HISTORY, {10, 30, 360, 24}),
      OkButton(210, 70),
      CancelButton(295, 70),
  };
  return t;
}

std::optional<std::string> RunAddSiteDialog(plat::Hwnd owner) {
  // Shared with the lambda so the URL can still be read after the dialog is gone.
  auto st = std::make_shared<AddSiteState>();
  plat::WindowProc proc = [st](plat::Hwnd dlg, unsigned msg, plat::WParam wp, plat::LParam) {
    return AddSiteProc(dlg, msg, wp, *st);
  };
  // Anything but IDOK, Cancel included, gives nullopt.
  if (pu::do_modal(AddSiteTemplate(), Named(HistoryNames("CAddSiteDlg", IDD_ADD_SITE), proc), owner) != pu::IDOK)
    return std::nullopt;
  return st->url;
}

pu::Template FindTemplate() {
  pu::Template t;
  t.caption = "Find";
  t.width = 380;
  t.height = 132;
  t.controls = {
      pu::static_text(-1, "Find what:", {10, 10, 360, 16}),
      pu::combo(IDC_HISTORY, {10, 30, 360, 24}),
      pu::radio(IDC_FIND_ONE, "Find One", {10, 66, 120, 18}, pu::kGroup),
      pu::radio(IDC_FIND_ALL, "Find All", {140, 66, 120, 18}),
      OkButton(210, 98),
      CancelButton(295, 98),
  };
  return t;
}

std::optional<FindRequest> RunFindDialog(plat::Hwnd owner, FindTarget target, const std::string& history_file) {
  auto st = std::make_shared<FindState>();
  st->target = target;
  st->history_file = history_file;
  plat::WindowProc proc = [st](plat::Hwnd dlg, unsigned msg, plat::WParam wp, plat::LParam) {
    return FindProc(dlg, msg, wp, *st);
  };
  if (pu::do_modal(FindTemplate(), Named(HistoryNames("CFindDlg", IDD_FIND), proc), owner) != pu::IDOK)
    return std::nullopt;
  // The request is returned only for IDOK, although Cancel fills it too.
  return st->request;
}

pu::Template AboutTemplate() {
  pu::Template t;
  t.caption = "About crawlbench";
  t.width = 300;
  t.height = 96;
  t.controls = {
      pu::image(-1, {16, 16, 32, 32}, ProgramIcon()),
      pu::static_text(-1, kVersionText, {64, 24, 220, 16}, pu::kNoPrefix),
      OkButton(210, 60),
  };
  return t;
}

void RunAboutBox(plat::Hwnd owner) {
  plat::WindowProc proc = [](plat::Hwnd, unsigned msg, plat::WParam, plat::LParam) -> plat::LParam {
    // Claims only WM_INITDIALOG; OK and everything else return 0.
    return msg == pu::WM_INITDIALOG ? 1 : 0;
  };
  (void)pu::do_modal(AboutTemplate(), Named({"CAboutDlg", IDD_ABOUTBOX, {{"OK", pu::IDOK}}}, proc), owner);
}

// Unnamed, and with no apply callback; OK still reads the controls and saves the options file.
plat::Hwnd OpenOptionsForScreen() { return pu::create_dialog(OptionsTemplate(), OptionsProcWith(nullptr)); }

plat::Hwnd OpenAddSiteForScreen() {
  auto st = std::make_shared<AddSiteState>();
  plat::Hwnd h = pu::create_dialog(AddSiteTemplate(), [st](plat::Hwnd dlg, unsigned msg, plat::WParam wp,
                                                           plat::LParam) { return AddSiteProc(dlg, msg, wp, *st); });
  // Prefilled with a sample URL for the screen.
  pu::set_text(h, IDC_HISTORY, "http://127.0.0.1:8080/index.html");
  return h;
}

plat::Hwnd OpenFindForScreen(FindTarget target) {
  auto st = std::make_shared<FindState>();
  st->target = target;
  plat::Hwnd h = pu::create_dialog(FindTemplate(), [st](plat::Hwnd dlg, unsigned msg, plat::WParam wp, plat::LParam) {
    return FindProc(dlg, msg, wp, *st);
  });
  // Prefilled with a sample search text that depends on the target.
  pu::set_text(h, IDC_HISTORY, target == FindTarget::kFiles ? "zip" : "news");
  return h;
}

plat::Hwnd OpenAboutForScreen() {
  return pu::create_dialog(AboutTemplate(),
                           [](plat::Hwnd, unsigned, plat::WParam, plat::LParam) -> plat::LParam { return 0; });
}

}  // namespace crawlbench::ui
