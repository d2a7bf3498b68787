// The layout check and the screen walk; see screens.h.
#include "platform/ui/screens.h"

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <sstream>

#include "platform/ui/app.h"
#include "platform/ui/backend.h"

namespace plat::ui {

namespace {

// Room the control's own drawing takes beside its text, in pixels: a push
// button's frame and margin on each side, a check box's or radio button's
// 13-pixel indicator and the gap before its text.
constexpr int kButtonChrome = 6;
constexpr int kIndicatorChrome = 18;
// Rounds of the loop a new window gets to be shown and drawn before its
// picture is taken: it stops as soon as a round finds nothing to do.
constexpr int kSettleRounds = 100;

// What one control asks of the check, copied out under the model's lock so
// that measuring (which asks the backend) runs without it.
struct Item {
  int id = 0;
  Kind kind = Kind::Static;
  std::string text;
  Rect rect;
  unsigned style = 0;
  bool own_rect = true;  // false: the control fills a splitter pane
};

// The text as drawn: a mnemonic "&" takes no room and "&&" is one "&".
std::string drawn_text(const std::string& s, unsigned style) {
  if (style & kNoPrefix) return s;
  std::string out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '&' && i + 1 < s.size())
      ++i;
    else if (s[i] == '&')
      continue;
    out += s[i];
  }
  return out;
}

std::vector<std::string> split_lines(const std::string& s) {
  std::vector<std::string> lines(1);
  for (char c : s) {
    if (c == '\r') continue;
    if (c == '\n')
      lines.emplace_back();
    else
      lines.back() += c;
  }
  return lines;
}

// How many lines `line` takes when wrapped at word boundaries to `width`;
// sets `widest` to the widest single word when one word alone is too wide.
int wrapped_lines(Hwnd h, int id, const std::string& line, int width, int& widest) {
  std::istringstream words(line);
  std::string word, cur;
  int count = 1;
  while (words >> word) {
    const std::string tried = cur.empty() ? word : cur + " " + word;
    if (text_width(h, id, tried) <= width) {
      cur = tried;
      continue;
    }
    if (!cur.empty()) ++count;
    cur = word;
    const int w = text_width(h, id, word);
    if (w > width && w > widest) widest = w;
  }
  return count;
}

// The fault of one control's text, or "".
std::string text_fault(Hwnd h, const Item& c, int line_height) {
  const std::string text = drawn_text(c.text, c.style);
  if (text.empty()) return "";
  int room = c.rect.w;
  if (c.kind == Kind::Button) room -= kButtonChrome;
  if (c.kind == Kind::CheckBox || c.kind == Kind::Radio) room -= kIndicatorChrome;
  const std::vector<std::string> lines = split_lines(text);
  const bool wraps = c.kind == Kind::Static && c.rect.h >= 2 * line_height;
  int need = 0, rows = 0, widest_word = 0;
  for (const std::string& line : lines) {
    const int w = text_width(h, c.id, line);
    if (wraps && w > room) {
      rows += wrapped_lines(h, c.id, line, room, widest_word);
    } else {
      rows += 1;
      need = std::max(need, w);
    }
  }
  need = std::max(need, widest_word);
  std::ostringstream o;
  if (need > room) {
    o << "control " << c.id << " text \"" << c.text << "\" needs " << need << " pixels, has " << room;
  } else if (wraps && rows * line_height > c.rect.h) {
    o << "control " << c.id << " text \"" << c.text << "\" needs " << rows << " lines, has room for "
      << c.rect.h / line_height;
  }
  return o.str();
}

bool measured(Kind k) { return k == Kind::Static || k == Kind::Button || k == Kind::CheckBox || k == Kind::Radio; }

}  // namespace

std::vector<std::string> layout_faults(Hwnd h) {
  std::vector<Item> items;
  int width = 0, height = 0;
  {
    std::lock_guard<std::mutex> l(detail::model_mutex());
    detail::Dlg* d = detail::find_locked(h);
    if (!d) return {};
    width = d->width;
    height = d->height;
    for (const detail::Ctl& c : d->ctls) {
      const bool in_pane = c.parent >= 0 && d->ctls[static_cast<std::size_t>(c.parent)].kind == Kind::Splitter;
      items.push_back({c.id, c.kind, c.text, c.rect, c.style, !in_pane});
    }
  }
  const int line_height = detail::backend().base_units().h;
  std::vector<std::string> faults;
  for (const Item& c : items) {
    if (!c.own_rect) continue;
    const Rect& r = c.rect;
    if (r.x < 0 || r.y < 0 || r.x + r.w > width || r.y + r.h > height) {
      std::ostringstream o;
      o << "control " << c.id << " lies outside the window (" << r.x << "," << r.y << " " << r.w << "x" << r.h << " in "
        << width << "x" << height << ")";
      faults.push_back(o.str());
    }
    if (measured(c.kind)) {
      std::string f = text_fault(h, c, line_height);
      if (!f.empty()) faults.push_back(std::move(f));
    }
  }
  return faults;
}

std::vector<std::string> check_screens(const std::string& program, const std::vector<Screen>& screens,
                                       const std::string& dir) {
  std::vector<std::string> faults;
  for (const Screen& s : screens) {
    const std::string tag = program + "-" + s.name;
    Hwnd h = s.open ? s.open() : 0;
    if (!h || !is_dialog(h)) {
      faults.push_back(tag + ": the window did not open");
      continue;
    }
    for (int i = 0; i < kSettleRounds && EventLoop::current().pump(false); ++i) {
    }
    if (!dir.empty() && !screenshot(h, dir + "/" + tag + ".png")) faults.push_back(tag + ": no picture written");
    for (const std::string& f : layout_faults(h)) faults.push_back(tag + ": " + f);
    if (is_window(h)) destroy_window(h);
  }
  return faults;
}

int run_screens(const std::string& program, const std::vector<Screen>& screens, const std::string& dir) {
  // Pictures need no X server: Qt draws into memory.
  if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) setenv("QT_QPA_PLATFORM", "offscreen", 0);
  if (!open_desktop()) {
    std::cerr << program << ": --screens needs the desktop backend (a build with Qt 6)\n";
    return 1;
  }
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  if (ec) {
    std::cerr << program << ": cannot make " << dir << ": " << ec.message() << "\n";
    return 1;
  }
  const std::vector<std::string> faults = check_screens(program, screens, dir);
  for (const std::string& f : faults) std::cerr << f << "\n";
  if (faults.empty()) std::cout << program << ": " << screens.size() << " windows drawn to " << dir << "\n";
  return faults.empty() ? 0 : 1;
}

}  // namespace plat::ui
