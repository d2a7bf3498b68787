// CMainFrame: the crawler's main window. A toolbar, a splitter with the
// site tree (left) and the file list (right), and a status bar of four
// panes: texts, the activity bar, browse threads ("%02d") and the download
// queue ("%04d"). Menus 128, 133 (tree) and 134 (list) carry the commands;
// each is enabled by the state of the panes and the threads, checked after
// every user action and every message from the threads.
//
//   CMainFrame frame(crawler, settings);
//   frame.closed = [&] { loop.quit(0); };
//   if (!frame.Create()) return 1;
//   loop.run();                 // Exit waits for the threads, then `closed`
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "crawlbench/engine/document.h"
#include "crawlbench/ui/panes.h"
#include "platform/ui/ui.h"

namespace crawlbench::ui {

// The site tree's initial width, and the file list's.
inline constexpr int kTreeWidth = 300;
// A help server that answers takes well under a second; one that does not
// would otherwise freeze the window for the crawl's 60 s connect time-out.
inline constexpr plat::Millis kHelpCheckBound{5000};
inline constexpr int kListWidth = 200;
inline constexpr const char* kNoSitesFoundText = "No matching sites found.";

struct FrameSettings {
  // The online help page asked with HEAD before the local one is opened;
  // empty: no request is made.
  std::string help_url;
  bool visible = true;
  // Where docs/docs.htm is looked for when the current directory has none:
  // the folder the build and an installation put it in, beside the
  // program. Empty: the current directory only.
  std::string shipped_docs;
  // The longest the online help check may take, connect included: it runs
  // on the window thread, which answers nothing meanwhile, so it must not
  // wait the minute a crawl's connect may.
  plat::Millis help_check_bound = kHelpCheckBound;
};

// The folder beside the running program that holds its help
// ("<program folder>/docs/"); empty when the program's path is unknown.
std::string ShippedDocsFolder();

class CMainFrame {
 public:
  CMainFrame(Crawler& crawler, FrameSettings settings);
  ~CMainFrame();
  CMainFrame(const CMainFrame&) = delete;
  CMainFrame& operator=(const CMainFrame&) = delete;

  // Makes the window (75 % of the screen, centred). False when it cannot.
  bool Create();
  plat::Hwnd hwnd() const { return hwnd_; }
  CrawlerFrame& frame() { return *frame_; }
  CrawlerPanes& panes() { return *panes_; }

  // Whether command `id` is enabled in the current state.
  bool IsEnabled(int id) const;
  // Runs a command as its menu item does (disabled ones do nothing).
  void OnCommand(int id);

  // After Exit: the threads ended and the window is gone.
  std::function<void()> closed;

 private:
  plat::LParam Proc(unsigned msg, plat::WParam wp, plat::LParam lp);
  void OnControl(int id, std::uint16_t code, plat::LParam lp);
  void UpdateCommands();
  void ShowPanes();
  // After a message from the threads: one refresh is queued behind the
  // messages already waiting; Refresh shows the panes and the commands.
  void ScheduleRefresh();
  void Refresh();
  void AddSite();
  void RemoveSite();
  void FindSite();
  void FindFiles();
  void Help();
  // The help page of the current directory, else the shipped one; "" when
  // neither exists.
  std::string LocalHelpPage() const;
  void ToggleBar(int command, int control);
  void ContextMenu(int pane);
  // Copies the list control's selected rows into the file list.
  void SyncListSelection();
  void Exit();

  Crawler& crawler_;
  FrameSettings settings_;
  std::unique_ptr<CrawlerFrame> frame_;
  std::unique_ptr<CrawlerPanes> panes_;
  plat::Hwnd hwnd_ = 0;
  int shown_activity_ = -1;
  bool exiting_ = false;
  bool refresh_posted_ = false;
};

// The frame's template: menu, toolbar, splitter and status bar, for a
// client area of width x height.
plat::ui::Template MainFrameTemplate(int width, int height);

}  // namespace crawlbench::ui
