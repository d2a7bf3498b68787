// listblast's command line: submits sites to engines on the same run
// (SubmitRun: workers and supervisor) as the window, printing each status
// row as it changes, or prints the request one engine would get, without
// sending it.
#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "listblast/engine/engine_table.h"
#include "listblast/engine/expand.h"
#include "listblast/engine/instance_lock.h"
#include "listblast/engine/project_file.h"
#include "listblast/engine/site_data.h"
#include "listblast/engine/submission.h"
#include "listblast/engine/submit_run.h"
#include "listblast/ui/formview.h"
#include "listblast/ui/frame.h"
#include "listblast/ui/screens.h"
#include "platform/cli.h"
#include "platform/interrupt.h"
#include "platform/loop.h"
#include "platform/ui/app.h"
#include "platform/ui/names.h"
#include "platform/ui/script_main.h"
#include "platform/ui/ui.h"

namespace {

using namespace listblast;

// The usage lines, before the option table in --help; the exit statuses
// and Ctrl-C after it.
constexpr const char* kDescription =
    "usage: listblast submit [OPTIONS]   send every chosen engine one request per site\n"
    "       listblast expand [OPTIONS]   print the request of one engine for one site\n"
    "       listblast --ui-script FILE [--show]\n"
    "                                    run the window from a script\n"
    "       listblast --show             open the window\n"
    "       listblast --screens DIR      draw every window into DIR\n"
    "       listblast --help\n"
    "       listblast                    (with a display) open the window\n"
    "\n"
    "The window reads \"submit.dat\" from the current folder. One window runs per\n"
    "user: a second is refused with \"A copy of LBL is already running\".\n";

constexpr const char* kFooter =
    "Exit status: 0 when the run completed (whatever the engines answered),\n"
    "1 when it could not start or a file could not be read or written, 2 for\n"
    "bad arguments. Ctrl-C stops every worker after its current request, prints\n"
    "the counters and the lists as they stand and exits with 1; a worker whose\n"
    "request is not answered within 45 s is cut off then.\n"
    "\n"
    "Every typed value goes into a request form-encoded: \"&\", \"=\", \"+\", \"%\",\n"
    "\"#\" and bytes of 128 and above as %XX, spaces as \"+\" in company, address,\n"
    "city, state, country, title and description. On the request line, spaces,\n"
    "control characters, \"#\" and bytes of 127 and above are escaped as %XX too;\n"
    "\"expand\" prints the request exactly as it goes out.\n";

const plat::cli::Voice kVoice{"listblast", plat::cli::Hint::SeeHelp};

struct Options {
  std::string command;
  std::string engines_file = kEngineFileName;
  std::vector<std::string> engines;
  bool all_engines = false;
  std::string project;
  std::map<std::string, std::string> personal;  // by option name
  std::vector<CURLSheet> sites;
  std::vector<int> keyword_count;  // keywords given so far, per site
  std::string csv_dir;
  int site = 1;
  std::string ui_script;  // --ui-script FILE
  bool show = false;      // --show
  std::string screens;    // --screens DIR
  bool Window() const { return !ui_script.empty() || show || !screens.empty(); }
};

int Usage(const std::string& error) { return plat::cli::refuse(kVoice, error); }

// One option per field of the personal data.
struct PersonalOption {
  const char* option;
  std::string PersProp::*field;
  const char* help;
};
constexpr std::array<PersonalOption, 11> kPersonalOptions{{
    {"--first", &PersProp::first, "first name"},
    {"--last", &PersProp::last, "last name"},
    {"--company", &PersProp::company, "company"},
    {"--address", &PersProp::address, "street address"},
    {"--city", &PersProp::city, "city"},
    {"--state", &PersProp::state, "state"},
    {"--zip", &PersProp::zip, "ZIP code"},
    {"--country", &PersProp::country, "country"},
    {"--email", &PersProp::email, "e-mail address"},
    {"--tel", &PersProp::tel, "telephone number"},
    {"--fax", &PersProp::fax, "fax number"},
}};

std::string* PersonalField(PersProp& p, const std::string& opt) {
  for (const PersonalOption& o : kPersonalOptions) {
    if (opt == o.option) return &(p.*(o.field));
  }
  return nullptr;
}

// --url: starts a new site. Refused beyond five sites or 512 characters.
void StartSite(Options& o, const std::string& url) {
  if (static_cast<int>(o.sites.size()) >= kSiteSlots) throw plat::cli::Refusal("at most 5 sites");
  if (url.size() > static_cast<std::size_t>(kUrlMaxLength))
    throw plat::cli::Refusal("a URL has at most 512 characters");
  o.sites.emplace_back();
  o.sites.back().prop.url = url;
  o.keyword_count.push_back(0);
}

// The site the options after --url fill; refused when no --url came first.
CURLSheet& CurrentSite(Options& o, const std::string& option) {
  if (o.sites.empty()) throw plat::cli::Refusal(option + " belongs to a site: give --url first");
  return o.sites.back();
}

void AddKeyword(Options& o, const std::string& word) {
  CURLSheet& s = CurrentSite(o, "--keyword");
  int& used = o.keyword_count.back();
  if (used >= kKeywordCount) throw plat::cli::Refusal("at most ten keywords per site");
  s.prop.keywords[static_cast<std::size_t>(used++)] = word;
}

void SetCategory(Options& o, const std::string& name) {
  CURLSheet& s = CurrentSite(o, "--category");
  int c = CategoryIndex(name);
  if (c < 0) throw plat::cli::Refusal("unknown category '" + name + "'");
  s.desc.category = c;
}

// The site options, read in command-line order: each fills the site the
// last --url started.
void DeclareSiteOptions(CLI::App& app, Options& o) {
  const char* group = "Sites (at most 5; each --url starts a new site, the options after it fill it)";
  auto site_option = [&](const char* name, const std::function<void(const std::string&)>& read, const char* help) {
    return app.add_option_function<std::string>(name, read, help)->type_name("TEXT")->group(group)->trigger_on_parse();
  };
  site_option(
      "--url", [&o](const std::string& v) { StartSite(o, v); }, "the site's address")
      ->type_name("URL");
  site_option(
      "--title", [&o](const std::string& v) { CurrentSite(o, "--title").prop.title = v; }, "its title");
  site_option(
      "--username", [&o](const std::string& v) { CurrentSite(o, "--username").prop.username = v; },
      "the user name some engines ask for");
  site_option(
      "--password", [&o](const std::string& v) { CurrentSite(o, "--password").prop.password = v; },
      "the password some engines ask for");
  site_option(
      "--keyword", [&o](const std::string& v) { AddKeyword(o, v); }, "up to ten times, in order");
  site_option(
      "--category", [&o](const std::string& v) { SetCategory(o, v); },
      "Adult, Business (default), Computers, Education, Finance,\nHealth, Hobbies, Internet, Investing, Law, "
      "Misc, MLM,\nPersonal, Recreation")
      ->type_name("NAME");
  site_option(
      "--description", [&o](const std::string& v) { CurrentSite(o, "--description").desc.description = v; },
      "its description");
}

// The option table: the options of both commands, then each command with
// its own.
void DeclareOptions(CLI::App& app, Options& o) {
  app.add_option("--engines", o.engines_file, "engine file (default: submit.dat in the current folder)")
      ->type_name("FILE")
      ->group("Engines");
  app.add_option("--engine", o.engines, "choose an engine by its exact name (repeatable)")
      ->type_name("NAME")
      ->group("Engines")
      ->allow_extra_args(false);
  app.add_option("--project", o.project, "take the personal data and the sites from a project file")
      ->type_name("FILE.lbl")
      ->group("Project");
  for (const PersonalOption& p : kPersonalOptions) {
    const std::string name = p.option;
    app.add_option_function<std::string>(
           name, [&o, name](const std::string& v) { o.personal[name] = v; }, p.help)
        ->type_name("TEXT")
        ->group("Personal data (override the project's)");
  }
  DeclareSiteOptions(app, o);
  const char* window = "The window";
  plat::cli::add_window_options(app, {o.ui_script, o.show, nullptr, o.screens}, "listblast", window,
                                "IDC_PERS_COMPANY, IDC_PERS_FIRST, ...");
  app.get_help_ptr()->description("show this text")->group("Help");
  app.require_subcommand(0, 1);

  CLI::App* submit = app.add_subcommand("submit", "send every chosen engine one request per site");
  submit->fallthrough();
  submit->add_flag("--all-engines", o.all_engines, "choose every engine of the file");
  submit
      ->add_option("--csv", o.csv_dir,
                   "write each site's status list to DIR/site-N.csv, as the\nstatus window's \"&SaveAs\" does")
      ->type_name("DIR");
  CLI::App* expand = app.add_subcommand("expand", "print the request of one engine for one site");
  expand->fallthrough();
  expand->add_option("--site", o.site, "which site (1..5, default 1)")
      ->type_name("N")
      ->check(plat::cli::whole_number(1, kSiteSlots, "--site takes a number from 1 to 5"));
  // "listblast help" is --help.
  app.add_subcommand("help", "show this text")->group("")->parse_complete_callback([] { throw CLI::CallForHelp(); });
}

// The refusal of an option that belongs to the other command ("--site is
// an option of expand, not of submit"); "" when `arg` is no such option.
std::string OtherCommandsOption(CLI::App& app, const std::string& arg) {
  const std::string name = arg.substr(0, arg.find('='));
  if (name.rfind("--", 0) != 0) return "";
  std::vector<CLI::App*> given = app.get_subcommands();
  if (given.empty()) return "";
  for (const CLI::App* command : app.get_subcommands([](const CLI::App*) { return true; })) {
    if (command == given.front() || command->get_option_no_throw(name) == nullptr) continue;
    return name + " is an option of " + command->get_name() + ", not of " + given.front()->get_name();
  }
  return "";
}

// Parses the command line; the exit status when the program should end
// now (help shown, or the command line refused).
std::optional<int> Parse(int argc, char** argv, Options& o) {
  CLI::App app;
  plat::cli::set_up(app, kDescription, kFooter, 22);
  DeclareOptions(app, o);
  if (argc < 2) {
    if (plat::ui::open_desktop()) {
      o.show = true;
      return std::nullopt;
    }
    std::fputs(plat::cli::help_text(app).c_str(), stderr);
    return plat::cli::kBadCommandLine;
  }
  plat::cli::Voice voice = kVoice;
  voice.unknown = [&app](const std::string& arg) {
    if (std::string other = OtherCommandsOption(app, arg); !other.empty()) return other;
    if (!arg.empty() && arg[0] == '-') return "unknown option '" + arg + "'";
    return (app.get_subcommands().empty() ? "unknown command '" : "unexpected argument '") + arg + "'";
  };
  if (std::optional<int> status = plat::cli::parse(app, argc, argv, voice)) return status;
  for (const CLI::App* command : app.get_subcommands()) o.command = command->get_name();
  if (o.Window() && !o.command.empty()) return Usage("the window takes no command: " + o.command);
  if (o.Window()) return std::nullopt;
  if (o.command.empty()) return Usage("give a command: submit or expand");
  if (!o.project.empty() && !o.sites.empty()) return Usage("give the sites by --project or by --url, not both");
  return std::nullopt;
}

// Personal data and sites from the project and the options.
bool BuildData(const Options& o, PersProp& pers, std::vector<CURLSheet>& sites) {
  pers = PersProp::NewProject();
  sites = o.sites;
  if (!o.project.empty()) {
    ProjectData p;
    std::string error;
    if (!ReadProjectFile(o.project, p, error)) {
      std::fprintf(stderr, "listblast: %s\n", error.c_str());
      return false;
    }
    pers = p.pers;
    for (const CURLSheet& s : p.slots)
      if (s.in_use) sites.push_back(s);
  }
  for (const auto& [opt, val] : o.personal) *PersonalField(pers, opt) = val;
  return true;
}

int Expand(const Options& o) {
  EngineTable table;
  if (!LoadEngineFile(o.engines_file, table)) {
    std::fprintf(stderr, "listblast: %s (%s)\n", kMsgEngineFileMissing, o.engines_file.c_str());
    return 1;
  }
  if (o.engines.size() != 1) return Usage("expand needs exactly one --engine NAME");
  int n = table.FindEngine(o.engines[0]);
  if (n < 0) {
    std::fprintf(stderr, "listblast: %s: '%s'\n", kMsgEngineNotFound, o.engines[0].c_str());
    return 1;
  }
  PersProp pers;
  std::vector<CURLSheet> sites;
  if (!BuildData(o, pers, sites)) return 1;
  if (static_cast<int>(sites.size()) < o.site) {
    std::fprintf(stderr, "listblast: there is no site %d\n", o.site);
    return 1;
  }
  const CURLSheet& site = sites[static_cast<std::size_t>(o.site - 1)];
  SubmitRequest r = ExpandTemplate(table.Row(n), pers, site, site.prop.url);
  // An https request says so beside its port; a plain one prints as it always did.
  const char* over = r.transport == plat::http::Transport::kTls ? " (https)" : "";
  std::printf("verb: %s\nhost: %s\nport: %u%s\nobject: %s\nreferer: %s\n", VerbName(r.verb), r.host.c_str(),
              static_cast<unsigned>(r.port), over, r.object.c_str(), r.referer ? r.referer->c_str() : "(none)");
  std::printf("headers:\n%s", r.headers.c_str());
  std::printf("body (%zu bytes):\n", r.body.size());
  std::fwrite(r.body.data(), 1, r.body.size(), stdout);
  std::printf("\n");
  if (r.host.empty()) std::printf("note: the URL part cannot be split into host and object; the request would fail\n");
  return 0;
}

// Set by Ctrl-C or SIGTERM, on the loop's thread.
bool g_interrupted = false;

// Case-insensitive order (ASCII letters folded), as the form's sorted
// engine lists keep their rows; equal names keep the order they came in.
bool NameLess(const std::string& a, const std::string& b) {
  auto fold = [](char c) {
    const auto u = static_cast<unsigned char>(c);
    return u >= 'A' && u <= 'Z' ? static_cast<unsigned char>(u + ('a' - 'A')) : u;
  };
  return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                      [&](char x, char y) { return fold(x) < fold(y); });
}

