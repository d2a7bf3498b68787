// crawlbench on the command line: explores each URL as "Add Site" does,
// prints the site tree and the file list when exploring ends, and
// optionally downloads the listed files. With no arguments and a display
// it opens the main window instead; with --ui-script the window runs from
// a script (platform/ui/script.h), headless or shown; --screens draws every
// window to PNG files.
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "crawlbench/engine/document.h"
#include "crawlbench/engine/options.h"
#include "crawlbench/engine/thread_hub.h"
#include "crawlbench/ui/icons.h"
#include "crawlbench/ui/main_frame.h"
#include "crawlbench/ui/screens.h"
#include "platform/cli.h"
#include "platform/interrupt.h"
#include "platform/loop.h"
#include "platform/ui/app.h"
#include "platform/ui/script_main.h"
#include "platform/ui/ui.h"

namespace {

using namespace crawlbench;
namespace pu = plat::ui;

// Long enough for any crawl; short enough not to overflow a clock.
constexpr plat::Millis kForever{365LL * 24 * 3600 * 1000};
// The shell's status for a program ended by Ctrl-C (128 + SIGINT).
constexpr int kInterruptedStatus = 130;
// How often the download progress line is written on a terminal.
constexpr plat::Millis kProgressPeriod{1000};

// The usage line and what the program does, before the option table in
// --help; the exit statuses after it.
const char kDescription[] =
    "usage: crawlbench [options] URL...\n"
    "       crawlbench [--help-url URL] --ui-script FILE [--show]\n"
    "                                  run the window from a script\n"
    "       crawlbench [--help-url URL] --show\n"
    "       crawlbench --screens DIR   draw every window into DIR\n"
    "       crawlbench                 (with a display) open the window\n"
    "\n"
    "Explores each site page by page, shows the pages found as a tree and the\n"
    "files found as a list, and downloads files on request. A URL without\n"
    "\":\" gets \"http://\"; only http:// and https:// URLs are taken. An\n"
    "https:// server must show a valid certificate for its name, from an\n"
    "authority the system trusts (SSL_CERT_FILE and SSL_CERT_DIR name others);\n"
    "there is no way around that. Connections to a server are kept open and\n"
    "reused while it allows. Progress (the log entries, also written to\n"
    "cbench.log in the current directory) goes to standard error; the tree,\n"
    "the list and one \"Downloaded URL\" line per downloaded file go to\n"
    "standard output.\n"
    "\n"
    "Without options the settings come from options.dat in the current\n"
    "directory, or the defaults; given ones replace those.\n";

const char kFooter[] =
    "Exit status: 0 when done; 1 when a URL was refused, a start page could not\n"
    "be read, a file to download was refused by the server (404 and the like)\n"
    "or could not be reached, created, received or written in full, or\n"
    "options.dat could not be written; 2 for bad arguments; 130 after Ctrl-C.\n"
    "\n"
    "Ctrl-C cancels as the window's Cancel Browse and Cancel Download do: the\n"
    "threads stop after the page or piece in hand, the tree and the list found\n"
    "so far are printed, and a file being downloaded is left as far as it got.\n"
    "A download broken off by the server is reported as \"Download failed\".\n"
    "When standard error is a terminal, the bytes downloaded are shown there\n"
    "every second.\n"
    "\n"
    "With --ui-script: 0 when the script ran to its end, 2 when one of its lines\n"
    "could not be read or done (\"script:LINE: ...\" on stderr).\n";

const plat::cli::Voice kVoice{"crawlbench", plat::cli::Hint::TryHelp};

int UsageError(const std::string& what) { return plat::cli::refuse(kVoice, what); }

// What a run is asked to do: the settings (options.dat, then the options
// given), and what to do with them.
struct Run {
  COptions options;
  bool save = false;
  std::string download = "none";
  long timeout_secs = 30;
  std::vector<std::string> urls;
  std::string ui_script;  // --ui-script FILE
  bool show = false;      // --show
  std::string screens;    // --screens DIR
  std::string help_url;   // --help-url URL
};

// A 32-bit whole number, as the settings store it.
CLI::Validator Int32(const std::string& option) {
  return plat::cli::whole_number(INT32_MIN, INT32_MAX, option + " needs a whole number from -2147483648 to 2147483647");
}

// The option table: every option once, with its check and its help.
void DeclareOptions(CLI::App& app, Run& run) {
  namespace cli = plat::cli;
  COptions& o = run.options;
  app.add_option("--follow-local", o.local_follow_max, "local pages followed per site (0 none, -1 all)")
      ->type_name("N")
      ->check(Int32("--follow-local"));
  app.add_flag_callback(
      "--follow-parent", [&o] { o.follow_parent = 1; }, "also follow local pages outside the page's folder");
  app.add_flag_callback(
      "--no-follow-parent", [&o] { o.follow_parent = 0; }, "follow local pages only below the page's folder");
  app.add_flag_callback(
      "--auto-follow", [&o] { o.auto_follow = 1; }, "follow links to other sites");
  app.add_flag_callback(
      "--no-auto-follow", [&o] { o.auto_follow = 0; }, "do not follow links to other sites");
  app.add_option("--follow-external", o.external_follow_max, "other sites followed per site (-1 none)")
      ->type_name("N")
      ->check(Int32("--follow-external"));
  app.add_option("--max-depth", o.external_max_depth, "nesting limit of explored sites (the first is 1)")
      ->type_name("N")
      ->check(Int32("--max-depth"));
  app.add_option("--include", o.include_extensions, "file extensions kept, ';'-separated (EXE;ZIP;...)")
      ->type_name("LIST")
      ->check(cli::needs("--include needs a list"));
  app.add_option("--exclude", o.exclude_masks, "files whose URL contains one of these are dropped")
      ->type_name("LIST")
      ->check(cli::needs("--exclude needs a list"));
  app.add_option("--check-length", o.check_length, "when to ask the server for a file's length")
      ->type_name("never|found|download")
      ->transform(cli::word_of({{"never", kCheckNever}, {"found", kCheckWhenFound}, {"download", kCheckWhenDownloaded}},
                               "--check-length takes never, found or download"));
  app.add_option("--min-size", o.min_size, "smallest accepted length in bytes")
      ->type_name("N")
      ->check(Int32("--min-size"));
  app.add_option("--max-size", o.max_size, "largest accepted length in bytes")
      ->type_name("N")
      ->check(Int32("--max-size"));
  app.add_option("--dl-dir", o.download_directory, "download directory (default: dl/ in the current\ndirectory)")
      ->type_name("DIR")
      ->check(cli::not_empty("--dl-dir needs a directory"))
      ->transform([](const std::string& dir) { return dir.empty() || dir.back() == '/' ? dir : dir + "/"; });
  app.add_option("--dl-threads", o.download_threads, "most download threads at once")
      ->type_name("N")
      ->check(Int32("--dl-threads"));
  app.add_flag("--save-options", run.save, "write the resulting settings to options.dat");
  app.add_option("--download", run.download,
                 "after exploring, download every listed file, none\n(the default), or those whose URL contains TEXT")
      ->type_name("all|none|TEXT")
      ->check(cli::needs("--download needs all, none or a text"));
  app.add_option("--timeout", run.timeout_secs,
                 "give up on a request (connecting, sending, the whole\nanswer) after this long (default 30)")
      ->type_name("SECS")
      ->check(cli::whole_number(1, INT32_MAX, "--timeout needs a positive number of seconds"));
  app.add_option("URL", run.urls, "the sites to explore")->group("Arguments");
  const char* window = "The window";
  plat::cli::add_window_options(app, {run.ui_script, run.show, nullptr, run.screens}, "crawlbench", window,
                                "IDC_DL_THREADS, IDC_CHECK_NEVER, ...");
  app.add_option("--help-url", run.help_url,
                 "Help > Contents first asks this page with HEAD and\nopens it when it answers within 5 s (default:\n"
                 "none; the local docs/docs.htm is opened)")
      ->type_name("URL")
      ->group(window)
      ->check(cli::not_empty("--help-url needs a URL"));
}

// The window: the main frame over the settings of options.dat, until Exit.
int RunWindow(const Run& run) {
  plat::EventLoop& loop = plat::EventLoop::current();
  Crawler crawler;
  crawler.SetOptions(run.options);
  // Without the log the crawler runs the same; entries are dropped.
  (void)crawler.log.Open(kLogFileName);
  crawler.SetMessageBox([](const std::string& text) { pu::message_box(0, text, kMessageCaption, pu::MB_OK); });
  crawlbench::ui::CMainFrame frame(
      crawler, crawlbench::ui::FrameSettings{run.help_url, true, crawlbench::ui::ShippedDocsFolder()});
  frame.closed = [&loop] { loop.quit(0); };
  if (!frame.Create()) return 1;
  return loop.run();
}

const char* StateWord(int image) {
  switch (image) {
    case kImageNotExplored: return "not explored";
    case kImageExploring: return "exploring";
    case kImageExplored: return "explored";
    default: return "?";
  }
}

void PrintTree(const CUrlList& tree, NodeHandle parent, int level) {
  for (NodeHandle h : tree.Children(parent)) {
    const CUrlList::Node* n = tree.Get(h);
    std::printf("%*s%.*s [%s]\n", level * 2, "", static_cast<int>(n->text.size()), n->text.data(), StateWord(n->image));
    PrintTree(tree, h, level + 1);
  }
}

void PrintFiles(const CFileList& files) {
  std::printf("Files (%zu):\n", files.Count());
  for (std::size_t i = 0; i < files.Count(); ++i) {
    const CFileList::Row& r = files.At(i);
    std::printf("  %.*s%s%s\n", static_cast<int>(r.text.size()), r.text.data(), r.size.empty() ? "" : "  ",
                r.size.c_str());
  }
}

// --save-options: writes the settings to options.dat. False when it
// cannot be written.
bool SaveSettings(const COptions& options) {
  if (!SaveOptions(kOptionsFile, options)) {
    std::fprintf(stderr, "crawlbench: cannot write %s\n", kOptionsFile);
    return false;
  }
  std::fprintf(stderr, "crawlbench: settings saved to %s\n", kOptionsFile);
  return true;
}

// The crawler of a run: its options, the log (echoed to stderr), the
// message boxes (to stderr, setting `status` to 1) and the time-outs.
void SetUpCrawler(Crawler& crawler, const COptions& options, long timeout_secs, std::atomic<int>& status) {
  crawler.SetOptions(options);
  if (!crawler.log.Open(kLogFileName))
    std::fprintf(stderr, "crawlbench: cannot write %s; going on without a log\n", kLogFileName);
  crawler.log.SetEcho([](const std::string& entry) { std::fputs(entry.c_str(), stderr); });
  crawler.SetMessageBox([&status](const std::string& text) {
    std::fprintf(stderr, "%s: %s\n", kMessageCaption, text.c_str());
    status = 1;
  });
  // Each wait, and the whole request from connecting to its last byte
  // (head and redirects included), are bounded by the same time.
  plat::http::Timeouts t;
  t.connect = t.send = t.receive = t.total = plat::Millis(timeout_secs * 1000);
  crawler.session.set_timeouts(t);
}

// "Add Site" for each URL; returns how many were taken (a refused one is
// reported and sets `status` to 1).
int AddSites(CrawlerFrame& frame, const std::vector<std::string>& urls, std::atomic<int>& status) {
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
  return sites;
}

// While files download and standard error is a terminal: every second,
// the bytes written so far and the files still queued.
class DownloadProgress {
 public:
  explicit DownloadProgress(Crawler& crawler) : crawler_(crawler) {
    if (::isatty(STDERR_FILENO) == 0) return;
    window_ = plat::create_window([this](plat::Hwnd, unsigned msg, plat::WParam, plat::LParam) -> plat::LParam {
      if (msg == plat::WM_TIMER) Show();
      return 0;
    });
    // Without the timer there is no progress line; the downloads run the same.
    (void)plat::set_timer(window_, 1, static_cast<unsigned>(kProgressPeriod.count()));
  }
  ~DownloadProgress() { Stop(); }
  DownloadProgress(const DownloadProgress&) = delete;
  DownloadProgress& operator=(const DownloadProgress&) = delete;

