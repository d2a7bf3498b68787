#include "crawlbench/engine/download_item.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "crawlbench/engine/harvest.h"
#include "crawlbench/engine/url_fetch.h"

namespace crawlbench {

namespace {

// Creates the file only when no file of that name exists, so two download
// threads can never pick and overwrite the same name.
std::FILE* CreateNew(const std::string& path, bool& exists) {
  errno = 0;
  std::FILE* f = std::fopen(path.c_str(), "wbx");
  exists = f == nullptr && errno == EEXIST;
  return f;
}

void DownloadProblem(Crawler& crawler, const CUrlItem& item, const std::string& text) {
  crawler.download_problems.fetch_add(1);
  crawler.NoteBroken(item.url);
  crawler.log.Write("Download problem with %s: %s\n", item.url.c_str(), text.c_str());
}

void WriteProblem(Crawler& crawler, const CUrlItem& item, int error) {
  DownloadProblem(crawler, item, std::error_code(error, std::generic_category()).message());
}

// With "check length when downloaded", asks for the length first. False
// (logged) when the item is unreachable or its size is out of the options'
// range.
bool LengthAccepted(Crawler& crawler, CUrlItem& item, const COptions& options) {
  if (options.check_length != kCheckWhenDownloaded || item.size_state.load() != kSizeUnchecked) return true;
  // A HEAD that fails (a server that answers 405 to HEAD) leaves the length
  // unknown, and a file of unknown length is fetched: the GET decides.
  CheckLength(crawler, item);
  if (item.size_state.load() != kSizeKnown) return true;
  if (item.size.load() < options.min_size) {
    crawler.log.Write("Skipped %s: Too Small!\n", item.url.c_str());
    return false;
  }
  if (item.size.load() > options.max_size) {
    crawler.log.Write("Skipped %s: Too Large!\n", item.url.c_str());
    return false;
  }
  return true;
}

// Makes the download folder `dir` ("" or ending in '/'), one level only,
// as the folder is named in the options. False (with the message box)
// when it cannot be made.
bool MakeFolder(Crawler& crawler, const std::string& dir, const COptions& options) {
  if (dir.empty()) return true;
  std::filesystem::path folder = dir.substr(0, dir.size() - 1);
  std::error_code ec;
  if (folder.empty() || std::filesystem::is_directory(folder, ec) || std::filesystem::create_directory(folder, ec))
    return true;
  crawler.MessageBox("Failed to create " + options.download_directory + " directory");
  return false;
}

// Creates the item's file under the first free name: pic.jpg, pic0001.jpg,
// pic0002.jpg, ... Null (with the message box) when none can be created;
// `path` is the last name tried.
std::FILE* CreateTarget(Crawler& crawler, const std::string& dir, const CUrlItem& item, std::string& path) {
  std::FILE* out = nullptr;
  for (int count = 0;; ++count) {
    path = DownloadPath(dir, item.base_name, item.extension, count);
    bool exists = false;
    out = CreateNew(path, exists);
    if (out != nullptr || !exists || count == INT32_MAX) break;
  }
  if (out == nullptr) crawler.MessageBox("Failed to open " + path);
  return out;
}

// Copies the body into `out`, a piece at a time. False when cancelled or
// when a piece cannot be written; a broken transfer is logged as a
// problem but ends the file as it stands.
bool CopyBody(Crawler& crawler, CUrlFetch& fetch, const CUrlItem& item, std::FILE* out) {
  char buffer[kDownloadChunk];
  for (;;) {
    long n = fetch.Read(buffer, sizeof buffer);
    if (n == 0) return true;
    if (n < 0) {
      DownloadProblem(crawler, item, fetch.ErrorText());
      return true;
    }
    if (crawler.cancel_download.load()) return false;
    if (std::fwrite(buffer, 1, static_cast<std::size_t>(n), out) != static_cast<std::size_t>(n)) {
      // A full disk (or a file size limit) must not pass for a download.
      WriteProblem(crawler, item, errno);
      return false;
    }
    crawler.bytes_downloaded.fetch_add(n);
    crawler.ProgressStep();
  }
}

// One download thread: items from the queue, last first, until it is empty.
void DownloadThread(Crawler& c) {
  CUrlItem* item = nullptr;
  while (c.download_queue.PopLast(item)) {
    if (c.cancel_download.load()) {
      c.Post(WM_ADD_ITEM, 0, reinterpret_cast<plat::LParam>(item));  // back into the list
      continue;
    }
    if (DownloadItem(c, *item)) c.PostText("Downloaded " + item->url + "\n");
    c.PostCount(kStatusQueueLength, static_cast<long>(c.download_queue.GetCount()));
  }
  if (c.download_threads.fetch_sub(1) == 1) c.cancel_download.store(false);
  c.PostCount(kStatusQueueLength, static_cast<long>(c.download_queue.GetCount()));
}

}  // namespace

bool DownloadItem(Crawler& crawler, CUrlItem& item) {
  if (item.reachable.load() == 0) {
    crawler.download_failures.fetch_add(1);
    return false;
  }
  COptions options = crawler.Options();
  if (!LengthAccepted(crawler, item, options)) return false;
  CUrlFetch fetch(crawler);
  if (!fetch.Open(item, false)) {
    item.reachable.store(0);
    crawler.download_failures.fetch_add(1);
    return false;
  }
  std::string dir = DirectoryPrefix(options.download_directory);
  if (!MakeFolder(crawler, dir, options)) return false;
  std::string path;
  std::FILE* out = CreateTarget(crawler, dir, item, path);
  if (out == nullptr) return false;
  bool result = CopyBody(crawler, fetch, item, out);
  if (std::fclose(out) != 0 && result) {
    WriteProblem(crawler, item, errno);
    result = false;
  }
  crawler.log.Write("Downloaded %s as %s\n", item.url.c_str(), path.c_str());
  return result;
}

bool StartDownloadThread(Crawler& crawler) {
  COptions options = crawler.Options();
  if (crawler.download_queue.GetCount() == 0) return false;
  if (static_cast<std::uint32_t>(crawler.download_threads.load()) >=
      static_cast<std::uint32_t>(options.download_threads))
    return false;
  crawler.download_threads.fetch_add(1);
  bool started = crawler.StartThread([&crawler] { DownloadThread(crawler); });
  if (!started) crawler.download_threads.fetch_sub(1);
  return started;
}

}  // namespace crawlbench
