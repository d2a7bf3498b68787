/*
 * Turns the engines and domains data files into lists and answers questions about them.
 * LoadEngines and LoadDomains read a whole file and hand it to ParseEngines or ParseDomains. Both
 * parsers pull lines from a LineReader. ParseEngines gathers the lines after each NAME= line into
 * one EngineRecord; ParseDomains makes one DomainRecord per "code name" line. The remaining
 * functions work on the loaded lists: sorting domains, listing the selected ones, merging the rule
 * bits of selected engines, and finding an engine by profile.
 */
#include "queryhound/engine/engines.h"
#include "queryhound/engine/text.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <iterator>
#include <sstream>

namespace queryhound {

const char* const kMatchModeNames[3] = {"Match any Word", "Match all Words", "Exact Match"};

namespace {

bool StartsWith(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

// An empty needle counts as found in any non-empty hay, but not in an empty one, where the match
// position equals end.
bool ContainsNoCase(std::string_view hay, std::string_view needle) {
  auto it = std::search(hay.begin(), hay.end(), needle.begin(), needle.end(), [](char a, char b) {
    return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
  });
  return it != hay.end();
}

// Leading decimal digits; 0 when there are none. Stops growing well before
// overflow: any value that large is out of range anyway.
long LeadingNumber(std::string_view text) {
  long value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') break;
    // After seven digits the value stops growing and later digits are ignored, so "12345678" gives
    // 1234567.
    if (value < 1000000) value = value * 10 + (c - '0');
  }
  return value;
}

bool ReadWholeFile(const std::string& path, std::string& out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream buffer;
  buffer << in.rdbuf();
  out = buffer.str();
  return true;
}

int CompareNoCase(const std::string& a, const std::string& b) {
  std::size_t n = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i) {
    int ca = std::tolower(static_cast<unsigned char>(a[i]));
    int cb = std::tolower(static_cast<unsigned char>(b[i]));
    // If one string is a case-insensitive prefix of the other, the shorter sorts first, so "ab"
    // comes before "AbC".
    if (ca != cb) return ca < cb ? -1 : 1;
  }
  if (a.size() == b.size()) return 0;
  return a.size() < b.size() ? -1 : 1;
}

}  // namespace

MatchMode MatchModeFromText(std::string_view combo_text) {
  // Case-insensitive: the combo's own text is "Match any Word".
  if (ContainsNoCase(combo_text, "Exact")) return kMatchExact;
  // "Exact" is tested first. Text with neither word, such as "Match all Words", falls through to
  // kMatchAll.
  if (ContainsNoCase(combo_text, "Any")) return kMatchAny;
  return kMatchAll;
}

MatchMode MatchModeFromValue(long stored) {
  // Values 0 to 2 are cast straight to MatchMode; any other stored value gives kMatchAny.
  if (stored < 0 || stored > 2) return kMatchAny;
  return static_cast<MatchMode>(stored);
}

bool LineReader::next(std::string& line) {
  if (pos_ >= data_.size()) return false;
  // Each call looks at no more than kLineBufferSize bytes, so a longer line comes back in pieces
  // over several calls.
  std::string_view chunk = data_.substr(pos_, kLineBufferSize);
  std::size_t consumed = 0;
  // chunk cannot be empty here, because pos_ is below the data size.
  if (chunk[0] == '\0') {  // a zero byte at the start of a read is dropped
    chunk.remove_prefix(1);
    consumed = 1;
  }
  std::size_t nl = chunk.find('\n');
  if (nl != std::string_view::npos) chunk = chunk.substr(0, nl + 1);
  consumed += chunk.size();
  // pos_ moves past the whole piece before it is cut at a NUL, so bytes between the NUL and the
  // newline are skipped rather than read again.
  pos_ += consumed;
  // The line is a C string to the rest of the program: it ends at a NUL.
  std::size_t nul = chunk.find('\0');
  if (nul != std::string_view::npos) chunk = chunk.substr(0, nul);
  while (!chunk.empty() && IsSpace(chunk.back())) chunk.remove_suffix(1);
  line.assign(chunk.data(), chunk.size());
  return true;
}

