// queryhound on the command line: one hunt without a window, in the
// working directory that holds "engines.dat" and "domain.dat"; or the
// parse of one saved result page, for people who write engine definitions.
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/loop.h"
#include "platform/names.h"
#include "platform/ui/app.h"
#include "platform/ui/ui.h"
#include "queryhound/engine/engines.h"
#include "queryhound/engine/hunt.h"
#include "queryhound/engine/parser.h"
#include "queryhound/engine/report.h"
#include "queryhound/engine/search.h"
#include "queryhound/ui/run_window.h"

namespace qh = queryhound;

namespace {

const char* kUsage =
    "Usage: queryhound --query TEXT [options]\n"
    "       queryhound --parse-page FILE --profile P [--domain CODE] [--home URL] [--url URL]\n"
    "\n"
    "Runs one hunt without a window in the current directory, which must hold\n"
    "engines.dat (and domain.dat for --domain). Prints every status line as it\n"
    "changes and, at the end, one line per job: engine, type, domain, flags.\n"
    "When the hunt completes, report.htm is written in the current directory.\n"
    "\n"
    "Search:\n"
    "  --query TEXT        the keywords (required; at most 1,024 characters are used)\n"
    "  --match MODE        any | all | exact (default all)\n"
    "  --hits N            the hits value put into the requests (default 10)\n"
    "  --engine N          use the engine with profile number N (repeatable;\n"
    "                      default: every engine of the first twelve)\n"
    "  --domain CODE       restrict to this domain code of domain.dat (repeatable)\n"
    "  --type T            web | site | link | url | title | usenet (repeatable;\n"
    "                      default web)\n"
    "Fetching:\n"
    "  --timeout MS        heartbeat period in milliseconds (default 2000); a slot\n"
    "                      retries after 10 and gives up after 21 heartbeats\n"
    "                      without progress\n"
    "  --packcount N       concurrent connections, 1..20 (default 20)\n"
    "  --proxy HOST        send every request through this proxy\n"
    "  --port N            the proxy's port (default 8080)\n"
    "  --dry-run           print every job's exact request bytes in scheduler\n"
    "                      order and connect nowhere\n"
    "Report:\n"
    "  --sort S            group | domain | engine (default group)\n"
    "  --titles-only       rows without abstracts (default)\n"
    "  --full              rows with abstracts\n"
    "  --no-dups           write each URL once (default)\n"
    "  --dups              keep duplicate URLs\n"
    "  --bold              mark the query words in bold (default)\n"
    "  --no-bold           do not mark them\n"
    "  --no-browser        write report.htm but open nothing\n"
    "Page parse:\n"
    "  --parse-page FILE   print the page's announced total, its next-page address\n"
    "                      and one line per hit (title, URL, size, abstract,\n"
    "                      tab-separated) as profile P's parser reads it\n"
    "  --profile P         the parser profile, 1..12\n"
    "  --home URL          the engine's home page, for relative next-page links\n"
    "  --url URL           the address the page was fetched from (next pages that\n"
    "                      some profiles build from it; \"$URL\" stands in without)\n"
    "\n"
    "  --help              this text\n"
    "\n"
    "Exit status: 0 when the hunt completed and its report was written (or the\n"
    "dry run or page parse succeeded), 1 when engines.dat, the page or the\n"
    "report could not be read or written, 2 for bad options.\n";

int BadOption(const std::string& what) {
  std::cerr << "queryhound: " << what << "\n" << "Try 'queryhound --help'.\n";
  return 2;
}

bool ParseLong(const std::string& text, long lo, long hi, long& out) {
  if (text.empty()) return false;
  errno = 0;
  char* end = nullptr;
  long v = std::strtol(text.c_str(), &end, 10);
  if (errno != 0 || *end != '\0' || v < lo || v > hi) return false;
  out = v;
  return true;
}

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
  bool match_given = false;
  std::vector<long> engines;
  std::vector<std::string> domains;
  unsigned types = 0;
  qh::FetchOptions fetch;
  bool dry_run = false;
  qh::ReportSettings report;
  bool no_browser = false;
  bool query_given = false;
  std::string parse_page;
  long profile = -1;
  std::string home;
  std::string page_url;
};

