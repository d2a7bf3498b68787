/*
 * CNetcomberDoc owns every item that reaches the window thread and, on adding one, puts pages in
 * the site tree and files in the file list. CrawlerFrame creates the window and registers it with
 * the crawler, so worker threads' posted messages arrive in HandleMessage on the window thread,
 * which adds items, updates the status panes and starts downloads. Its commands start browse
 * threads or queue downloads; WaitIdle and Shutdown pump the event loop until the threads end so
 * that none of their messages is lost.
 */
#include "crawlbench/engine/document.h"

#include <chrono>
#include <cstdio>

#include "crawlbench/engine/download_item.h"
#include "crawlbench/engine/explorer.h"
#include "crawlbench/engine/links.h"
#include "crawlbench/engine/strings.h"

namespace crawlbench {

// DeleteAll frees the items in items_; the unique_ptrs in extras_ free the twins.
CNetcomberDoc::~CNetcomberDoc() { items_.DeleteAll(); }

bool CNetcomberDoc::Add(CUrlItem* item) {
  if (item == nullptr) return false;
  if (!items_.Add(item)) {
    // Same url as an item already held: the same item coming back from the
    // download queue, or a twin found by two threads at once.
    bool same = false;
    // A scan for this very pointer: only a different object with the same url goes to extras_, so
    // no item is owned twice.
    for (std::size_t i = 0, n = items_.GetCount(); i < n && !same; ++i) same = items_.GetAt(i) == item;
    for (const auto& e : extras_) same = same || e.get() == item;
    if (!same) extras_.emplace_back(item);
  }
  // The views are updated even when the url was already held.
  UpdateAllViews(item->kind != kKindFile ? kHintPage : kHintFile, item);
  return true;
}

void CNetcomberDoc::UpdateAllViews(int hint, CUrlItem* item) {
  if (hint == kHintPage && item->kind == kKindPage) {
    // The node handle is stored on the item so a later WM_SET_SITE_STATE can change its image.
    item->own_node.store(tree_.Insert(item->parent_node.load(), *item, kImageNotExplored));
  } else if (hint == kHintFile && item->kind == kKindFile) {
    files_.Insert(item);
  }
}

CrawlerFrame::CrawlerFrame(Crawler& crawler) : crawler_(crawler), doc_(tree_, files_) {
  hwnd_ = plat::create_window(
      [this](plat::Hwnd, unsigned msg, plat::WParam wp, plat::LParam lp) { return OnMessage(msg, wp, lp); });
  // Registered once the window exists; the destructor clears it before destroying the window, so
  // later posts fail and PostText frees its copy.
  crawler_.SetWindow(hwnd_);
}

CrawlerFrame::~CrawlerFrame() {
  // Shutdown runs while the window is still registered, so the threads' last messages are still
  // handled.
  Shutdown();
  crawler_.SetWindow(0);
  plat::destroy_window(hwnd_);
}

plat::LParam CrawlerFrame::OnMessage(unsigned msg, plat::WParam wp, plat::LParam lp) {
  plat::LParam handled = HandleMessage(msg, wp, lp);
  // on_update also runs for kWakeMessage, which HandleMessage does not handle.
  if ((handled != 0 || msg == kWakeMessage) && on_update) on_update();
  return handled;
}

plat::LParam CrawlerFrame::HandleMessage(unsigned msg, plat::WParam wp, plat::LParam lp) {
  switch (msg) {
    case WM_START_DOWNLOAD: StartDownloadThread(crawler_); return 1;
    case WM_SET_STATUS: {
      char buf[32];
      if (wp == kStatusText) {
        // Takes ownership of the string PostText allocated; it is freed when this block ends.
        std::unique_ptr<std::string> text(reinterpret_cast<std::string*>(lp));
        if (text) {
          status_.text[0] = *text;
          if (on_status) on_status(*text);
        }
      } else if (wp == kStatusBrowseThreads) {
        // A count of 7 shows as "07".
        std::snprintf(buf, sizeof buf, "%02ld", static_cast<long>(lp));
        status_.text[2] = buf;
        if (lp == 0) {
          status_.activity = 0;
          // When no browse thread is left, the cancel flag is cleared so the next browse is not
          // cancelled at once.
          crawler_.cancel_browse.store(false);
        }
      } else if (wp == kStatusQueueLength) {
        std::snprintf(buf, sizeof buf, "%04ld", static_cast<long>(lp));
        status_.text[3] = buf;
        if (lp == 0) status_.activity = 0;
      }
      return 1;
    }
    case WM_ADD_ITEM: doc_.Add(reinterpret_cast<CUrlItem*>(lp)); return 1;
    case WM_SET_SITE_STATE: {
      auto* item = reinterpret_cast<CUrlItem*>(lp);
      if (item != nullptr && item->kind == kKindPage) tree_.SetImage(item->own_node.load(), static_cast<int>(wp));
      return 1;
    }
    case WM_PROGRESS_STEP: {
      // Cast to signed, so a negative step resets the bar instead of advancing it.
      long step = static_cast<long>(static_cast<plat::LParam>(wp));
      if (step < 0) {
        status_.activity = 0;
      } else {
        // The steps the crawler counted while this message was on its way
        // (none: a step posted by itself). Past 100 the bar starts over,
        // as it would one step at a time.
        long steps = crawler_.TakeProgressSteps();
        if (steps == 0) steps = step;
        long filled = status_.activity + steps;
        // With activity 95 and 10 steps: filled 105 becomes (104 % 100) + 1 = 5; exactly 200
        // becomes 100, not 0.
        if (filled > kActivityFull) filled = (filled - 1) % kActivityFull + 1;
        status_.activity = static_cast<int>(filled);
      }
      return 1;
    }
    default: return 0;
  }
}

bool CrawlerFrame::AddSite(const std::string& input, std::string* error) {
  std::string url = input;
  if (url.find(':') == std::string::npos) url = "http://" + url;
  UrlParts parts;
  if (!ParseUrl(url, parts) || !IsWebService(parts.service)) {
    if (error != nullptr) *error = "You must specify a HTTP URL.";
    return false;
  }
  StripUrlTail(url);
  auto* item = new CUrlItem(url);
  doc_.Add(item);
  // The own node that doc_.Add gave the new item becomes its parent_node before the browse thread
  // starts, as in BrowseNode.
  item->parent_node.store(item->own_node.load());
  return StartBrowseThread(crawler_, item, &doc_);
}

bool CrawlerFrame::CanBrowse() const {
  return tree_.selection != 0 && tree_.Image(tree_.selection) == kImageNotExplored;
}

bool CrawlerFrame::Browse() { return CanBrowse() && BrowseNode(tree_.selection); }

bool CrawlerFrame::BrowseNode(NodeHandle node) {
  const CUrlList::Node* n = tree_.Get(node);
  if (n == nullptr || n->item == nullptr) return false;
  n->item->parent_node.store(n->item->own_node.load());
  return StartBrowseThread(crawler_, n->item, &doc_);
}

void CrawlerFrame::DownloadSelected() {
  const std::size_t n = files_.SelectedCount();
  // The first selected row each time: rows above it are not selected, so
  // the search goes on from where the last one was taken.
  std::size_t row = 0;
  // n is the selected count taken before deletion; row is not advanced after a delete, since the
  // next row slides into its place.
  for (std::size_t k = 0; k < n; ++k) {
    while (row < files_.Count() && !files_.At(row).selected) ++row;
    if (row == files_.Count()) break;
    crawler_.download_queue.Add(files_.At(row).item);
    files_.Delete(row);
  }
  // Posted rather than started here, so the download thread starts from HandleMessage on a later
  // pump, which WaitIdle waits for.
  crawler_.Post(WM_START_DOWNLOAD, 0, 0);
  crawler_.PostCount(kStatusQueueLength, static_cast<long>(crawler_.download_queue.GetCount()));
}

void CrawlerFrame::RemoveSelected() {
  for (std::size_t row = files_.Count(); row-- > 0;)
    if (files_.At(row).selected) files_.Delete(row);
}

void CrawlerFrame::FindFiles(const std::string& text, bool find_all) {
  for (std::size_t i = 0; i < files_.Count(); ++i) files_.SetSelected(i, false);
  // A focus of -1 makes the next-match search start at row 0.
  std::size_t start = find_all ? 0 : static_cast<std::size_t>(files_.focus + 1);
  long last = -1;
  for (std::size_t i = start; i < files_.Count(); ++i) {
    last = static_cast<long>(i);
    if (StrIStr(std::string(files_.At(i).text), text) != std::string::npos) {
      files_.SetSelected(i, true);
      if (!find_all) break;
    }
  }
  // Focus moves to the last row examined: the match in next-match mode, else the last row of the
  // list.
  if (last >= 0) files_.focus = last;
  files_.NotifySelection();
}

bool CrawlerFrame::FindSite(const std::string& text) {
  if (tree_.selection == 0) return false;
  NodeHandle found = tree_.FindAfter(tree_.selection, text);
  if (found == 0) return false;
  tree_.selection = found;
  return true;
}

bool CrawlerFrame::Busy() const {
  return crawler_.browse_threads.load() != 0 || crawler_.live_explorers.load() != 0 ||
         crawler_.download_threads.load() != 0;
}

bool CrawlerFrame::WaitIdle(plat::Millis limit) {
  plat::EventLoop& loop = plat::EventLoop::current();
  auto deadline = std::chrono::steady_clock::now() + limit;
  for (;;) {
    // Handles every message already queued before checking the time.
    while (loop.pump(false)) {
    }
    auto left = std::chrono::duration_cast<plat::Millis>(deadline - std::chrono::steady_clock::now());
    // Out of time: true only if no thread still works.
    if (left.count() <= 0) return !Busy();
    if (!loop.spin_until([this] { return !Busy(); }, left)) return false;
    crawler_.JoinThreads();
    // A message that arrived during the join, such as a WM_START_DOWNLOAD, sends the loop round
    // again.
    if (!loop.pump(false)) return true;
  }
}

void CrawlerFrame::Shutdown() {
  crawler_.cancel_browse.store(true);
  crawler_.cancel_download.store(true);
  plat::EventLoop& loop = plat::EventLoop::current();
  // Keep handling the threads' messages while they wind down, so every item
  // they hand over reaches the document.
  while (Busy()) loop.pump(true, plat::Millis(50));
  crawler_.JoinThreads();
  // Handles the messages the threads posted before they ended.
  while (loop.pump(false)) {
  }
}

}  // namespace crawlbench
