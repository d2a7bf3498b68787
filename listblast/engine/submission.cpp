/*
 * Arithmetic and text helpers for a submission run: threads per site, slicing engines among
 * workers, reading HTTP status codes as pass or fail, bumping counter fields and writing the
 * status CSV.
 */
#include "listblast/engine/submission.h"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace listblast {

// Sites are clamped to 1..5 and index the fixed table when there are many engines. Otherwise 20
// engines on 3 sites give 20 / 4 + 1 = 6.
int ThreadsPerSite(int sites, int engines) {
  static constexpr std::array<int, 5> kFixed = {12, 7, 6, 5, 4};
  if (sites < 1) sites = 1;
  if (sites > 5) sites = 5;
  if (engines < 1) return 1;
  if (engines >= kManyEngines) return kFixed[static_cast<std::size_t>(sites - 1)];
  return engines / (sites + 1) + 1;
}

// The last slice also takes the remainder: 10 engines on 3 workers give starts 0, 3 and 6 with
// counts 3, 3 and 4. With 2 engines on 4 workers, only the last slice is non-empty.
std::vector<WorkSlice> DivideWork(int engines, int workers) {
  std::vector<WorkSlice> out;
  if (workers < 1) return out;
  int share = engines / workers;
  int rest = engines % workers;
  for (int j = 0; j < workers; ++j) out.push_back(WorkSlice{j * share, j == workers - 1 ? share + rest : share});
  return out;
}

Classification ClassifyStatus(int status) {
  if (status >= 400 && status <= 499) return {Outcome::kFailed, status == 404 ? "URL not found" : "Request Error"};
  if (status >= 200 && status <= 299) return {Outcome::kPassed, "Success"};
  if (status >= 500 && status <= 599) return {Outcome::kFailed, status == 505 ? "Server Busy" : "Server Error"};
  if (status >= 300 && status <= 399) return {Outcome::kPassed, "Information"};
  // Codes outside 200..599 give kNone with a null text.
  return {Outcome::kNone, nullptr};
}

// Keeps the first kCounterFieldMax characters, trims spaces and parses with strtol, which reads
// non-numeric text as 0, so "  12 " with a delta of 1 gives "13".
std::string BumpCounterText(const std::string& field, int delta) {
  std::string s = field.substr(0, kCounterFieldMax);
  std::size_t b = s.find_first_not_of(' ');
  std::size_t e = s.find_last_not_of(' ');
  s = b == std::string::npos ? std::string() : s.substr(b, e - b + 1);
  long v = std::strtol(s.c_str(), nullptr, 10);
  return std::to_string(v + delta);
}

std::string StatusCsvText(const std::string& caption, const std::string& date, const StatusRows& rows) {
  std::string out = caption + "\r\n" + date + "\r\n";
  for (const auto& [engine, status] : rows) out += engine + "," + status + "\r\n";
  return out;
}

std::string CsvDateToday() {
  static constexpr std::array<const char*, 7> kDays = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                                       "Thursday", "Friday", "Saturday"};
  static constexpr std::array<const char*, 12> kMonths = {"January",   "February", "March",    "April",
                                                          "May",       "June",     "July",     "August",
                                                          "September", "October",  "November", "December"};
  std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  char buf[64];
  // The modulo keeps both indices in range; the day is zero-padded to two digits and the year to
  // four.
  std::snprintf(buf, sizeof buf, "%s, %s %02d, %04d", kDays[static_cast<std::size_t>(tm.tm_wday % 7)],
                kMonths[static_cast<std::size_t>(tm.tm_mon % 12)], tm.tm_mday, tm.tm_year + 1900);
  return buf;
}

bool WriteStatusCsv(const std::string& path, const std::string& caption, const StatusRows& rows) {
  // Binary mode writes the CRLF endings as they are. The result is true only when every byte was
  // written and fclose succeeded.
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  std::string text = StatusCsvText(caption, CsvDateToday(), rows);
  bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
  ok = std::fclose(f) == 0 && ok;
  return ok;
}

}  // namespace listblast