// The engines to submit to, in the order of the form's "Submit Engines"
// list: every record of the file with --all-engines, and each --engine NAME
// taking one record of that exact name. False, with the name in `missing`,
// when no record of a name is left.
bool ChooseEngines(const EngineTable& table, const Options& o, std::vector<std::string>& chosen, std::string& missing) {
  std::vector<std::string> left;
  for (int i = 0; i < table.size(); ++i) left.push_back(table.Name(i));
  std::stable_sort(left.begin(), left.end(), NameLess);
  if (o.all_engines) chosen.swap(left);
  for (const std::string& name : o.engines) {
    auto it = std::find(left.begin(), left.end(), name);
    if (it == left.end()) {
      missing = name;
      return false;
    }
    chosen.push_back(name);
    left.erase(it);
  }
  std::stable_sort(chosen.begin(), chosen.end(), NameLess);
  return true;
}

// The command line's view of a run: each status row is printed as a worker
// sets it; the end of the run wakes the loop.
class PrintingView : public SubmitView {
 public:
  PrintingView(std::vector<std::string> engines, std::shared_ptr<plat::EventLoop::Handle> loop)
      : engines_(std::move(engines)), loop_(std::move(loop)) {}
  void ShowRowStatus(int site, int row, const std::string& text) override {
    const std::string& name = engines_[static_cast<std::size_t>(row)];
    std::printf("site %d  %-28s %s\n", site + 1, name.c_str(), text.c_str());
    std::fflush(stdout);
  }
  void ShowCounters(int, const SiteCounters&) override {}
  void ShowProgress(int, int) override {}
  void EngineNotFound(const std::string&) override { std::fprintf(stderr, "listblast: %s\n", kMsgEngineNotFound); }
  void SiteIdle(int) override {}
  // Only wakes the loop: a loop that has ended needs no waking.
  void RunEnded() override {
    (void)loop_->post([] {});
  }

