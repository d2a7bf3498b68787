// The ui-script driver; the grammar and the transcript are described in
// script.h.
//
// The driver is a step machine on the windows' thread. Each line is one
// step, run from a message the driver posts to its own (invisible) window,
// so whichever loop is running executes it: the program's main loop, or
// the nested loop of a modal dialog that the previous line's click opened.
// Before an action runs, the next step is posted; if the action opens a
// modal dialog, the dialog's loop runs the next lines, and the click
// returns only when a later line has closed the dialog. A step message is
// posted twice (the first delivery posts it again) so that what an action
// posted to the program's own windows is handled before the next line, as
// it would be before a person's next click. `window`, `until` and `wait`
// run on the driver window's timers, in whichever loop runs meanwhile.
#include "platform/ui/script.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <deque>
#include <fstream>
#include <mutex>
#include <sstream>
#include <thread>

#include "platform/ui/backend.h"
#include "platform/ui/names.h"
#include "platform/ui/observer.h"
#include "platform/ui/ui.h"

namespace plat::ui::script {

namespace {

using Clock = std::chrono::steady_clock;

// ---------------------------------------------------------------------------
// Texts.

bool printable(unsigned char c) { return c >= 0x20 && c < 0x7F; }

// `text` with \" \\ and \xNN escapes, without the surrounding quotes.
std::string escape(const std::string& text) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size());
  for (char ch : text) {
    unsigned char c = static_cast<unsigned char>(ch);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += ch;
    } else if (printable(c)) {
      out += ch;
    } else {
      out += "\\x";
      out += kHex[c >> 4];
      out += kHex[c & 0xF];
    }
  }
  return out;
}

std::string lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

