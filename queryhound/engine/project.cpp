/*
 * Reads and writes the settings file and project files as lines of "key=value" text. Both readers
 * split the text with Lines, pick each line's handler with DecidingKey from a key table and apply
 * its value. In a project, the lines after the first one holding "BODY=" are result records
 * instead, cut at the markers "<1>" to "<8>". The writers build the whole text in memory and hand
 * it to WriteFileWhole, which writes a temporary file beside the target and renames it over the
 * target. FormatProject ends list lines with a comma and flattens line breaks inside fields, so
 * that ParseProject reads back the same lines.
 */
#include "queryhound/engine/project.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <vector>

namespace queryhound {

namespace {

// Whole lines, each without its trailing white space; a zero byte at the
// start of a line is dropped. Lines are not cut at a fixed size: a record
// line longer than any buffer is still one record.
std::vector<std::string_view> Lines(std::string_view text) {
  // Example: "abc \r\nx" gives "abc" and "x"; a last line without '\n' is still kept, and empty
  // text gives no lines.
  std::vector<std::string_view> lines;
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t end = text.find('\n', pos);
    std::size_t next = end == std::string_view::npos ? text.size() : end + 1;
    std::string_view line = text.substr(pos, next - pos);
    if (!line.empty() && line.front() == '\0') line.remove_prefix(1);
    // The range '\t'..'\r' covers tab, line feed, vertical tab, form feed and carriage return, so
    // the line's own '\n' and any '\r' before it are stripped too.
    while (!line.empty() && (line.back() == ' ' || (line.back() >= '\t' && line.back() <= '\r'))) {
      line.remove_suffix(1);
    }
    lines.push_back(line);
    pos = next;
  }
  return lines;
}

// A decimal number: white space, a sign, digits; no digits gives 0.
// Values beyond a long are held at its limits.
long Number(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r'))) ++i;
  // Example: "  -12x" skips the spaces, takes the sign, reads 12, stops at 'x' and gives -12.
  bool negative = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  long value = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    const int digit = text[i] - '0';
    // Checked before multiplying so that value * 10 + digit never passes LONG_MAX; a longer run of
    // digits returns the limit at once, with its sign, and the rest is ignored.
    if (value > (LONG_MAX - digit) / 10) return negative ? LONG_MIN : LONG_MAX;
    value = value * 10 + digit;
  }
  return negative ? -value : value;
}

// Clamped before narrowing, so "99999999999" gives INT_MAX rather than a wrapped value.
int IntNumber(std::string_view text) { return static_cast<int>(std::clamp<long>(Number(text), INT_MIN, INT_MAX)); }

// Any non-zero number sets the bit; "0", an empty value or text without digits clears it.
void SetType(unsigned& types, unsigned bit, std::string_view value) {
  if (Number(value) != 0) {
    types |= bit;
  } else {
    types &= ~bit;
  }
}

// The index of the key that decides `line` in `keys`: the key at the start
// of the line when it is one of them, else the first that occurs anywhere;
// -1 when none does.
template <std::size_t N, typename Entry>
int DecidingKey(std::string_view line, const std::array<Entry, N>& keys) {
  // The head keeps its '=' because every table key ends with one: "site=1" has the head "site="
  // and matches exactly.
  const std::size_t eq = line.find('=');
  if (eq != std::string_view::npos) {
    const std::string_view head = line.substr(0, eq + 1);
    for (std::size_t k = 0; k < N; ++k) {
      if (head == keys[k].key) return static_cast<int>(k);
    }
  }
  // Fallback scan: "mysite=1" has no key as its head, but "site=" occurs in it, so the site
  // handler runs; the table order decides which key wins, not the key's position in the line.
  for (std::size_t k = 0; k < N; ++k) {
    if (line.find(keys[k].key) != std::string_view::npos) return static_cast<int>(k);
  }
  return -1;
}

// Everything after the first '='; a line without '=' gives an empty value, which Number reads as
// 0.
std::string_view ValueOf(std::string_view line) {
  const std::size_t eq = line.find('=');
  return eq == std::string_view::npos ? std::string_view() : line.substr(eq + 1);
}

// One row of the settings table: the key with its '=', and a function that stores the value either
// in the settings or in the search options.
struct SettingsKey {
  const char* key;
  void (*apply)(Settings&, SearchOptions&, std::string_view value);
};