  void Stop() {
    if (window_ == 0) return;
    plat::destroy_window(window_);
    window_ = 0;
  }

 private:
  void Show() {
    long long bytes = crawler_.bytes_downloaded.load();
    if (bytes == shown_) return;
    shown_ = bytes;
    std::fprintf(stderr, "crawlbench: %lld bytes downloaded, %zu file(s) queued\n", bytes,
                 crawler_.download_queue.GetCount());
  }

  Crawler& crawler_;
  plat::Hwnd window_ = 0;
  long long shown_ = 0;
};

// --download: selects every listed file ("all") or those whose URL holds
// `download`, downloads them and waits. A download that could not be
// received or written in full sets `status` to 1.
void DownloadListed(CrawlerFrame& frame, const COptions& options, const std::string& download,
                    std::atomic<int>& status) {
  if (download == "all")
    frame.SelectAll();
  else
    frame.FindFiles(download, true);
  if (!frame.files().HasSelection()) {
    std::printf("No listed file matches '%s'.\n", download.c_str());
    return;
  }
  std::fprintf(stderr, "crawlbench: downloading into %s\n", options.download_directory.c_str());
  Crawler& crawler = frame.crawler();
  // The status text says "Downloaded" also for a transfer the server broke
  // off; the summary says what happened.
  const std::string kDownloaded = "Downloaded ";
  frame.on_status = [&crawler, &kDownloaded](const std::string& text) {
    if (text.rfind(kDownloaded, 0) != 0) return;
    std::string url = text.substr(kDownloaded.size());
    if (!url.empty() && url.back() == '\n') url.pop_back();
    if (crawler.TakeBroken(url))
      std::printf("Download failed %s (broken off; the part received is kept)\n", url.c_str());
    else
      std::fputs(text.c_str(), stdout);
  };
  DownloadProgress progress(crawler);
  frame.DownloadSelected();
  frame.WaitIdle(kForever);
  progress.Stop();
  if (crawler.download_queue.GetCount() > 0)
    std::printf("%zu file(s) left queued (no download threads allowed)\n", crawler.download_queue.GetCount());
  // A transfer broken off, a file not written in full, or one not fetched.
  if (crawler.download_problems.load() > 0 || crawler.download_failures.load() > 0) status = 1;
}

// Explores the sites, prints what was found and downloads on request; the
// exit status.
int Crawl(Run& run) {
  // Also set by the download threads' message boxes.
  std::atomic<int> status{0};
  if (run.save && !SaveSettings(run.options)) status = 1;
  if (run.urls.empty()) {
    if (run.save) return status.load();
    return UsageError("no URL given");
  }

  // Ctrl-C: Cancel Browse and Cancel Download. Watched before any thread
  // starts, so that every thread inherits the blocked signals.
  static Crawler* interrupted_crawler = nullptr;
  static bool interrupted = false;
  if (!plat::watch_interrupts([](int) {
        interrupted = true;
        if (interrupted_crawler != nullptr) {
          interrupted_crawler->cancel_browse.store(true);
          interrupted_crawler->cancel_download.store(true);
        }
      })) {
    std::fprintf(stderr, "crawlbench: cannot watch for Ctrl-C: %s\n", std::strerror(errno));
    return 1;
  }
  Crawler crawler;
  interrupted_crawler = &crawler;
  SetUpCrawler(crawler, run.options, run.timeout_secs, status);
  CrawlerFrame frame(crawler);
  if (AddSites(frame, run.urls, status) == 0) return status.load();
  frame.WaitIdle(kForever);
  if (crawler.unreadable_sites.load() > 0) status = 1;

  std::printf("Sites:\n");
  PrintTree(frame.tree(), 0, 1);
  PrintFiles(frame.files());
  std::fflush(stdout);

  if (!interrupted && run.download != "none" && frame.files().Count() > 0)
    DownloadListed(frame, run.options, run.download, status);
  interrupted_crawler = nullptr;
  return interrupted ? kInterruptedStatus : status.load();
}

}  // namespace

