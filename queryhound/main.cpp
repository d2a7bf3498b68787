// queryhound on the command line: one hunt without a window, in the
// working directory that holds "engines.dat" and "domain.dat"; or the
// parse of one saved result page, for people who write engine definitions.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <memory>
#include <new>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "platform/cli.h"
#include "platform/interrupt.h"
#include "platform/loop.h"
#include "platform/names.h"
#include "platform/ui/app.h"
#include "platform/ui/script_main.h"
#include "platform/ui/ui.h"
#include "queryhound/engine/engines.h"
#include "queryhound/engine/hunt.h"
#include "queryhound/engine/memory.h"
#include "queryhound/engine/news.h"
#include "queryhound/engine/parser.h"
#include "queryhound/engine/project.h"
#include "queryhound/engine/report.h"
#include "queryhound/engine/search.h"
#include "queryhound/ui/art.h"
#include "queryhound/ui/main_window.h"
#include "queryhound/ui/run_window.h"
#include "queryhound/ui/screens.h"

namespace qh = queryhound;

namespace {

// The usage lines and what the program does, before the option table in
// --help; the exit statuses after it.
const char* kDescription =
    "Usage: queryhound --query TEXT [options]\n"
    "       queryhound --project FILE [options]\n"
    "       queryhound [--ui-script FILE] [--show]   the main window\n"
    "       queryhound --screens DIR\n"
    "       queryhound                  (with a display) the main window\n"
    "       queryhound --parse-page FILE --profile P [--domain CODE] [--home URL] [--url URL]\n"
    "\n"
    "Runs one hunt without a window in the current directory, which must hold\n"
    "engines.dat (and domain.dat for --domain). Prints every status line as it\n"
    "changes and, at the end, one line per job: engine, type, domain, flags.\n"
    "When the hunt completes, report.htm is written in the current directory.\n";

const char* kFooter =
    "Exit status: 0 when the hunt completed and its report was written (or the\n"
    "dry run or page parse succeeded), 1 when engines.dat, the page or the\n"
    "report could not be read or written, when --domain is given and\n"
    "domain.dat is missing, or when memory ran out (\"Out of memory Error\"),\n"
    "2 for bad options. Ctrl-C cancels the hunt as the window's Cancel does:\n"
    "every status line reads \"Search Cancelled\", the report of what was\n"
    "found so far is written, and the exit status is 130.\n";

const plat::cli::Voice kVoice{"queryhound", plat::cli::Hint::TryHelp};

int BadOption(const std::string& what) { return plat::cli::refuse(kVoice, what); }

const char* TypeName(unsigned type) {
  switch (type) {
    case qh::SITE: return "SITE";
    case qh::LINK: return "LINK";
    case qh::URL: return "URL";
    case qh::USENET: return "USENET";
    case qh::TITLE: return "TITLE";
    case qh::WEB: return "WEB";
    default: return "-";
  }
}

std::string FlagWords(unsigned flags) {
  std::string words;
  auto add = [&](unsigned bit, const char* word) {
    if (flags & bit) words += words.empty() ? word : std::string(",") + word;
  };
  add(qh::kFlagParsed, "parsed");
  add(qh::kFlagConnectFailed, "connect-failed");
  add(qh::kFlagError, "error");
  add(qh::kFlagUnreachable, "unreachable");
  add(qh::kFlagTimedOut, "timed-out");
  return words.empty() ? "-" : words;
}

std::string AbsolutePath(const std::string& name) {
  char buf[PATH_MAX];
  if (getcwd(buf, sizeof buf) == nullptr) return name;
  return std::string(buf) + "/" + name;
}

struct Options {
  qh::RunSettings settings;
  std::vector<long> engines;
  std::vector<std::string> domains;
  std::vector<unsigned> types;
  qh::FetchOptions fetch;
  bool dry_run = false;
  qh::ReportSettings report;
  bool no_browser = false;
  std::string parse_page;
  long profile = -1;
  std::string home;
  std::string page_url;
  std::string project;      // --project FILE
  std::string news_server;  // --news-server URL
  std::string ui_script;    // --ui-script FILE
  bool show = false;        // --show
  std::string screens;      // --screens DIR
  // Options given on the command line (a project's values yield to them).
  std::set<std::string> given;
  bool Given(const char* name) const { return given.contains(name); }
};

// The option table: every option once, with its check and its help.
void DeclareOptions(CLI::App& app, Options& o) {
  namespace cli = plat::cli;
  app.add_option("--query", o.settings.query, "the keywords (required; at most 1,024 characters are used)")
      ->type_name("TEXT")
      ->group("Search")
      ->check(cli::needs("--query needs a text"));
  app.add_option("--match", o.settings.mode, "any | all | exact (default all)")
      ->type_name("MODE")
      ->group("Search")
      ->transform(cli::word_of({{"any", qh::kMatchAny}, {"all", qh::kMatchAll}, {"exact", qh::kMatchExact}},
                               "--match needs any, all or exact"));
  app.add_option("--hits", o.settings.hits, "the hits value put into the requests (default 10)")
      ->type_name("N")
      ->group("Search")
      ->check(cli::whole_number(0, 999999999, "--hits needs a whole number 0..999999999"));
  app.add_option("--engine", o.engines,
                 "use the engine with profile number N (repeatable;\ndefault: every engine of the first twelve)")
      ->type_name("N")
      ->group("Search")
      ->allow_extra_args(false)
      ->check(cli::whole_number(1, qh::kMaxProfile, "--engine needs a profile number 1..12"));
  app.add_option("--domain", o.domains, "restrict to this domain code of domain.dat (repeatable)")
      ->type_name("CODE")
      ->group("Search")
      ->allow_extra_args(false)
      ->check(cli::not_empty("--domain needs a code"));
  app.add_option("--type", o.types, "web | site | link | url | title | usenet (repeatable;\ndefault web)")
      ->type_name("T")
      ->group("Search")
      ->allow_extra_args(false)
      ->transform(cli::word_of({{"web", qh::WEB},
                                {"site", qh::SITE},
                                {"link", qh::LINK},
                                {"url", qh::URL},
                                {"title", qh::TITLE},
                                {"usenet", qh::USENET}},
                               "--type needs web, site, link, url, title or usenet"));
  app.add_option("--timeout", o.fetch.heartbeat_ms,
                 "heartbeat period in milliseconds, 1..3600000 (default 2000);\na slot retries after 10 and "
                 "gives up after 21 heartbeats\nwithout progress")
      ->type_name("MS")
      ->group("Fetching")
      ->check(cli::whole_number(1, 3600000, "--timeout needs milliseconds 1..3600000"));
  app.add_option("--packcount", o.fetch.concurrency, "concurrent connections, 1..20 (default 20)")
      ->type_name("N")
      ->group("Fetching")
      ->check(cli::whole_number(1, qh::kSlotCount, "--packcount needs 1..20"));
  app.add_option("--proxy", o.fetch.proxy, "send every request through this proxy")
      ->type_name("HOST")
      ->group("Fetching")
      ->check(cli::not_empty("--proxy needs a host"));
  app.add_option("--port", o.fetch.proxy_port, "the proxy's port, 1..65535 (default 8080)")
      ->type_name("N")
      ->group("Fetching")
      ->check(cli::whole_number(1, 65535, "--port needs 1..65535"));
  app.add_flag("--dry-run", o.dry_run, "print every job's exact request bytes in scheduler\norder and connect nowhere")
      ->group("Fetching");
  app.add_option("--sort", o.report.sort, "group | domain | engine (default group)")
      ->type_name("S")
      ->group("Report")
      ->transform(
          cli::word_of({{"group", qh::kSortGroup}, {"domain", qh::kSortByDomain}, {"engine", qh::kSortByEngine}},
                       "--sort needs group, domain or engine"));
  // Each pair writes one setting; the last one given wins.
  app.add_flag("--titles-only{true}", o.report.titles_only, "rows without abstracts (default)")
      ->group("Report")
      ->trigger_on_parse();
  app.add_flag("--full{false}", o.report.titles_only, "rows with abstracts")->group("Report")->trigger_on_parse();
  app.add_flag("--no-dups{true}", o.report.no_duplicates, "write each URL once (default)")
      ->group("Report")
      ->trigger_on_parse();
  app.add_flag("--dups{false}", o.report.no_duplicates, "keep duplicate URLs")->group("Report")->trigger_on_parse();
  app.add_flag("--bold{true}", o.report.bold, "mark the query words in bold (default)")
      ->group("Report")
      ->trigger_on_parse();
  app.add_flag("--no-bold{false}", o.report.bold, "do not mark them")->group("Report")->trigger_on_parse();
  app.add_option("--project", o.project,
                 "load this project file (*.src) before the hunt: its query,\noptions, engines and domains, unless "
                 "options here say\notherwise; save it with the hunt's results after it")
      ->type_name("FILE")
      ->group("Search")
      ->check(cli::not_empty("--project needs a file"));
  app.add_option("--news-server", o.news_server,
                 "the update server (http://HOST[:PORT]) asked for news\nbefore the engines; its messages are "
                 "printed as\n\"news: CAPTION: TEXT\"; none by default")
      ->type_name("URL")
      ->group("Search")
      ->check(cli::not_empty("--news-server needs a URL"));
  app.add_flag("--no-browser", o.no_browser, "write report.htm but open nothing")->group("Report");
  app.add_option("--parse-page", o.parse_page,
                 "print the page's announced total, its next-page address\nand one line per hit (title, URL, size, "
                 "abstract,\ntab-separated) as profile P's parser reads it")
      ->type_name("FILE")
      ->group("Page parse")
      ->check(cli::needs("--parse-page needs a file"));
  app.add_option("--profile", o.profile, "the parser profile, 1..12")
      ->type_name("P")
      ->group("Page parse")
      ->check(cli::whole_number(1, qh::kMaxProfile, "--profile needs 1..12"));
  app.add_option("--home", o.home, "the engine's home page, for relative next-page links")
      ->type_name("URL")
      ->group("Page parse")
      ->check(cli::needs("--home needs a URL"));
  app.add_option("--url", o.page_url,
                 "the address the page was fetched from (next pages that\nsome profiles build from it; \"$URL\" "
                 "stands in without)")
      ->type_name("URL")
      ->group("Page parse")
      ->check(cli::needs("--url needs a URL"));
  const char* window = "The window";
  plat::cli::add_window_options(app, {o.ui_script, o.show, nullptr, o.screens}, "queryhound", window,
                                "Query, Start, Engine1, ...");
  app.get_help_ptr()->description("this text")->group("Help");
}

// The exit status of a hunt ended by Ctrl-C (128 + SIGINT, as a shell reports it).
constexpr int kInterruptedExit = 130;

// Whether `path` names a file that can be read as a page (a folder cannot).
bool IsRegularFile(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

int ParsePageCommand(const Options& o) {
  if (o.profile < 1 || o.profile > qh::kMaxProfile) return BadOption("--parse-page needs --profile 1..12");
  if (o.domains.size() > 1) return BadOption("--parse-page takes one --domain");
  std::ifstream in(o.parse_page, std::ios::binary);
  if (!in || !IsRegularFile(o.parse_page)) {
    std::cerr << "queryhound: cannot read '" << o.parse_page << "'\n";
    return 1;
  }
  std::ostringstream text;
  text << in.rdbuf();
  std::string domain = o.domains.empty() ? "" : o.domains[0];
  qh::PageSummary summary = qh::SummarizePage(text.str(), static_cast<int>(o.profile), domain, o.home, o.page_url);
  std::cout << qh::FormatPageSummary(summary, !o.domains.empty());
  return 0;
}

// Reads engines.dat and domain.dat into the hunt; 1 when engines.dat gives
// no engine (the reason printed), else 0.
int LoadLists(const Options& o, qh::HuntSession& hunt) {
  std::ifstream probe("engines.dat");
  bool exists = static_cast<bool>(probe);
  probe.close();
  if (!qh::LoadEngines("engines.dat", hunt.engines, hunt.message)) {
    if (exists) std::cerr << "queryhound: engines.dat holds no NAME= line\n";
    return 1;
  }
  if (!qh::LoadDomains("domain.dat", hunt.domains, o.domains.empty() ? qh::MessageFn() : hunt.message) &&
      !o.domains.empty()) {
    std::ifstream domain_file("domain.dat");
    std::cerr << "queryhound: "
              << (domain_file ? "domain.dat holds no domain" : "domain.dat is missing; --domain needs it") << "\n";
    return 1;
  }
  qh::SortDomains(hunt.domains, false);
  return 0;
}

// Ticks the engines and domains the options name (every engine with a
// check box when none is named); 0, or 2 for a name the lists lack.
int SelectEnginesAndDomains(const Options& o, qh::HuntSession& hunt) {
  // Only the first twelve engines have a check box. A project's selection
  // stands unless --engine names others.
  std::size_t boxes = std::min<std::size_t>(hunt.engines.size(), qh::kMaxEngineBoxes);
  const bool keep = o.engines.empty() &&
                    std::any_of(hunt.engines.begin(), hunt.engines.begin() + static_cast<std::ptrdiff_t>(boxes),
                                [](const qh::EngineRecord& e) { return e.selected; });
  for (std::size_t i = 0; i < boxes && !keep; ++i) hunt.engines[i].selected = o.engines.empty();
  for (long p : o.engines) {
    bool found = false;
    for (std::size_t i = 0; i < boxes; ++i) {
      if (hunt.engines[i].profile == p) hunt.engines[i].selected = found = true;
    }
    if (!found) return BadOption("no engine with profile number " + std::to_string(p) + " in engines.dat");
  }
  for (const std::string& code : o.domains) {
    bool found = false;
    for (qh::DomainRecord& d : hunt.domains) {
      if (d.code == code) d.selected = found = true;
    }
    if (!found) return BadOption("no domain '" + code + "' in domain.dat");
  }
  return 0;
}

// --dry-run: every job's request, in scheduler order. 0.
int PrintPlan(qh::HuntSession& hunt, const qh::RunSettings& settings) {
  auto plan = hunt.run->PlanRequests(settings);
  int n = 0;
  for (const auto& p : plan) {
    std::cout << "=== job " << ++n << ": " << p.job.name << " " << TypeName(p.job.type) << " "
              << (p.job.domain.empty() ? "-" : p.job.domain) << " -> " << p.host << ":" << p.port << "\n";
    std::cout << p.request;
    if (p.request.empty() || p.request.back() != '\n') std::cout << "\n";
  }
  std::cout << "=== " << plan.size() << " job" << (plan.size() == 1 ? "" : "s") << "\n";
  return 0;
}

// Runs the hunt to its end, printing each status line as it changes, then
// one line per job. 0 when it completed and its report was written, else 1.
int RunHunt(const Options& o, qh::HuntSession& hunt) {
  std::vector<std::string> last(qh::kSlotCount + 1);
  hunt.run->hooks().status_changed = [&last](int slot, const std::string& text) {
    std::size_t key = slot < 0 ? qh::kSlotCount : static_cast<std::size_t>(slot);
    if (last[key] == text) return;
    last[key] = text;
    // Each line as it happens, also into a pipe.
    if (slot < 0) {
      std::cout << "all:" << text << "\n" << std::flush;
    } else {
      std::printf("%3d:", slot + 1);
      std::fflush(stdout);
      std::cout << text << "\n" << std::flush;
    }
  };
  hunt.open = [&o](const std::string& path) {
    if (o.no_browser) return;
    std::string target = AbsolutePath(path);
    if (!plat::ui::open_desktop() || !plat::ui::shell_open(target)) {
      std::cerr << "queryhound: no browser could be started; open " << target << " yourself\n";
    }
  };

  // Ctrl-C is the window's Cancel, and what was found is still reported.
  bool interrupted = false;
  if (!plat::watch_interrupts([&hunt, &interrupted](int) {
        if (!hunt.run->running()) return;
        interrupted = true;
        hunt.run->Cancel();
      })) {
    std::cerr << "queryhound: cannot watch for Ctrl-C: " << std::strerror(errno) << "\n";
    return 1;
  }
  if (!hunt.run->Start()) return 1;
  plat::EventLoop::current().run_until([&hunt] { return !hunt.run->running(); });
  if (interrupted) hunt.report_written = hunt.WriteReportFile(hunt.report_path);

  for (const qh::SearchJob& job : hunt.run->jobs()) {
    std::cout << "job\t" << job.name << "\t" << TypeName(job.type) << "\t" << (job.domain.empty() ? "-" : job.domain)
              << "\t" << job.flags << "\t" << FlagWords(job.flags) << "\n";
  }
  std::cout << "hits: " << hunt.results.hits << "\n";
  if (!hunt.report_written) return 1;
  std::cout << "report: " << AbsolutePath(hunt.report_path) << "\n";
  if (interrupted) return kInterruptedExit;
  return hunt.run->complete() ? 0 : 1;
}

// The project's query and options, where the command line gives none.
void TakeProjectOptions(const qh::Project& project, Options& o) {
  const qh::SearchOptions& p = project.options;
  if (!o.Given("--query")) o.settings.query = project.query;
  if (!o.Given("--hits")) o.settings.hits = p.hits;
  if (!o.Given("--match")) o.settings.mode = p.mode;
  if (!o.Given("--type")) o.settings.types = p.types != 0 ? p.types : unsigned(qh::WEB);
  if (!o.Given("--sort")) o.report.sort = p.sort;
  if (!o.Given("--titles-only") && !o.Given("--full")) o.report.titles_only = p.titles_only;
  if (!o.Given("--no-dups") && !o.Given("--dups")) o.report.no_duplicates = p.no_duplicates;
  if (!o.Given("--bold") && !o.Given("--no-bold")) o.report.bold = p.bold;
}

// What the hunt ran with goes back into the project (its records and
// totals are the session's own, which the project state refers to).
void GiveProjectTheHunt(const Options& o, qh::Project& project) {
  project.query = o.settings.query;
  qh::RememberQuery(project.history, o.settings.query);
  qh::SearchOptions& p = project.options;
  p.hits = o.settings.hits;
  p.mode = o.settings.mode;
  p.types = o.settings.types;
  p.sort = o.report.sort;
  p.titles_only = o.report.titles_only;
  p.no_duplicates = o.report.no_duplicates;
  p.bold = o.report.bold;
}

// The hunt the options describe, or its dry run; the exit status.
int HuntCommand(Options& o) {
  if (o.settings.query.empty() && o.project.empty()) return BadOption("--query is required");
  o.settings.types = 0;
  for (unsigned t : o.types) o.settings.types |= t;
  if (o.settings.types == 0) o.settings.types = qh::WEB;

  // The run's controls live in a window of the headless window model.
  std::unique_ptr<qh::HuntSession> session;
  plat::Hwnd dlg = plat::ui::create_dialog(
      qh::MainWindowTemplate(),
      [&session](plat::Hwnd, unsigned msg, plat::WParam wp, plat::LParam lp) -> plat::LParam {
        return session && session->run->HandleMessage(msg, wp, lp) ? 1 : 0;
      },
      0, false);
  qh::DialogRunView view(dlg);
  session = std::make_unique<qh::HuntSession>(view, plat::system_name_service(), dlg);
  qh::HuntSession& hunt = *session;
  hunt.message = [](const std::string& text, const std::string& caption) {
    std::cerr << caption << ": " << text << "\n";
  };
  hunt.report = o.report;
  qh::ConnectResultList(dlg, hunt);

  if (int rc = LoadLists(o, hunt); rc != 0) return rc;
  qh::Project project;
  qh::ProjectState state{project, hunt.engines, hunt.domains, hunt.totals, hunt.results};
  if (!o.project.empty()) {
    qh::LoadProject(o.project, state);
    TakeProjectOptions(project, o);
    hunt.report = o.report;
    if (o.settings.query.empty()) return BadOption("--query is required (the project holds no query)");
  }
  if (int rc = SelectEnginesAndDomains(o, hunt); rc != 0) return rc;

  hunt.run->set_options(o.fetch);
  qh::FillEngineBoxes(dlg, hunt.engines);
  qh::FillDomainBox(dlg, hunt.domains);
  qh::WriteRunSettings(dlg, o.settings);

  if (o.dry_run) return PrintPlan(hunt, o.settings);
  // The news channel keeps its numbers for this run only (the command line
  // reads no "search.ini"); "search.idx" gives the report's blocks.
  qh::Settings news_settings;
  news_settings.newsserver = o.news_server;
  qh::NewsChannel news(news_settings, [](const std::string& text, const std::string& caption) {
    std::cout << "news: " << caption << ": " << text << "\n" << std::flush;
  });
  news.ReadBlocks();
  news.Connect(hunt);
  const int status = RunHunt(o, hunt);
  for (const std::string& url : news.refused()) {
    std::cerr << "queryhound: news: refused a download that names no plain file: " << url << "\n";
  }
  if (!o.project.empty()) {
    GiveProjectTheHunt(o, project);
    if (!qh::SaveProject(o.project, state, hunt.message)) return 1;
  }
  return status;
}

}  // namespace

// The main window in the working directory, until it is closed.
int RunWindow() {
  plat::EventLoop& loop = plat::EventLoop::current();
  qh::MainWindowSetup setup;
  // At a desktop the browser program is started; without one (a headless
  // script) the launcher's default only records what it would open.
  if (plat::ui::desktop_active()) {
    setup.launcher = std::make_unique<qh::BrowserLauncher>(qh::SystemDdeClient(), qh::SpawnBrowser,
                                                           plat::ui::shell_open);
  }
  qh::MainWindow window(std::move(setup));
  window.on_closed = [&loop] { loop.quit(0); };
  if (!window.Create()) return 1;
  return loop.run();
}

// The whole program; main() only keeps its exceptions in.
static int Main(int argc, char** argv) {
  qh::InstallOutOfMemoryHandler([](const char* text) {
    (void)!::write(STDERR_FILENO, text, std::strlen(text));  // nothing more can be done if it fails
  });
  // A closed pipe on stdout (| head -1) must not end the hunt before its
  // report is written: the writes fail quietly instead.
  std::signal(SIGPIPE, SIG_IGN);
  Options o;
  CLI::App app;
  plat::cli::set_up(app, kDescription, kFooter, 22);
  DeclareOptions(app, o);
  plat::ui::set_app_identity({"queryhound", "QueryHound", qh::ProgramIcon(), ""});
  if (argc < 2) {
    if (plat::ui::open_desktop()) return RunWindow();
    std::cerr << plat::cli::help_text(app);
    return plat::cli::kBadCommandLine;
  }
  if (std::optional<int> status = plat::cli::parse(app, argc, argv, kVoice)) return *status;
  for (const CLI::Option* option : app.get_options()) {
    if (option->count() > 0) o.given.insert(option->get_name());
  }
  if (!o.screens.empty()) return plat::ui::run_screens("queryhound", qh::Screens(), o.screens);
  if (!o.ui_script.empty() || o.show) {
    plat::ui::WindowRun run{"queryhound", o.ui_script, o.show ? plat::ui::Display::Show : plat::ui::Display::Headless};
    return plat::ui::run_windows(run, [] { return RunWindow(); });
  }
  return o.parse_page.empty() ? HuntCommand(o) : ParsePageCommand(o);
}

int main(int argc, char** argv) {
  return plat::cli::run_main("queryhound", [&] {
    try {
      return Main(argc, argv);
    } catch (const std::bad_alloc&) {
      // Thrown without the new-handler (an array length nobody can hold):
      // the same words and status as any other allocation that failed.
      std::fputs(qh::kOutOfMemoryText, stderr);
      return qh::kOutOfMemoryExit;
    }
  });
}
