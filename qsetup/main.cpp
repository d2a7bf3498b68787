// qsetup: the installer. With no arguments and a display it runs its
// windows (background, welcome dialog, folder chooser, unpacking under the
// progress window, post-setup) on the payload behind its own program image,
// inside the Windows prefix; --ui-script runs the same windows from a
// script. The command line also unpacks without windows (--extract-to),
// expands an archive file (expand), restarts the prefix and draws every
// window (--screens).
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <optional>
#include <string>

#include "platform/cli.h"
#include "platform/ui/app.h"
#include "platform/ui/screens.h"
#include "platform/ui/script.h"
#include "platform/ui/script_main.h"
#include "platform/winprefix/winprefix.h"
#include "qsetup/engine/archive.h"
#include "qsetup/ui/pictures.h"
#include "qsetup/ui/screens.h"
#include "qsetup/ui/setup.h"

namespace {

namespace ui = plat::ui;
namespace wp = plat::winprefix;

// The usage lines, before the option table in --help; what is printed and
// the exit statuses after it.
constexpr const char* kDescription =
    "Usage:\n"
    "  qsetup [--prefix DIR]                 (with a display) run the setup windows\n"
    "  qsetup [--prefix DIR] --ui-script FILE [--show]\n"
    "                                        run the setup windows from a script\n"
    "  qsetup [--prefix DIR] --restart-prefix\n"
    "  qsetup --extract-to DEST\n"
    "  qsetup expand ARCHIVE DEST [--key KEY]\n"
    "  qsetup --screens DIR\n"
    "  qsetup --help\n"
    "\n"
    "The setup windows install the product this installer carries into a\n"
    "Windows prefix: drive C: is DIR/drive_c, further drives are the links\n"
    "DIR/dosdevices/d: and so on, the registry is DIR/system.reg, and the\n"
    "Start-menu entries also go to the desktop menu ($XDG_DATA_HOME and\n"
    "$XDG_CONFIG_HOME). The prefix is --prefix DIR, else $QSETUP_PREFIX,\n"
    "else $XDG_DATA_HOME/qsetup.\n";

constexpr const char* kFooter =
    "--extract-to and expand list each file as it is written, then the result.\n"
    "Exit status: 0 when every file was expanded and verified (the setup\n"
    "windows: when setup ended, whichever way), 1 otherwise, 2 for a wrong\n"
    "command line or a ui-script line that could not be read or done\n"
    "(\"script:LINE: ...\" on stderr). Ctrl-C stops at once; the files expanded\n"
    "so far, and the work copy of the archive, stay in DEST.\n";

const plat::cli::Voice kVoice{"qsetup", plat::cli::Hint::SeeHelp,
                              [](const std::string& arg) { return "unknown option " + arg; }};

struct Options {
  std::string extract_to;  // --extract-to DEST
  std::string archive;     // expand ARCHIVE DEST [--key KEY]
  std::string dest;
  std::string key = qsetup::kInstallerKey;
  std::string prefix;  // --prefix DIR
  bool restart = false;
  std::string ui_script;
  bool show = false;
  std::string screens;
};

// The option table, and the expand command with its own.
CLI::App* DeclareOptions(CLI::App& app, Options& o) {
  namespace cli = plat::cli;
  app.add_option("--extract-to", o.extract_to,
                 "Unpack the product this installer carries into the\nfolder DEST (created when missing), without "
                 "dialogs.")
      ->type_name("DEST")
      ->check(cli::not_empty("--extract-to needs a folder"));
  app.add_option("--prefix", o.prefix, "the Windows prefix folder of the setup windows and\n--restart-prefix")
      ->type_name("DIR")
      ->check(cli::not_empty("--prefix needs a folder"));
  app.add_flag("--restart-prefix", o.restart,
               "restart the prefix as Windows restarts: carry out the\nlibrary replacements waiting for the restart");
  const char* window = "The setup windows";
  cli::add_window_options(app, {o.ui_script, o.show, nullptr, o.screens}, "qsetup", window,
                          "Install, Browse, Path, Directories, Drives, OK, ...");
  app.get_help_ptr()->description("Show this text.");
  app.require_subcommand(0, 1);
  CLI::App* expand = app.add_subcommand(
      "expand",
      "Verify the archive file ARCHIVE and expand every entry into DEST.\nThe archive itself is left as it was: the "
      "reader works on a copy in\nDEST, and an entry that would replace the archive is refused.");
  expand->add_option("ARCHIVE", o.archive, "the archive (\".qzp\" is added to a name without\nan extension)")
      ->check(cli::needs("expand needs an ARCHIVE"));
  expand->add_option("DEST", o.dest, "the folder to expand into (created when missing)")
      ->check(cli::needs("expand needs a DEST folder"));
  expand->add_option("--key", o.key, "the scrambling key (default: the installer's own key)")->type_name("KEY");
  return expand;
}

std::string g_last;

void PrintProgress(const char* file, int) {
  if (file[0] != '\0' && g_last != file) {
    g_last = file;
    std::printf("  %s\n", file);
    std::fflush(stdout);
  }
}

void NoPump(bool) {}

// Creates DEST and its missing parents.
bool MakeFolders(const std::string& dest) {
  std::string path;
  for (std::size_t i = 0; i <= dest.size(); ++i) {
    if (i == dest.size() || dest[i] == '/') {
      if (!path.empty() && ::mkdir(path.c_str(), 0777) != 0 && errno != EEXIST) return false;
    }
    if (i < dest.size()) path += dest[i];
  }
  struct stat st;
  return ::stat(dest.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string StripTrailing(std::string s) {
  while (s.size() > 1 && (s.back() == '/' || s.back() == '\\')) s.pop_back();
  return s;
}

int Expand(const std::string& archive_arg, const std::string& dest_arg, const char* key) {
  std::string dest = StripTrailing(dest_arg);
  // The engine opens the archive before it makes DEST, copies it into a
  // work file that is never a link, and refuses an entry that would
  // replace the archive: the user's file stays as it was.
  std::printf("Expanding %s into %s\n", archive_arg.c_str(), dest.c_str());
  std::fflush(stdout);
  int result = qsetup::ExpandArchiveCopy(archive_arg.c_str(), dest.c_str(), key, PrintProgress);
  if (result == qsetup::kExpandNoArchive) {
    std::fprintf(stderr, "qsetup: cannot open the archive %s: %s\n", archive_arg.c_str(), std::strerror(errno));
  }
  std::printf("result %d: %s\n", result, qsetup::ExpandResultText(result));
  return result == qsetup::kExpandOk ? 0 : 1;
}

int ExtractTo(const std::string& dest_arg) {
  std::string dest = StripTrailing(dest_arg);
  char self[4096];
  ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
  if (n <= 0) {
    std::fprintf(stderr, "qsetup: cannot find the installer's own file\n");
    return 1;
  }
  self[n] = '\0';
  if (!MakeFolders(dest)) {
    std::fprintf(stderr, "qsetup: cannot create the folder %s: %s\n", dest.c_str(), std::strerror(errno));
    return 1;
  }
  std::printf("Unpacking into %s\n", dest.c_str());
  bool ok = qsetup::ExtractPayloadFrom(self, dest.c_str(), NoPump, PrintProgress);
  if (!ok) {
    std::printf("Unpacking failed: the setup file is damaged or carries no product.\n");
    return 1;
  }
  std::printf("Done: every file was expanded and verified.\n");
  return 0;
}

// The prefix of the setup windows and --restart-prefix; nothing (the
// reason printed) when none is named or it cannot be made.
std::optional<wp::Prefix> OpenPrefix(const std::string& cli_prefix) {
  const std::string root = wp::resolve_prefix_root(cli_prefix);
  if (root.empty()) {
    std::fprintf(stderr, "qsetup: no prefix folder: give --prefix DIR or set %s\n", wp::kPrefixEnv);
    return std::nullopt;
  }
  int error = 0;
  std::optional<wp::Prefix> prefix = wp::Prefix::open(root, error);
  if (!prefix) std::fprintf(stderr, "qsetup: cannot make the prefix %s: %s\n", root.c_str(), std::strerror(error));
  return prefix;
}

int RestartPrefix(const std::string& cli_prefix) {
  std::optional<wp::Prefix> prefix = OpenPrefix(cli_prefix);
  if (!prefix) return 1;
  const std::size_t pending = prefix->pending_renames().size();
  const int failed = prefix->restart();
  std::printf("Restarted the prefix %s: %zu pending replacement%s carried out, %d failed.\n", prefix->root().c_str(),
              pending - static_cast<std::size_t>(failed), pending - static_cast<std::size_t>(failed) == 1 ? "" : "s",
              failed);
  return failed == 0 ? 0 : 1;
}

// The setup windows, with a script (--ui-script) or without; the desktop
// with --show or when run with no arguments.
int RunWindows(const Options& o, ui::Display display) {
  std::optional<ui::script::Script> script;
  if (!o.ui_script.empty()) {
    std::string error;
    script = ui::script::load_script(o.ui_script, error);
    if (!script) {
      std::fprintf(stderr, "%s\n", error.c_str());
      return ui::script::kStatusError;
    }
  }
  if (display == ui::Display::Show && !ui::open_desktop()) {
    std::fprintf(stderr, "qsetup: --show needs a display (and a build with the desktop)\n");
    return 1;
  }
  std::optional<wp::Prefix> prefix = OpenPrefix(o.prefix);
  if (!prefix) return 1;
  qsetup::SetupHost host(*prefix);
  qsetup::SetupOptions options;
  if (!script) return qsetup::RunSetup(host, options);
  // The setup's windows stay until the flow closes them; when the script
  // runs out while a dialog waits, the flow closes that dialog itself.
  ui::script::Settings settings;
  settings.at_end = ui::script::AtEnd::LeaveWindows;
  ui::script::Driver driver(std::move(*script), std::cout, std::cerr, settings);
  driver.start();
  options.script_done = [&driver] { return driver.finished(); };
  const int status = qsetup::RunSetup(host, options);
  const int script_status = driver.conclude();
  std::cout.flush();
  return script_status == ui::script::kStatusDone ? status : script_status;
}

}  // namespace

// The whole program; main() only keeps its exceptions in.
static int Main(int argc, char** argv) {
  ui::set_app_identity({"qsetup", "Qsetup", qsetup::MainIcon(), ""});
  Options o;
  CLI::App app;
  plat::cli::set_up(app, kDescription, kFooter, 22);
  const CLI::App* expand = DeclareOptions(app, o);
  // The desktop, once open, serves the windows: they run as they do headless.
  if (argc == 1) {
    if (ui::open_desktop()) return RunWindows(o, ui::Display::Headless);
    std::fputs(plat::cli::help_text(app).c_str(), stderr);
    return plat::cli::kBadCommandLine;
  }
  if (std::optional<int> status = plat::cli::parse(app, argc, argv, kVoice)) return *status;
  const bool extract = !o.extract_to.empty();
  const bool windows = !o.ui_script.empty() || o.show;
  const int jobs = (extract ? 1 : 0) + (expand->parsed() ? 1 : 0) + (o.restart ? 1 : 0) + (windows ? 1 : 0) +
                   (o.screens.empty() ? 0 : 1);
  if (jobs > 1) {
    return plat::cli::refuse(kVoice,
                             "give one of --extract-to, expand, --restart-prefix, --screens and the setup windows "
                             "(--ui-script, --show)");
  }
  if (expand->parsed()) {
    if (o.archive.empty()) return plat::cli::refuse(kVoice, "expand needs an ARCHIVE and a DEST folder");
    if (o.dest.empty()) return plat::cli::refuse(kVoice, "expand needs a DEST folder after " + o.archive);
    return Expand(o.archive, o.dest, o.key.c_str());
  }
  if (extract) return ExtractTo(o.extract_to);
  if (o.restart) return RestartPrefix(o.prefix);
  if (!o.screens.empty()) return ui::run_screens("qsetup", qsetup::Screens(), o.screens);
  if (windows) return RunWindows(o, o.show ? ui::Display::Show : ui::Display::Headless);
  // Only --prefix: the setup windows, when there is a display.
  if (ui::open_desktop()) return RunWindows(o, ui::Display::Headless);
  return plat::cli::refuse(kVoice, "no display for the setup windows; give --ui-script FILE, or --extract-to DEST");
}

int main(int argc, char** argv) {
  return plat::cli::run_main("qsetup", [&] { return Main(argc, argv); });
}