// The order of the list decides for lines whose start is no key: some keys
// hold others ("deffile=" holds "file=").
const std::array<SettingsKey, 27> kSettingsKeys = {{
    // The update server (first: its value is a URL that may hold any key).
    {"newsserver=", [](Settings& s, SearchOptions&, std::string_view v) { s.newsserver = std::string(v); }},
    {"packcount=", [](Settings& s, SearchOptions&, std::string_view v) { s.packcount = IntNumber(v); }},
    {"timeout=", [](Settings& s, SearchOptions&, std::string_view v) { s.timeout = Number(v); }},
    {"maxhits=", [](Settings&, SearchOptions& o, std::string_view v) { o.hits = Number(v); }},
    {"type=", [](Settings&, SearchOptions& o, std::string_view v) { o.mode = MatchModeFromValue(Number(v)); }},
    {"site=", [](Settings&, SearchOptions& o, std::string_view v) { SetType(o.types, SITE, v); }},
    {"usenet=", [](Settings&, SearchOptions& o, std::string_view v) { SetType(o.types, USENET, v); }},
    {"web=", [](Settings&, SearchOptions& o, std::string_view v) { SetType(o.types, WEB, v); }},
    {"link=", [](Settings&, SearchOptions& o, std::string_view v) { SetType(o.types, LINK, v); }},
    {"url=", [](Settings&, SearchOptions& o, std::string_view v) { SetType(o.types, URL, v); }},
    {"bold=", [](Settings&, SearchOptions& o, std::string_view v) { o.bold = Number(v) != 0; }},
    {"title=", [](Settings&, SearchOptions& o, std::string_view v) { SetType(o.types, TITLE, v); }},
    {"nodups=", [](Settings&, SearchOptions& o, std::string_view v) { o.no_duplicates = Number(v) != 0; }},
    {"news=", [](Settings& s, SearchOptions&, std::string_view v) { s.news = IntNumber(v); }},
    {"browser=", [](Settings& s, SearchOptions&, std::string_view v) { s.browser = std::string(v); }},
    {"deffile=", [](Settings& s, SearchOptions&, std::string_view v) { s.deffile = std::string(v); }},
    {"proxy=", [](Settings& s, SearchOptions&, std::string_view v) { s.proxy = std::string(v); }},
    {"sort=", [](Settings&, SearchOptions& o, std::string_view v) { o.sort = IntNumber(v); }},
    {"lastwarn=", [](Settings& s, SearchOptions&, std::string_view v) { s.lastwarn = IntNumber(v); }},
    {"port=", [](Settings& s, SearchOptions&, std::string_view v) { s.port = IntNumber(v); }},
    {"version=", [](Settings& s, SearchOptions&, std::string_view v) { s.version = IntNumber(v); }},
    {"upgrade=", [](Settings& s, SearchOptions&, std::string_view v) { s.upgrade = IntNumber(v); }},
    {"upgradenew=", [](Settings& s, SearchOptions&, std::string_view v) { s.upgradenew = IntNumber(v); }},
    {"file=", [](Settings& s, SearchOptions&, std::string_view v) { s.file = IntNumber(v); }},
    {"filenew=", [](Settings& s, SearchOptions&, std::string_view v) { s.filenew = IntNumber(v); }},
    {"next=", [](Settings& s, SearchOptions&, std::string_view v) { s.next = IntNumber(v); }},
    {"newwin=", [](Settings& s, SearchOptions&, std::string_view v) { s.newwin = IntNumber(v); }},
}};

struct ProjectKey {
  const char* key;
  void (*apply)(ProjectState&, std::string_view value);
};

// Codes or numbers separated by commas, each not empty.
std::vector<std::string_view> CommaList(std::string_view text) {
  std::vector<std::string_view> items;
  std::size_t pos = 0;
  // The loop runs while pos <= size, so the text after the last comma is also taken; empty items
  // are dropped, so "a,,b," gives "a" and "b" and an empty text gives none.
  while (pos <= text.size()) {
    std::size_t comma = text.find(',', pos);
    std::string_view item = text.substr(pos, comma == std::string_view::npos ? std::string_view::npos : comma - pos);
    if (!item.empty()) items.push_back(item);
    if (comma == std::string_view::npos) break;
    pos = comma + 1;
  }
  return items;
}