bool is_digits(const std::string& s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// A whole number 0..max written in digits; nullopt otherwise.
std::optional<long> whole_number(const std::string& s, long max) {
  if (!is_digits(s) || s.size() > 12) return std::nullopt;
  long v = std::stol(s);
  if (v > max) return std::nullopt;
  return v;
}

bool is_name(const std::string& s) {
  if (s.empty() || !(std::isalpha(static_cast<unsigned char>(s[0])) || s[0] == '_')) return false;
  return std::all_of(s.begin(), s.end(),
                     [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; });
}

// A menu item's or tab's text as a user reads it: no accelerator after a
// tab, no "&" marks ("&&" is one "&").
std::string plain(const std::string& text) {
  std::string t = text.substr(0, text.find('\t'));
  std::string out;
  for (std::size_t i = 0; i < t.size(); ++i) {
    if (t[i] == '&' && i + 1 < t.size())
      ++i;
    else if (t[i] == '&')
      continue;
    out += t[i];
  }
  return out;
}

// Whether `name` (as a script writes it) names the item `text`: exactly,
// or without its "&" marks and accelerator, or so ignoring case.
bool names_item(const std::string& name, const std::string& text) {
  return name == text || name == plain(text) || lower(plain(name)) == lower(plain(text));
}

std::string duration_text(Millis d) {
  long ms = static_cast<long>(d.count());
  if (ms % 1000 == 0) return std::to_string(ms / 1000) + " s";
  return std::to_string(ms) + " ms";
}

const char* kind_name(Kind k) {
  switch (k) {
    case Kind::Static: return "static";
    case Kind::Button: return "button";
    case Kind::CheckBox: return "checkbox";
    case Kind::Radio: return "radio";
    case Kind::Edit: return "edit";
    case Kind::Combo: return "combo";
    case Kind::ListBox: return "listbox";
    case Kind::ListView: return "listview";
    case Kind::TreeView: return "tree";
    case Kind::Tab: return "tab";
    case Kind::Progress: return "progress";
    case Kind::GroupBox: return "groupbox";
    case Kind::StatusBar: return "statusbar";
    case Kind::Image: return "image";
    case Kind::Animation: return "animation";
    case Kind::Panel: return "panel";
    case Kind::ToolBar: return "toolbar";
    case Kind::Splitter: return "splitter";
  }
  return "control";
}

struct AnswerName {
  const char* name;
  int value;
};
constexpr AnswerName kAnswers[] = {{"IDOK", IDOK},       {"IDCANCEL", IDCANCEL}, {"IDABORT", IDABORT},
                                   {"IDRETRY", IDRETRY}, {"IDIGNORE", IDIGNORE}, {"IDYES", IDYES},
                                   {"IDNO", IDNO}};

std::optional<int> answer_by_name(const std::string& name) {
  for (const AnswerName& a : kAnswers)
    if (lower(name) == lower(a.name)) return a.value;
  return std::nullopt;
}

// ---------------------------------------------------------------------------
// Parsing.

struct VerbInfo {
  const char* name;
  Verb verb;
  std::size_t min_args, max_args;
  const char* usage;
};
constexpr std::size_t kAnyNumber = static_cast<std::size_t>(-1);
constexpr VerbInfo kVerbs[] = {
    {"window", Verb::Window, 1, 1, "window CAPTION-OR-TEMPLATE-ID"},
    {"click", Verb::Click, 1, 1, "click ID"},
    {"dblclick", Verb::DblClick, 1, 2, "dblclick ID [ROW]"},
    {"rclick", Verb::RClick, 1, 2, "rclick ID [ROW]"},
    {"type", Verb::Type, 2, 2, "type ID \"TEXT\""},
    {"check", Verb::Check, 2, 2, "check ID 0|1"},
    {"select", Verb::Select, 2, kAnyNumber, "select ID ROW-OR-\"TEXT\" [ROW...]"},
    {"tab", Verb::Tab, 2, 2, "tab ID PAGE"},
    {"menu", Verb::Menu, 1, 1, "menu ID"},
    {"key", Verb::Key, 3, 3, "key ID down|up KEY"},
    {"answer", Verb::Answer, 1, 1, "answer IDYES|IDNO|IDOK|IDCANCEL|IDABORT|IDRETRY|IDIGNORE"},
    {"file", Verb::File, 1, 1, "file \"PATH\"|cancel"},
    {"wait", Verb::Wait, 1, 1, "wait MS"},
    {"until", Verb::Until, 2, 2, "until ID \"TEXT\""},
    {"dump", Verb::Dump, 0, 1, "dump [ID]"},
    {"close", Verb::Close, 0, 0, "close"},
};

const VerbInfo* verb_info(const std::string& word) {
  for (const VerbInfo& v : kVerbs)
    if (lower(word) == v.name) return &v;
  return nullptr;
}

bool blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v'; }

// Reads the quoted text starting after the quote at `i`; moves `i` past the
// closing quote. Empty on success, else what is wrong.
std::string read_quoted(const std::string& line, std::size_t& i, std::string& out) {
  for (; i < line.size(); ++i) {
    char c = line[i];
    if (c == '"') {
      ++i;
      if (i < line.size() && !blank(line[i])) return "a closing quote must end its argument";
      return "";
    }
    if (c != '\\') {
      out += c;
      continue;
    }
    if (++i >= line.size()) break;
    char e = line[i];
    if (e == '"' || e == '\\') {
      out += e;
    } else if (e == 'x' && i + 2 < line.size() && std::isxdigit(static_cast<unsigned char>(line[i + 1])) &&
               std::isxdigit(static_cast<unsigned char>(line[i + 2]))) {
      out += static_cast<char>(std::stoi(line.substr(i + 1, 2), nullptr, 16));
      i += 2;
    } else {
      return "unknown escape \\" + escape(std::string(1, e)) + " in a quoted text (use \\\", \\\\ or \\xNN)";
    }
  }
  return "a quoted text is not closed";
}

// Splits a line into words; empty on success, else what is wrong.
std::string split_words(const std::string& line, std::vector<Arg>& words) {
  std::size_t i = 0;
  while (i < line.size()) {
    if (blank(line[i])) {
      ++i;
      continue;
    }
    if (line[i] == '#') break;
    Arg a;
    if (line[i] == '"') {
      a.quoted = true;
      ++i;
      if (std::string e = read_quoted(line, i, a.text); !e.empty()) return e;
    } else {
      while (i < line.size() && !blank(line[i])) {
        if (line[i] == '"') return "a quote inside a word: put the whole argument in quotes";
        a.text += line[i++];
      }
    }
    words.push_back(std::move(a));
  }
  return "";
}

bool is_id(const Arg& a) { return !a.quoted && (is_digits(a.text) || is_name(a.text)); }
bool is_item(const Arg& a) { return a.quoted || is_digits(a.text); }

std::string not_an_id(const Arg& a) { return quote(a.text) + " is not a control number or name"; }
std::string not_an_item(const Arg& a, const char* what) {
  return std::string(what) + " " + quote(a.text) + " is not a number or a \"TEXT\"";
}

// Whether the verb's first argument names a control.
bool first_is_id(Verb verb) {
  switch (verb) {
    case Verb::Click:
    case Verb::Type:
    case Verb::Until:
    case Verb::DblClick:
    case Verb::RClick:
    case Verb::Select:
    case Verb::Tab:
    case Verb::Check:
    case Verb::Key: return true;
    default: return false;
  }
}

// The checks of single arguments: empty when the argument fits.
std::string check_rows(const std::vector<Arg>& v) {
  for (std::size_t i = 1; i < v.size(); ++i) {
    if (!is_item(v[i])) return not_an_item(v[i], "row");
  }
  return "";
}
std::string check_flag(const Arg& a) {
  if (!a.quoted && (a.text == "0" || a.text == "1")) return "";
  return "check takes 0 or 1, not " + quote(a.text);
}
std::string check_key(const Arg& direction, const Arg& key) {
  if (lower(direction.text) != "down" && lower(direction.text) != "up") {
    return "key takes down or up, not " + quote(direction.text);
  }
  return key_from_name(key.text) >= 0 ? "" : "unknown key " + quote(key.text);
}
std::string check_answer(const Arg& a) {
  if (answer_by_name(a.text)) return "";
  return "unknown answer " + quote(a.text) + " (IDOK, IDCANCEL, IDYES, IDNO, IDABORT, IDRETRY or IDIGNORE)";
}
std::string check_wait(const Arg& a) {
  if (whole_number(a.text, kMaxWaitMs) && !a.quoted) return "";
  return "wait takes a whole number of milliseconds up to " + std::to_string(kMaxWaitMs) + ", not " + quote(a.text);
}

// Checks the arguments of one action; empty when they fit its grammar.
std::string check_args(const Action& a) {
  const std::vector<Arg>& v = a.args;
  if (first_is_id(a.verb) && !is_id(v[0])) return not_an_id(v[0]);
  switch (a.verb) {
    case Verb::Dump: return v.empty() || is_id(v[0]) ? "" : not_an_id(v[0]);
    case Verb::DblClick:
    case Verb::RClick: return v.size() < 2 || is_item(v[1]) ? "" : not_an_item(v[1], "row");
    case Verb::Select: return check_rows(v);
    case Verb::Tab: return is_item(v[1]) ? "" : not_an_item(v[1], "page");
    case Verb::Check: return check_flag(v[1]);
    case Verb::Key: return check_key(v[1], v[2]);
    case Verb::Answer: return check_answer(v[0]);
    case Verb::File: return v[0].text.empty() ? "file takes a \"PATH\" or cancel" : "";
    case Verb::Wait: return check_wait(v[0]);
    default: return "";
  }
}

// One line: nullopt for a blank or comment line; an error text in `error`.
std::optional<Action> parse_line(const std::string& line, int number, std::string& error) {
  std::vector<Arg> words;
  error = split_words(line, words);
  if (!error.empty() || words.empty()) return std::nullopt;
  const VerbInfo* info = words[0].quoted ? nullptr : verb_info(words[0].text);
  if (!info) {
    error = "unknown action " + quote(words[0].text);
    return std::nullopt;
  }
  Action a;
  a.line = number;
  a.verb = info->verb;
  a.args.assign(words.begin() + 1, words.end());
  if (a.args.size() < info->min_args || a.args.size() > info->max_args) {
    error = std::string("usage: ") + info->usage;
    return std::nullopt;
  }
  error = check_args(a);
  if (!error.empty()) return std::nullopt;
  return a;
}

}  // namespace

