// The engine table: one row per record of "submit.dat", numbered from 0 in
// file order, kept as six parallel arrays of text. The table is filled once
// by the loader and only read afterwards; every part of the program finds an
// engine by the name shown in a list, never by list position.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace listblast {

inline constexpr const char* kEngineFileName = "submit.dat";
inline constexpr const char* kMsgEngineFileMissing = "Error finding engine input file";

// The parts of a row that template expansion and the workers need, copied.
struct EngineRow {
  std::string name;
  std::string request;
  std::string categories;
  std::string submit_page;
  std::string flags;
};

class EngineTable {
 public:
  int size() const { return static_cast<int>(names_.size()); }
  bool empty() const { return names_.empty(); }

  // First row, in file order, whose name equals `name` exactly; -1 if none.
  int FindEngine(const std::string& name) const;

  // Row accessors; each returns a copy (empty text for a bad number).
  std::string Name(int n) const { return At(names_, n); }
  std::string Request(int n) const { return At(requests_, n); }
  std::string Categories(int n) const { return At(categories_, n); }
  std::string HomePage(int n) const { return At(homepages_, n); }
  std::string SubmitPage(int n) const { return At(submitpages_, n); }
  std::string Flags(int n) const { return At(flags_, n); }
  EngineRow Row(int n) const;

  const std::vector<std::string>& Names() const { return names_; }

  void Append(std::string name, std::string request, std::string categories, std::string homepage,
              std::string submitpage, std::string flags);
  void Clear();

 private:
  static std::string At(const std::vector<std::string>& v, int n) {
    return n >= 0 && n < static_cast<int>(v.size()) ? v[static_cast<std::size_t>(n)] : std::string();
  }
  std::vector<std::string> names_, requests_, categories_, homepages_, submitpages_, flags_;
};

// Called after each record: the engine's name and the running count.
using LoadProgress = std::function<void(const std::string& name, int count)>;

// Parses the text of an engine file into `table` (appending). The format is
// taken exactly as the program has always read it: each key is found by its
// first occurrence in the rest of the file, a value ends two characters
// before the next key (its CR LF), and "FLAG=" runs to the next "ENGINE=".
// A record never reaches past the next "ENGINE=": a key missing from it is
// missing, not taken from the record after. Malformed records are not
// detected; they just yield odd values.
void ParseEngineText(const std::string& text, EngineTable& table, const LoadProgress& progress = {});

// Reads the whole file and parses it. False when it cannot be read; the
// table is then left as it was.
bool LoadEngineFile(const std::string& path, EngineTable& table, const LoadProgress& progress = {});

// True when the engine's flags ask for a Referer on form posts / need a
// company name. Both are plain substring tests.
inline bool FlagsWantReferer(const std::string& flags) { return flags.find("REFERER") != std::string::npos; }
inline bool FlagsNeedCompany(const std::string& flags) { return flags.find("COMPANY") != std::string::npos; }

}  // namespace listblast