// Only sets flags: codes matching no domain are ignored, and domains the value does not name keep
// their earlier selection.
void SelectDomains(ProjectState& st, std::string_view value) {
  for (std::string_view code : CommaList(value)) {
    auto d = std::find_if(st.domains.begin(), st.domains.end(),
                          [code](const DomainRecord& r) { return r.code == code; });
    if (d != st.domains.end()) d->selected = true;
  }
}

void SelectEngines(ProjectState& st, std::string_view value) {
  for (std::string_view number : CommaList(value)) {
    // Each item goes through Number, so " 3" and "3x" both select profile 3.
    const long profile = Number(number);
    auto e = std::find_if(st.engines.begin(), st.engines.end(),
                          [profile](const EngineRecord& r) { return r.profile == profile; });
    if (e != st.engines.end()) e->selected = true;
  }
}

// Fills slots in order from 0; items past kSavedTotals are ignored, and slots the value does not
// reach keep their old numbers. Because CommaList drops empty items, "5,,7" puts 7 in slot 1, not
// slot 2.
void ReadTotals(ProjectState& st, std::string_view value) {
  std::size_t profile = 0;
  for (std::string_view number : CommaList(value)) {
    if (profile >= kSavedTotals) break;
    st.totals[profile++] = Number(number);
  }
}

// Project keys, in the order the fallback scan uses: " query=site=1" has no key at its start,
// holds "query=" first in table order, and is read as the query.
const std::array<ProjectKey, 17> kProjectKeys = {{
    {"query=", [](ProjectState& st, std::string_view v) { st.project.query = std::string(v); }},
    {"maxhits=", [](ProjectState& st, std::string_view v) { st.project.options.hits = Number(v); }},
    {"type=", [](ProjectState& st, std::string_view v) { st.project.options.mode = MatchModeFromValue(Number(v)); }},
    {"site=", [](ProjectState& st, std::string_view v) { SetType(st.project.options.types, SITE, v); }},
    {"web=", [](ProjectState& st, std::string_view v) { SetType(st.project.options.types, WEB, v); }},
    {"link=", [](ProjectState& st, std::string_view v) { SetType(st.project.options.types, LINK, v); }},
    {"url=", [](ProjectState& st, std::string_view v) { SetType(st.project.options.types, URL, v); }},
    {"usenet=", [](ProjectState& st, std::string_view v) { SetType(st.project.options.types, USENET, v); }},
    {"bold=", [](ProjectState& st, std::string_view v) { st.project.options.bold = Number(v) != 0; }},
    {"title=", [](ProjectState& st, std::string_view v) { SetType(st.project.options.types, TITLE, v); }},
    {"titleonly=", [](ProjectState& st, std::string_view v) { st.project.options.titles_only = Number(v) != 0; }},
    {"nodups=", [](ProjectState& st, std::string_view v) { st.project.options.no_duplicates = Number(v) != 0; }},
    {"sort=", [](ProjectState& st, std::string_view v) { st.project.options.sort = IntNumber(v); }},
    {"domain=", SelectDomains},
    {"engine=", SelectEngines},
    {"total=", ReadTotals},
    {"save=",
     [](ProjectState& st, std::string_view v) {
       st.project.save = std::string(v);
       st.project.has_save = true;
     }},
}};

// "historyN=TEXT": N, the entry's index; -1 for a line that does not
// begin with "history" or holds no "=". `numbered` tells whether N is
// written in digits only (such a line is a history line whatever its query
// holds).
long HistoryIndex(std::string_view line, bool& numbered) {
  // Example: "history3=abc" gives 3 with numbered true; "historyx=abc" is not numbered, and its
  // index comes from Number, which reads the non-digits as 0.
  constexpr std::string_view kHistory = "history";
  numbered = false;
  const std::size_t eq = line.find('=');
  if (line.substr(0, kHistory.size()) != kHistory || eq == std::string_view::npos) return -1;
  const std::string_view number = line.substr(kHistory.size(), eq - kHistory.size());
  numbered = !number.empty() && number.find_first_not_of("0123456789") == std::string_view::npos;
  return Number(number);
}

