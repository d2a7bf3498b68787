// Questions and services of the window model, and the headless backend that
// answers them from a script.
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <deque>
#include <thread>

#include "platform/ui/backend.h"
#include "platform/ui/headless.h"
#include "platform/ui/observer.h"

extern char** environ;

namespace plat::ui {

namespace detail {

std::vector<int> message_buttons(unsigned type) {
  switch (type & 0xF) {
    case MB_OKCANCEL: return {IDOK, IDCANCEL};
    case MB_YESNOCANCEL: return {IDYES, IDNO, IDCANCEL};
    case MB_YESNO: return {IDYES, IDNO};
    default: return {IDOK};
  }
}
int message_default(unsigned type) {
  std::vector<int> b = message_buttons(type);
  std::size_t i = (type >> 8) & 0xF;
  return b[i < b.size() ? i : 0];
}
int message_close_answer(unsigned type) {
  switch (type & 0xF) {
    case MB_OKCANCEL:
    case MB_YESNOCANCEL: return IDCANCEL;
    case MB_YESNO: return IDNO;
    default: return IDOK;
  }
}

namespace {

class Headless final : public Backend {
 public:
  int message_box(Hwnd owner, const std::string& text, const std::string& caption, unsigned type) override {
    std::lock_guard<std::mutex> l(lock);
    headless::Question q;
    q.kind = headless::Ask::MessageBox;
    q.owner = owner;
    q.text = text;
    q.caption = caption;
    q.type = type;
    q.answer = message_default(type);
    if (!messages.empty()) {
      int a = messages.front();
      messages.pop_front();
      // An answer the box cannot give (OK to a Yes/No box) falls back to the
      // default button rather than surprising the program.
      std::vector<int> b = message_buttons(type);
      if (std::find(b.begin(), b.end(), a) != b.end()) q.answer = a;
    }
    asked.push_back(q);
    return q.answer;
  }
  std::optional<std::string> file_dialog(Hwnd owner, const FileDialog& d) override {
    std::lock_guard<std::mutex> l(lock);
    headless::Question q;
    q.kind = d.save ? headless::Ask::SaveFile : headless::Ask::OpenFile;
    q.owner = owner;
    q.text = d.filter;
    q.caption = d.title;
    q.file = d;
    if (!files.empty()) {
      q.path = files.front();
      files.pop_front();
    }
    asked.push_back(q);
    return q.path;
  }
  std::optional<std::string> choose_folder(Hwnd owner, const std::string& title, const std::string& start) override {
    std::lock_guard<std::mutex> l(lock);
    headless::Question q;
    q.kind = headless::Ask::Folder;
    q.owner = owner;
    q.text = start;
    q.caption = title;
    if (!folders.empty()) {
      q.path = folders.front();
      folders.pop_front();
    }
    asked.push_back(q);
    return q.path;
  }
  int popup_menu(Hwnd owner, const std::vector<MenuItem>&) override {
    std::lock_guard<std::mutex> l(lock);
    headless::Question q;
    q.kind = headless::Ask::Popup;
    q.owner = owner;
    if (!popups.empty()) {
      q.answer = popups.front();
      popups.pop_front();
    }
    asked.push_back(q);
    return q.answer;
  }
  bool set_clipboard_text(const std::string& text) override {
    std::lock_guard<std::mutex> l(lock);
    clipboard = text;
    return true;
  }
  std::optional<std::string> get_clipboard_text() override {
    std::lock_guard<std::mutex> l(lock);
    return clipboard;
  }
  bool shell_open(const std::string& target) override {
    std::lock_guard<std::mutex> l(lock);
    opened.push_back(target);
    return !target.empty();
  }

  // Answers queued by tests, and what the program asked; all under `lock`.
  std::mutex lock;
  std::deque<int> messages;
  std::deque<std::optional<std::string>> files, folders;
  std::deque<int> popups;
  std::vector<headless::Question> asked;
  std::vector<std::string> opened;
  std::optional<std::string> clipboard;
};

Headless& the_headless() {
  static Headless* h = new Headless;  // used until the process ends
  return *h;
}
std::atomic<Backend*> g_backend{nullptr};

}  // namespace

Backend& headless_backend() { return the_headless(); }
Backend& backend() {
  Backend* b = g_backend.load();
  return b ? *b : the_headless();
}
void set_backend(Backend* b) { g_backend.store(b); }

// Splits a $BROWSER entry into words (no shell: the target is always one
// argument of its own, whatever characters it holds).
static std::vector<std::string> words(const std::string& s) {
  std::vector<std::string> w;
  std::string cur;
  for (char c : s) {
    if (c == ' ' || c == '\t') {
      if (!cur.empty()) w.push_back(cur), cur.clear();
    } else {
      cur += c;
    }
  }
  if (!cur.empty()) w.push_back(cur);
  return w;
}

bool launch_browser(const std::string& target) {
  if (target.empty()) return false;
  std::vector<std::string> argv;
  const char* env = std::getenv("BROWSER");
  std::string b = env ? env : "";
  // $BROWSER may list several commands separated by ':'; the first is used.
  if (std::size_t c = b.find(':'); c != std::string::npos) b.resize(c);
  argv = words(b);
  if (argv.empty()) {
    argv = {"xdg-open", target};
  } else {
    bool placed = false;
    for (std::string& a : argv)
      if (std::size_t p = a.find("%s"); p != std::string::npos) {
        a.replace(p, 2, target);
        placed = true;
      }
    if (!placed) argv.push_back(target);
  }
  std::vector<char*> args;
  for (std::string& a : argv) args.push_back(a.data());
  args.push_back(nullptr);
  // The browser gets default signal handling, whatever this program
  // blocked (see platform/interrupt.h).
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  sigset_t none, defaults;
  sigemptyset(&none);
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGINT);
  sigaddset(&defaults, SIGTERM);
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setsigdefault(&attr, &defaults);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  pid_t pid = 0;
  int spawned = posix_spawnp(&pid, args[0], nullptr, &attr, args.data(), environ);
  posix_spawnattr_destroy(&attr);
  if (spawned != 0) return false;
  // The browser (or xdg-open) outlives nothing of ours; reap it when it ends.
  std::thread([pid] {
    int st = 0;
    while (waitpid(pid, &st, 0) < 0 && errno == EINTR) {
    }
  }).detach();
  return true;
}

}  // namespace detail

