// sitedock's command line: the portal window, or its jobs without one.
// With no arguments and a display it opens the window; --ui-script drives
// the window from a script (platform/ui/script.h), headless or shown.
// Without a window, --update runs one update against the portal, --list
// prints the categories or a category's sites and --go opens a site as the
// window's Go does; all on the same engine (sitedock/engine/portal.h), with
// the data files in the current folder.
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "platform/cli.h"
#include "platform/loop.h"
#include "platform/ui/app.h"
#include "platform/ui/script_main.h"
#include "platform/ui/ui.h"
#include "sitedock/engine/portal.h"
#include "sitedock/ui/form1.h"
#include "sitedock/ui/icon.h"
#include "sitedock/ui/screens.h"

namespace {

using namespace sitedock;
namespace ui = plat::ui;

// The built-in portal address. The maker's portal server is gone, so it is
// empty: no update is attempted until --portal or an "x##~" line gives one.
constexpr const char* kBuiltinPortal = "";

constexpr const char* kDescription =
    "usage: sitedock [--portal URL]                open the window (needs a display)\n"
    "       sitedock [--portal URL] --update       run one update against the portal\n"
    "       sitedock --list [CATEGORY]             print the categories, or a category's sites\n"
    "       sitedock --go CATEGORY SITE            open a site as the window's Go does\n"
    "       sitedock [--portal URL] --ui-script FILE [--show]\n"
    "                                              run the window from a script\n"
    "       sitedock --screens DIR                 draw the windows into DIR\n"
    "\n"
    "The data files are in the current folder: stations.dat (categories, sites,\n"
    "search prefix, banner keys, the portal's address and your ID), favorites.dat,\n"
    "ads.dat, temp.dat and the banners ad_0.gif .. ad_5.gif. An update fetches\n"
    "PORTAL/ad.asp?ID (banners and ID), each banner image and PORTAL/links.asp?ID\n"
    "(the site list), and rewrites stations.dat.\n";

constexpr const char* kFooter =
    "The portal is the last \"x##~\" line of stations.dat (every update writes\n"
    "one), else the --portal address; with neither, no update is attempted.\n"
    "Help and Customize always use the --portal address.\n"
    "The portal may be an http:// or an https:// address; over https its\n"
    "certificate is checked against the system's trusted authorities (or the\n"
    "file SSL_CERT_FILE names) and an update it fails says why.\n"
    "\n"
    "Exit status: 0 when the job was done (--update: it ended with \"Program\n"
    "Updated\"; --go: a site was opened); 1 when the update failed or no portal\n"
    "is set, or --go found no such site; 2 for bad arguments. With --ui-script:\n"
    "0 when the script ran to its end, 2 when one of its lines could not be read\n"
    "or done (\"script:LINE: ...\" on stderr). Ctrl-C ends the program at once;\n"
    "the data files are always written whole, so none is left torn.\n";

const plat::cli::Voice kVoice{"sitedock", plat::cli::Hint::SeeHelp, nullptr};

struct Options {
  std::string portal = kBuiltinPortal;
  bool update = false;
  bool list = false;                       // --list given
  std::vector<std::string> list_category;  // its CATEGORY, if any
  std::vector<std::string> go;             // --go CATEGORY SITE
  std::string ui_script;
  bool show = false;
  std::string style;
  std::string screens;
};

void DeclareOptions(CLI::App& app, Options& o) {
  namespace cli = plat::cli;
  const char* jobs = "Jobs without a window";
  const char* window = "The window";
  app.add_option("--portal", o.portal, "the portal's address, a folder URL ending in \"/\"\n(default: none)")
      ->type_name("URL")
      ->group(jobs)
      ->check(cli::not_empty("--portal needs an address"));
  app.add_flag("--update", o.update, "run one update, printing its status texts")->group(jobs);
  app.add_option("--list", o.list_category, "print the categories, or the sites of CATEGORY")
      ->type_name("[CATEGORY]")
      ->expected(0, 1)
      ->group(jobs);
  app.add_option("--go", o.go, "open every address of SITE in CATEGORY")
      ->type_name("CATEGORY SITE")
      ->expected(2)
      ->group(jobs);
  plat::cli::add_window_options(app, {o.ui_script, o.show, &o.style, o.screens}, "sitedock", window,
                                "ComboBox1, Button2, Edit1, UpdateNow1, ...");
  app.get_help_ptr()->description("show this text")->group(window);
}

// The command line's view of the portal: status texts as lines on stdout,
// the boxes in memory, addresses printed and handed to the browser.
class ConsoleView : public PortalView {
 public:
  void SetStatus(const std::string& text) override {
    if (text == kNone || text == last_) return;  // what the window shows between actions
    last_ = text;
    std::cout << text << "\n" << std::flush;
  }
  void FillBox(Box box, const Lines& items, const std::string& text) override {
    items_[Index(box)] = items;
    texts_[Index(box)] = text;
  }
  void SetBoxText(Box box, const std::string& text) override { texts_[Index(box)] = text; }
  std::string BoxText(Box box) const override { return texts_[Index(box)]; }
  void ShowBanner(const std::string&) override {}
  void OpenUrl(const std::string& url) override {
    ++opened_;
    std::cout << "open " << url << "\n" << std::flush;
    if (!ui::open_desktop() || !ui::shell_open(url))
      std::cerr << "sitedock: no browser could be started; open " << url << " yourself\n";
  }
  void SetStayOnTop(bool) override {}
  Page CurrentPage() const override { return Page::Sites; }