 private:
  const std::vector<std::string> engines_;
  std::shared_ptr<plat::EventLoop::Handle> loop_;
};

// Prints each site's counters and writes its CSV file into `csv_dir` (when
// given). 1 when a CSV file could not be written, else 0.
int Report(const SubmitRun& run, const SubmitPlan& plan, const std::string& csv_dir) {
  int rc = 0;
  for (int i = 0; i < static_cast<int>(plan.sites.size()); ++i) {
    std::string caption = plan.sites[static_cast<std::size_t>(i)].url.substr(0, kUrlMaxLength);
    SiteCounters c = run.Counters(i);
    std::printf("site %d  %s  Waiting: %ld  Passed: %ld  Failed: %ld  Skipped: %ld\n", i + 1, caption.c_str(),
                c.waiting, c.passed, c.failed, c.skipped);
    if (csv_dir.empty()) continue;
    std::string path = csv_dir + "/site-" + std::to_string(i + 1) + ".csv";
    if (WriteStatusCsv(path, caption, run.Rows(i))) {
      std::printf("site %d  status list written to %s\n", i + 1, path.c_str());
    } else {
      std::fprintf(stderr, "listblast: %s: %s\n", kMsgCsvOpenFailed, path.c_str());
      rc = 1;
    }
  }
  return rc;
}

