// The ui-script driver: a program's windows run from a script of user
// actions, with a transcript of what the user would have seen.
//
// Every program with windows takes `--ui-script FILE` (see
// platform/ui/script_main.h). The windows run exactly as at a desktop
// (headless, or drawn with --show); the driver takes the user's actions
// from FILE, answers the message boxes and file dialogs, and writes one
// transcript line per event to standard output.
//
// The script: one action a line; `#` at the start of a word (outside
// quotes) starts a comment; an argument with spaces is written in double
// quotes, inside which \" is a quote, \\ a backslash and \xNN the byte NN.
//
//   window CAPTION-OR-TEMPLATE-ID   make that open window current; waits up
//                                   to 5 s for it to open. A number is a
//                                   template number (101), a word a form
//                                   name (TForm2) or caption, a "TEXT" a
//                                   caption: exactly, else the newest window
//                                   whose caption contains it
//   click ID                        button, check box, radio, image
//   dblclick ID [ROW]               any control; ROW: a row of a list, an
//   rclick ID [ROW]                 item of a tree (counted as dump lists it)
//   type ID "TEXT"                  replace an edit's / combo's text as a
//                                   user types it
//   check ID 0|1                    set a check box (or check a radio) by a
//                                   click; a box already so is left alone
//   select ID ROW-OR-"TEXT" [ROW...]  pick rows of a list or combo, an item
//                                   of a tree, a page of a tab; more than
//                                   one row: a multi-select list
//   tab ID PAGE                     pick a tab page by number or "TITLE"
//   menu ID                         a menu or toolbar command: its id, its
//                                   name, or the item's text ("Open" or
//                                   "&Open")
//   key ID down|up KEY              a key on a control (ID 0: the window);
//                                   KEY as key_from_name knows it (A, F1,
//                                   Down, Return, Escape); Return down also
//                                   presses Enter, Escape down cancels
//   answer IDYES|IDNO|IDOK|IDCANCEL|IDABORT|IDRETRY|IDIGNORE
//                                   queue the answer to the next message box
//   file "PATH"|cancel              queue the answer to the next file or
//                                   folder dialog
//   wait MS                         let the windows run for MS milliseconds
//   until ID "TEXT"                 let them run until the control's text
//                                   (a list's: its rows) contains TEXT (at
//                                   most 30 s)
//   dump [ID]                       print the current window's controls, or
//                                   one control
//   close                           close the current window as the user
//                                   would (its close box)
//
// ID is a control's number, or its name where the program names the
// window's controls (platform/ui/names.h: `Button30`, `LookForAddress`).
// Rows, items and pages count from 0. The current window is the one the
// last `window` chose; a window that opens becomes current (it has the
// focus), and when the current window closes, the one below it does.
// Actions reach windows exactly as the user's do (plat::ui::user): a click
// that opens a modal dialog runs the following lines inside that dialog.
// A message box or file dialog nobody queued an answer for gets its default
// button or is cancelled; neither ever waits for a person.
//
// The transcript, one line per event; texts in double quotes, with \" for
// a quote, \\ for a backslash and \xNN for a byte outside printable ASCII:
//
//   window "CAPTION" opened | window "CAPTION" closed
//   msgbox "CAPTION" "TEXT" -> IDYES
//   filedialog "TITLE" "FILTER" -> "PATH" | -> cancel   (a folder: FILTER "")
//   open "URL"
//   clipboard "TEXT"
//   ID KIND "TEXT" [checked] [disabled] [hidden] [sel=...] [pos=N] [rows=N]
//       (dump: one line per control, then one indented line per row, tree
//       item, tab page or status pane; a list view's sub-items joined by
//       " | ")
//
// The whole file is parsed before anything runs: a line that cannot be
// parsed stops the run with `script:LINE: what is wrong` on stderr and
// exit status 2. An action that cannot be done (no such window or control,
// a disabled control, an `until` that times out) stops it the same way
// when it is reached.
//
//   std::string error;
//   std::optional<Script> s = load_script(path, error);   // error: "script:3: ..."
//   Driver driver(std::move(*s), std::cout, std::cerr);
//   driver.start();             // on the windows' thread, before its loop runs
//   ... the program runs its loop; the steps run inside it ...
//   int status = driver.conclude();   // after the loop: 0, or 2 on an error
#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "platform/loop.h"

namespace plat::ui::script {

// Exit statuses of a scripted run.
inline constexpr int kStatusDone = 0;   // the script ran to its end
inline constexpr int kStatusError = 2;  // a line could not be parsed or done

// How long `window` waits for a window to open: opening takes milliseconds,
// so a window not there after this is not coming.
inline constexpr Millis kWindowWait{5000};
// The longest `until` waits: lookups and downloads time out well within it.
inline constexpr Millis kUntilLimit{30000};
// How often `window` and `until` look again while they wait.
inline constexpr Millis kPoll{10};
// After the last window closed, how long the program may keep its loop
// running before the driver ends the loop for it.
inline constexpr Millis kExitGrace{5000};
// `wait` longer than an hour is taken for a typing error.
inline constexpr long kMaxWaitMs = 3600000;

enum class Verb {
  Window,
  Click,
  DblClick,
  RClick,
  Type,
  Check,
  Select,
  Tab,
  Menu,
  Key,
  Answer,
  File,
  Wait,
  Until,
  Dump,
  Close
};

struct Arg {
  std::string text;     // escapes resolved
  bool quoted = false;  // written in double quotes
};

struct Action {
  int line = 0;  // 1-based line in the file
  Verb verb = Verb::Close;
  std::vector<Arg> args;  // checked against the verb's grammar
};

struct Script {
  std::vector<Action> actions;
};

// Parses a whole script. nullopt, with `error` set to "script:LINE: what
// is wrong", at the first line that cannot be parsed.
[[nodiscard]] std::optional<Script> parse_script(const std::string& text, std::string& error);
// Reads and parses FILE. nullopt with `error` ("script: FILE: reason") when
// it cannot be read, or the parse error.
[[nodiscard]] std::optional<Script> load_script(const std::string& path, std::string& error);

// `text` in double quotes as the transcript writes it.
std::string quote(const std::string& text);
// "IDYES" for 6 and so on; the number for an unknown answer.
std::string answer_name(int answer);

// What the driver does when the script has ended (or stopped on an error).
enum class AtEnd {
  CloseWindows,  // close every window still open as the user would, so the
                 // program's own exit path runs (program runs)
  LeaveWindows,  // leave them open (tests that look at the windows after)
};

struct Settings {
  Millis window_wait = kWindowWait;
  Millis until_limit = kUntilLimit;
  Millis poll = kPoll;
  Millis exit_grace = kExitGrace;
  AtEnd at_end = AtEnd::CloseWindows;
};

class Driver {
 public:
  // Writes the transcript to `transcript` and script errors to `errors`.
  Driver(Script script, std::ostream& transcript, std::ostream& errors, Settings settings = {});
  ~Driver();  // on the thread that called start()
  Driver(const Driver&) = delete;
  Driver& operator=(const Driver&) = delete;

  // Installs the driver as the window model's observer and posts the first
  // step to the calling thread's loop (the windows' thread). Call once.
  void start();
  // The script ran to its end or stopped, and (AtEnd::CloseWindows) every
  // window is closed.
  bool finished() const;
  // kStatusDone or kStatusError; kStatusDone until something went wrong.
  int status() const;
  // After the program's loop has ended: the run's status. A script the
  // program ended before its last line is reported as an error there.
  [[nodiscard]] int conclude();

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace plat::ui::script