std::string quote(const std::string& text) { return "\"" + escape(text) + "\""; }

std::string answer_name(int answer) {
  for (const AnswerName& a : kAnswers)
    if (a.value == answer) return a.name;
  return std::to_string(answer);
}

std::optional<Script> parse_script(const std::string& text, std::string& error) {
  Script s;
  std::istringstream in(text);
  std::string line;
  int number = 0;
  while (std::getline(in, line)) {
    ++number;
    std::string what;
    std::optional<Action> a = parse_line(line, number, what);
    if (!what.empty()) {
      error = "script:" + std::to_string(number) + ": " + what;
      return std::nullopt;
    }
    if (a) s.actions.push_back(std::move(*a));
  }
  return s;
}

std::optional<Script> load_script(const std::string& path, std::string& error) {
  std::ifstream f(path, std::ios::binary);
  if (!f) {
    error = "script: " + path + ": cannot be read";
    return std::nullopt;
  }
  std::ostringstream text;
  text << f.rdbuf();
  if (f.bad()) {
    error = "script: " + path + ": read error";
    return std::nullopt;
  }
  return parse_script(text.str(), error);
}

// ---------------------------------------------------------------------------
// The driver.

namespace {

constexpr unsigned kStepMsg = WM_USER + 1;   // wParam: deliveries so far (0 or 1)
constexpr unsigned kCloseMsg = WM_USER + 2;  // closing the windows at the end; wParam likewise
constexpr unsigned kPollTimer = 1;           // `window` and `until` look again
constexpr unsigned kWaitTimer = 2;           // `wait` is over
constexpr unsigned kGraceTimer = 3;          // the program had its chance to end its loop
// A window still there after this many closes refuses to go; it is then
// ended as a program would be that no longer answers.
constexpr int kCloseTries = 3;
// How much of a control's text an `until` that gave up quotes: enough to
// see what is there, not a whole list.
constexpr std::size_t kShownChars = 200;

// A control as dump shows it.
struct Seen {
  int id = 0;
  Kind kind = Kind::Static;
  std::string text;
  bool checked = false, enabled = true, shown = true;
};

// Every control of the window in template order. Controls with an id are
// read through the model's functions; labels nobody addresses (id 0 or -1)
// straight from its state.
std::vector<Seen> controls_of(Hwnd h) {
  std::vector<Seen> out;
  {
    std::lock_guard<std::mutex> l(detail::model_mutex());
    detail::Dlg* d = detail::find_locked(h);
    if (!d) return out;
    for (const detail::Ctl& c : d->ctls) out.push_back({c.id, c.kind, c.text, c.checked, c.enabled, d->shown(c)});
  }
  for (Seen& s : out) {
    if (s.id <= 0) continue;
    s.text = get_text(h, s.id);
    s.checked = is_checked(h, s.id);
    s.enabled = is_enabled(h, s.id);
    s.shown = is_shown(h, s.id);
  }
  return out;
}

// A list box or list view that takes several rows (kMultiSel).
bool multi_select(Hwnd h, int id) {
  std::lock_guard<std::mutex> l(detail::model_mutex());
  detail::Dlg* d = detail::find_locked(h);
  detail::Ctl* c = d ? d->ctl(id) : nullptr;
  return c && (c->kind == Kind::ListBox || c->kind == Kind::ListView) && (c->style & kMultiSel);
}

// The window's menu command ids.
std::vector<int> menu_commands(Hwnd h) {
  std::vector<int> out;
  std::lock_guard<std::mutex> l(detail::model_mutex());
  if (detail::Dlg* d = detail::find_locked(h))
    for (const auto& [cmd, state] : d->menu_state) out.push_back(cmd);
  return out;
}

// The tree's items in the order dump lists them, with their depth.
std::vector<std::pair<Node, int>> tree_items(Hwnd h, int id) {
  std::vector<std::pair<Node, int>> out;
  std::vector<std::pair<Node, int>> stack;
  std::vector<Node> top = tree_children(h, id, kRoot);
  for (auto it = top.rbegin(); it != top.rend(); ++it) stack.push_back({*it, 0});
  while (!stack.empty()) {
    auto [n, depth] = stack.back();
    stack.pop_back();
    out.push_back({n, depth});
    std::vector<Node> kids = tree_children(h, id, n);
    for (auto it = kids.rbegin(); it != kids.rend(); ++it) stack.push_back({*it, depth + 1});
  }
  return out;
}

// What `until` looks in: the control's text, and a list's rows (each
// row's sub-items joined by " | ", a line each).
std::string searched_text(Hwnd h, int id) {
  std::string text = get_text(h, id);
  std::optional<Kind> k = control_kind(h, id);
  if (k != Kind::ListBox && k != Kind::ListView && k != Kind::Combo) return text;
  const int cols = k == Kind::ListView ? std::max(1, list_column_count(h, id)) : 1;
  for (int r = 0, n = list_count(h, id); r < n; ++r) {
    text += '\n';
    for (int c = 0; c < cols; ++c) text += (c ? " | " : "") + list_get_text(h, id, r, c);
  }
  return text;
}

std::string joined(const std::vector<int>& v) {
  std::string s;
  for (int i : v) s += (s.empty() ? "" : ",") + std::to_string(i);
  return s;
}

}  // namespace