// The whole program; main() only keeps its exceptions in.
static int Main(int argc, char** argv) {
  // Past a file size limit (ulimit -f) a write fails with EFBIG and is
  // reported as a download problem, as a full disk is; the signal would
  // end the program with a partial file and no word.
  std::signal(SIGXFSZ, SIG_IGN);
  Run run;
  LoadOptions(kOptionsFile, run.options);
  pu::set_app_identity({"crawlbench", "CrawlBench", crawlbench::ui::ProgramIcon(), ""});
  CLI::App app;
  plat::cli::set_up(app, kDescription, kFooter, 26);
  DeclareOptions(app, run);
  if (argc == 1) {
    if (pu::open_desktop()) return RunWindow(run);
    std::fputs(plat::cli::help_text(app).c_str(), stderr);
    return plat::cli::kBadCommandLine;
  }
  if (std::optional<int> status = plat::cli::parse(app, argc, argv, kVoice)) return *status;
  if (!run.screens.empty()) return pu::run_screens("crawlbench", crawlbench::ui::Screens(), run.screens);
  if (!run.ui_script.empty() || run.show) {
    if (!run.urls.empty()) return UsageError("with --ui-script or --show the sites are added in the window");
    pu::WindowRun window{"crawlbench", run.ui_script, run.show ? pu::Display::Show : pu::Display::Headless};
    return pu::run_windows(window, [&run] { return RunWindow(run); });
  }
  // "-5" is no option the table knows, nor a URL.
  for (const std::string& url : run.urls) {
    if (url.size() > 1 && url[0] == '-') return UsageError("unknown option '" + url + "'");
  }
  return Crawl(run);
}

int main(int argc, char** argv) {
  return plat::cli::run_main("crawlbench", [&] { return Main(argc, argv); });
}
