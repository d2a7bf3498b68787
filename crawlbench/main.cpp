// crawlbench on the command line: explores each URL as "Add Site" does,
// prints the site tree and the file list when exploring ends, and
// optionally downloads the listed files.
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "crawlbench/engine/crawler.h"
#include "crawlbench/engine/document.h"
#include "crawlbench/engine/options.h"
#include "platform/loop.h"

namespace {

using namespace crawlbench;

// Long enough for any crawl; short enough not to overflow a clock.
constexpr plat::Millis kForever{365LL * 24 * 3600 * 1000};

const char kUsage[] =
    "usage: crawlbench [options] URL...\n"
    "\n"
    "Explores each site page by page, shows the pages found as a tree and the\n"
    "files found as a list, and downloads files on request. A URL without\n"
    "\":\" gets \"http://\"; only HTTP URLs are taken. Progress (the log\n"
    "entries, also written to cbench.log in the current directory) goes to\n"
    "standard error; the tree, the list and one \"Downloaded URL\" line per\n"
    "downloaded file go to standard output.\n"
    "\n"
    "Options (without them the settings come from options.dat in the current\n"
    "directory, or the defaults; given ones replace those):\n"
    "  --follow-local N        local pages followed per site (0 none, -1 all)\n"
    "  --follow-parent         also follow local pages outside the page's folder\n"
    "  --auto-follow           follow links to other sites\n"
    "  --follow-external N     other sites followed per site (-1 none)\n"
    "  --max-depth N           nesting limit of explored sites (the first is 1)\n"
    "  --include LIST          file extensions kept, ';'-separated (EXE;ZIP;...)\n"
    "  --exclude LIST          files whose URL contains one of these are dropped\n"
    "  --check-length never|found|download\n"
    "                          when to ask the server for a file's length\n"
    "  --min-size N            smallest accepted length in bytes\n"
    "  --max-size N            largest accepted length in bytes\n"
    "  --dl-dir DIR            download directory (default: dl/ in the current\n"
    "                          directory)\n"
    "  --dl-threads N          most download threads at once\n"
    "  --save-options          write the resulting settings to options.dat\n"
    "  --download all|none|TEXT\n"
    "                          after exploring, download every listed file, none\n"
    "                          (the default), or those whose URL contains TEXT\n"
    "  --timeout SECS          give up on a server after this long (default 30)\n"
    "  --help                  show this text\n"
    "\n"
    "Exit status: 0 when done; 1 when a URL was refused, a download could not\n"
    "be created or was not received and written in full, or options.dat could\n"
    "not be written; 2 for bad arguments.\n";

int UsageError(const std::string& what) {
  std::fprintf(stderr, "crawlbench: %s\nTry 'crawlbench --help'.\n", what.c_str());
  return 2;
}

bool ParseInt(const char* text, std::int32_t& out) {
  char* end = nullptr;
  errno = 0;
  long v = std::strtol(text, &end, 10);
  if (end == text || *end != 0 || errno != 0 || v < INT32_MIN || v > INT32_MAX) return false;
  out = static_cast<std::int32_t>(v);
  return true;
}

const char* StateWord(int image) {
  switch (image) {
    case kImageNotExplored:
      return "not explored";
    case kImageExploring:
      return "exploring";
    case kImageExplored:
      return "explored";
    default:
      return "?";
  }
}

void PrintTree(const CUrlList& tree, NodeHandle parent, int level) {
  for (NodeHandle h : tree.Children(parent)) {
    const CUrlList::Node* n = tree.Get(h);
    std::printf("%*s%s [%s]\n", level * 2, "", n->text.c_str(), StateWord(n->image));
    PrintTree(tree, h, level + 1);
  }
}

void PrintFiles(const CFileList& files) {
  std::printf("Files (%zu):\n", files.Count());
  for (std::size_t i = 0; i < files.Count(); ++i) {
    const CFileList::Row& r = files.At(i);
    std::printf("  %s%s%s\n", r.text.c_str(), r.size.empty() ? "" : "  ", r.size.c_str());
  }
}

}  // namespace