struct Driver::Impl final : detail::Observer {
  enum class State { Idle, Running, Closing, Done };
  enum class Waiting { None, Window, Until, Wait };

  Impl(Script s, std::ostream& o, std::ostream& e, Settings st) : script(std::move(s)), out(o), err(e), settings(st) {}

  Script script;
  std::ostream& out;
  std::ostream& err;
  Settings settings;
  std::thread::id thread;
  Hwnd wnd = 0;  // the driver's own window: step messages and timers

  // Shared with observer calls from any thread.
  std::mutex m;
  std::mutex out_m;
  std::deque<int> answers;
  std::deque<std::optional<std::string>> files;
  std::vector<Hwnd> windows;  // open dialogs, oldest first
  Hwnd opened_since = 0;      // newest window opened on this thread since the last action

  // The step machine (the windows' thread only).
  State state = State::Idle;
  int status = kStatusDone;
  std::size_t next = 0;  // the next action to run
  Waiting waiting = Waiting::None;
  const Action* waited = nullptr;
  Clock::time_point deadline;
  Hwnd wait_window = 0;
  int wait_control = 0;
  Hwnd current = 0;
  Hwnd closing = 0;
  int close_tries = 0;

  // ---- transcript ----------------------------------------------------------
  void write(const std::string& line) {
    std::lock_guard<std::mutex> l(out_m);
    out << line << '\n';
    out.flush();
  }
  void report(int line, const std::string& what) {
    {
      std::lock_guard<std::mutex> l(out_m);
      out.flush();
    }
    err << "script:" << line << ": " << what << '\n';
    err.flush();
  }

  // ---- observer --------------------------------------------------------------
  void window_opened(Hwnd h, const std::string& caption) override {
    write("window " + quote(caption) + " opened");
    std::lock_guard<std::mutex> l(m);
    windows.push_back(h);
    if (std::this_thread::get_id() == thread) opened_since = h;
  }
  void window_closed(Hwnd h, const std::string& caption) override {
    write("window " + quote(caption) + " closed");
    std::lock_guard<std::mutex> l(m);
    windows.erase(std::remove(windows.begin(), windows.end(), h), windows.end());
  }
  std::optional<int> answer_message(const std::string&, const std::string&, unsigned type) override {
    std::lock_guard<std::mutex> l(m);
    if (answers.empty()) return detail::message_default(type);
    int a = answers.front();
    answers.pop_front();
    return a;
  }
  std::optional<std::optional<std::string>> answer_file(const std::string&, const std::string&) override {
    std::lock_guard<std::mutex> l(m);
    std::optional<std::string> a;  // nothing queued: cancelled
    if (!files.empty()) {
      a = files.front();
      files.pop_front();
    }
    return std::optional<std::optional<std::string>>(std::in_place, std::move(a));
  }
  void message_shown(const std::string& caption, const std::string& text, int answer) override {
    write("msgbox " + quote(caption) + " " + quote(text) + " -> " + answer_name(answer));
  }
  void file_chosen(const std::string& title, const std::string& filter,
                   const std::optional<std::string>& path) override {
    write("filedialog " + quote(title) + " " + quote(filter) + " -> " + (path ? quote(*path) : "cancel"));
  }
  void opened(const std::string& target) override { write("open " + quote(target)); }
  void clipboard_set(const std::string& text) override { write("clipboard " + quote(text)); }

  // ---- the step machine -------------------------------------------------------
  void start() {
    thread = std::this_thread::get_id();
    wnd = create_window([this](Hwnd, unsigned msg, WParam wp, LParam) -> LParam {
      if (msg == kStepMsg) on_step(static_cast<int>(wp));
      if (msg == kCloseMsg) on_close_step(static_cast<int>(wp));
      if (msg == WM_TIMER) on_timer(static_cast<unsigned>(wp));
      return 0;
    });
    if (Hwnd top = top_dialog()) {
      std::lock_guard<std::mutex> l(m);
      if (std::find(windows.begin(), windows.end(), top) == windows.end()) windows.push_back(top);
    }
    detail::set_observer(this);
    state = State::Running;
    post(kStepMsg, 0);
  }