void ReadHeaderLine(std::string_view line, ProjectState& st) {
  bool numbered = false;
  const long history = HistoryIndex(line, numbered);
  // A numbered history line skips the key table, so "history2=site=1" stores the query "site=1"
  // rather than setting the site bit.
  const int k = numbered ? -1 : DecidingKey(line, kProjectKeys);
  if (k >= 0) {
    kProjectKeys[static_cast<std::size_t>(k)].apply(st, ValueOf(line));
  } else if (history >= 0 && history < static_cast<long>(kHistorySize)) {
    // An index outside 0..9 has no entry to go to.
    st.project.history[static_cast<std::size_t>(history)] = ValueOf(line);
  }
}

// A record line "title<1>url<2>size<3>type<4>flags<5>domain<6>profile<7>spare<8>abstract";
// false when a marker is missing.
bool ReadRecordLine(std::string_view line, ResultRecord& r) {
  // Each marker is looked for after the end of the previous one, so the line splits from left to
  // right; the abstract takes the rest of the line, markers and all.
  std::array<std::string_view, 9> fields;
  std::size_t pos = 0;
  for (int m = 1; m <= 8; ++m) {
    const std::string marker = "<" + std::to_string(m) + ">";
    const std::size_t at = line.find(marker, pos);
    // A line lacking any of the eight markers yields no record, and the caller skips it.
    if (at == std::string_view::npos) return false;
    fields[static_cast<std::size_t>(m - 1)] = line.substr(pos, at - pos);
    pos = at + marker.size();
  }
  fields[8] = line.substr(pos);
  r.title = fields[0];
  r.url = fields[1];
  r.size = fields[2];
  // Numeric fields go through Number, so an empty or non-digit field reads as 0.
  r.type = static_cast<unsigned>(Number(fields[3]));
  r.flags = static_cast<unsigned>(Number(fields[4]));
  r.domain = fields[5];
  r.profile = IntNumber(fields[6]);
  r.spare = fields[7];
  r.abstract = fields[8];
  return true;
}

// A field of a record line: a line break would end the record early.
std::string OneLine(std::string_view text) {
  // Only '\r' and '\n' are replaced; tabs and marker texts pass through unchanged.
  std::string out(text);
  std::replace_if(
      out.begin(), out.end(), [](char c) { return c == '\r' || c == '\n'; }, ' ');
  return out;
}

// Examples: "a.src" gives ".", "/a.src" gives "/", and "x/y/a.src" gives "x/y"; WriteFileWhole
// puts its temporary file there.
std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

bool ReadFile(const std::string& path, std::string& out) {
  // Binary mode keeps the stored bytes, '\r' included; Lines strips it later.
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream buffer;
  buffer << in.rdbuf();
  out = buffer.str();
  return true;
}

}  // namespace

void ParseSettings(std::string_view contents, Settings& settings, SearchOptions& options) {
  // Lines with no known key are skipped; a key seen twice is applied twice, so the later line
  // wins.
  for (std::string_view line : Lines(contents)) {
    const int k = DecidingKey(line, kSettingsKeys);
    if (k >= 0) kSettingsKeys[static_cast<std::size_t>(k)].apply(settings, options, ValueOf(line));
  }
}

SettingsSource LoadSettings(Settings& settings, SearchOptions& options, const std::string& folder) {
  // Both file names get the same prefix; an empty folder means paths relative to the working
  // directory.
  const std::string prefix = folder.empty() ? "" : folder + "/";
  std::string contents;
  SettingsSource source = SettingsSource::kSearchIni;
  if (!ReadFile(prefix + kSettingsFile, contents)) {
    source = SettingsSource::kShippedDefault;
    if (!ReadFile(prefix + kShippedSettingsFile, contents)) {
      // With no file at all, every setting is reset, and the options get hits 10, kMatchAll and
      // sort 0; the other option fields stay as the caller had them.
      settings = Settings();
      options.hits = 10;
      options.mode = kMatchAll;
      options.sort = 0;
      return SettingsSource::kNone;
    }
  }
  // With a file, these start from the values the program always used.
  options.hits = 50;
  options.mode = kMatchAny;
  ParseSettings(contents, settings, options);
  return source;
}

