/*
 * Checks the rules a submission run is built on. They cover how many workers each site gets and
 * which engines each worker goes through, and how an HTTP status maps to an outcome and a status
 * text. They also cover how counter texts are bumped, and the CSV text and file that a status
 * window saves.
 */
#include "listblast/engine/submission.h"

#include <gtest/gtest.h>

#include <regex>

#include "listblast/tests/test_files.h"

namespace listblast {
namespace {

TEST(ThreadCount, TableAndDivision) {
  struct Case {
    int sites, engines, workers;
    std::vector<int> counts;  // per worker, empty: not checked
  };
  // Worker counts come from a table keyed by site and engine counts; for example, 2 sites get 8
  // workers at 23 engines but 7 at 24.
  std::vector<Case> cases = {
      {1, 23, 12, {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 12}},
      {1, 5, 3, {1, 1, 3}},
      {2, 21, 8, {2, 2, 2, 2, 2, 2, 2, 7}},
      {2, 23, 8, {}},
      {2, 24, 7, {}},
      {1, 24, 12, {}},
      {3, 100, 6, {}},
      {4, 24, 5, {}},
      {5, 24, 4, {6, 6, 6, 6}},
      {5, 23, 4, {}},
      {1, 1, 1, {1}},
      {5, 1, 1, {1}},
  };
  // Each slice gets engines / workers and the last also takes the rest: 23 engines over 12 workers
  // gives eleven slices of 1 and a last of 23 - 11 = 12, and 24 over 4 gives four of 6. The checks
  // below require the slices to cover the list in order, with no gap and none empty.
  for (const Case& c : cases) {
    int t = ThreadsPerSite(c.sites, c.engines);
    EXPECT_EQ(t, c.workers) << c.sites << "x" << c.engines;
    std::vector<WorkSlice> slices = DivideWork(c.engines, t);
    ASSERT_EQ(static_cast<int>(slices.size()), t);
    int next = 0;
    for (std::size_t j = 0; j < slices.size(); ++j) {
      EXPECT_EQ(slices[j].first, next);
      EXPECT_GE(slices[j].count, 1);
      if (!c.counts.empty()) {
        EXPECT_EQ(slices[j].count, c.counts[j]) << c.sites << "x" << c.engines << " #" << j;
      }
      next += slices[j].count;
    }
    EXPECT_EQ(next, c.engines);
    EXPECT_LE(t * c.sites, kMaxWorkers);
  }
}

TEST(Classify, StatusCodes) {
  struct Case {
    int status;
    Outcome outcome;
    const char* text;
  };
  // 2xx passes as Success and 302 as Information; 404 has its own text while other 4xx codes give
  // Request Error; 503 and 505 fail with different texts; 101, 0, 600 and 999 give kNone with a
  // null text.
  std::vector<Case> cases = {
      {200, Outcome::kPassed, "Success"},
      {299, Outcome::kPassed, "Success"},
      {302, Outcome::kPassed, "Information"},
      {404, Outcome::kFailed, "URL not found"},
      {400, Outcome::kFailed, "Request Error"},
      {499, Outcome::kFailed, "Request Error"},
      {503, Outcome::kFailed, "Server Error"},
      {505, Outcome::kFailed, "Server Busy"},
      {101, Outcome::kNone, nullptr},
      {999, Outcome::kNone, nullptr},
      {0, Outcome::kNone, nullptr},
      {600, Outcome::kNone, nullptr},
  };
  for (const Case& c : cases) {
    Classification got = ClassifyStatus(c.status);
    EXPECT_EQ(got.outcome, c.outcome) << c.status;
    if (c.text) {
      EXPECT_STREQ(got.text, c.text) << c.status;
    } else {
      EXPECT_EQ(got.text, nullptr) << c.status;
    }
  }
}

// The text is trimmed before parsing, an empty text counts as 0, and a count may go below zero.
TEST(Counters, BumpReadsTrimmedDecimalText) {
  EXPECT_EQ(BumpCounterText("24", -1), "23");
  EXPECT_EQ(BumpCounterText("  7 ", 1), "8");
  EXPECT_EQ(BumpCounterText("", 1), "1");
  EXPECT_EQ(BumpCounterText("0", -1), "-1");
}

TEST(StatusCsv, LinesAsTheyStand) {
  StatusRows rows = {{"AltaVista", "Success"}, {"Excite", "refused, try later"}, {"Skip", ""}};
  // Each line ends in CR LF: the URL, the date, then one "engine,status" line per row with no
  // quoting, so a comma inside a status stays as it is and an empty status leaves a trailing
  // comma.
  EXPECT_EQ(StatusCsvText("http://s.example/", "Friday, December 11, 2026", rows),
            "http://s.example/\r\nFriday, December 11, 2026\r\nAltaVista,Success\r\n"
            "Excite,refused, try later\r\nSkip,\r\n");
  // The date is a full weekday, a full month name, a two-digit day and a four-digit year.
  std::string date = CsvDateToday();
  EXPECT_TRUE(std::regex_match(date, std::regex("(Sun|Mon|Tues|Wednes|Thurs|Fri|Satur)day, "
                                                "(January|February|March|April|May|June|July|August|"
                                                "September|October|November|December) [0-3][0-9], [0-9]{4}")))
      << date;

  test::TempDir dir;
  ASSERT_TRUE(WriteStatusCsv(dir.file("status.csv"), "http://s.example/", rows));
  std::string got = test::Slurp(dir.file("status.csv"));
  // The date line is today's (read again in case midnight passed meanwhile).
  EXPECT_TRUE(got == StatusCsvText("http://s.example/", date, rows) ||
              got == StatusCsvText("http://s.example/", CsvDateToday(), rows))
      << got;
  // Writing returns false when the folder is missing or when the path is itself a folder.
  EXPECT_FALSE(WriteStatusCsv(dir.file("missing/status.csv"), "x", rows));
  EXPECT_FALSE(WriteStatusCsv(dir.path(), "x", rows));  // a folder
}

}  // namespace
}  // namespace listblast
