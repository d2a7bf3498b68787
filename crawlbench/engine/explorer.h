// CSiteExplorer: the walk of one browse thread. ExploreSite reads the site's
// start page, then every local page queued meanwhile (breadth first), then
// explores the external sites it queued, one level deeper each. The three
// decision slots say which local pages and which other sites are queued and
// which files are listed.
//
// An item's way: the frame's "Add Site" or "Browse" (document.h) starts a
// browse thread here; its pages are read and its files' lengths asked
// through url_fetch.h, its links found by links.h; each page and file
// found is posted to the frame (WM_ADD_ITEM), whose "Download Selected"
// hands files to the download threads (download_item.h).
//
//   StartBrowseThread(crawler, site_item, &document);
#pragma once

#include <string>

#include "crawlbench/engine/item_array.h"
#include "crawlbench/engine/thread_hub.h"
#include "crawlbench/engine/url_item.h"

namespace crawlbench {

class CNetcomberDoc;

class CSiteExplorer {
 public:
  CSiteExplorer(Crawler& crawler, CNetcomberDoc* document);
  virtual ~CSiteExplorer();
  CSiteExplorer(const CSiteExplorer&) = delete;
  CSiteExplorer& operator=(const CSiteExplorer&) = delete;

  virtual bool FollowLocal(const CUrlItem& page, const CUrlItem& item, const CUrlItemArray& local_queue);
  virtual bool FollowExternal(const CUrlItem& item, const CUrlItemArray& external_queue);
  virtual bool AcceptFile(CUrlItem& item);

  void ExploreSite(CUrlItem& site);
  // False when the page could not be read (or the walk was cancelled first).
  bool BrowsePage(CUrlItem& page, CUrlItemArray& local_queue, CUrlItemArray& external_queue);

  int depth() const { return depth_; }

 protected:
  Crawler& crawler_;
  COptions options_;  // read once per explorer: the options of the run

 private:
  int depth_ = 0;
  CNetcomberDoc* document_;
};

// Starts a browse thread for the item (window thread): counts it, posts the
// new count, and explores the item's site on the thread.
bool StartBrowseThread(Crawler& crawler, CUrlItem* item, CNetcomberDoc* document);

}  // namespace crawlbench
