// The download threads and the download of one item.
//
// A download thread (StartDownloadThread, on the window thread's
// WM_START_DOWNLOAD) takes items from the download queue, last first, and
// downloads each (DownloadItem): the length check when the options ask for
// it at download time, then the GET, the file created under a name no other
// thread can take (pic.jpg, pic0001.jpg, ...) and the body written in
// pieces. An item taken after Cancel Download goes back to the file list.
//
//   crawler.download_queue.Add(item);  StartDownloadThread(crawler);
#pragma once

#include <cstddef>

#include "crawlbench/engine/thread_hub.h"
#include "crawlbench/engine/url_item.h"

namespace crawlbench {

inline constexpr std::size_t kDownloadChunk = 1024;

// Fetches one file into the download directory; true unless cancelled or
// failed.
bool DownloadItem(Crawler& crawler, CUrlItem& item);

// Starts a download thread when the queue holds items and fewer than the
// options' number of download threads run (window thread). False when none
// was started.
bool StartDownloadThread(Crawler& crawler);

}  // namespace crawlbench
