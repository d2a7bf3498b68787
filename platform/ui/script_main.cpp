/*
 * Runs a program's windows, optionally under a ui-script: parses the script first, checks for a
 * display, then runs the program's loop between the driver's start() and conclude().
 */
#include "platform/ui/script_main.h"

namespace plat::ui {

int run_windows_with(const WindowRun& run, const std::function<int()>& program,
                     const std::function<bool()>& open_desktop, std::ostream& out, std::ostream& err,
                     script::Settings settings) {
  std::optional<script::Script> parsed;
  if (!run.script_path.empty()) {
    std::string error;
    parsed = script::load_script(run.script_path, error);
    if (!parsed) {
      err << error << '\n';
      return script::kStatusError;
    }
  }
  // The script is parsed first, so a bad script reports status 2 even where --show would also fail
  // with 1.
  if (run.display == Display::Show && !(open_desktop && open_desktop())) {
    err << run.program << ": --show needs a display (and a build with the desktop)\n";
    return 1;
  }
  if (!parsed) return program();
  script::Driver driver(std::move(*parsed), out, err, settings);
  driver.start();
  const int program_status = program();
  const int status = driver.conclude();
  // A script error (2) outranks the program's own exit status.
  return status == script::kStatusDone ? program_status : status;
}

}  // namespace plat::ui
