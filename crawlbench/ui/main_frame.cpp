/*
 * Builds the crawler's main window from a template (menu, toolbar, a splitter holding the site
 * tree and file list, and a status bar) and routes its messages. Create makes the window and
 * attaches a CrawlerPanes to it, so document changes reach the controls. It then hooks the frame's
 * on_update, which coalesces thread updates into one posted refresh. Proc sends tree and list
 * notifications to OnControl and all other command ids to OnCommand. Enabling is recomputed from
 * IsEnabled after every handled command and every refresh. Exit stops the threads before it tears
 * down the panes and the window, then calls closed.
 */
#include "crawlbench/ui/main_frame.h"

#include <array>
#include <filesystem>
#include <system_error>

#include "crawlbench/engine/url_fetch.h"
#include "crawlbench/ui/dialogs.h"
#include "crawlbench/ui/icons.h"
#include "crawlbench/ui/ids.h"
#include "platform/ui/names.h"

namespace crawlbench::ui {

namespace pu = plat::ui;

namespace {

// Posted to the frame after a message from the threads changed the state:
// one refresh of the panes and the commands follows however many messages
// were queued before it, so a burst costs one refresh, not one each.
constexpr unsigned kRefreshMessage = plat::WM_USER + 200;
// The panes get the height left over: for a client height of 600, the splitter is 600 - 26 - 20 =
// 554 tall and starts at y = 26.
constexpr int kToolBarHeight = 26;
constexpr int kStatusBarHeight = 20;
// Status bar panes: texts, activity bar, browse threads, queue length.
constexpr int kPaneText = 0;
constexpr int kPaneActivity = 1;
constexpr int kPaneThreads = 2;
constexpr int kPaneQueue = 3;
// Where the help lives, below the current directory.
constexpr const char* kHelpFolder = "docs/";
constexpr const char* kHelpPage = "docs.htm";

// Each 0 is a separator; MainFrameTemplate turns it into a default ToolButton{} instead of a
// command button.
constexpr std::array<int, 13> kToolButtons{ID_ADD_SITE,
                                           ID_BROWSE,
                                           ID_REMOVE_SITE,
                                           ID_CANCEL_BROWSE,
                                           ID_FIND_SITE,
                                           0,
                                           ID_DOWNLOAD_SELECTED,
                                           ID_REMOVE_SELECTED,
                                           ID_CANCEL_DOWNLOAD,
                                           ID_FIND_FILE,
                                           0,
                                           ID_OPTIONS,
                                           ID_APP_ABOUT};

// Commands whose enabling depends on the state; the rest are always on.
constexpr std::array<int, 9> kStateCommands{ID_DOWNLOAD_SELECTED, ID_REMOVE_SELECTED, ID_SELECT_ALL,
                                            ID_FIND_FILE,         ID_CANCEL_DOWNLOAD, ID_BROWSE,
                                            ID_REMOVE_SITE,       ID_FIND_SITE,       ID_CANCEL_BROWSE};

// The text before the first newline. With no newline, find gives npos and substr(0, npos) returns
// the whole string, so "" stays "".
std::string Prompt(int command) {
  std::string s = CommandString(command);
  return s.substr(0, s.find('\n'));
}
// The text after the first newline, or "" when the string has none; "Add a site\nAdd" gives "Add".
std::string ToolTip(int command) {
  std::string s = CommandString(command);
  std::size_t nl = s.find('\n');
  return nl == std::string::npos ? "" : s.substr(nl + 1);
}

// Shared by the File menu and the list's context menu, so both offer the same ids and ContextMenu
// can disable them through IsEnabled.
std::vector<pu::MenuItem> FileItems() {
  return {pu::menu_command("Download Selected", ID_DOWNLOAD_SELECTED),
          pu::menu_command("Remove Selected", ID_REMOVE_SELECTED), pu::menu_command("Select All", ID_SELECT_ALL),
          pu::menu_command("Find...", ID_FIND_FILE)};
}
std::vector<pu::MenuItem> SiteItems() {
  return {pu::menu_command("Add...", ID_ADD_SITE), pu::menu_command("Browse", ID_BROWSE),
          pu::menu_command("Remove", ID_REMOVE_SITE), pu::menu_command("Find...", ID_FIND_SITE)};
}

// Builds on the shared item lists: the cancel command and Exit are added only in the menu bar, not
// in the context menus.
std::vector<pu::MenuItem> MainMenu() {
  std::vector<pu::MenuItem> file = FileItems();
  file.push_back(pu::menu_separator());
  file.push_back(pu::menu_command("Cancel Download", ID_CANCEL_DOWNLOAD));
  file.push_back(pu::menu_separator());
  file.push_back(pu::menu_command("E&xit", ID_APP_EXIT));
  std::vector<pu::MenuItem> site = SiteItems();
  site.push_back(pu::menu_separator());
  site.push_back(pu::menu_command("Cancel Browse", ID_CANCEL_BROWSE));
  return {pu::menu_popup("&File", file), pu::menu_popup("&Site", site),
          pu::menu_popup("&View", {pu::menu_command("&Toolbar", ID_VIEW_TOOLBAR, true),
                                   pu::menu_command("&Status Bar", ID_VIEW_STATUS_BAR, true), pu::menu_separator(),
                                   pu::menu_command("&Options...", ID_OPTIONS)}),
          pu::menu_popup("&Help", {pu::menu_command("Contents...", ID_HELP_CONTENTS), pu::menu_separator(),
                                   pu::menu_command("About crawlbench", ID_APP_ABOUT)})};
}

// Maps names to the control and command ids of the window made from IDR_MAINFRAME; Create attaches
// it with name_window.
pu::FormNames FrameNames() {
  return {"CMainFrame",
          IDR_MAINFRAME,
          {{"SiteTree", kSiteTreeId},
           {"FileList", kFileListId},
           {"StatusBar", IDW_STATUS_BAR},
           {"ID_DOWNLOAD_SELECTED", ID_DOWNLOAD_SELECTED},
           {"ID_REMOVE_SELECTED", ID_REMOVE_SELECTED},
           {"ID_SELECT_ALL", ID_SELECT_ALL},
           {"ID_FIND_FILE", ID_FIND_FILE},
           {"ID_CANCEL_DOWNLOAD", ID_CANCEL_DOWNLOAD},
           {"ID_APP_EXIT", ID_APP_EXIT},
           {"ID_BROWSE", ID_BROWSE},
           {"ID_ADD_SITE", ID_ADD_SITE},
           {"ID_REMOVE_SITE", ID_REMOVE_SITE},
           {"ID_FIND_SITE", ID_FIND_SITE},
           {"ID_CANCEL_BROWSE", ID_CANCEL_BROWSE},
           {"ID_VIEW_TOOLBAR", ID_VIEW_TOOLBAR},
           {"ID_VIEW_STATUS_BAR", ID_VIEW_STATUS_BAR},
           {"ID_OPTIONS", ID_OPTIONS},
           {"ID_HELP_CONTENTS", ID_HELP_CONTENTS},
           {"ID_APP_ABOUT", ID_APP_ABOUT}}};
}

}  // namespace

// Stacks the toolbar on top, the splitter in the middle and the status bar at the bottom, each
// spanning the full width.
pu::Template MainFrameTemplate(int width, int height) {
  pu::Template t;
  t.caption = "crawlbench";
  t.width = width;
  t.height = height;
  t.frame = pu::Frame::Resizable;
  t.icon = ProgramIcon();
  t.menu = MainMenu();
  std::vector<pu::ToolButton> tools;
  for (int id : kToolButtons)
    tools.push_back(id == 0 ? pu::ToolButton{} : pu::ToolButton{id, ToolIcon(id), ToolTip(id), Prompt(id)});
  // Worked example: width 800, height 600 gives panes 554 tall; the status bar sits at y = 580.
  const int panes_height = height - kToolBarHeight - kStatusBarHeight;
  t.controls = {
      pu::tool_bar(IDW_TOOLBAR, {0, 0, width, kToolBarHeight}, tools),
      pu::splitter(
          IDW_SPLITTER, {0, kToolBarHeight, width, panes_height},
          pu::tree_view(kSiteTreeId, {0, 0, kTreeWidth, panes_height}, pu::kTreeLines | pu::kNoHideSel),
          pu::list_view(kFileListId, {0, 0, kListWidth, panes_height}, pu::kSort | pu::kMultiSel | pu::kNoHideSel)),
      pu::status_bar(IDW_STATUS_BAR, "Ready", {0, height - kStatusBarHeight, width, kStatusBarHeight}),
  };
  return t;
}

// No window exists yet: Create makes it, and panes() must not be called before Create has made
// panes_.
CMainFrame::CMainFrame(Crawler& crawler, FrameSettings settings)
    : crawler_(crawler), settings_(std::move(settings)), frame_(std::make_unique<CrawlerFrame>(crawler)) {}

// The order matters. on_update is cleared first so teardown cannot schedule a refresh. panes_ goes
// before the window so it unhooks its on_change callbacks while the controls still exist. frame_
// goes last because panes_ holds a reference to it.
CMainFrame::~CMainFrame() {
  frame_->on_update = nullptr;
  panes_.reset();
  if (hwnd_ != 0) plat::destroy_window(hwnd_);
  frame_.reset();
}

// The client area is three quarters of the screen: 1920 x 1080 gives 1440 x 810.
bool CMainFrame::Create() {
  pu::Rect screen = pu::screen_rect();
  pu::Template t = MainFrameTemplate(screen.w * 3 / 4, screen.h * 3 / 4);
  hwnd_ = pu::create_dialog(
      t, [this](plat::Hwnd, unsigned msg, plat::WParam wp, plat::LParam lp) { return Proc(msg, wp, lp); }, 0, false);
  if (hwnd_ == 0) return false;
  (void)pu::name_window(hwnd_, FrameNames());  // the window was just made
  // Four panes in kPane order. Only the first has width -1; the other three have width 0 and a
  // digit sample text, and only the activity pane has the true flag.
  pu::status_set_panes(hwnd_, IDW_STATUS_BAR,
                       {pu::StatusPane{-1, "", false}, pu::StatusPane{0, "99999999", true},
                        pu::StatusPane{0, "99", false}, pu::StatusPane{0, "9999", false}});
  pu::splitter_set_widths(hwnd_, IDW_SPLITTER, kTreeWidth, t.width - kTreeWidth);
  pu::set_image_list(hwnd_, kSiteTreeId, TreeImages());
  pu::set_image_list(hwnd_, kFileListId, ListImages());
  // The panes are attached before on_update is set, so the first scheduled refresh already finds
  // the controls following the document.
  panes_ = std::make_unique<CrawlerPanes>(*frame_, hwnd_);
  frame_->on_update = [this] { ScheduleRefresh(); };
  // Shows the initial status and enabling before the window is made visible.
  ShowPanes();
  UpdateCommands();
  if (settings_.visible) pu::show_window(hwnd_, true);
  return true;
}

// Only the ids in kStateCommands depend on the state. Every other id, including unknown ones,
// returns true; OnCommand's switch ignores the unknown ones.
bool CMainFrame::IsEnabled(int id) const {
  const CUrlList& tree = frame_->tree();
  const CFileList& files = frame_->files();
  switch (id) {
    case ID_DOWNLOAD_SELECTED:
    case ID_REMOVE_SELECTED: return files.HasSelection();
    case ID_SELECT_ALL:
    case ID_FIND_FILE: return files.Count() > 0;
    case ID_CANCEL_DOWNLOAD: return frame_->CanCancelDownload();
    case ID_BROWSE: return frame_->CanBrowse();
    case ID_REMOVE_SITE: return tree.selection != 0;
    case ID_FIND_SITE: return tree.Count() > 0;
    case ID_CANCEL_BROWSE: return frame_->CanCancelBrowse();
    default: return true;
  }
}

// Menu item and toolbar button of each state command are set together, so the two never disagree.
void CMainFrame::UpdateCommands() {
  for (int id : kStateCommands) {
    const bool on = IsEnabled(id);
    pu::menu_enable(hwnd_, id, on);
    pu::tool_enable(hwnd_, IDW_TOOLBAR, id, on);
  }
}

// The three text panes are rewritten on every call. The meter is set only when the activity
// changed, and shown_activity_ starts at -1, so the first call sets it for any other value.
void CMainFrame::ShowPanes() {
  const StatusPanes& s = frame_->status();
  pu::status_set_pane_text(hwnd_, IDW_STATUS_BAR, kPaneText, s.text[kPaneText]);
  pu::status_set_pane_text(hwnd_, IDW_STATUS_BAR, kPaneThreads, s.text[kPaneThreads]);
  pu::status_set_pane_text(hwnd_, IDW_STATUS_BAR, kPaneQueue, s.text[kPaneQueue]);
  if (s.activity != shown_activity_) {
    pu::status_set_meter(hwnd_, IDW_STATUS_BAR, kPaneActivity, s.activity);
    shown_activity_ = s.activity;
  }
}

// Ten updates arriving before the queue drains post one message; if posting fails, the refresh
// runs at once instead.
void CMainFrame::ScheduleRefresh() {
  if (refresh_posted_) return;
  refresh_posted_ = plat::post_message(hwnd_, kRefreshMessage, 0, 0);
  if (!refresh_posted_) Refresh();
}

// The flag is cleared before the panes are read, so an update during this refresh posts a new
// message instead of being dropped.
void CMainFrame::Refresh() {
  refresh_posted_ = false;
  ShowPanes();
  UpdateCommands();
}

// Returns 1 for messages handled here and 0 for all others.
plat::LParam CMainFrame::Proc(unsigned msg, plat::WParam wp, plat::LParam lp) {
  if (msg == kRefreshMessage) {
    Refresh();
    return 1;
  }
  if (msg == plat::WM_CLOSE) {
    Exit();
    return 1;
  }
  if (msg != plat::WM_COMMAND) return 0;
  // WM_COMMAND packs the control or command id in the low 16 bits of wp and the notification code
  // in the high 16.
  const int id = static_cast<int>(wp & 0xFFFF);
  const auto code = static_cast<std::uint16_t>((wp >> 16) & 0xFFFF);
  if (id == kSiteTreeId || id == kFileListId) {
    OnControl(id, code, lp);
  } else {
    OnCommand(id);
  }
  // Any click or command may change the selection or state, so enabling is rechecked after each
  // one.
  UpdateCommands();
  return 1;
}

// For the tree, lp carries the control node; for the list, it carries the row index.
void CMainFrame::OnControl(int id, std::uint16_t code, plat::LParam lp) {
  if (id == kSiteTreeId) {
    if (code == pu::TVN_SELCHANGED) frame_->tree().selection = panes_->ModelNode(static_cast<pu::Node>(lp));
    // A double-click explores the node under the pointer, whatever its image.
    if (code == pu::NM_DBLCLK) frame_->BrowseNode(panes_->ModelNode(static_cast<pu::Node>(lp)));
    if (code == pu::NM_RCLICK) ContextMenu(kSiteTreeId);
    return;
  }
  CFileList& files = frame_->files();
  // Rows the model does not have, including negative lp, are ignored, so the list control and
  // CFileList keep the same row indices.
  if (code == pu::LVN_ITEMCHANGED && lp >= 0 && static_cast<std::size_t>(lp) < files.Count()) {
    const int row = static_cast<int>(lp);
    const bool on = pu::list_is_selected(hwnd_, kFileListId, row);
    files.SetSelected(static_cast<std::size_t>(row), on);
    // Focus follows the last row turned on; turning a row off leaves the focus where it was.
    if (on) files.focus = row;
  }
  if (code == pu::NM_DBLCLK || code == pu::NM_RCLICK) {
    // The click selected the row under the pointer; the command acts on
    // what the list shows selected now.
    SyncListSelection();
    if (lp >= 0 && static_cast<std::size_t>(lp) < files.Count()) files.focus = static_cast<long>(lp);
    UpdateCommands();
  }
  // The download goes through OnCommand, so nothing happens when no row is selected.
  if (code == pu::NM_DBLCLK) OnCommand(ID_DOWNLOAD_SELECTED);
  if (code == pu::NM_RCLICK) ContextMenu(kFileListId);
}

// Overwrites every model row's flag from the control, including rows the control shows unselected.
void CMainFrame::SyncListSelection() {
  CFileList& files = frame_->files();
  const std::size_t rows = files.Count();
  for (std::size_t row = 0; row < rows; ++row)
    files.SetSelected(row, pu::list_is_selected(hwnd_, kFileListId, static_cast<int>(row)));
}

// Disabled flags are taken from the current state just before the popup. A result of 0 means no
// item was chosen, and OnCommand checks IsEnabled again.
void CMainFrame::ContextMenu(int pane) {
  std::vector<pu::MenuItem> items = pane == kSiteTreeId ? SiteItems() : FileItems();
  for (pu::MenuItem& item : items) item.disabled = !IsEnabled(item.id);
  if (int chosen = pu::popup_menu(hwnd_, items); chosen != 0) OnCommand(chosen);
}

void CMainFrame::OnCommand(int id) {
  // This gate covers the menu, the toolbar, the context menus and outside callers alike.
  if (!IsEnabled(id)) return;
  switch (id) {
    case ID_DOWNLOAD_SELECTED: frame_->DownloadSelected(); break;
    case ID_REMOVE_SELECTED: frame_->RemoveSelected(); break;
    case ID_SELECT_ALL: frame_->SelectAll(); break;
    case ID_FIND_FILE: FindFiles(); break;
    case ID_CANCEL_DOWNLOAD: frame_->CancelDownload(); break;
    case ID_APP_EXIT: Exit(); break;
    case ID_BROWSE: frame_->Browse(); break;
    case ID_ADD_SITE: AddSite(); break;
    case ID_REMOVE_SITE: RemoveSite(); break;
    case ID_FIND_SITE: FindSite(); break;
    case ID_CANCEL_BROWSE: frame_->CancelBrowse(); break;
    case ID_VIEW_TOOLBAR: ToggleBar(ID_VIEW_TOOLBAR, IDW_TOOLBAR); break;
    case ID_VIEW_STATUS_BAR: ToggleBar(ID_VIEW_STATUS_BAR, IDW_STATUS_BAR); break;
    // The dialog applies the new options to the crawler only through this callback.
    case ID_OPTIONS: RunOptionsDialog(hwnd_, [this](const COptions& o) { crawler_.SetOptions(o); }); break;
    case ID_HELP_CONTENTS: Help(); break;
    case ID_APP_ABOUT: RunAboutBox(hwnd_); break;
    default: break;
  }
}

// The dialog returns nullopt when cancelled, and then nothing is added.
void CMainFrame::AddSite() {
  std::optional<std::string> url = RunAddSiteDialog(hwnd_);
  if (url) frame_->AddSite(*url);
}

// Deleting the model node removes its control node through the panes' on_change. The new selection
// is then read back from whatever the control selected, mapped to 0 when it shows none.
void CMainFrame::RemoveSite() {
  // The items stay in the document and in the visited set.
  frame_->tree().Delete(frame_->tree().selection);
  frame_->tree().selection = 0;
  frame_->tree().selection = panes_->ModelNode(pu::tree_selection(hwnd_, kSiteTreeId));
}

void CMainFrame::FindSite() {
  std::optional<FindRequest> find = RunFindDialog(hwnd_, FindTarget::kSites, kFindSiteHistoryFile);
  if (!find) return;
  // On success the model's selection has moved to the match, and it is mirrored into the tree
  // control below.
  if (!frame_->FindSite(find->text)) {
    pu::message_box(hwnd_, kNoSitesFoundText, kMessageCaption, pu::MB_OK);
    return;
  }
  pu::tree_select(hwnd_, kSiteTreeId, panes_->ControlNode(frame_->tree().selection));
}

void CMainFrame::FindFiles() {
  std::optional<FindRequest> find = RunFindDialog(hwnd_, FindTarget::kFiles, kFindFileHistoryFile);
  // The find mode decides the second argument: FindMode::kAll passes true, any other mode passes
  // false.
  if (find) frame_->FindFiles(find->text, find->mode == FindMode::kAll);
}

// The menu check mark is the state: a checked item hides its bar and loses the mark, an unchecked
// one shows it and gains it.
void CMainFrame::ToggleBar(int command, int control) {
  const bool on = !pu::menu_is_checked(hwnd_, command);
  pu::show(hwnd_, control, on);
  pu::menu_check(hwnd_, command, on);
}

// /proc/self/exe links to the running program; for /opt/cb/bin/crawlbench this gives
// /opt/cb/bin/docs/. Any error gives "".
std::string ShippedDocsFolder() {
  std::error_code ec;
  const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec || program.empty()) return "";
  return (program.parent_path() / kHelpFolder).string();
}

