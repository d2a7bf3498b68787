// Command lines as data: every program declares its options once, as one
// CLI11 table (a CLI::App), and this file gives that table the house's
// manners. --help is made from the table: the program's own usage lines and
// what it does (the App's description), the options by group, each command
// with its options, then the exit statuses and what Ctrl-C does (the
// footer). A command line the table refuses is reported in the program's
// own words and form, "PROGRAM: MESSAGE" and a pointer to --help, with exit
// status 2; the program goes on only with a command line that parsed.
//
//   CLI::App app;
//   plat::cli::set_up(app, kUsageLines, kFooter);
//   app.add_option("--hits", hits, "the hits value")->type_name("N")
//       ->check(plat::cli::whole_number(0, 999, "--hits needs a whole number 0..999"));
//   app.add_option("--match", mode, "any | all")
//       ->transform(plat::cli::word_of({{"any", 0}, {"all", 1}}, "--match needs any or all"));
//   const plat::cli::Voice voice{"queryhound", plat::cli::Hint::TryHelp};
//   if (std::optional<int> status = plat::cli::parse(app, argc, argv, voice)) return *status;
//   if (query.empty()) return plat::cli::refuse(voice, "--query is required");
//
// A value check (whole_number, word_of, not_empty, needs) speaks for its
// option twice: when the value is wrong, and when the option is the last
// argument and has no value at all. It throws a Refusal, which CLI11 passes
// through unchanged, so the user reads the program's sentence rather than a
// parser's.
#pragma once

#include <CLI/CLI.hpp>

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace plat::cli {

// What follows a refusal, pointing the user at the whole story.
enum class Hint {
  TryHelp,    // "Try 'PROGRAM --help'."
  SeeHelp,    // "(see PROGRAM --help)"
  WholeHelp,  // a blank line, then the whole --help text
};

// How a program words its refusals.
struct Voice {
  std::string program;  // opens every refusal: "PROGRAM: MESSAGE"
  Hint hint = Hint::TryHelp;
  // The message for an argument nobody in the table takes (the first of
  // them). Empty: "unknown option 'ARG'" for one that starts with "-", else
  // "unexpected argument 'ARG'".
  std::function<std::string(const std::string& arg)> unknown;
};

// A command line refused in the program's own words; `what()` is the
// message as the user reads it.
class Refusal : public CLI::ParseError {
 public:
  explicit Refusal(const std::string& message);
};

// The exit status of a refused command line.
inline constexpr int kBadCommandLine = 2;

// Gives `app` the house's help layout (see the top of this file), with
// option names in a column `column` characters wide, "-h" and "--help",
// and "the last one given wins" for options given twice. `description`:
// the program's usage lines and what it does; `footer`: exit statuses and
// Ctrl-C. Call it before adding options.
void set_up(CLI::App& app, std::string description, std::string footer, std::size_t column = 22);

// Parses the command line. Nothing when the program should go on; else the
// exit status it should end with: 0 after --help (the help printed on
// stdout), kBadCommandLine after a refusal (printed on stderr in `voice`).
[[nodiscard]] std::optional<int> parse(CLI::App& app, int argc, const char* const* argv, const Voice& voice);

// Prints `message` on stderr as `voice` refuses a command line, followed
// by its hint (for Hint::WholeHelp, the help of `app`). Returns
// kBadCommandLine.
int refuse(const Voice& voice, const std::string& message, const CLI::App* app = nullptr);

// The exit status of a run ended by an exception nobody caught.
inline constexpr int kUncaught = 1;

// Runs a program's `body` (its whole main) and returns its exit status. An
// exception that escapes it ends the program in its own words rather than
// by std::terminate: "PROGRAM: out of memory" for std::bad_alloc,
// "PROGRAM: internal error: WHAT" for any other, on stderr, with
// kUncaught. Every main goes through it, so none can throw.
int run_main(const std::string& program, const std::function<int()>& body) noexcept;

// The options every program with windows takes, into the program's own
// fields: --ui-script FILE, --show, --style NAME (when `style` is not null)
// and --screens DIR, in the help group `group`. `controls` gives examples
// of the names a script uses for the program's controls ("G, LookForHost").
struct WindowOptionFields {
  std::string& ui_script;
  bool& show;
  std::string* style;
  std::string& screens;
};
void add_window_options(CLI::App& app, const WindowOptionFields& fields, const std::string& program,
                        const std::string& group, const std::string& controls);

// The whole --help text of `app`: every option of every command.
std::string help_text(const CLI::App& app);

// Value checks, in the program's own words (see the top of this file).
// A whole number from `lo` to `hi` (decimal digits, "-" before negative
// ones); else `refusal`.
CLI::Validator whole_number(long long lo, long long hi, const std::string& refusal);
// One of `words`, exactly; the value becomes the word's number, for CLI11 to
// store into the option's variable (an int or an enum). Else `refusal`,
// followed by ", not 'VALUE'".
CLI::Validator word_of(const std::vector<std::pair<std::string, long long>>& words, const std::string& refusal);
// Any text but the empty one; else `refusal`.
CLI::Validator not_empty(const std::string& refusal);
// Any text at all; `refusal` only names what a missing value should be.
CLI::Validator needs(const std::string& refusal);

}  // namespace plat::cli
