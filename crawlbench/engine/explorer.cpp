#include "crawlbench/engine/explorer.h"

#include <chrono>
#include <thread>

#include "crawlbench/engine/harvest.h"
#include "crawlbench/engine/links.h"
#include "crawlbench/engine/url_fetch.h"

namespace crawlbench {

namespace {
// The longest an external site waits for its tree node, in milliseconds.
constexpr int kNodeWaitMs = 2000;
}  // namespace

CSiteExplorer::CSiteExplorer(Crawler& crawler, CNetcomberDoc* document)
    : crawler_(crawler), options_(crawler.Options()), document_(document) {
  (void)document_;  // kept for the views; the walk itself needs no document
  crawler_.live_explorers.fetch_add(1);
}

CSiteExplorer::~CSiteExplorer() { crawler_.live_explorers.fetch_sub(1); }

bool CSiteExplorer::FollowLocal(const CUrlItem& page, const CUrlItem& item, const CUrlItemArray& local_queue) {
  if (!options_.follow_parent) {
    if (item.directory.compare(0, page.directory.size(), page.directory) != 0) return false;
  }
  return local_queue.GetCount() < static_cast<std::size_t>(static_cast<std::uint32_t>(options_.local_follow_max));
}

bool CSiteExplorer::FollowExternal(const CUrlItem&, const CUrlItemArray& external_queue) {
  if (!options_.auto_follow) return false;
  if (depth_ >= options_.external_max_depth) return false;
  return static_cast<long long>(external_queue.GetCount()) < options_.external_follow_max;
}

bool CSiteExplorer::AcceptFile(CUrlItem& item) {
  if (!MatchesIncludeExtensions(item.extension, options_.include_extensions)) return false;
  if (MatchesExcludeMask(item.url, options_.exclude_masks)) return false;
  if (item.size_state.load() == kSizeUnchecked && options_.check_length == kCheckWhenFound) CheckLength(crawler_, item);
  if (item.size_state.load() == kSizeKnown) {
    int size = item.size.load();
    if (size < options_.min_size || size > options_.max_size) return false;
  }
  return true;
}

void CSiteExplorer::ExploreSite(CUrlItem& site) {
  CUrlItemArray local_queue, external_queue;
  // An external site's node is made by the window thread when it takes the
  // site's WM_ADD_ITEM. On a busy machine that may not have happened yet;
  // wait for it a little (bounded), else the site's node and its pages
  // would land at the top level of the tree.
  for (int waited = 0;
       depth_ > 0 && site.own_node.load() == 0 && waited < kNodeWaitMs && !crawler_.cancel_browse.load(); ++waited) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  site.parent_node.store(site.own_node.load());
  ++depth_;
  if (!crawler_.cancel_browse.load() && !BrowsePage(site, local_queue, external_queue) && depth_ == 1 &&
      !crawler_.cancel_browse.load())
    crawler_.unreadable_sites.fetch_add(1);
  for (std::size_t i = 0; i < local_queue.GetCount() && !crawler_.cancel_browse.load(); ++i) {
    CUrlItem* page = local_queue.GetAt(i);
    if (page != nullptr) BrowsePage(*page, local_queue, external_queue);
  }
  for (std::size_t j = 0; j < external_queue.GetCount() && !crawler_.cancel_browse.load(); ++j) {
    CUrlItem* other = external_queue.GetAt(j);
    if (other != nullptr) ExploreSite(*other);
  }
  --depth_;
}

bool CSiteExplorer::BrowsePage(CUrlItem& page, CUrlItemArray& local_queue, CUrlItemArray& external_queue) {
  crawler_.log.Write("Browsing %s\n", page.url.c_str());
  crawler_.Post(WM_SET_SITE_STATE, kImageExploring, reinterpret_cast<plat::LParam>(&page));
  if (crawler_.cancel_browse.load()) return false;
  std::string text;
  if (!ReadPage(crawler_, page, text)) {
    crawler_.Post(WM_SET_SITE_STATE, kImageExplored, reinterpret_cast<plat::LParam>(&page));
    return false;
  }
  NormalizeWhitespace(text);
  const char* cursor = text.c_str();
  std::string value;
  const PageLinks links(page);
  while (!crawler_.cancel_browse.load() && ExtractNextLink(cursor, value)) {
    if (!links.Resolve(value, crawler_.visited)) continue;
    auto* item = new CUrlItem(value);
    crawler_.ProgressStep();
    crawler_.visited.Add(item->url);
    bool kept = false;
    if (item->kind == kKindPage && IsWebService(item->service)) {
      item->parent_node.store(page.parent_node.load());
      if (!crawler_.Post(WM_ADD_ITEM, 0, reinterpret_cast<plat::LParam>(item))) {
        delete item;  // the window is gone: nobody will own it
        continue;
      }
      kept = true;
      // Same site: same scheme, server name (exactly as written) and port.
      if (item->SameServer(page)) {
        if (FollowLocal(page, *item, local_queue)) local_queue.Add(item);
      } else if (FollowExternal(*item, external_queue)) {
        external_queue.Add(item);
      }
    } else if (item->kind == kKindFile && AcceptFile(*item)) {
      // The node is set before the hand-over: the window thread owns the
      // item from the moment it is posted.
      item->parent_node.store(page.own_node.load());
      kept = crawler_.Post(WM_ADD_ITEM, 0, reinterpret_cast<plat::LParam>(item));
    }
    if (!kept) delete item;
  }
  crawler_.Post(WM_SET_SITE_STATE, kImageExplored, reinterpret_cast<plat::LParam>(&page));
  crawler_.log.Write("Finished browsing %s\n", page.url.c_str());
  return true;
}

bool StartBrowseThread(Crawler& crawler, CUrlItem* item, CNetcomberDoc* document) {
  long count = crawler.browse_threads.fetch_add(1) + 1;
  crawler.PostCount(kStatusBrowseThreads, count);
  bool started = crawler.StartThread([&crawler, item, document] {
    {
      CSiteExplorer explorer(crawler, document);
      crawler.PostText("Browsing " + item->url);
      explorer.ExploreSite(*item);
      long left = crawler.browse_threads.fetch_sub(1) - 1;
      crawler.PostCount(kStatusBrowseThreads, left);
      crawler.PostText("Finished browsing " + item->url);
    }
    crawler.Wake();  // the explorer is gone: the live count is final
  });
  if (!started) {
    long left = crawler.browse_threads.fetch_sub(1) - 1;
    crawler.PostCount(kStatusBrowseThreads, left);
  }
  return started;
}

}  // namespace crawlbench
