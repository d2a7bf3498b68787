// Engine and domain definitions.
//
// queryhound knows a search engine only through "engines.dat": one NAME=
// block per engine with its request template, home page, supported kinds of
// search (RULE= lines) and profile number (ID=), which picks both the query
// syntax and the result-page parser. "domain.dat" lists the country and
// generic domain codes a search can be restricted to. Both files are read
// with the same line reader: pieces of at most 2,024 bytes, cut after the
// first newline, trailing white space removed, keys matched case-sensitively
// at the start of the line.
//
// The lists keep file order (the order of the engine check boxes and of the
// report's summary rows). Engines are expected in ascending profile order
// 1, 2, 3 ... so that list position n and profile number n coincide.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace queryhound {

// Kinds of search. A request carries exactly one bit; an engine's rules any
// combination of the first five (WEB is supported by every engine).
enum SearchType : unsigned {
  SITE = 1,
  LINK = 2,
  URL = 4,
  USENET = 8,
  TITLE = 16,
  WEB = 32,
};
constexpr unsigned kAllSearchTypes = SITE | LINK | URL | USENET | TITLE | WEB;

// The match combo box, in the order it lists them.
enum MatchMode : int {
  kMatchAny = 0,    // "Match any Word"
  kMatchAll = 1,    // "Match all Words"
  kMatchExact = 2,  // "Exact Match"
};

// Profile numbers run 1..12; 0 means "no ID= line". Per-profile counters
// are arrays of kProfileSlots indexed by profile number.
constexpr int kMaxProfile = 12;
constexpr int kProfileSlots = kMaxProfile + 1;
// Only the first twelve engines of the file get a check box (1320..1331).
constexpr int kMaxEngineBoxes = 12;
// Size of one read of the line reader and of the template working copy.
constexpr std::size_t kLineBufferSize = 2024;

// The combo box texts of the three match modes.
extern const char* const kMatchModeNames[3];
// "Exact" anywhere gives 2, "Any" gives 0, anything else 1.
MatchMode MatchModeFromText(std::string_view combo_text);
// Values outside 0..2 become 0.
MatchMode MatchModeFromValue(long stored);

struct EngineRecord {
  std::string name;              // "NAME="
  std::string request_template;  // "REQ=": URL or raw POST template
  std::string next_template;     // "NXT=": kept, never used by a run
  std::string usenet_template;   // "USENET=": kept and copied into jobs
  std::string home_page;         // "HOME=": Referer and the ">>" button
  int profile = 0;               // "ID=", 0..12 after loading
  unsigned rules = 0;            // SearchType bits from the RULE= lines
  bool selected = false;         // takes part in the next run

  // Run state, cleared at the start of every run.
  unsigned types_done = 0;     // types requested for the current domain
  unsigned current_type = 0;   // type of the latest request
  std::string current_domain;  // domain code of the latest request; "" = none
};

struct DomainRecord {
  std::string name;  // "United Kingdom"
  std::string code;  // "uk"
  bool selected = false;
  int listed = 0;  // scratch count for the sort and the report
};

using EngineList = std::vector<EngineRecord>;
using DomainList = std::vector<DomainRecord>;

// Shows a message box (text, caption). The program passes the window
// model's message box; tests record the calls.
using MessageFn = std::function<void(const std::string& text, const std::string& caption)>;

// Splits file contents into lines the way both definition files are read.
class LineReader {
 public:
  explicit LineReader(std::string_view data) : data_(data) {}
  // Next line without trailing white space; false at the end of the data.
  bool next(std::string& line);

 private:
  std::string_view data_;
  std::size_t pos_ = 0;
};

// Definition files by contents (no file access); append to the lists.
void ParseEngines(std::string_view contents, EngineList& engines);
void ParseDomains(std::string_view contents, DomainList& domains);

// Read "engines.dat" / "domain.dat" from `path`. Do nothing and return
// true when the list already holds records. A file that cannot be opened
// shows its message box ("Unable to Load Engines File 'engines.dat'",
// "Unable to Load Domains List 'domain.dat'", caption "Error"). Return
// whether the list holds any record afterwards.
bool LoadEngines(const std::string& path, EngineList& engines, const MessageFn& message);
bool LoadDomains(const std::string& path, DomainList& domains, const MessageFn& message);

// Rebuild the list in ascending case-insensitive order of the name (or the
// code). Among equal keys the one later in the list comes first.
void SortDomains(DomainList& domains, bool by_code);

// "name (code)\r\n" per selected domain, or "\r\n" when none is selected.
std::string SelectedDomainText(const DomainList& domains);

// Union of the rules of the selected engines.
unsigned SelectedRules(const EngineList& engines);

// The engine whose profile number is `profile`, or nullptr.
const EngineRecord* FindEngineByProfile(const EngineList& engines, int profile);

}  // namespace queryhound
