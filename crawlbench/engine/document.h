// CNetcomberDoc: owner of every item that reached the window, and the
// main window's side of the thread protocol (CrawlerFrame): it handles the
// five messages on the window thread and carries out the site and file
// commands (Add Site, Browse, Cancel Browse, Download Selected, Remove
// Selected, Select All, Find, Cancel Download).
#pragma once

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "crawlbench/engine/item_array.h"
#include "crawlbench/engine/thread_hub.h"
#include "crawlbench/engine/views.h"

namespace crawlbench {

inline constexpr int kHintPage = 1;
inline constexpr int kHintFile = 4;

class CNetcomberDoc {
 public:
  CNetcomberDoc(CUrlList& tree, CFileList& files) : tree_(tree), files_(files) {}
  ~CNetcomberDoc();
  CNetcomberDoc(const CNetcomberDoc&) = delete;
  CNetcomberDoc& operator=(const CNetcomberDoc&) = delete;

  // Takes the item (window thread). A second item with a url already in the
  // list is kept aside (still owned, still shown) rather than lost.
  bool Add(CUrlItem* item);
  std::size_t Count() const { return items_.GetCount(); }
  CUrlItem* GetAt(std::size_t i) { return items_.GetAt(i); }

 private:
  void UpdateAllViews(int hint, CUrlItem* item);
  CUrlList& tree_;
  CFileList& files_;
  CUrlItemArray items_;
  std::vector<std::unique_ptr<CUrlItem>> extras_;
};

// The activity bar's counter runs 0..100 (percent of the pane filled).
inline constexpr long kActivityFull = 100;

// Status bar panes and the activity bar as the window keeps them.
struct StatusPanes {
  std::array<std::string, 4> text{"Ready", "", "00", "0000"};
  int activity = 0;  // 0..100, the filled share of pane 1
};

class CrawlerFrame {
 public:
  explicit CrawlerFrame(Crawler& crawler);
  ~CrawlerFrame();
  CrawlerFrame(const CrawlerFrame&) = delete;
  CrawlerFrame& operator=(const CrawlerFrame&) = delete;

  plat::Hwnd hwnd() const { return hwnd_; }
  Crawler& crawler() { return crawler_; }
  CNetcomberDoc& document() { return doc_; }
  CUrlList& tree() { return tree_; }
  CFileList& files() { return files_; }
  const StatusPanes& status() const { return status_; }

  // "Add Site": a text without ':' gets "http://"; anything but an http://
  // or https:// URL is refused with "You must specify a HTTP URL."
  // (returned in error).
  bool AddSite(const std::string& text, std::string* error = nullptr);
  // "Browse" (enabled when the node's image is 0) and the double-click
  // (whatever the image).
  bool CanBrowse() const;
  bool Browse();
  bool BrowseNode(NodeHandle node);
  void CancelBrowse() { crawler_.cancel_browse.store(true); }
  bool CanCancelBrowse() const { return crawler_.live_explorers.load() != 0; }

  void DownloadSelected();
  void RemoveSelected();
  void SelectAll() { files_.SelectAll(); }
  // Find in the file list: with find_all every matching row is selected,
  // else the next one after the focused row.
  void FindFiles(const std::string& text, bool find_all);
  void CancelDownload() { crawler_.cancel_download.store(true); }
  bool CanCancelDownload() const { return crawler_.download_threads.load() != 0; }
  // "Find..." on the tree: the next node after the selected one.
  bool FindSite(const std::string& text);

  // True while any browse or download thread works (or its messages are
  // still on their way).
  bool Busy() const;
  // Handles messages until no thread works and none of their messages is
  // left (the window thread's own WM_START_DOWNLOAD included). False when
  // the time ran out first.
  bool WaitIdle(plat::Millis limit);
  // Sets both cancel flags and pumps the loop until every thread ended.
  void Shutdown();

  // Called on the window thread for each status text shown in pane 0.
  std::function<void(const std::string&)> on_status;
  // Called on the window thread after each message from the threads was
  // handled (the window shows the panes and enables its commands).
  std::function<void()> on_update;

 private:
  plat::LParam OnMessage(unsigned msg, plat::WParam wp, plat::LParam lp);
  plat::LParam HandleMessage(unsigned msg, plat::WParam wp, plat::LParam lp);

  Crawler& crawler_;
  CUrlList tree_;
  CFileList files_;
  CNetcomberDoc doc_;
  StatusPanes status_;
  plat::Hwnd hwnd_ = 0;
};

}  // namespace crawlbench
