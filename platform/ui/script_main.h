// What a program's main() calls to run its windows, with or without a
// ui-script (platform/ui/script.h) and a display.
//
// A program with windows adds `--ui-script FILE` and `--show` to its
// options and hands its window part to run_windows:
//
//   WindowRun run{"rangeprobe", script_path, show ? Display::Show : Display::Headless};
//   return run_windows(run, [&] { return RunWindow(); });   // makes the main window, runs the loop
//
// run_windows reads and parses the script first (a bad line: nothing
// runs, `script:LINE: ...` on stderr, exit status 2); then, with --show,
// opens the desktop (status 1 when it cannot); installs the driver; and
// calls `program`, which creates the main window and runs the thread's
// loop until the program ends, as it does at a desktop. The script's lines
// run inside that loop. When the script has run to its end, every window
// still open is closed as the user would close it, so the program's own
// exit path runs. The result: the program's exit status when the script
// ran to its end, 2 when a line could not be done.
#pragma once

#include <functional>
#include <iostream>
#include <string>

#include "platform/ui/app.h"
#include "platform/ui/script.h"

namespace plat::ui {

enum class Display { Headless, Show };

struct WindowRun {
  std::string program;      // for messages: "rangeprobe"
  std::string script_path;  // --ui-script FILE; empty: no script
  Display display = Display::Headless;
};

// The same, with the desktop opener and the streams given: what tests and
// run_windows use. `open_desktop` may be null (no desktop in this build).
[[nodiscard]] int run_windows_with(const WindowRun& run, const std::function<int()>& program,
                                   const std::function<bool()>& open_desktop, std::ostream& out, std::ostream& err,
                                   script::Settings settings = {});

[[nodiscard]] inline int run_windows(const WindowRun& run, const std::function<int()>& program) {
  return run_windows_with(
      run, program, [] { return open_desktop(); }, std::cout, std::cerr);
}

}  // namespace plat::ui