// The plan of a run: the chosen engines, and site i from slot i. False
// (with the message printed) when the engine file or a name fails.
bool MakePlan(const Options& o, const EngineTable& table, const std::vector<CURLSheet>& sites, SubmitPlan& plan) {
  std::string missing;
  if (!ChooseEngines(table, o, plan.engines, missing)) {
    std::fprintf(stderr, "listblast: no engine named '%s' in %s (or chosen twice)\n", missing.c_str(),
                 o.engines_file.c_str());
    return false;
  }
  for (std::size_t i = 0; i < sites.size() && i < static_cast<std::size_t>(kSiteSlots); ++i) {
    SubmitPlan::Site site;
    site.url = sites[i].prop.url;
    site.slot = static_cast<int>(i);
    plan.sites.push_back(site);
  }
  return true;
}

// Everything a run needs, from the options and files: the engine table,
// the personal data, the site slots and the plan. 0, or the exit status
// (the reason printed).
int PrepareRun(const Options& o, EngineTable& table, PersProp& pers, std::array<CURLSheet, kSiteSlots>& sheets,
               SubmitPlan& plan) {
  std::vector<CURLSheet> sites;
  if (!BuildData(o, pers, sites)) return 1;
  if (o.engines.empty() && !o.all_engines) return Usage("choose engines with --engine NAME or --all-engines");
  // A folder that is not there would lose the whole run's lists at the end.
  std::error_code ec;
  if (!o.csv_dir.empty() && !std::filesystem::is_directory(o.csv_dir, ec)) {
    std::fprintf(stderr, "listblast: %s: %s is not a folder\n", kMsgCsvOpenFailed, o.csv_dir.c_str());
    return 1;
  }
  if (!LoadEngineFile(o.engines_file, table)) {
    std::fprintf(stderr, "listblast: %s (%s)\n", kMsgEngineFileMissing, o.engines_file.c_str());
    return 1;
  }
  if (!MakePlan(o, table, sites, plan)) return 1;
  for (std::size_t i = 0; i < plan.sites.size(); ++i) {
    sheets[i] = sites[i];
    sheets[i].in_use = true;
  }
  if (StartRefusal refusal = CheckStart(pers, plan); refusal != StartRefusal::kNone) {
    std::fprintf(stderr, "listblast: %s\n", RefusalText(refusal));
    return 1;
  }
  return 0;
}