  // The driver's own window: it lives as long as the driver.
  void post(unsigned msg, int delivery) { (void)post_message(wnd, msg, static_cast<WParam>(delivery), 0); }

  void on_step(int delivery) {
    if (state != State::Running || waiting != Waiting::None) return;
    if (delivery == 0) {  // let what the last action posted run first
      post(kStepMsg, 1);
      return;
    }
    if (next >= script.actions.size()) {
      end_script();
      return;
    }
    const Action& a = script.actions[next++];
    if (a.verb == Verb::Window || a.verb == Verb::Until || a.verb == Verb::Wait) {
      begin_wait(a);
      return;
    }
    // Posted before acting: a modal dialog the action opens runs it.
    post(kStepMsg, 0);
    std::string error = perform(a);
    if (!error.empty()) fail(a, error);
  }

  void fail(const Action& a, const std::string& what) {
    if (state != State::Running) return;
    report(a.line, what);
    status = kStatusError;
    stop_waiting();
    end_script();
  }

  void end_script() {
    if (settings.at_end == AtEnd::CloseWindows) {
      state = State::Closing;
      post(kCloseMsg, 0);
    } else {
      state = State::Done;
    }
  }

  // Closes the topmost window as the user would, one per step, until none
  // is left; then gives the program exit_grace to end its loop.
  void on_close_step(int delivery) {
    if (state != State::Closing) return;
    if (delivery == 0) {
      post(kCloseMsg, 1);
      return;
    }
    Hwnd h = top_dialog();
    if (!h) {
      state = State::Done;
      (void)set_timer(wnd, kGraceTimer, static_cast<unsigned>(settings.exit_grace.count()));  // the driver's own window
      return;
    }
    close_tries = h == closing ? close_tries + 1 : 1;
    closing = h;
    post(kCloseMsg, 0);  // before closing: closing may run a nested loop
    if (close_tries > kCloseTries || !user::close(h)) {
      err << "script: window " << quote(get_caption(h)) << " does not close; it is ended\n";
      err.flush();
      if (is_modal(h))
        end_dialog(h, IDCANCEL);
      else
        destroy_window(h);
    }
  }

  void on_timer(unsigned id) {
    if (id == kPollTimer) {
      poll();
    } else if (id == kWaitTimer) {
      kill_timer(wnd, kWaitTimer);
      if (waiting == Waiting::Wait) end_wait();
    } else if (id == kGraceTimer) {
      kill_timer(wnd, kGraceTimer);
      err << "script: the program kept running after its last window closed; its loop is ended\n";
      err.flush();
      EventLoop::current().quit(0);
    }
  }

  // ---- waiting actions ------------------------------------------------------
  void begin_wait(const Action& a) {
    waited = &a;
    if (a.verb == Verb::Wait) {
      long ms = std::stol(a.args[0].text);
      if (ms == 0) {
        post(kStepMsg, 0);
        return;
      }
      waiting = Waiting::Wait;
      (void)set_timer(wnd, kWaitTimer, static_cast<unsigned>(ms));  // the driver's own window
      return;
    }
    if (a.verb == Verb::Window) {
      waiting = Waiting::Window;
      deadline = Clock::now() + settings.window_wait;
    } else {
      std::string error;
      wait_window = window_for(error);
      std::optional<int> id = wait_window ? control(wait_window, a.args[0], Zero::NoControl, error) : std::nullopt;
      if (!id) return fail(a, error);
      wait_control = *id;
      waiting = Waiting::Until;
      deadline = Clock::now() + settings.until_limit;
    }
    if (!poll()) (void)set_timer(wnd, kPollTimer, static_cast<unsigned>(settings.poll.count()));  // own window
  }

  // Checks the condition waited for; true when the wait is over (done or failed).
  bool poll() {
    if (waiting != Waiting::Window && waiting != Waiting::Until) return true;
    const Action& a = *waited;
    const bool late = Clock::now() >= deadline;
    if (waiting == Waiting::Window) {
      if (Hwnd h = find_window(a.args[0])) {
        current = h;
        std::lock_guard<std::mutex> l(m);
        opened_since = 0;
      } else if (late) {
        fail(a, "no window " + quote(a.args[0].text) + " opened within " + duration_text(settings.window_wait));
        return true;
      } else {
        return false;
      }
    } else {
      if (!is_dialog(wait_window)) {
        fail(a, "the window closed while waiting for " + quote(a.args[1].text));
        return true;
      }
      std::string text = searched_text(wait_window, wait_control);
      if (text.find(a.args[1].text) == std::string::npos) {
        if (!late) return false;
        if (text.size() > kShownChars) text = text.substr(0, kShownChars) + "...";
        fail(a, "control " + a.args[0].text + " did not show " + quote(a.args[1].text) + " within " +
                    duration_text(settings.until_limit) + " (it shows " + quote(text) + ")");
        return true;
      }
    }
    end_wait();
    return true;
  }

  void stop_waiting() {
    kill_timer(wnd, kPollTimer);
    kill_timer(wnd, kWaitTimer);
    waiting = Waiting::None;
  }
  void end_wait() {
    stop_waiting();
    post(kStepMsg, 0);
  }