  const Lines& Items(Box box) const { return items_[Index(box)]; }
  int Opened() const { return opened_; }

 private:
  static std::size_t Index(Box box) { return static_cast<std::size_t>(box); }
  Lines items_[3];
  std::string texts_[3];
  std::string last_;
  int opened_ = 0;
};

PortalSettings Settings(const Options& o) {
  PortalSettings s;
  s.folder = ".";
  s.portal = o.portal;
  return s;
}

// --update: one update; 0 when it ended with "Program Updated".
int RunUpdate(const Options& o) {
  ConsoleView view;
  Portal portal(Settings(o), view);
  std::optional<UpdateResult> result;
  portal.UpdateEnded = [&result](const UpdateResult& r) { result = r; };
  portal.FormCreate();
  portal.UpdateNow1Click();
  if (!portal.Updating()) return 1;  // no portal: the status says so
  plat::EventLoop::current().run_until([&] { return result.has_value(); });
  if (result->end != UpdateEnd::Updated) {
    std::cerr << "sitedock: the update failed: " << result->error << "\n";
    return 1;
  }
  return 0;
}

// --list [CATEGORY]: one name a line.
int RunList(const Options& o) {
  ConsoleView view;
  Portal portal(Settings(o), view);
  portal.FormCreate();
  Lines names = portal.CategoryList();
  if (!o.list_category.empty() && !o.list_category.front().empty())
    names = SitesOf(portal.StationLines(), o.list_category.front());
  for (const std::string& n : names) std::cout << n << "\n";
  return 0;
}

// --go CATEGORY SITE: Go on the "Sites" page.
int RunGo(const Options& o) {
  ConsoleView view;
  Portal portal(Settings(o), view);
  portal.FormCreate();
  view.FillBox(Box::Category, portal.CategoryList(), o.go[0]);
  view.FillBox(Box::Site, {}, o.go[1]);
  portal.Button4Click();
  if (view.Opened() > 0) return 0;
  std::cerr << "sitedock: no site \"" << o.go[1] << "\" in category \"" << o.go[0] << "\"\n";
  return 1;
}

int RunWindow(const Options& o) {
  plat::EventLoop& loop = plat::EventLoop::current();
  Form1Hooks hooks;
  hooks.closed = [&loop] { loop.quit(0); };
  TForm1 form(Settings(o), hooks);
  if (!form.Create()) return 1;
  return loop.run();
}

// The folder the program file is in, where the build puts the shipped
// data; "." when it cannot be told.
std::string ProgramFolder() {
  char path[PATH_MAX];
  ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
  if (n <= 0) return ".";
  std::string p(path, static_cast<std::size_t>(n));
  return p.substr(0, p.rfind('/'));
}

// Which job the options ask for; 0 and the job, or the refusal's status.
int CheckOptions(const Options& o) {
  const int jobs = (o.update ? 1 : 0) + (o.list ? 1 : 0) + (o.go.empty() ? 0 : 1) + (o.ui_script.empty() ? 0 : 1) +
                   (o.screens.empty() ? 0 : 1);
  if (jobs > 1) return plat::cli::refuse(kVoice, "give one of --update, --list, --go, --ui-script and --screens");
  if (!o.go.empty() && o.go.size() != 2) return plat::cli::refuse(kVoice, "--go needs a category and a site");
  if (o.show && (o.update || o.list || !o.go.empty()))
    return plat::cli::refuse(kVoice, "--show is an option of the window");
  return 0;
}

}  // namespace

static int Main(int argc, char** argv) {
  ui::AppIdentity identity{"sitedock", "SiteDock", ProgramIcon(), ""};
  ui::set_app_identity(identity);
  Options opt;
  CLI::App app;
  plat::cli::set_up(app, kDescription, kFooter, 24);
  DeclareOptions(app, opt);
  const CLI::Option* list_option = app.get_option("--list");
  if (argc == 1) {
    if (ui::open_desktop()) return RunWindow(opt);
    std::fputs(plat::cli::help_text(app).c_str(), stderr);
    return plat::cli::kBadCommandLine;
  }
  if (std::optional<int> status = plat::cli::parse(app, argc, argv, kVoice)) return *status;
  opt.list = list_option->count() > 0;
  if (int rc = CheckOptions(opt); rc != 0) return rc;
  identity.style = opt.style;
  ui::set_app_identity(identity);
  if (!opt.screens.empty()) return ui::run_screens("sitedock", Screens(ProgramFolder()), opt.screens);
  if (opt.update) return RunUpdate(opt);
  if (opt.list) return RunList(opt);
  if (!opt.go.empty()) return RunGo(opt);
  if (!opt.ui_script.empty() || opt.show) {
    ui::WindowRun run{"sitedock", opt.ui_script, opt.show ? ui::Display::Show : ui::Display::Headless};
    return ui::run_windows(run, [&] { return RunWindow(opt); });
  }
  // Only --portal (and --style): the window, as with no arguments.
  if (ui::open_desktop()) return RunWindow(opt);
  return plat::cli::refuse(kVoice, "no display for the window; give a job (--update, --list, --go)");
}

int main(int argc, char** argv) {
  return plat::cli::run_main("sitedock", [&] { return Main(argc, argv); });
}