std::string FormatSettings(const Settings& s) {
  std::string out;
  // Each call adds one "key=value" line; empty string settings are left out, so on reading those
  // fields keep their defaults.
  auto line = [&out](const char* key, const std::string& value) { out += std::string(key) + value + "\n"; };
  line("packcount=", std::to_string(s.packcount));
  line("timeout=", std::to_string(s.timeout));
  line("news=", std::to_string(s.news));
  if (!s.browser.empty()) line("browser=", s.browser);
  if (!s.deffile.empty()) line("deffile=", s.deffile);
  if (!s.proxy.empty()) line("proxy=", s.proxy);
  line("port=", std::to_string(s.port));
  line("lastwarn=", std::to_string(s.lastwarn));
  line("version=", std::to_string(s.version));
  line("upgrade=", std::to_string(s.upgrade));
  line("upgradenew=", std::to_string(s.upgradenew));
  line("file=", std::to_string(s.file));
  line("filenew=", std::to_string(s.filenew));
  line("news=", std::to_string(s.news));
  line("next=", std::to_string(s.next));
  line("newwin=", std::to_string(s.newwin));
  if (!s.newsserver.empty()) line("newsserver=", s.newsserver);
  return out;
}

bool SaveSettings(const std::string& path, const Settings& settings, const MessageFn& message) {
  // On failure WriteFileWhole leaves the old file in place; the message is shown only when a
  // callback was given.
  if (WriteFileWhole(path, FormatSettings(settings))) return true;
  if (message) message("Unable to open file 'search.ini'", "Error");
  return false;
}

std::string FormatProject(const ProjectState& st) {
  const Project& p = st.project;
  const SearchOptions& o = p.options;
  // The first line, "OWNER=...", holds no project key and is not a history line, so ParseProject
  // ignores it.
  std::string out = "OWNER=queryhound " + std::to_string(kProjectOwnerVersion) + "\n";
  auto line = [&out](const char* key, long value) { out += std::string(key) + std::to_string(value) + "\n"; };
  // Each type bit is written as 1 or 0, which SetType reads back as set or clear.
  auto type = [&o](unsigned bit) { return (o.types & bit) != 0 ? 1L : 0L; };
  // An empty query writes no line; ParseProject then leaves the query as it was.
  if (!p.query.empty()) out += "query=" + OneLine(p.query) + "\n";
  line("maxhits=", o.hits);
  line("type=", o.mode);
  line("site=", type(SITE));
  line("usenet=", type(USENET));
  line("web=", type(WEB));
  line("link=", type(LINK));
  line("url=", type(URL));
  line("bold=", o.bold ? 1 : 0);
  line("title=", type(TITLE));
  line("titleonly=", o.titles_only ? 1 : 0);
  line("nodups=", o.no_duplicates ? 1 : 0);
  line("sort=", o.sort);
  // Only filled entries are written, each under its own index, so "history4=" goes back to slot 4
  // even when earlier slots are empty.
  for (std::size_t i = 0; i < kHistorySize; ++i) {
    if (!p.history[i].empty()) out += "history" + std::to_string(i) + "=" + OneLine(p.history[i]) + "\n";
  }
  // Each selected code is followed by a comma, giving e.g. "domain=com,org,"; CommaList drops the
  // empty item after the last comma.
  out += "domain=";
  for (const DomainRecord& d : st.domains) {
    if (d.selected) out += d.code + ",";
  }
  out += "\n";
  if (p.has_save) out += "save=" + OneLine(p.save) + "\n";
  out += "engine=";
  for (const EngineRecord& e : st.engines) {
    if (e.selected) out += std::to_string(e.profile) + ",";
  }
  // The leading '\n' ends the engine line; all twelve totals are written, zeros included.
  out += "\ntotal=";
  for (std::size_t i = 0; i < kSavedTotals; ++i) out += std::to_string(st.totals[i]) + ",";
  // ParseProject switches to reading records at the first line holding "BODY=", so every line
  // after this one is a record.
  out += "\nBODY=\n";
  for (const ResultRecord& r : st.results.records) {
    // OneLine keeps each record on one line; the numeric fields need no flattening.
    out += OneLine(r.title) + "<1>" + OneLine(r.url) + "<2>" + OneLine(r.size) + "<3>" + std::to_string(r.type) +
           "<4>" + std::to_string(r.flags) + "<5>" + OneLine(r.domain) + "<6>" + std::to_string(r.profile) + "<7>" +
           OneLine(r.spare) + "<8>" + OneLine(r.abstract) + "\n";
  }
  return out;
}