// The current directory wins. If current_path fails, the search goes on to the shipped folder; the
// error_code overload of is_regular_file returns false on error.
std::string CMainFrame::LocalHelpPage() const {
  std::error_code ec;
  const std::filesystem::path here = std::filesystem::current_path(ec) / kHelpFolder / kHelpPage;
  if (!ec && std::filesystem::is_regular_file(here, ec)) return here.string();
  if (settings_.shipped_docs.empty()) return "";
  const std::filesystem::path shipped = std::filesystem::path(settings_.shipped_docs) / kHelpPage;
  return std::filesystem::is_regular_file(shipped, ec) ? shipped.string() : "";
}

// The local page must exist even when the online one will be opened; without it, no request is
// made.
void CMainFrame::Help() {
  std::string target = LocalHelpPage();
  if (target.empty()) {
    pu::message_box(hwnd_, "Can not load help.  Help files missing!", kProgramTitle, pu::MB_OK);
    return;
  }
  // The online page wins when it answers a HEAD; no address, no request.
  if (!settings_.help_url.empty()) {
    CUrlItem online(settings_.help_url);
    const plat::Millis bound = settings_.help_check_bound;
    // All five timeouts get the same bound, 5000 ms by default, so a silent server blocks the
    // window at most that long per phase.
    CUrlFetch fetch(crawler_, crawler_.BoundedSession(plat::http::Timeouts{bound, bound, bound, bound, bound}));
    // The online page replaces the local one only if its URL parses and the request answers.
    if (online.kind != kKindInvalid && fetch.Open(online, true)) target = settings_.help_url;
  }
  if (!pu::shell_open(target)) pu::message_box(hwnd_, "Failed to load default browser!", kProgramTitle, pu::MB_OK);
}

// hwnd_ is 0 before Create and after an earlier Exit. exiting_ stops a close or Exit command that
// arrives during Shutdown's wait from running a second exit.
void CMainFrame::Exit() {
  if (hwnd_ == 0 || exiting_) return;
  exiting_ = true;
  // The window goes first; then both cancel flags, and the wait for every
  // thread while their messages are still handled (a close or a command
  // arriving meanwhile finds the frame exiting).
  pu::show_window(hwnd_, false);
  frame_->Shutdown();
  // Once the threads are done, nothing may call ScheduleRefresh, so the hook is cleared before the
  // panes and the window go.
  frame_->on_update = nullptr;
  panes_.reset();
  plat::destroy_window(hwnd_);
  // Zeroing hwnd_ keeps the destructor from destroying the window a second time.
  hwnd_ = 0;
  // Called last, when the threads have ended and the window is gone.
  if (closed) closed();
}

}  // namespace crawlbench::ui