int Submit(const Options& o) {
  // Before any worker thread exists: they inherit the blocked signals.
  if (!plat::watch_interrupts([](int) { g_interrupted = true; })) {
    std::fprintf(stderr, "listblast: cannot watch for Ctrl-C: %s\n", std::strerror(errno));
    return 1;
  }
  EngineTable table;
  PersProp pers;
  std::array<CURLSheet, kSiteSlots> sheets;
  SubmitPlan plan;
  if (int rc = PrepareRun(o, table, pers, sheets, plan); rc != 0) return rc;

  plat::EventLoop& loop = plat::EventLoop::current();
  PrintingView view(plan.engines, loop.handle());
  SubmitRun run(table, view);
  if (!run.StartSupervisor()) {
    std::fprintf(stderr, "listblast: the submission could not be started\n");
    return 1;
  }
  // Before the workers start: the rows they print follow this line.
  int site_count = static_cast<int>(plan.sites.size());
  int engine_count = static_cast<int>(plan.engines.size());
  std::printf("listblast: submitting %d site(s) to %d engine(s), %d worker(s) per site\n", site_count, engine_count,
              ThreadsPerSite(site_count, engine_count));
  std::fflush(stdout);
  if (!run.Start(pers, sheets, plan)) {
    std::fprintf(stderr, "listblast: the submission could not be started\n");
    return 1;
  }

  loop.run_until([&] { return !run.Active() || g_interrupted; });
  if (g_interrupted) {
    std::printf("listblast: interrupted; waiting for each worker's current request\n");
    std::fflush(stdout);
  }
  run.Shutdown();
  int rc = Report(run, plan, o.csv_dir);
  // The counters are out before the program ends, whatever ends it.
  std::fflush(stdout);
  return g_interrupted ? 1 : rc;
}

