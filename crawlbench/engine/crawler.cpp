/*
 * Crawler holds the HTTP session, the options behind a mutex, the window handle that worker
 * threads post status and items to, and the list of worker threads. CUrlFetch wraps one request
 * made through that session: Open must succeed before Read or GetLength return anything, and Close
 * resets it. ReadPage, CheckLength and DownloadItem build on CUrlFetch and record what they learn
 * in the item's atomics (reachable, size, size_state), which other threads read.
 */
#include "crawlbench/engine/crawler.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "crawlbench/engine/harvest.h"

namespace crawlbench {

Crawler::Crawler(std::shared_ptr<plat::NameService> names) : session(kAgentName, std::move(names)) {}

// Both cancel flags are set before the join, so threads that check them can wind down rather than
// hold the destructor until their work ends.
Crawler::~Crawler() {
  cancel_browse.store(true);
  cancel_download.store(true);
  JoinThreads();
}

// Returns a copy taken under the lock, so a caller keeps one consistent set while another thread
// calls SetOptions.
COptions Crawler::Options() const {
  std::lock_guard lock(options_mu_);
  return options_;
}

void Crawler::SetOptions(const COptions& options) {
  std::lock_guard lock(options_mu_);
  options_ = options;
}

bool Crawler::Post(unsigned msg, plat::WParam wp, plat::LParam lp) {
  plat::Hwnd hwnd = window_.load();
  // With no window (0) the message is dropped and false is returned, as it is when the post fails.
  return hwnd != 0 && plat::post_message(hwnd, msg, wp, lp);
}

bool Crawler::PostText(const std::string& text) {
  // The string travels with the message and the kStatusText handler takes ownership; when the post
  // fails no handler will see it, so it is freed here.
  auto* copy = new std::string(text);
  if (Post(WM_SET_STATUS, kStatusText, reinterpret_cast<plat::LParam>(copy))) return true;
  delete copy;
  return false;
}

bool Crawler::PostCount(plat::WParam which, long count) {
  return Post(WM_SET_STATUS, which, static_cast<plat::LParam>(count));
}

void Crawler::MessageBox(const std::string& text) {
  if (message_box_) {
    message_box_(text);
    return;
  }
  std::fprintf(stderr, "%s: %s\n", kMessageCaption, text.c_str());
}

bool Crawler::StartThread(std::function<void()> body) {
  std::lock_guard lock(threads_mu_);
  // Ended threads are joined and removed first, so threads_ holds only running or newly started
  // threads.
  for (auto it = threads_.begin(); it != threads_.end();) {
    if (!it->running()) {
      it->join();
      it = threads_.erase(it);
    } else {
      ++it;
    }
  }
  threads_.emplace_back();
  if (!threads_.back().start(std::move(body))) {
    threads_.pop_back();
    return false;
  }
  return true;
}

void Crawler::JoinThreads() {
  // The list is swapped out under the lock and joined outside it, so a thread that calls
  // StartThread while being joined does not block on threads_mu_ forever.
  std::list<plat::Thread> all;
  {
    std::lock_guard lock(threads_mu_);
    all.swap(threads_);
  }
  for (plat::Thread& t : all) t.join();
}

// ---------------------------------------------------------------------------

bool CUrlFetch::Open(const CUrlItem& item, bool head) {
  // Any earlier request is closed first, so one CUrlFetch can be opened again.
  Close();
  plat::http::Connection conn = crawler_.session.connect(item.server, item.port, kFetchUser, kFetchPassword);
  request_ = conn.open_request(head ? "HEAD" : "GET", item.object);
  // open_ is set before send, so the Close calls on failure below do close the request.
  open_ = true;
  crawler_.ProgressStep();
  if (!request_.send()) {
    crawler_.log.Write("File %s connection problem: %s\n", item.url.c_str(),
                       request_.error().message.substr(0, kMaxErrorText).c_str());
    Close();
    return false;
  }
  int status = request_.status_code();
  // Any status below 300 counts as success; 300 and up is logged, closed and returns false.
  if (status < 300) return true;
  crawler_.log.Write("Skipped %s: HTTP error %d!\n", item.url.c_str(), status);
  Close();
  return false;
}

long CUrlFetch::Read(char* buffer, std::size_t count) {
  if (!open_) return 0;
  return request_.read(buffer, count);
}

int CUrlFetch::GetLength() const {
  if (!open_) return 0;
  long long n = request_.content_length();
  if (n <= 0) return 0;
  // A length of 5,000,000,000 returns INT32_MAX; zero or a negative (unknown) length returns 0.
  return n > INT32_MAX ? INT32_MAX : static_cast<int>(n);
}

std::string CUrlFetch::ErrorText() const { return request_.error().message.substr(0, kMaxErrorText); }

void CUrlFetch::Close() {
  if (!open_) return;
  request_.close();
  request_ = plat::http::Request();
  open_ = false;
}

// ---------------------------------------------------------------------------

bool ReadPage(Crawler& crawler, CUrlItem& item, std::string& text) {
  // Cleared first, so every false return leaves the text empty.
  text.clear();
  if (item.reachable.load() == 0) return false;
  CUrlFetch fetch(crawler);
  if (!fetch.Open(item, false)) return false;
  char buffer[kPageChunk + 1];
  for (;;) {
    long n = fetch.Read(buffer, kPageChunk);
    if (n <= 0) break;  // the end, or an error: keep what was read
    text.append(buffer, static_cast<std::size_t>(n));
    crawler.ProgressStep();
    // Checked after the append, so the text can pass kMaxPageBytes by less than one chunk.
    if (text.size() >= kMaxPageBytes) break;
  }
  return true;
}

int CheckLength(Crawler& crawler, CUrlItem& item) {
  if (item.reachable.load() == 0 || crawler.Options().check_length == kCheckNever) return 0;
  int state = item.size_state.load();
  // A size once found unknown is not asked again; only the remaining state sends a HEAD.
  if (state == kSizeUnknown) return 0;
  if (state == kSizeKnown) return item.size.load();
  CUrlFetch fetch(crawler);
  if (!fetch.Open(item, true)) {
    // A failed HEAD marks the item unreachable, so later calls return 0 at once.
    item.reachable.store(0);
    return 0;
  }
  int length = fetch.GetLength();
  item.size.store(length);
  // A HEAD giving length 0 records kSizeUnknown, so the item is not asked again.
  item.size_state.store(length == 0 ? kSizeUnknown : kSizeKnown);
  return length;
}

namespace {

// Creates the file only when no file of that name exists, so two download
// threads can never pick and overwrite the same name.
std::FILE* CreateNew(const std::string& path, bool& exists) {
  // Cleared so that exists reflects an EEXIST from this fopen, not a value left by an earlier
  // call.
  errno = 0;
  std::FILE* f = std::fopen(path.c_str(), "wbx");
  exists = f == nullptr && errno == EEXIST;
  return f;
}

void DownloadProblem(Crawler& crawler, const CUrlItem& item, const std::string& text) {
  crawler.download_problems.fetch_add(1);
  crawler.log.Write("Download problem with %s: %s\n", item.url.c_str(), text.c_str());
}

void WriteProblem(Crawler& crawler, const CUrlItem& item, int error) {
  DownloadProblem(crawler, item, std::error_code(error, std::generic_category()).message());
}

}  // namespace

bool DownloadItem(Crawler& crawler, CUrlItem& item) {
  if (item.reachable.load() == 0) return false;
  COptions options = crawler.Options();
  if (options.check_length == kCheckWhenDownloaded && item.size_state.load() == kSizeUnchecked) {
    CheckLength(crawler, item);
    // A HEAD that failed made the item unreachable: it is not fetched again.
    if (item.reachable.load() == 0) return false;
    if (item.size_state.load() == kSizeKnown) {
      // An item whose size stayed unknown skips both bounds and is fetched.
      if (item.size.load() < options.min_size) {
        crawler.log.Write("Skipped %s: Too Small!\n", item.url.c_str());
        return false;
      }
      if (item.size.load() > options.max_size) {
        crawler.log.Write("Skipped %s: Too Large!\n", item.url.c_str());
        return false;
      }
    }
  }
  CUrlFetch fetch(crawler);
  if (!fetch.Open(item, false)) {
    // A failed GET also marks the item unreachable.
    item.reachable.store(0);
    return false;
  }
  std::string dir = DirectoryPrefix(options.download_directory);
  if (!dir.empty()) {
    // The last character of the prefix is dropped to name the folder itself.
    std::filesystem::path folder = dir.substr(0, dir.size() - 1);
    std::error_code ec;
    // One level only, as the folder is named in the options.
    if (!folder.empty() && !std::filesystem::is_directory(folder, ec) &&
        !std::filesystem::create_directory(folder, ec)) {
      crawler.MessageBox("Failed to create " + options.download_directory + " directory");
      return false;
    }
  }
  // The names tried: pic.jpg, pic0001.jpg, pic0002.jpg, ...
  std::string path;
  std::FILE* out = nullptr;
  for (int count = 0;; ++count) {
    path = DownloadPath(dir, item.base_name, item.extension, count);
    bool exists = false;
    out = CreateNew(path, exists);
    // Stops at the first file created, at any failure other than a taken name, or when count
    // reaches INT32_MAX so it cannot overflow.
    if (out != nullptr || !exists || count == INT32_MAX) break;
  }
  if (out == nullptr) {
    crawler.MessageBox("Failed to open " + path);
    return false;
  }
  bool result = true;
  char buffer[kDownloadChunk];
  for (;;) {
    long n = fetch.Read(buffer, sizeof buffer);
    if (n == 0) break;
    if (n < 0) {
      DownloadProblem(crawler, item, fetch.ErrorText());
      break;
    }
    // Cancel is checked after a read, so the chunk just read is not written and the file stays
    // partial.
    if (crawler.cancel_download.load()) {
      result = false;
      break;
    }
    if (std::fwrite(buffer, 1, static_cast<std::size_t>(n), out) != static_cast<std::size_t>(n)) {
      // A full disk (or a file size limit) must not pass for a download.
      WriteProblem(crawler, item, errno);
      result = false;
      break;
    }
    crawler.ProgressStep();
  }
  // A close error is reported only when nothing failed before, so one download logs at most one
  // write problem.
  if (std::fclose(out) != 0 && result) {
    WriteProblem(crawler, item, errno);
    result = false;
  }
  crawler.log.Write("Downloaded %s as %s\n", item.url.c_str(), path.c_str());
  return result;
}

}  // namespace crawlbench
