// The pure rules of a submission: how many workers each site gets and how
// the engine list is divided among them, how an answer's status code is
// classified, and the status list's CSV file.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace listblast {

inline constexpr int kMaxWorkers = 20;
inline constexpr int kManyEngines = 24;  // from here on the worker count is fixed per site

// Workers per site for s sites (1..5) and e chosen engines.
int ThreadsPerSite(int sites, int engines);

// One worker's slice of the engine list: rows first .. first + count - 1.
struct WorkSlice {
  int first = 0;
  int count = 0;
};
// T slices of `engines` rows: share = e / T each, the last takes the rest too.
std::vector<WorkSlice> DivideWork(int engines, int workers);

// Which counter an answer raises.
enum class Outcome { kNone, kPassed, kFailed };
struct Classification {
  Outcome outcome = Outcome::kNone;
  const char* text = nullptr;  // nullptr: the status text stays as it was
};
// The status code taken after a transport error.
inline constexpr int kTransportErrorStatus = 999;
Classification ClassifyStatus(int status);

inline constexpr const char* kStatusConnectionTimeout = "Connection Timeout";

// Counter labels of the status window.
inline constexpr const char* kCounterWaiting = "Waiting:";
inline constexpr const char* kCounterPassed = "Passed:";
inline constexpr const char* kCounterFailed = "Failed:";
inline constexpr const char* kCounterSkipped = "Skipped:";
// A counter field is read as at most this many characters.
inline constexpr std::size_t kCounterFieldMax = 20;
// Reads a counter field's text (spaces trimmed, at most 20 characters) and
// returns it changed by `delta`, as decimal text.
std::string BumpCounterText(const std::string& field, int delta);

// The CSV of a status list: the caption (the site's URL), the date, then one
// "engine,status" line per row, all ending CR LF; nothing quoted.
using StatusRows = std::vector<std::pair<std::string, std::string>>;
std::string StatusCsvText(const std::string& caption, const std::string& date, const StatusRows& rows);
// Today's local date as "%A, %B %d, %Y" in English names.
std::string CsvDateToday();
inline constexpr const char* kMsgCsvOpenFailed = "Fatal Error opening file";
inline constexpr const char* kCsvFilter = "CSV Files (*.csv)|*.csv||";
inline constexpr const char* kCsvDefaultExt = "csv";
// Creates or truncates `path` and writes the list. False when the file
// cannot be opened or written; nothing is left half-written on open failure.
bool WriteStatusCsv(const std::string& path, const std::string& caption, const StatusRows& rows);

}  // namespace listblast
