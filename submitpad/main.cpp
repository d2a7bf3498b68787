// submitpad's command line: the tool window, or its jobs without one.
// With no arguments and a display it opens the tool window; --ui-script
// drives the four forms from a script (platform/ui/script.h), headless or
// shown. Without a window, --copy prints what a copy button would put on
// the clipboard for a profile, and --engines lists the engine list's nine
// slots; both on the same engine (submitpad/engine), with "spde.ini" in
// the current folder.
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <iostream>
#include <optional>
#include <string>

#include "platform/cli.h"
#include "platform/loop.h"
#include "platform/ui/app.h"
#include "platform/ui/script_main.h"
#include "platform/ui/ui.h"
#include "submitpad/engine/engine_list.h"
#include "submitpad/engine/profile.h"
#include "submitpad/engine/textfile.h"
#include "submitpad/ui/forms.h"
#include "submitpad/ui/screens.h"

namespace {

using namespace submitpad;
namespace ui = plat::ui;

constexpr const char* kDescription =
    "usage: submitpad                              open the tool window (needs a display)\n"
    "       submitpad --copy FIELD --profile FILE  print what FIELD's copy button copies\n"
    "       submitpad --engines                    list the nine engines of spde.ini\n"
    "       submitpad --ui-script FILE [--show]    run the windows from a script\n"
    "       submitpad --screens DIR                draw the windows into DIR\n"
    "\n"
    "The engine list spde.ini is in the current folder: three lines for each of\n"
    "nine engines (button name, home page, add-URL page; the addresses without\n"
    "\"http://\"). Every start of the window copies it to spdebk.ini. A site\n"
    "profile (.spd) holds seven lines: name, surname, e-mail, title, url,\n"
    "keywords, description.\n";

constexpr const char* kFooter =
    "FIELD is a copy button's caption: name, surname, e-mail, title, url,\n"
    "\"http://+url \" (also without its blank), keywords or description.\n"
    "\n"
    "Exit status: 0 when the job was done; 1 when a file could not be read\n"
    "or FIELD names no copy button; 2 for bad arguments. With --ui-script: 0\n"
    "when the script ran to its end, 2 when one of its lines could not be read\n"
    "or done (\"script:LINE: ...\" on stderr).\n";

const plat::cli::Voice kVoice{"submitpad", plat::cli::Hint::SeeHelp, nullptr};

struct Options {
  std::string copy;
  std::string profile;
  bool engines = false;
  std::string ui_script;
  bool show = false;
  std::string style;
  std::string screens;
};

void DeclareOptions(CLI::App& app, Options& o) {
  namespace cli = plat::cli;
  const char* jobs = "Jobs without a window";
  const char* window = "The windows";
  app.add_option("--copy", o.copy, "print the text the copy button FIELD puts on the\nclipboard, for --profile FILE")
      ->type_name("FIELD")
      ->group(jobs);
  app.add_option("--profile", o.profile, "the site profile (.spd) --copy reads")
      ->type_name("FILE")
      ->group(jobs)
      ->check(cli::not_empty("--profile needs a file"));
  app.add_flag("--engines", o.engines, "list the nine slots: number, name, home page, add page")->group(jobs);
  plat::cli::add_window_options(app, {o.ui_script, o.show, &o.style, o.screens}, "submitpad", window,
                                "TForm2, Edit4, Button35, ...");
  app.get_help_ptr()->description("show this text")->group(window);
}

// --copy FIELD --profile FILE: the field's text and a line end.
int RunCopy(const Options& o) {
  std::string error;
  std::optional<std::string> bytes = ReadWholeFile(o.profile, error);
  if (!bytes) {
    std::cerr << "submitpad: " << error << "\n";
    return 1;
  }
  std::optional<std::string> text = CopyText(ParseProfileFile(*bytes), o.copy);
  if (!text) {
    std::cerr << "submitpad: no copy button \"" << o.copy << "\"\n";
    return 1;
  }
  std::cout << *text << "\n";
  return 0;
}

// --engines: one slot a line, its fields separated by tabs. The list is
// only read: the backup is the window's business.
int RunEngines() {
  std::string error;
  std::optional<std::string> bytes = ReadWholeFile(kEngineListFile, error);
  if (!bytes) {
    std::cerr << "submitpad: " << error << "\n";
    return 1;
  }
  const EngineEntries slots = ParseEngineList(NormaliseLineBreaks(*bytes));
  for (std::size_t k = 0; k < slots.size(); ++k)
    std::cout << k + 1 << "\t" << slots[k].name << "\t" << slots[k].home_url << "\t" << slots[k].add_url << "\n";
  return 0;
}

int RunWindow() {
  plat::EventLoop& loop = plat::EventLoop::current();
  SubmitPad pad(".", PadHooks{[&loop] { loop.quit(0); }});
  if (!pad.Create()) return 1;
  return loop.run();
}

// The folder the program file is in, where the build puts the shipped
// data; "." when it cannot be told.
std::string ProgramFolder() {
  char path[PATH_MAX];
  const ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
  if (n <= 0) return ".";
  std::string p(path, static_cast<std::size_t>(n));
  return p.substr(0, p.rfind('/'));
}

// 0 when the options ask for one job, else the refusal's status.
int CheckOptions(const Options& o) {
  const int jobs = (o.copy.empty() ? 0 : 1) + (o.engines ? 1 : 0) + (o.ui_script.empty() ? 0 : 1) +
                   (o.screens.empty() ? 0 : 1);
  if (jobs > 1) return plat::cli::refuse(kVoice, "give one of --copy, --engines, --ui-script and --screens");
  if (o.copy.empty() != o.profile.empty()) return plat::cli::refuse(kVoice, "--copy and --profile go together");
  if (o.show && (!o.copy.empty() || o.engines)) return plat::cli::refuse(kVoice, "--show is an option of the windows");
  return 0;
}

}  // namespace

static int Main(int argc, char** argv) {
  ui::AppIdentity identity{"submitpad", "SubmitPad", {}, ""};
  ui::set_app_identity(identity);
  Options opt;
  CLI::App app;
  plat::cli::set_up(app, kDescription, kFooter, 24);
  DeclareOptions(app, opt);
  if (argc == 1) {
    if (ui::open_desktop()) return RunWindow();
    std::fputs(plat::cli::help_text(app).c_str(), stderr);
    return plat::cli::kBadCommandLine;
  }
  if (std::optional<int> status = plat::cli::parse(app, argc, argv, kVoice)) return *status;
  if (int rc = CheckOptions(opt); rc != 0) return rc;
  identity.style = opt.style;
  ui::set_app_identity(identity);
  if (!opt.screens.empty()) return ui::run_screens("submitpad", Screens(ProgramFolder()), opt.screens);
  if (!opt.copy.empty()) return RunCopy(opt);
  if (opt.engines) return RunEngines();
  if (!opt.ui_script.empty() || opt.show) {
    ui::WindowRun run{"submitpad", opt.ui_script, opt.show ? ui::Display::Show : ui::Display::Headless};
    return ui::run_windows(run, [] { return RunWindow(); });
  }
  // Only --style: the window, as with no arguments.
  if (ui::open_desktop()) return RunWindow();
  return plat::cli::refuse(kVoice, "no display for the window; give a job (--copy, --engines)");
}

int main(int argc, char** argv) {
  return plat::cli::run_main("submitpad", [&] { return Main(argc, argv); });
}
