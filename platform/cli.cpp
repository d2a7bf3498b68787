#include "platform/cli.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <exception>
#include <memory>
#include <new>
#include <system_error>

namespace plat::cli {
namespace {

// Names the check that speaks for its option: the rest of the check's
// name is the refusal, also used when the option's value is missing.
constexpr const char* kRefusalTag = "refusal: ";

// The house's help layout: the description as it is written (the usage
// lines come first there), every group of options and arguments, every
// command with its own, then the footer. Value names only after an option:
// the description says the range or the words.
class HelpLayout : public CLI::Formatter {
 public:
  std::string make_help(const CLI::App* app, std::string /*name*/, CLI::AppFormatMode /*mode*/) const override {
    std::string out = paragraph(app->get_description());
    out += all_groups(app);
    out += make_subcommands(app, CLI::AppFormatMode::All);
    const std::string footer = app->get_footer();
    if (!footer.empty()) out += "\n" + paragraph(footer);
    return out;
  }

  // Groups in the order of their first option, the help option's last.
  std::string all_groups(const CLI::App* app) const {
    std::vector<std::string> groups = app->get_groups();
    const CLI::Option* help = app->get_help_ptr();
    if (help != nullptr) {
      std::stable_partition(groups.begin(), groups.end(), [&](const std::string& g) { return g != help->get_group(); });
    }
    std::string out;
    for (const std::string& group : groups) {
      if (group.empty()) continue;  // hidden
      std::vector<const CLI::Option*> opts = app->get_options(
          [&](const CLI::Option* o) { return o->get_group() == group; });
      if (!opts.empty()) out += make_group(group, false, opts);
    }
    return out;
  }

  // The help option last in its group.
  std::string make_group(std::string group, bool /*is_positional*/,
                         std::vector<const CLI::Option*> opts) const override {
    std::stable_partition(opts.begin(), opts.end(), [](const CLI::Option* o) { return !is_help(o); });
    std::string out = "\n" + group + ":\n";
    for (const CLI::Option* o : opts) out += make_option(o, o->get_positional());
    return out;
  }

  // Every command, its description and its own arguments and options.
  std::string make_subcommands(const CLI::App* app, CLI::AppFormatMode /*mode*/) const override {
    std::string out;
    for (const CLI::App* sub : app->get_subcommands({})) {
      if (sub->get_name().empty() || sub->get_group().empty()) continue;  // hidden
      // The description's later lines line up under its first.
      const std::string head = sub->get_name() + ": ";
      out += "\n" + head + indented(paragraph(sub->get_description()), head.size());
      std::vector<const CLI::Option*> opts = sub->get_options(
          [&](const CLI::Option* o) { return !o->get_group().empty() && o != sub->get_help_ptr(); });
      for (const CLI::Option* o : opts) out += make_option(o, o->get_positional());
    }
    return out;
  }

  // "-h,--help" reads "-h, --help"; "--no-bold{false}" reads "--no-bold".
  std::string make_option_name(const CLI::Option* opt, bool positional) const override {
    if (positional) return opt->get_name(true, false);
    std::string names;
    bool in_default = false;
    for (char c : opt->get_name(false, true)) {
      if (c == '{') in_default = true;
      if (!in_default) names += c == ',' ? std::string(", ") : std::string(1, c);
      if (c == '}') in_default = false;
    }
    return names;
  }

  std::string make_option_opts(const CLI::Option* opt) const override {
    if (opt->get_positional() || opt->get_type_size() == 0) return "";
    if (!opt->get_option_text().empty()) return " " + opt->get_option_text();
    return " " + opt->get_type_name();
  }

 private:
  static bool is_help(const CLI::Option* o) { return o->check_lname("help"); }

  static std::string paragraph(const std::string& text) {
    return text.empty() || text.back() == '\n' ? text : text + "\n";
  }

  // `text` with every line but the first moved right by `width` spaces.
  static std::string indented(const std::string& text, std::size_t width) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
      out += text[i];
      if (text[i] == '\n' && i + 1 < text.size()) out.append(width, ' ');
    }
    return out;
  }
};

// The option named `name` in `app` or one of its commands; null when none.
const CLI::Option* find_option(const CLI::App& app, const std::string& name) {
  if (const CLI::Option* o = app.get_option_no_throw(name)) return o;
  for (const CLI::App* sub : app.get_subcommands({})) {
    if (const CLI::Option* o = find_option(*sub, name)) return o;
  }
  return nullptr;
}

// The refusal of the option's own check; empty when it has none.
std::string refusal_of(const CLI::Option& option) {
  auto& opt = const_cast<CLI::Option&>(option);  // CLI11 reads validators only through non-const calls
  for (int i = 0;; ++i) {
    const CLI::Validator* v = nullptr;
    try {
      v = opt.get_validator(i);
    } catch (const CLI::OptionNotFound&) {
      return "";
    }
    const std::string name = v->get_name();
    if (name.rfind(kRefusalTag, 0) == 0) return name.substr(std::char_traits<char>::length(kRefusalTag));
  }
}

// An option given as the last argument, without its value: CLI11 names it
// before the first ": ".
std::string missing_value(const CLI::App& app, const CLI::ArgumentMismatch& e) {
  std::string what = e.what();
  const std::size_t colon = what.find(": ");
  const CLI::Option* option = colon == std::string::npos ? nullptr : find_option(app, what.substr(0, colon));
  if (option == nullptr || option->get_type_size() == 0) return what;  // a flag: not a missing value
  const std::string refusal = refusal_of(*option);
  return refusal.empty() ? option->get_name() + " needs a value" : refusal;
}