// The public services ask the observer (the ui-script driver, see
// observer.h) first: a scripted answer skips the backend, and what was asked
// and answered is reported to it, whichever backend is active.

int message_box(Hwnd owner, const std::string& text, const std::string& caption, unsigned type) {
  detail::Observer* o = detail::observer();
  std::optional<int> scripted = o ? o->answer_message(text, caption, type) : std::nullopt;
  int answer = 0;
  if (scripted) {
    // An answer the box cannot give (OK to a Yes/No box) is its default
    // button, as the headless backend does.
    std::vector<int> buttons = detail::message_buttons(type);
    bool fits = std::find(buttons.begin(), buttons.end(), *scripted) != buttons.end();
    answer = fits ? *scripted : detail::message_default(type);
  } else {
    answer = detail::backend().message_box(owner, text, caption, type);
  }
  if (o) o->message_shown(caption, text, answer);
  return answer;
}

namespace {
// The name the chosen file gets: `default_ext` added when it has none.
std::optional<std::string> with_default_ext(std::optional<std::string> r, const FileDialog& d) {
  if (!r || r->empty()) return std::nullopt;
  if (!d.default_ext.empty()) {
    std::size_t slash = r->find_last_of("/\\");
    std::size_t dot = r->find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) {
      std::string ext = d.default_ext;
      if (ext[0] == '.') ext.erase(0, 1);
      *r += "." + ext;
    }
  }
  return r;
}
}  // namespace

std::optional<std::string> file_dialog(Hwnd owner, const FileDialog& d) {
  detail::Observer* o = detail::observer();
  const std::string title = !d.title.empty() ? d.title : d.save ? "Save As" : "Open";
  std::optional<std::optional<std::string>> scripted = o ? o->answer_file(title, d.filter) : std::nullopt;
  std::optional<std::string> r = with_default_ext(scripted ? *scripted : detail::backend().file_dialog(owner, d), d);
  if (o) o->file_chosen(title, d.filter, r);
  return r;
}

std::optional<std::string> choose_folder(Hwnd owner, const std::string& title, const std::string& start) {
  // A folder dialog has no filter: the observer hears "" for it.
  detail::Observer* o = detail::observer();
  std::optional<std::optional<std::string>> scripted = o ? o->answer_file(title, "") : std::nullopt;
  std::optional<std::string> r = scripted ? *scripted : detail::backend().choose_folder(owner, title, start);
  if (r && r->empty()) r.reset();
  if (o) o->file_chosen(title, "", r);
  return r;
}

int popup_menu(Hwnd owner, const std::vector<MenuItem>& items) { return detail::backend().popup_menu(owner, items); }
bool set_clipboard_text(const std::string& text) {
  if (detail::Observer* o = detail::observer()) o->clipboard_set(text);
  return detail::backend().set_clipboard_text(text);
}
std::optional<std::string> get_clipboard_text() { return detail::backend().get_clipboard_text(); }
bool shell_open(const std::string& target) {
  if (detail::Observer* o = detail::observer()) o->opened(target);
  return detail::backend().shell_open(target);
}

namespace headless {
namespace {
auto& hl() { return static_cast<detail::Headless&>(detail::headless_backend()); }
}  // namespace
void answer_message(int button) {
  std::lock_guard<std::mutex> l(hl().lock);
  hl().messages.push_back(button);
}
void answer_file(std::optional<std::string> path) {
  std::lock_guard<std::mutex> l(hl().lock);
  hl().files.push_back(std::move(path));
}
void answer_folder(std::optional<std::string> path) {
  std::lock_guard<std::mutex> l(hl().lock);
  hl().folders.push_back(std::move(path));
}
void answer_popup(int command) {
  std::lock_guard<std::mutex> l(hl().lock);
  hl().popups.push_back(command);
}
std::vector<Question> questions() {
  std::lock_guard<std::mutex> l(hl().lock);
  return hl().asked;
}
std::vector<std::string> opened() {
  std::lock_guard<std::mutex> l(hl().lock);
  return hl().opened;
}
void reset() {
  std::lock_guard<std::mutex> l(hl().lock);
  auto& h = hl();
  h.messages.clear();
  h.files.clear();
  h.folders.clear();
  h.popups.clear();
  h.asked.clear();
  h.opened.clear();
  h.clipboard.reset();
}
}  // namespace headless

}  // namespace plat::ui