int ParsePageCommand(const Options& o) {
  if (o.profile < 1 || o.profile > qh::kMaxProfile) return BadOption("--parse-page needs --profile 1..12");
  if (o.domains.size() > 1) return BadOption("--parse-page takes one --domain");
  std::ifstream in(o.parse_page, std::ios::binary);
  if (!in) {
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

}  // namespace

int main(int argc, char** argv) {
  Options o;
  o.settings.mode = qh::kMatchAll;
  o.settings.hits = 10;
  std::vector<std::string> args(argv + 1, argv + argc);
  if (args.empty()) {
    std::cerr << kUsage;
    return 2;
  }
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    auto value = [&](std::string& out) {
      if (i + 1 >= args.size()) return false;
      out = args[++i];
      return true;
    };
    std::string v;
    long n = 0;
    if (a == "--help" || a == "-h") {
      std::cout << kUsage;
      return 0;
    } else if (a == "--query") {
      if (!value(o.settings.query)) return BadOption("--query needs a text");
      o.query_given = true;
    } else if (a == "--match") {
      if (!value(v)) return BadOption("--match needs any, all or exact");
      if (v == "any") o.settings.mode = qh::kMatchAny;
      else if (v == "all") o.settings.mode = qh::kMatchAll;
      else if (v == "exact") o.settings.mode = qh::kMatchExact;
      else return BadOption("--match needs any, all or exact, not '" + v + "'");
    } else if (a == "--hits") {
      if (!value(v) || !ParseLong(v, 0, 999999999, n)) return BadOption("--hits needs a whole number 0..999999999");
      o.settings.hits = n;
    } else if (a == "--engine") {
      if (!value(v) || !ParseLong(v, 1, qh::kMaxProfile, n)) return BadOption("--engine needs a profile number 1..12");
      o.engines.push_back(n);
    } else if (a == "--domain") {
      if (!value(v) || v.empty()) return BadOption("--domain needs a code");
      o.domains.push_back(v);
    } else if (a == "--type") {
      if (!value(v)) return BadOption("--type needs web, site, link, url, title or usenet");
      bool known = false;
      for (unsigned t : {unsigned(qh::WEB), unsigned(qh::SITE), unsigned(qh::LINK), unsigned(qh::URL),
                         unsigned(qh::TITLE), unsigned(qh::USENET)}) {
        std::string name = TypeName(t);
        for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (name == v) {
          o.types |= t;
          known = true;
        }
      }
      if (!known) return BadOption("--type needs web, site, link, url, title or usenet, not '" + v + "'");
    } else if (a == "--timeout") {
      if (!value(v) || !ParseLong(v, 1, 3600000, n)) return BadOption("--timeout needs milliseconds 1..3600000");
      o.fetch.heartbeat_ms = static_cast<unsigned>(n);
    } else if (a == "--packcount") {
      if (!value(v) || !ParseLong(v, 1, qh::kSlotCount, n)) return BadOption("--packcount needs 1..20");
      o.fetch.concurrency = static_cast<int>(n);
    } else if (a == "--proxy") {
      if (!value(o.fetch.proxy) || o.fetch.proxy.empty()) return BadOption("--proxy needs a host");
    } else if (a == "--port") {
      if (!value(v) || !ParseLong(v, 1, 65535, n)) return BadOption("--port needs 1..65535");
      o.fetch.proxy_port = static_cast<int>(n);
    } else if (a == "--dry-run") {
      o.dry_run = true;
    } else if (a == "--sort") {
      if (!value(v)) return BadOption("--sort needs group, domain or engine");
      if (v == "group") o.report.sort = qh::kSortGroup;
      else if (v == "domain") o.report.sort = qh::kSortByDomain;
      else if (v == "engine") o.report.sort = qh::kSortByEngine;
      else return BadOption("--sort needs group, domain or engine, not '" + v + "'");
    } else if (a == "--titles-only") {
      o.report.titles_only = true;
    } else if (a == "--full") {
      o.report.titles_only = false;
    } else if (a == "--no-dups") {
      o.report.no_duplicates = true;
    } else if (a == "--dups") {
      o.report.no_duplicates = false;
    } else if (a == "--bold") {
      o.report.bold = true;
    } else if (a == "--no-bold") {
      o.report.bold = false;
    } else if (a == "--no-browser") {
      o.no_browser = true;
    } else if (a == "--parse-page") {
      if (!value(o.parse_page)) return BadOption("--parse-page needs a file");
    } else if (a == "--profile") {
      if (!value(v) || !ParseLong(v, 1, qh::kMaxProfile, n)) return BadOption("--profile needs 1..12");
      o.profile = n;
    } else if (a == "--home") {
      if (!value(o.home)) return BadOption("--home needs a URL");
    } else if (a == "--url") {
      if (!value(o.page_url)) return BadOption("--url needs a URL");
    } else {
      return BadOption("unknown option '" + a + "'");
    }
  }

  if (!o.parse_page.empty()) return ParsePageCommand(o);
  if (!o.query_given || o.settings.query.empty()) return BadOption("--query is required");
  o.settings.types = o.types ? o.types : unsigned(qh::WEB);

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

  std::ifstream probe("engines.dat");
  bool exists = static_cast<bool>(probe);
  probe.close();
  if (!qh::LoadEngines("engines.dat", hunt.engines, hunt.message)) {
    if (exists) std::cerr << "queryhound: engines.dat holds no NAME= line\n";
    return 1;
  }
  qh::LoadDomains("domain.dat", hunt.domains, o.domains.empty() ? qh::MessageFn() : hunt.message);
  qh::SortDomains(hunt.domains, false);

  // Only the first twelve engines have a check box.
  std::size_t boxes = std::min<std::size_t>(hunt.engines.size(), qh::kMaxEngineBoxes);
  for (std::size_t i = 0; i < boxes; ++i) hunt.engines[i].selected = o.engines.empty();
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

  hunt.run->set_options(o.fetch);
  qh::FillEngineBoxes(dlg, hunt.engines);
  qh::FillDomainBox(dlg, hunt.domains);
  qh::WriteRunSettings(dlg, o.settings);

  if (o.dry_run) {
    auto plan = hunt.run->PlanRequests(o.settings);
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

  std::vector<std::string> last(qh::kSlotCount + 1);
  hunt.run->hooks().status_changed = [&last](int slot, const std::string& text) {
    std::size_t key = slot < 0 ? qh::kSlotCount : static_cast<std::size_t>(slot);
    if (last[key] == text) return;
    last[key] = text;
    if (slot < 0) {
      std::cout << "all:" << text << "\n";
    } else {
      std::printf("%3d:", slot + 1);
      std::fflush(stdout);
      std::cout << text << "\n";
    }
  };
  hunt.open = [&o](const std::string& path) {
    if (o.no_browser) return;
    std::string target = AbsolutePath(path);
    if (!plat::ui::open_desktop() || !plat::ui::shell_open(target)) {
      std::cerr << "queryhound: no browser could be started; open " << target << " yourself\n";
    }
  };

  if (!hunt.run->Start()) return 1;
  plat::EventLoop::current().run_until([&hunt] { return !hunt.run->running(); });

  for (const qh::SearchJob& job : hunt.run->jobs()) {
    std::cout << "job\t" << job.name << "\t" << TypeName(job.type) << "\t" << (job.domain.empty() ? "-" : job.domain)
              << "\t" << job.flags << "\t" << FlagWords(job.flags) << "\n";
  }
  std::cout << "hits: " << hunt.results.hits << "\n";
  if (!hunt.run->complete()) return 1;
  if (!hunt.report_written) return 1;
  std::cout << "report: " << AbsolutePath(hunt.report_path) << "\n";
  return 0;
}