int main(int argc, char** argv) {
  COptions options;
  LoadOptions(kOptionsFile, options);
  bool save = false;
  std::string download = "none";
  long timeout_secs = 30;
  std::vector<std::string> urls;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    auto value = [&](const char*& out) {
      if (i + 1 >= argc) return false;
      out = argv[++i];
      return true;
    };
    auto int_value = [&](std::int32_t& out) {
      const char* v = nullptr;
      return value(v) && ParseInt(v, out);
    };
    const char* v = nullptr;
    if (a == "--help" || a == "-h") {
      std::fputs(kUsage, stdout);
      return 0;
    } else if (a == "--follow-local") {
      if (!int_value(options.local_follow_max)) return UsageError("--follow-local needs a whole number");
    } else if (a == "--follow-parent") {
      options.follow_parent = 1;
    } else if (a == "--auto-follow") {
      options.auto_follow = 1;
    } else if (a == "--follow-external") {
      if (!int_value(options.external_follow_max)) return UsageError("--follow-external needs a whole number");
    } else if (a == "--max-depth") {
      if (!int_value(options.external_max_depth)) return UsageError("--max-depth needs a whole number");
    } else if (a == "--include") {
      if (!value(v)) return UsageError("--include needs a list");
      options.include_extensions = v;
    } else if (a == "--exclude") {
      if (!value(v)) return UsageError("--exclude needs a list");
      options.exclude_masks = v;
    } else if (a == "--check-length") {
      if (!value(v)) return UsageError("--check-length needs never, found or download");
      std::string m = v;
      if (m == "never") options.check_length = kCheckNever;
      else if (m == "found") options.check_length = kCheckWhenFound;
      else if (m == "download") options.check_length = kCheckWhenDownloaded;
      else return UsageError("--check-length takes never, found or download, not '" + m + "'");
    } else if (a == "--min-size") {
      if (!int_value(options.min_size)) return UsageError("--min-size needs a whole number");
    } else if (a == "--max-size") {
      if (!int_value(options.max_size)) return UsageError("--max-size needs a whole number");
    } else if (a == "--dl-dir") {
      if (!value(v) || *v == 0) return UsageError("--dl-dir needs a directory");
      options.download_directory = v;
      if (options.download_directory.back() != '/') options.download_directory += '/';
    } else if (a == "--dl-threads") {
      if (!int_value(options.download_threads)) return UsageError("--dl-threads needs a whole number");
    } else if (a == "--save-options") {
      save = true;
    } else if (a == "--download") {
      if (!value(v)) return UsageError("--download needs all, none or a text");
      download = v;
    } else if (a == "--timeout") {
      std::int32_t t = 0;
      if (!int_value(t) || t <= 0) return UsageError("--timeout needs a positive number of seconds");
      timeout_secs = t;
    } else if (a.size() > 1 && a[0] == '-') {
      return UsageError("unknown option '" + a + "'");
    } else {
      urls.push_back(a);
    }
  }
  // Also set by the download threads' message boxes.
  std::atomic<int> status{0};
  if (save) {
    if (!SaveOptions(kOptionsFile, options)) {
      std::fprintf(stderr, "crawlbench: cannot write %s\n", kOptionsFile);
      status = 1;
    } else {
      std::fprintf(stderr, "crawlbench: settings saved to %s\n", kOptionsFile);
    }
  }
  if (urls.empty()) {
    if (save) return status.load();
    return UsageError("no URL given");
  }

  Crawler crawler;
  crawler.SetOptions(options);
  if (!crawler.log.Open(kLogFileName))
    std::fprintf(stderr, "crawlbench: cannot write %s; going on without a log\n", kLogFileName);
  crawler.log.SetEcho([](const std::string& entry) { std::fputs(entry.c_str(), stderr); });
  crawler.SetMessageBox([&status](const std::string& text) {
    std::fprintf(stderr, "%s: %s\n", kMessageCaption, text.c_str());
    status = 1;
  });
  plat::http::Timeouts t;
  t.connect = t.send = t.receive = plat::Millis(timeout_secs * 1000);
  crawler.session.set_timeouts(t);

  CrawlerFrame frame(crawler);
  int sites = 0;
  for (const std::string& url : urls) {
    std::string error;
    if (frame.AddSite(url, &error)) {
      ++sites;
    } else {
      std::fprintf(stderr, "crawlbench: %s: %s\n", url.c_str(), error.c_str());
      status = 1;
    }
  }
  if (sites == 0) return status.load();
  frame.WaitIdle(kForever);

  std::printf("Sites:\n");
  PrintTree(frame.tree(), 0, 1);
  PrintFiles(frame.files());
  std::fflush(stdout);

  if (download != "none" && frame.files().Count() > 0) {
    if (download == "all") frame.SelectAll();
    else frame.FindFiles(download, true);
    if (frame.files().HasSelection()) {
      std::string dir = options.download_directory;
      std::fprintf(stderr, "crawlbench: downloading into %s\n", dir.c_str());
      frame.on_status = [](const std::string& text) {
        if (text.rfind("Downloaded ", 0) == 0) std::fputs(text.c_str(), stdout);
      };
      frame.DownloadSelected();
      frame.WaitIdle(kForever);
      if (crawler.download_queue.GetCount() > 0)
        std::printf("%zu file(s) left queued (no download threads allowed)\n", crawler.download_queue.GetCount());
      // A transfer broken off, or a file not written in full.
      if (crawler.download_problems.load() > 0) status = 1;
    } else {
      std::printf("No listed file matches '%s'.\n", download.c_str());
    }
  }
  return status.load();
}