// The message for the first argument nobody in the table took.
std::string unknown_argument(const CLI::App& app, const Voice& voice) {
  const std::vector<std::string> left = app.remaining(true);
  const std::string arg = left.empty() ? "" : left.front();
  if (voice.unknown) return voice.unknown(arg);
  if (!arg.empty() && arg[0] == '-') return "unknown option '" + arg + "'";
  return "unexpected argument '" + arg + "'";
}

// The user's message for a refused command line.
std::string message_for(const CLI::App& app, const Voice& voice, const CLI::ParseError& e) {
  if (dynamic_cast<const CLI::ExtrasError*>(&e) != nullptr) return unknown_argument(app, voice);
  if (const auto* m = dynamic_cast<const CLI::ArgumentMismatch*>(&e)) return missing_value(app, *m);
  return e.what();
}

// A check with a refusal: `check` throws Refusal for a value it refuses.
CLI::Validator speaking(std::function<std::string(std::string&)> check, const std::string& refusal) {
  return CLI::Validator(std::move(check), "", kRefusalTag + refusal);
}

}  // namespace

Refusal::Refusal(const std::string& message) : CLI::ParseError("Refusal", message, CLI::ExitCodes::ValidationError) {}

void set_up(CLI::App& app, std::string description, std::string footer, std::size_t column) {
  auto layout = std::make_shared<HelpLayout>();
  layout->column_width(column);
  app.formatter(layout);
  app.description(std::move(description));
  app.footer(std::move(footer));
  app.set_help_flag("-h,--help", "show this text");
  app.option_defaults()->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
}

std::optional<int> parse(CLI::App& app, int argc, const char* const* argv, const Voice& voice) {
  try {
    app.parse(argc, argv);
    return std::nullopt;
  } catch (const CLI::Success&) {  // --help
    std::fputs(help_text(app).c_str(), stdout);
    return 0;
  } catch (const CLI::ParseError& e) {
    return refuse(voice, message_for(app, voice, e), &app);
  }
}

int refuse(const Voice& voice, const std::string& message, const CLI::App* app) {
  std::string text = voice.program + ": " + message + "\n";
  switch (voice.hint) {
    case Hint::TryHelp: text += "Try '" + voice.program + " --help'.\n"; break;
    case Hint::SeeHelp: text += "(see " + voice.program + " --help)\n"; break;
    case Hint::WholeHelp:
      if (app != nullptr) text += "\n" + help_text(*app);
      break;
  }
  std::fputs(text.c_str(), stderr);
  return kBadCommandLine;
}

std::string help_text(const CLI::App& app) {
  // The root's help, whichever command was chosen: it describes them all.
  const CLI::App* root = &app;
  while (root->get_parent() != nullptr) root = root->get_parent();
  return root->get_formatter()->make_help(root, root->get_name(), CLI::AppFormatMode::All);
}

CLI::Validator whole_number(long long lo, long long hi, const std::string& refusal) {
  return speaking(
      [lo, hi, refusal](std::string& value) {
        long long n = 0;
        const char* end = value.data() + value.size();
        auto [stop, error] = std::from_chars(value.data(), end, n);
        if (value.empty() || error != std::errc() || stop != end || n < lo || n > hi) throw Refusal(refusal);
        return std::string();
      },
      refusal);
}

CLI::Validator word_of(const std::vector<std::pair<std::string, long long>>& words, const std::string& refusal) {
  return speaking(
      [words, refusal](std::string& value) {
        for (const auto& [word, number] : words) {
          if (value == word) {
            value = std::to_string(number);
            return std::string();
          }
        }
        throw Refusal(refusal + ", not '" + value + "'");
      },
      refusal);
}

int run_main(const std::string& program, const std::function<int()>& body) noexcept {
  try {
    return body();
  } catch (const std::bad_alloc&) {
    std::fprintf(stderr, "%s: out of memory\n", program.c_str());
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s: internal error: %s\n", program.c_str(), e.what());
  } catch (...) {
    std::fprintf(stderr, "%s: internal error\n", program.c_str());
  }
  return kUncaught;
}

void add_window_options(CLI::App& app, const WindowOptionFields& fields, const std::string& program,
                        const std::string& group, const std::string& controls) {
  app.add_option("--ui-script", fields.ui_script,
                 "run the window from FILE, one user action a line (see\nthe README), printing a transcript; "
                 "the controls go\nby their names (" +
                     controls + ")")
      ->type_name("FILE")
      ->group(group)
      ->check(not_empty("--ui-script needs a file"));
  app.add_flag("--show", fields.show,
               "draw the window (needs a display); without it a script\nruns the window headless")
      ->group(group);
  if (fields.style != nullptr) {
    app.add_option("--style", *fields.style, "the window's look: a Qt style (default: Windows, or\n$QT_STYLE_OVERRIDE)")
        ->type_name("NAME")
        ->group(group)
        ->check(not_empty("--style needs a style name"));
  }
  app.add_option("--screens", fields.screens,
                 "draw each of the program's windows, filled with demo\ndata, into DIR/" + program +
                     "-NAME.png and report any\ntext that does not fit its control")
      ->type_name("DIR")
      ->group(group)
      ->check(not_empty("--screens needs a folder"));
}

CLI::Validator not_empty(const std::string& refusal) {
  return speaking(
      [refusal](std::string& value) {
        if (value.empty()) throw Refusal(refusal);
        return std::string();
      },
      refusal);
}

CLI::Validator needs(const std::string& refusal) {
  return speaking([](std::string&) { return std::string(); }, refusal);
}

}  // namespace plat::cli