  // ---- windows and controls ------------------------------------------------------
  // Open, visible dialogs, newest first.
  std::vector<Hwnd> open_windows() {
    std::vector<Hwnd> all;
    {
      std::lock_guard<std::mutex> l(m);
      all.assign(windows.rbegin(), windows.rend());
    }
    if (Hwnd top = top_dialog(); top && std::find(all.begin(), all.end(), top) == all.end())
      all.insert(all.begin(), top);
    std::vector<Hwnd> out;
    for (Hwnd h : all)
      if (is_dialog(h) && is_window_visible(h)) out.push_back(h);
    return out;
  }

  Hwnd find_window(const Arg& which) {
    std::vector<Hwnd> open = open_windows();
    if (!which.quoted && is_digits(which.text)) {
      std::optional<long> n = whole_number(which.text, 1L << 30);
      for (Hwnd h : open)
        if (auto names = window_names(h); n && names && names->number == *n) return h;
      return 0;
    }
    for (Hwnd h : open)
      if (auto names = window_names(h); !which.quoted && names && names->form == which.text) return h;
    for (Hwnd h : open)
      if (get_caption(h) == which.text) return h;
    for (Hwnd h : open)
      if (get_caption(h).find(which.text) != std::string::npos) return h;
    return 0;
  }

  // The window actions go to: the one opened since the last action, else
  // the one chosen, else the topmost.
  Hwnd window_for(std::string& error) {
    Hwnd newest = 0;
    {
      std::lock_guard<std::mutex> l(m);
      std::swap(newest, opened_since);
    }
    if (newest && is_dialog(newest) && is_window_visible(newest)) current = newest;
    if (!current || !is_dialog(current) || !is_window_visible(current)) current = top_dialog();
    if (!current) error = "no window is open";
    return current;
  }

  static std::string window_label(Hwnd h) { return "window " + quote(get_caption(h)); }

  // Whether ID 0 may stand for the window itself (keys go to a window).
  enum class Zero { NoControl, TheWindow };

  // The control an ID argument names in window h; nullopt with `error`
  // when the window has none such.
  std::optional<int> control(Hwnd h, const Arg& a, Zero zero, std::string& error) {
    int id = 0;
    if (is_digits(a.text)) {
      std::optional<long> n = whole_number(a.text, 0xFFFF);
      if (!n) {
        error = "no control " + a.text + " in " + window_label(h);
        return std::nullopt;
      }
      id = static_cast<int>(*n);
    } else if (std::optional<int> named = id_by_name(h, a.text)) {
      id = *named;
    } else {
      error = "no control named " + a.text + " in " + window_label(h);
      return std::nullopt;
    }
    if ((id == 0 && zero == Zero::TheWindow) || (id != 0 && has_control(h, id))) return id;
    error = "no control " + a.text + " in " + window_label(h);
    return std::nullopt;
  }

  // Why a user action on control `id` was refused.
  static std::string refused(Hwnd h, int id, const Arg& a, const char* action) {
    std::string label = "control " + a.text;
    if (!is_window_enabled(h)) return window_label(h) + " is disabled (a modal dialog is open over it?)";
    if (id == 0) return window_label(h) + " does not take " + action;
    if (!is_enabled(h, id)) return label + " is disabled";
    if (!is_shown(h, id)) return label + " is hidden";
    std::optional<Kind> k = control_kind(h, id);
    return label + " (" + (k ? kind_name(*k) : "control") + ") does not take " + action;
  }

  // The row of a list or combo that `which` names: a row number `n`, or
  // else its text, whole first, then as a prefix in any case.
  static std::optional<int> list_row(Hwnd h, int id, const Arg& which, long n) {
    if (!which.quoted) return n < list_count(h, id) ? std::optional<int>(static_cast<int>(n)) : std::nullopt;
    int row = list_find(h, id, which.text, true);
    if (row < 0) row = list_find(h, id, which.text, false);
    return row >= 0 ? std::optional<int>(row) : std::nullopt;
  }

  // The tree item `which` names: its place `n` in the walk of the whole
  // tree, or else its text, whole first, then as a prefix in any case.
  static std::optional<int> tree_node(Hwnd h, int id, const Arg& which, long n) {
    std::vector<std::pair<Node, int>> items = tree_items(h, id);
    if (!which.quoted) {
      if (n >= static_cast<long>(items.size())) return std::nullopt;
      return items[static_cast<std::size_t>(n)].first;
    }
    for (const auto& [node, depth] : items) {
      if (tree_get_text(h, id, node) == which.text) return node;
    }
    for (const auto& [node, depth] : items) {
      if (lower(tree_get_text(h, id, node)).rfind(lower(which.text), 0) == 0) return node;
    }
    return std::nullopt;
  }

  // The tab page `which` names: its number `n`, or its title.
  static std::optional<int> tab_page(Hwnd h, int id, const Arg& which, long n) {
    const int pages = tab_count(h, id);
    if (!which.quoted) return n < pages ? std::optional<int>(static_cast<int>(n)) : std::nullopt;
    for (int p = 0; p < pages; ++p) {
      if (names_item(which.text, tab_title(h, id, p))) return p;
    }
    return std::nullopt;
  }

