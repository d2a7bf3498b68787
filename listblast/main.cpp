// listblast's command line: submits sites to engines on the same engine and
// workers as the window, printing each status row as it changes, or prints
// the request one engine would get, without sending it.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "listblast/engine/engine_table.h"
#include "listblast/engine/expand.h"
#include "listblast/engine/project_file.h"
#include "listblast/engine/site_data.h"
#include "listblast/engine/submission.h"
#include "listblast/ui/formview.h"
#include "platform/interrupt.h"
#include "platform/loop.h"
#include "platform/ui/headless.h"
#include "platform/ui/ui.h"

namespace {

using namespace listblast;

constexpr const char* kUsage =
    "usage: listblast submit [OPTIONS]   send every chosen engine one request per site\n"
    "       listblast expand [OPTIONS]   print the request of one engine for one site\n"
    "       listblast --help\n"
    "\n"
    "Engines:\n"
    "  --engines FILE      engine file (default: submit.dat in the current folder)\n"
    "  --engine NAME       choose an engine by its exact name (repeatable)\n"
    "  --all-engines       choose every engine of the file (submit only)\n"
    "\n"
    "Project:\n"
    "  --project FILE.lbl  take the personal data and the sites from a project file\n"
    "\n"
    "Personal data (override the project's):\n"
    "  --first --last --company --address --city --state --zip --country\n"
    "  --email --tel --fax TEXT\n"
    "\n"
    "Sites (at most 5; each --url starts a new site, the options after it fill it):\n"
    "  --url URL  --title TEXT  --username TEXT  --password TEXT\n"
    "  --keyword TEXT      up to ten times, in order\n"
    "  --category NAME     Adult, Business (default), Computers, Education, Finance,\n"
    "                      Health, Hobbies, Internet, Investing, Law, Misc, MLM,\n"
    "                      Personal, Recreation\n"
    "  --description TEXT\n"
    "\n"
    "Submit:\n"
    "  --csv DIR           write each site's status list to DIR/site-N.csv, as the\n"
    "                      status window's \"&SaveAs\" does\n"
    "Expand:\n"
    "  --site N            which site (1..5, default 1)\n"
    "\n"
    "Exit status: 0 when the run completed (whatever the engines answered),\n"
    "1 when it could not start or a file could not be read or written, 2 for\n"
    "bad arguments. Ctrl-C stops every worker after its current request, prints\n"
    "the counters and the lists as they stand and exits with 1.\n";

struct Options {
  std::string command;
  std::string engines_file = kEngineFileName;
  std::vector<std::string> engines;
  bool all_engines = false;
  std::string project;
  std::map<std::string, std::string> personal;
  std::vector<CURLSheet> sites;
  std::vector<int> keyword_count;  // keywords given so far, per site
  std::string csv_dir;
  int site = 1;
};

int Usage(const std::string& error) {
  std::fprintf(stderr, "listblast: %s\n(see listblast --help)\n", error.c_str());
  return 2;
}

std::string* PersonalField(PersProp& p, const std::string& opt) {
  static const std::map<std::string, std::string PersProp::*> kFields = {
      {"--first", &PersProp::first}, {"--last", &PersProp::last},     {"--company", &PersProp::company},
      {"--address", &PersProp::address}, {"--city", &PersProp::city}, {"--state", &PersProp::state},
      {"--zip", &PersProp::zip},     {"--country", &PersProp::country}, {"--email", &PersProp::email},
      {"--tel", &PersProp::tel},     {"--fax", &PersProp::fax}};
  auto it = kFields.find(opt);
  return it == kFields.end() ? nullptr : &(p.*(it->second));
}

// Parses argv; returns an exit code when the program should end now.
std::optional<int> Parse(int argc, char** argv, Options& o) {
  if (argc < 2) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  std::string first = argv[1];
  if (first == "--help" || first == "-h" || first == "help") {
    std::fputs(kUsage, stdout);
    return 0;
  }
  if (first != "submit" && first != "expand") return Usage("unknown command '" + first + "'");
  o.command = first;
  PersProp probe;
  for (int i = 2; i < argc; ++i) {
    std::string opt = argv[i];
    if (opt == "--help" || opt == "-h") {
      std::fputs(kUsage, stdout);
      return 0;
    }
    if (opt == "--all-engines") {
      o.all_engines = true;
      continue;
    }
    if (i + 1 >= argc) return Usage("option " + opt + " needs a value");
    std::string val = argv[++i];
    if (opt == "--engines") {
      o.engines_file = val;
    } else if (opt == "--engine") {
      o.engines.push_back(val);
    } else if (opt == "--project") {
      o.project = val;
    } else if (opt == "--csv") {
      o.csv_dir = val;
    } else if (opt == "--site") {
      char* end = nullptr;
      long n = std::strtol(val.c_str(), &end, 10);
      if (*end != '\0' || n < 1 || n > kSiteSlots) return Usage("--site takes a number from 1 to 5");
      o.site = static_cast<int>(n);
    } else if (PersonalField(probe, opt)) {
      o.personal[opt] = val;
    } else if (opt == "--url") {
      if (static_cast<int>(o.sites.size()) >= kSiteSlots) return Usage("at most 5 sites");
      if (val.size() > static_cast<std::size_t>(kUrlMaxLength)) return Usage("a URL has at most 512 characters");
      o.sites.emplace_back();
      o.sites.back().prop.url = val;
      o.keyword_count.push_back(0);
    } else if (opt == "--title" || opt == "--username" || opt == "--password" || opt == "--keyword" ||
               opt == "--category" || opt == "--description") {
      if (o.sites.empty()) return Usage(opt + " belongs to a site: give --url first");
      CURLSheet& s = o.sites.back();
      if (opt == "--title") s.prop.title = val;
      if (opt == "--username") s.prop.username = val;
      if (opt == "--password") s.prop.password = val;
      if (opt == "--description") s.desc.description = val;
      if (opt == "--keyword") {
        int& used = o.keyword_count.back();
        if (used >= kKeywordCount) return Usage("at most ten keywords per site");
        s.prop.keywords[static_cast<std::size_t>(used++)] = val;
      }
      if (opt == "--category") {
        int c = CategoryIndex(val);
        if (c < 0) return Usage("unknown category '" + val + "'");
        s.desc.category = c;
      }
    } else {
      return Usage("unknown option '" + opt + "'");
    }
  }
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
  std::printf("verb: %s\nhost: %s\nport: %u\nobject: %s\nreferer: %s\n", VerbName(r.verb), r.host.c_str(),
              static_cast<unsigned>(r.port), r.object.c_str(), r.referer ? r.referer->c_str() : "(none)");
  std::printf("headers:\n%s", r.headers.c_str());
  std::printf("body (%zu bytes):\n", r.body.size());
  std::fwrite(r.body.data(), 1, r.body.size(), stdout);
  std::printf("\n");
  if (r.host.empty()) std::printf("note: the URL part cannot be split into host and object; the request would fail\n");
  return 0;
}

// Set by Ctrl-C or SIGTERM, on the loop's thread.
bool g_interrupted = false;

// Prints the message boxes the form asked since the last call.
void PrintQuestions(std::size_t& seen) {
  std::vector<plat::ui::headless::Question> q = plat::ui::headless::questions();
  for (; seen < q.size(); ++seen)
    if (q[seen].kind == plat::ui::headless::Ask::MessageBox)
      std::fprintf(stderr, "listblast: %s\n", q[seen].text.c_str());
}

int Submit(const Options& o) {
  // Before any worker thread exists: they inherit the blocked signals.
  if (!plat::watch_interrupts([](int) { g_interrupted = true; })) {
    std::fprintf(stderr, "listblast: cannot watch for Ctrl-C: %s\n", std::strerror(errno));
    return 1;
  }
  PersProp pers;
  std::vector<CURLSheet> sites;
  if (!BuildData(o, pers, sites)) return 1;
  if (o.engines.empty() && !o.all_engines) return Usage("choose engines with --engine NAME or --all-engines");
  // A folder that is not there would lose the whole run's lists at the end.
  std::error_code ec;
  if (!o.csv_dir.empty() && !std::filesystem::is_directory(o.csv_dir, ec)) {
    std::fprintf(stderr, "listblast: %s: %s is not a folder\n", kMsgCsvOpenFailed, o.csv_dir.c_str());
    return 1;
  }

  std::size_t seen = 0;
  FORMVIEW form;
  if (!form.Create(false)) {
    std::fprintf(stderr, "listblast: cannot create the form\n");
    return 1;
  }
  bool loaded = form.LoadEngineFile(o.engines_file);
  PrintQuestions(seen);
  if (!loaded) return 1;
  form.pers = pers;
  for (std::size_t i = 0; i < sites.size(); ++i) {
    form.sheets[i] = sites[i];
    form.AddSite(static_cast<int>(i));
  }
  if (o.all_engines) form.ChooseAllEngines();
  for (const std::string& name : o.engines) {
    if (!form.ChooseEngine(name)) {
      std::fprintf(stderr, "listblast: no engine named '%s' in %s (or chosen twice)\n", name.c_str(),
                   o.engines_file.c_str());
      return 1;
    }
  }
  int engine_count = plat::ui::list_count(form.hwnd(), IDC_SUBMIT_ENGINES);
  if (!form.StartSubmission(false)) {
    PrintQuestions(seen);
    return 1;
  }
  int site_count = static_cast<int>(std::min<std::size_t>(sites.size(), kSiteSlots));
  std::printf("listblast: submitting %d site(s) to %d engine(s), %d worker(s) per site\n", site_count,
              engine_count, ThreadsPerSite(site_count, engine_count));
  std::fflush(stdout);

  std::vector<StatusRows> shown(static_cast<std::size_t>(site_count));
  // Every row starts with an empty status; what the workers wrote already
  // shows as a change at the first tick.
  for (int i = 0; i < site_count; ++i) {
    StatusRows rows = form.StatusWindow(i).Rows();
    for (auto& row : rows) row.second.clear();
    shown[static_cast<std::size_t>(i)] = rows;
  }
  auto print_changes = [&] {
    for (int i = 0; i < site_count; ++i) {
      StatusRows now = form.StatusWindow(i).Rows();
      StatusRows& before = shown[static_cast<std::size_t>(i)];
      for (std::size_t r = 0; r < now.size() && r < before.size(); ++r)
        if (now[r].second != before[r].second)
          std::printf("site %d  %-28s %s\n", i + 1, now[r].first.c_str(), now[r].second.c_str());
      before = now;
    }
    PrintQuestions(seen);
    std::fflush(stdout);
  };
  plat::Hwnd ticker = plat::create_window([&](plat::Hwnd, unsigned msg, plat::WParam, plat::LParam) -> plat::LParam {
    if (msg == plat::WM_TIMER) print_changes();
    return 0;
  });
  plat::set_timer(ticker, 1, 50);
  plat::EventLoop::current().run_until([&] { return !form.Submitting() || g_interrupted; });
  if (g_interrupted) {
    std::printf("listblast: interrupted; waiting for each worker's current request\n");
    std::fflush(stdout);
    form.Shutdown();
  }
  plat::destroy_window(ticker);
  print_changes();

  int rc = 0;
  for (int i = 0; i < site_count; ++i) {
    PropSheet& w = form.StatusWindow(i);
    std::string caption = plat::ui::get_caption(w.hwnd());
    std::printf("site %d  %s  Waiting: %ld  Passed: %ld  Failed: %ld  Skipped: %ld\n", i + 1, caption.c_str(),
                w.Counter(IDC_WAITING), w.Counter(IDC_PASSED), w.Counter(IDC_FAILED), w.Counter(IDC_SKIPPED));
    if (!o.csv_dir.empty()) {
      std::string path = o.csv_dir + "/site-" + std::to_string(i + 1) + ".csv";
      if (WriteStatusCsv(path, caption, w.Rows())) {
        std::printf("site %d  status list written to %s\n", i + 1, path.c_str());
      } else {
        std::fprintf(stderr, "listblast: %s: %s\n", kMsgCsvOpenFailed, path.c_str());
        rc = 1;
      }
    }
  }
  return g_interrupted ? 1 : rc;
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  if (std::optional<int> rc = Parse(argc, argv, o)) return *rc;
  return o.command == "expand" ? Expand(o) : Submit(o);
}
