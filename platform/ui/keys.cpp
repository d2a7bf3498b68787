// Key names as scripts write them ("Return", "F5", "A") and their virtual
// key numbers.
#include <algorithm>
#include <cctype>
#include <iterator>
#include <string>

#include "platform/ui/ui.h"

namespace plat::ui {

namespace {

struct Named {
  const char* name;
  int vk;
};
// Keys with a name of their own; letters, digits and F1..F12 are computed.
constexpr Named kNamed[] = {
    {"Back", VK_BACK},    {"Tab", VK_TAB},       {"Return", VK_RETURN}, {"Escape", VK_ESCAPE}, {"Space", VK_SPACE},
    {"PageUp", VK_PRIOR}, {"PageDown", VK_NEXT}, {"End", VK_END},       {"Home", VK_HOME},     {"Left", VK_LEFT},
    {"Up", VK_UP},        {"Right", VK_RIGHT},   {"Down", VK_DOWN},     {"Delete", VK_DELETE},
};
constexpr int kVkF1 = 0x70;
constexpr int kFunctionKeys = 12;

// Lengths are compared first, so std::equal never reads past bs; each byte goes through unsigned
// char before tolower, so bytes above 127 are not passed as negative values.
bool same_ignoring_case(const std::string& a, const char* b) {
  const std::string bs(b);
  return a.size() == bs.size() && std::equal(a.begin(), a.end(), bs.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

}  // namespace

// Returns -1 for an empty or unknown name. Named keys are matched first and without regard to
// case, so "return" gives VK_RETURN; a single letter is uppercased, so "a" gives 'A', and a digit
// is its own code.
int key_from_name(const std::string& name) {
  if (name.empty()) return -1;
  for (const Named& k : kNamed)
    if (same_ignoring_case(name, k.name)) return k.vk;
  if (name.size() == 1) {
    const auto c = static_cast<unsigned char>(std::toupper(static_cast<unsigned char>(name[0])));
    if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return c;
    return -1;
  }
  // "F" or "f" plus one or two digits: the size limit keeps stoi in range, and the name[1] check
  // rejects "F0" and "F01". "f12" gives kVkF1 + 11; "F13" fails the range test and gives -1.
  if ((name[0] == 'F' || name[0] == 'f') && name.size() <= 3 &&
      std::all_of(name.begin() + 1, name.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)); })) {
    const int n = std::stoi(name.substr(1));
    if (n >= 1 && n <= kFunctionKeys && name[1] != '0') return kVkF1 + n - 1;
  }
  return -1;
}

// The inverse of key_from_name, giving the table's spelling, so key_name(key_from_name("return"))
// is "Return"; codes it cannot name give "".
std::string key_name(int vk) {
  for (const Named& k : kNamed)
    if (k.vk == vk) return k.name;
  if ((vk >= 'A' && vk <= 'Z') || (vk >= '0' && vk <= '9')) return std::string(1, static_cast<char>(vk));
  if (vk >= kVkF1 && vk < kVkF1 + kFunctionKeys) return "F" + std::to_string(vk - kVkF1 + 1);
  return "";
}

}  // namespace plat::ui