  // The row, tree item or tab page an argument names.
  static std::optional<int> item(Hwnd h, int id, const Arg& a, const Arg& which, std::string& error) {
    const std::string label = "control " + a.text;
    const std::optional<Kind> k = control_kind(h, id);
    const bool number = !which.quoted;
    const long n = number ? whole_number(which.text, 1L << 30).value_or(-1) : -1;
    const char* what = "row";
    std::optional<int> found;
    if (number && n < 0) {
      // not a row of anything
    } else if (k == Kind::ListBox || k == Kind::ListView || k == Kind::Combo) {
      found = list_row(h, id, which, n);
    } else if (k == Kind::TreeView) {
      what = "item";
      found = tree_node(h, id, which, n);
    } else if (k == Kind::Tab) {
      what = "page";
      found = tab_page(h, id, which, n);
    } else {
      error = label + " has no rows";
      return std::nullopt;
    }
    if (!found) error = label + " has no " + what + " " + (number ? which.text : quote(which.text));
    return found;
  }

  // ---- actions ----------------------------------------------------------------------
  // Does one action that completes at once; empty, or what went wrong.
  std::string perform(const Action& a) {
    switch (a.verb) {
      case Verb::Answer: {
        std::lock_guard<std::mutex> l(m);
        answers.push_back(*answer_by_name(a.args[0].text));
        return "";
      }
      case Verb::File: {
        std::lock_guard<std::mutex> l(m);
        const Arg& f = a.args[0];
        files.push_back(!f.quoted && f.text == "cancel" ? std::nullopt : std::optional<std::string>(f.text));
        return "";
      }
      default: break;
    }
    std::string error;
    Hwnd h = window_for(error);
    if (!h) return error;
    if (a.verb == Verb::Close) return user::close(h) ? "" : window_label(h) + " cannot be closed";
    if (a.verb == Verb::Menu) return menu(h, a.args[0]);
    if (a.verb == Verb::Dump && a.args.empty()) {
      for (const Seen& s : controls_of(h)) dump(h, s);
      return "";
    }
    std::optional<int> id = control(h, a.args[0], a.verb == Verb::Key ? Zero::TheWindow : Zero::NoControl, error);
    if (!id) return error;
    return on_control(h, *id, a);
  }

  std::string on_control(Hwnd h, int id, const Action& a) {
    const Arg& who = a.args[0];
    std::string error;
    switch (a.verb) {
      case Verb::Click: return user::click(h, id) ? "" : refused(h, id, who, "a click");
      case Verb::Type: return user::type(h, id, a.args[1].text) ? "" : refused(h, id, who, "typing");
      case Verb::Check: return check_box(h, id, who, a.args[1].text == "1");
      case Verb::DblClick:
      case Verb::RClick: {
        int index = -1;
        if (a.args.size() > 1) {
          std::optional<int> i = item(h, id, who, a.args[1], error);
          if (!i) return error;
          index = *i;
        }
        bool ok = a.verb == Verb::DblClick ? user::double_click(h, id, index) : user::right_click(h, id, index);
        return ok ? "" : refused(h, id, who, a.verb == Verb::DblClick ? "a double click" : "a right click");
      }
      case Verb::Select: return select(h, id, a);
      case Verb::Tab: {
        if (control_kind(h, id) != Kind::Tab) return "control " + who.text + " is not a tab control";
        std::optional<int> page = item(h, id, who, a.args[1], error);
        if (!page) return error;
        return user::select(h, id, *page) ? "" : refused(h, id, who, "a page change");
      }
      case Verb::Key: return key(h, id, a);
      case Verb::Dump: {
        for (const Seen& s : controls_of(h))
          if (s.id == id) dump(h, s);
        return "";
      }
      default: return "";
    }
  }

  std::string check_box(Hwnd h, int id, const Arg& who, bool on) {
    std::optional<Kind> k = control_kind(h, id);
    if (k != Kind::CheckBox && k != Kind::Radio)
      return "control " + who.text + " is a " + (k ? kind_name(*k) : "control") + ", not a check box";
    if (is_checked(h, id) == on) return "";
    if (k == Kind::Radio && !on) return "control " + who.text + " is a radio button: check another of its group";
    return user::click(h, id) ? "" : refused(h, id, who, "a click");
  }

  std::string select(Hwnd h, int id, const Action& a) {
    const Arg& who = a.args[0];
    std::string error;
    std::vector<int> items;
    for (std::size_t i = 1; i < a.args.size(); ++i) {
      std::optional<int> it = item(h, id, who, a.args[i], error);
      if (!it) return error;
      items.push_back(*it);
    }
    if (items.size() > 1 && !multi_select(h, id)) return "control " + who.text + " does not take several rows";
    if (!user::select(h, id, items[0])) return refused(h, id, who, "a selection");
    std::optional<Kind> k = control_kind(h, id);
    for (std::size_t i = 1; i < items.size(); ++i) {
      // Further rows as a Ctrl+click adds them.
      if (!list_set_selected(h, id, items[i], true)) return refused(h, id, who, "a selection");
      std::uint16_t code = k == Kind::ListView ? LVN_ITEMCHANGED : LBN_SELCHANGE;
      send_message(h, WM_COMMAND, make_wparam(static_cast<std::uint16_t>(id), code), items[i]);
    }
    return "";
  }

  std::string key(Hwnd h, int id, const Action& a) {
    const int vk = key_from_name(a.args[2].text);
    const bool down = lower(a.args[1].text) == "down";
    bool ok = user::key(h, id, vk, down);
    if (down && vk == VK_RETURN) {
      std::optional<Kind> k = id ? control_kind(h, id) : std::nullopt;
      ok = user::press_enter(h, k == Kind::Edit || k == Kind::Combo ? id : 0) || ok;
    } else if (down && vk == VK_ESCAPE) {
      ok = user::escape(h) || ok;
    }
    return ok ? "" : refused(h, id, a.args[0], "keys");
  }