void ParseEngines(std::string_view contents, EngineList& engines) {
  LineReader reader(contents);
  std::string line;
  EngineRecord* current = nullptr;
  struct Rule {
    const char* key;
    unsigned bit;
  };
  static const Rule kRules[] = {
      {"RULE=SITE", SITE}, {"RULE=LINK", LINK}, {"RULE=URL", URL}, {"RULE=USENET", USENET}, {"RULE=TITLE", TITLE}};
  while (reader.next(line)) {
    std::string_view l = line;
    // A NAME= line starts a new record. Every other line applies to the latest record; later keys
    // overwrite earlier ones, and lines before the first NAME= are dropped.
    if (StartsWith(l, "NAME=")) {
      engines.emplace_back();
      current = &engines.back();
      current->name = line.substr(5);
      continue;
    }
    if (!current) continue;
    if (StartsWith(l, "REQ=")) {
      current->request_template = line.substr(4);
    } else if (StartsWith(l, "NXT=")) {
      current->next_template = line.substr(4);
    } else if (StartsWith(l, "USENET=")) {
      current->usenet_template = line.substr(7);
    } else if (StartsWith(l, "HOME=")) {
      current->home_page = line.substr(5);
    } else if (StartsWith(l, "ID=")) {
      // Digits stop at any other character, so "ID=-3" and "ID=x" both read as 0.
      long id = LeadingNumber(l.substr(3));
      // Profile numbers index arrays of 13; anything else means "none".
      current->profile = (id >= 0 && id <= kMaxProfile) ? static_cast<int>(id) : 0;
    } else {
      // The first matching key sets its bit and ends the search; lines that match no key are
      // ignored.
      for (const Rule& rule : kRules) {
        if (StartsWith(l, rule.key)) {
          current->rules |= rule.bit;
          break;
        }
      }
    }
  }
}

void ParseDomains(std::string_view contents, DomainList& domains) {
  LineReader reader(contents);
  std::string line;
  while (reader.next(line)) {
    // Only a space splits code from name. For "us  United States", the code is "us" and the name
    // is "United States" with the extra spaces skipped.
    std::size_t space = line.find(' ');
    // No space: no code/name pair. An empty code could never restrict a
    // query, so a line that starts with a space is skipped too.
    if (space == std::string::npos || space == 0) continue;
    DomainRecord record;
    record.code = line.substr(0, space);
    std::size_t start = space;
    while (start < line.size() && IsSpace(line[start])) ++start;
    record.name = line.substr(start);
    domains.push_back(std::move(record));
  }
}

bool LoadEngines(const std::string& path, EngineList& engines, const MessageFn& message) {
  // A list that already has entries counts as loaded, and the file is not read again. The result
  // is false when the file cannot be read or contains no NAME= line.
  if (!engines.empty()) return true;
  std::string contents;
  if (!ReadWholeFile(path, contents)) {
    if (message) message("Unable to Load Engines File 'engines.dat'", "Error");
    return false;
  }
  ParseEngines(contents, engines);
  return !engines.empty();
}

// The same rules apply as in LoadEngines; a file with no valid line leaves the list empty and
// returns false.
bool LoadDomains(const std::string& path, DomainList& domains, const MessageFn& message) {
  if (!domains.empty()) return true;
  std::string contents;
  if (!ReadWholeFile(path, contents)) {
    if (message) message("Unable to Load Domains List 'domain.dat'", "Error");
    return false;
  }
  ParseDomains(contents, domains);
  return !domains.empty();
}

void SortDomains(DomainList& domains, bool by_code) {
  // Picking the smallest remaining key, the later of equal keys first, is
  // a stable sort of the reversed list.
  std::reverse(domains.begin(), domains.end());
  std::stable_sort(domains.begin(), domains.end(), [by_code](const DomainRecord& a, const DomainRecord& b) {
    return CompareNoCase(by_code ? a.code : a.name, by_code ? b.code : b.name) < 0;
  });
}

std::string SelectedDomainText(const DomainList& domains) {
  std::string text;
  for (const DomainRecord& d : domains) {
    // Each selected domain adds one "name (code)\r\n" line; when none is selected, the text is a
    // single "\r\n".
    if (d.selected) text += d.name + " (" + d.code + ")\r\n";
  }
  if (text.empty()) text = "\r\n";
  return text;
}

unsigned SelectedRules(const EngineList& engines) {
  unsigned rules = 0;
  for (const EngineRecord& e : engines) {
    // The result is the union of the rule bits of all selected engines, and 0 when none is
    // selected.
    if (e.selected) rules |= e.rules;
  }
  return rules;
}

const EngineRecord* FindEngineByProfile(const EngineList& engines, int profile) {
  for (const EngineRecord& e : engines) {
    // The first engine in list order wins. Profile 0 also stands for engines whose ID was missing
    // or out of range.
    if (e.profile == profile) return &e;
  }
  return nullptr;
}

}  // namespace queryhound