// The window program: one instance per user, the main window with the
// engine file of the working folder, until the window closes. The exit
// status: 0, or 1 when another instance runs or the lock cannot be made.
int RunWindow() {
  InstanceLock lock;
  switch (lock.Acquire(InstanceLock::DefaultPath())) {
    case LockResult::kHeld:
      plat::ui::message_box(0, kMsgAlreadyRunning, kAppCaption, plat::ui::MB_OK | plat::ui::MB_ICONERROR);
      return 1;
    case LockResult::kFailed: {
      char text[128];
      std::snprintf(text, sizeof text, kMsgLockFailed, lock.error());
      plat::ui::message_box(0, text, kAppCaption, plat::ui::MB_OK | plat::ui::MB_ICONERROR);
      return 1;
    }
    case LockResult::kAcquired: break;
  }
  // The sockets need no start-up here, so kMsgSocketsFailed is never shown.
  plat::EventLoop& loop = plat::EventLoop::current();
  FORMVIEW form;
  form.SetClosedHook([&loop] { loop.quit(0); });
  if (!form.Create()) return 1;
  (void)plat::ui::name_window(form.hwnd(), FrameNames());  // the window was just made: it exists
  form.LoadEngineFile();
  form.FirstShow();
  return loop.run();
}

int Window(const Options& o) {
  plat::ui::set_app_identity(plat::ui::AppIdentity{"listblast", "LBL", ProgramIcon(), ""});
  if (!o.screens.empty()) return plat::ui::run_screens("listblast", Screens(), o.screens);
  plat::ui::WindowRun run{"listblast", o.ui_script, o.show ? plat::ui::Display::Show : plat::ui::Display::Headless};
  return plat::ui::run_windows(run, [] { return RunWindow(); });
}

}  // namespace

// The whole program; main() only keeps its exceptions in.
static int Main(int argc, char** argv) {
  Options o;
  if (std::optional<int> rc = Parse(argc, argv, o)) return *rc;
  if (o.Window()) return Window(o);
  return o.command == "expand" ? Expand(o) : Submit(o);
}

int main(int argc, char** argv) {
  return plat::cli::run_main("listblast", [&] { return Main(argc, argv); });
}