  std::string menu(Hwnd h, const Arg& which) {
    std::optional<int> cmd;
    if (!which.quoted && is_digits(which.text)) {
      if (std::optional<long> n = whole_number(which.text, 0xFFFF)) cmd = static_cast<int>(*n);
    } else if (!which.quoted) {
      cmd = id_by_name(h, which.text);
    }
    if (!cmd) {
      for (int c : menu_commands(h))
        if (names_item(which.text, menu_get_text(h, c))) {
          cmd = c;
          break;
        }
    }
    std::string label = "menu command " + (which.quoted ? quote(which.text) : which.text);
    if (!cmd) return "no " + label + " in " + window_label(h);
    if (has_menu_item(h, *cmd)) {
      if (user::menu(h, *cmd)) return "";
      return is_window_enabled(h) ? label + " is disabled" : window_label(h) + " is disabled";
    }
    if (user::tool(h, *cmd)) return "";
    return "no " + label + " (menu or toolbar) that can be chosen in " + window_label(h);
  }

  // ---- dump -----------------------------------------------------------------------------
  void dump(Hwnd h, const Seen& s) {
    std::string name = s.id > 0 ? name_of_id(h, s.id) : "";
    std::string line = (name.empty() ? std::to_string(s.id) : name) + " " + kind_name(s.kind) + " " + quote(s.text);
    if ((s.kind == Kind::CheckBox || s.kind == Kind::Radio) && s.checked) line += " checked";
    if (!s.enabled) line += " disabled";
    if (!s.shown) line += " hidden";
    std::vector<std::string> rows;
    if (s.id > 0) line += item_lines(h, s, rows);
    write(line);
    for (const std::string& r : rows) write(r);
  }

  // The sel=, pos= and rows= parts of a control's line, and its item lines.
  static std::string item_lines(Hwnd h, const Seen& s, std::vector<std::string>& rows) {
    const int id = s.id;
    std::string attrs;
    switch (s.kind) {
      case Kind::ListBox:
      case Kind::ListView:
      case Kind::Combo: {
        std::vector<int> sel = list_selected(h, id);
        if (!sel.empty()) attrs += " sel=" + joined(sel);
        int n = list_count(h, id);
        attrs += " rows=" + std::to_string(n);
        int cols = s.kind == Kind::ListView ? std::max(1, list_column_count(h, id)) : 1;
        for (int r = 0; r < n; ++r) {
          std::string row;
          for (int c = 0; c < cols; ++c) row += (c ? " | " : "") + escape(list_get_text(h, id, r, c));
          rows.push_back("  " + row);
        }
        break;
      }
      case Kind::TreeView: {
        std::vector<std::pair<Node, int>> items = tree_items(h, id);
        Node selected = tree_selection(h, id);
        for (std::size_t i = 0; i < items.size(); ++i) {
          if (items[i].first == selected) attrs += " sel=" + std::to_string(i);
          rows.push_back(std::string(2 + 2 * static_cast<std::size_t>(items[i].second), ' ') +
                         escape(tree_get_text(h, id, items[i].first)));
        }
        attrs += " rows=" + std::to_string(items.size());
        break;
      }
      case Kind::Tab: {
        int n = tab_count(h, id);
        if (tab_selection(h, id) >= 0) attrs += " sel=" + std::to_string(tab_selection(h, id));
        attrs += " rows=" + std::to_string(n);
        for (int p = 0; p < n; ++p) rows.push_back("  " + escape(tab_title(h, id, p)));
        break;
      }
      case Kind::Progress: attrs += " pos=" + std::to_string(progress_pos(h, id)); break;
      case Kind::StatusBar: {
        int n = status_pane_count(h, id);
        if (n > 1) {
          attrs += " rows=" + std::to_string(n);
          for (int p = 0; p < n; ++p) rows.push_back("  " + escape(status_pane_text(h, id, p)));
        }
        break;
      }
      default: break;
    }
    return attrs;
  }

  // ---- the end -------------------------------------------------------------------------
  int conclude() {
    const bool was_waiting = waiting != Waiting::None;
    stop_waiting();
    if (state == State::Running) {
      if (was_waiting && waited) {
        report(waited->line, "the program ended while this line waited");
        status = kStatusError;
      } else if (next < script.actions.size()) {
        report(script.actions[next].line, "the program ended before this line");
        status = kStatusError;
      }
    }
    state = State::Done;
    kill_timer(wnd, kGraceTimer);
    return status;
  }
};

Driver::Driver(Script script, std::ostream& transcript, std::ostream& errors, Settings settings)
    : impl_(std::make_unique<Impl>(std::move(script), transcript, errors, settings)) {}

Driver::~Driver() {
  if (detail::observer() == impl_.get()) detail::set_observer(nullptr);
  if (impl_->wnd && is_window(impl_->wnd)) destroy_window(impl_->wnd);
}

void Driver::start() { impl_->start(); }
bool Driver::finished() const { return impl_->state == Impl::State::Done; }
int Driver::status() const { return impl_->status; }
int Driver::conclude() { return impl_->conclude(); }

}  // namespace plat::ui::script
