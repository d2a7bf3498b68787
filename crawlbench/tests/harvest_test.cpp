// File filter decisions and download names.
#include <gtest/gtest.h>

#include <string>

#include "crawlbench/engine/harvest.h"
#include "crawlbench/engine/url_item.h"

namespace crawlbench {
namespace {

// Each extension is checked against the ';'-separated tokens of the include list, ignoring case. A
// token matches when it begins with the extension: "zi" and "JP" match, while "zipx" and "JPEG" do
// not. Only ';' splits tokens, so " ZIP" and ".ZIP" keep their first byte and fail. Empty tokens
// are skipped, and an empty list matches nothing.
TEST(Harvest, IncludeTokensBeginWithTheExtension) {
  struct Case {
    const char* ext;
    const char* include;
    bool match;
  } cases[] = {
      {"exe", "EXE;ZIP", true}, {"ZIP", "EXE;ZIP", true}, {"zipx", "EXE;ZIP", false}, {"zi", "EXE;ZIP", true},
      {"JP", "JPG", true},      {"JPEG", "JPG", false},   {"zip", ".ZIP", false},     {"zip", "EXE; ZIP", false},
      {"zip", ";;ZIP;", true},  {"gif", "", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(MatchesIncludeExtensions(c.ext, c.include), c.match) << c.ext << " in " << c.include;
}

// Each mask is searched for anywhere in the whole URL, ignoring case. A list that is empty, or
// made only of empty masks, excludes nothing.
TEST(Harvest, ExcludeMasksMatchAnywhereIgnoringCase) {
  EXPECT_TRUE(MatchesExcludeMask("http://h/THUMBS/a.jpg", "thumb"));
  EXPECT_TRUE(MatchesExcludeMask("http://h/x_small.jpg", "big;small"));
  EXPECT_FALSE(MatchesExcludeMask("http://h/a.jpg", ""));
  EXPECT_FALSE(MatchesExcludeMask("http://h/a.jpg", ";;"));
}

// A number of 0 leaves the name bare. Any other number is appended padded to four digits, and
// 12345 keeps all five. Backslashes, control bytes and ':' each become '_'.
TEST(Harvest, DownloadNamesStayInsideTheDirectory) {
  EXPECT_EQ(DownloadPath("dl/", "pic", "jpg", 0), "dl/pic.jpg");
  EXPECT_EQ(DownloadPath("dl/", "pic", "jpg", 1), "dl/pic0001.jpg");
  EXPECT_EQ(DownloadPath("dl/", "pic", "jpg", 12345), "dl/pic12345.jpg");
  EXPECT_EQ(DownloadPath("dl/", "a\\..\\b", "zip", 0), "dl/a_.._b.zip");
  EXPECT_EQ(DownloadPath("dl/", std::string("x\n\x01y", 4), "z:p", 0), "dl/x__y.z_p");
  // "http://host/a/.." is a file item with base name "." and no extension.
  CUrlItem dots("http://host/a/..");
  ASSERT_EQ(dots.kind, kKindFile);
  // With number 0 the name would read "..", and it comes out as "__". With a number, both dots
  // stay.
  EXPECT_EQ(DownloadPath("dl/", dots.base_name, dots.extension, 0), "dl/__");
  EXPECT_EQ(DownloadPath("dl/", dots.base_name, dots.extension, 1), "dl/.0001.");
  std::string long_name = DownloadPath("d/", std::string(5000, 'n'), std::string(500, 'e'), 9999);
  // The result is capped at 2 for "d/", the longest base name, 4 digits, the dot and the longest
  // extension.
  EXPECT_LE(long_name.size(), 2 + kMaxFileNameLength + 4 + 1 + kMaxExtensionLength);
  // The result always ends in exactly one '/', and a trailing backslash is turned into it.
  EXPECT_EQ(DirectoryPrefix("dl"), "dl/");
  EXPECT_EQ(DirectoryPrefix("dl\\"), "dl/");
  EXPECT_EQ(DirectoryPrefix("dl/"), "dl/");
}

}  // namespace
}  // namespace crawlbench