void ParseProject(std::string_view contents, ProjectState& st) {
  // Results and history are emptied first; the selections, the options and the query change only
  // where a line names them.
  st.results.clear();
  st.project.history = {};
  bool body = false;
  for (std::string_view line : Lines(contents)) {
    if (!body) {
      // A substring search, not a match of the whole line.
      if (line.find("BODY=") != std::string_view::npos) {
        body = true;
      } else {
        ReadHeaderLine(line, st);
      }
      continue;
    }
    ResultRecord r;
    // Lines that do not split into nine fields are dropped without notice.
    if (ReadRecordLine(line, r)) st.results.push_raw(std::move(r));
  }
  // Runs once all records are in, with the engine selections as the header lines left them.
  ApplyVisibility(st.results, st.engines);
}

bool LoadProject(const std::string& path, ProjectState& st) {
  std::string contents;
  // An empty path or an unreadable file still empties the results and the history, just as
  // ParseProject would.
  if (path.empty() || !ReadFile(path, contents)) {
    st.results.clear();
    st.project.history = {};
    return false;
  }
  ParseProject(contents, st);
  return true;
}

bool SaveProject(const std::string& path, const ProjectState& state, const MessageFn& message) {
  // An empty path writes nothing and shows no message.
  if (path.empty()) return false;
  if (WriteFileWhole(path, FormatProject(state))) return true;
  if (message) message("Unable to write Save File", "Error");
  return false;
}

void RememberQuery(std::array<std::string, kHistorySize>& history, const std::string& query) {
  if (query.empty()) return;
  // Example with history a..j: query "c" is found in slot 2, slots 0..1 move to 1..2, and "c" goes
  // to slot 0, giving c,a,b,d..j. A new query "x" shifts slots 0..8 down one, so "j" drops out.
  auto same = std::find(history.begin(), history.end(), query);
  auto last = same == history.end() ? history.end() - 1 : same;
  std::move_backward(history.begin(), last, last + 1);
  history[0] = query;
}

bool DeleteProject(std::string& deffile, ProjectState& state) {
  state.results.clear();
  state.project.query.clear();
  // Counts as removed when there is no file name, when unlink succeeds, or when the file was
  // already absent (ENOENT); because of the short-circuit, errno is read only after unlink has
  // failed.
  const bool removed = deffile.empty() || ::unlink(deffile.c_str()) == 0 || errno == ENOENT;
  // The default name is taken even when removal failed.
  deffile = kDefaultProject;
  return removed;
}

std::string ProjectFileName(const std::string& path) {
  // Both '/' and '\\' end a folder, so "runs/a.src" and "runs\\a.src" both give "a.src".
  const std::size_t slash = path.find_last_of("/\\");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string ProjectWindowTitle(const std::string& path) { return "queryhound - [" + ProjectFileName(path) + "]"; }

std::string SaveAsPath(const std::string& chosen) {
  // Only the file name is checked, so a dot in a folder does not count: "runs.d/hunt" becomes
  // "runs.d/hunt.src", while "hunt.old" stays as given.
  return ProjectFileName(chosen).find('.') == std::string::npos ? chosen + kProjectExtension : chosen;
}

bool WriteFileWhole(const std::string& path, std::string_view contents) {
  // The temporary file sits in the target's folder under a hidden name like ".a.src.XXXXXX", so
  // the rename stays within one file system; mkstemp replaces the six X's.
  std::string temp = FolderOf(path) + "/." + ProjectFileName(path) + ".XXXXXX";
  const int fd = ::mkstemp(temp.data());  // O_EXCL, with an unpredictable name
  if (fd < 0) return false;
  std::size_t written = 0;
  while (written < contents.size()) {
    const ssize_t n = ::write(fd, contents.data() + written, contents.size() - written);
    // An interrupted write is retried; a zero or failed write ends the loop, and the shortfall is
    // caught below.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    written += static_cast<std::size_t>(n);
  }
  const bool complete = written == contents.size();
  // close is checked too, since a write error can first show up there.
  const bool closed = ::close(fd) == 0;
  // The rename runs only after a full write and a good close; on any failure the temporary file is
  // removed and `path` is left as it was.
  if (!complete || !closed || ::rename(temp.c_str(), path.c_str()) != 0) {
    ::unlink(temp.c_str());
    return false;
  }
  return true;
}

}  // namespace queryhound
