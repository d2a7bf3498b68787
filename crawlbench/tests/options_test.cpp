// options.dat and the history files.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "crawlbench/engine/log_file.h"
#include "crawlbench/engine/options.h"
#include "testing/temp_dir.h"

namespace crawlbench {
namespace {

std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}
void Spit(const std::string& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

COptions Changed() {
  COptions o;
  o.download_threads = 7;
  o.check_length = kCheckWhenDownloaded;
  o.local_follow_max = -1;
  o.history_depth = 9;
  o.exclude_masks = "thumb;small";
  o.auto_follow = 1;
  o.connection_timeout = 30;
  o.download_directory = std::string(300, 'd') + "/";  // 16-bit length form
  o.external_follow_max = -1;
  o.external_max_depth = 4;
  o.include_extensions = std::string(70000, 'x');  // 32-bit length form
  o.follow_parent = 1;
  o.max_size = 123456;
  o.min_size = 12;
  return o;
}

TEST(Options, FileLayoutIsTheDescribedOrder) {
  std::string b = EncodeOptions(COptions{});
  // version 2, follow parent 0, depth 2, external max 100, max 100000, min 10000
  EXPECT_EQ(b.substr(0, 5), std::string("\x02\0\0\0\0", 5));
  EXPECT_EQ(b.substr(5, 4), std::string("\x02\0\0\0", 4));
  EXPECT_EQ(b.substr(9, 4), std::string("\x64\0\0\0", 4));
  EXPECT_EQ(b.substr(13, 4), std::string("\xa0\x86\x01\0", 4));
  EXPECT_EQ(b.substr(17, 4), std::string("\x10\x27\0\0", 4));
  EXPECT_EQ(b.substr(21, 27), std::string("\x1a") + "EXE;ZIP;QT;MOV;JPG;GIF;AVI");
  EXPECT_EQ(b.substr(48, 4), std::string("\x03") + "dl/");
  // timeout, auto follow, "" masks, history depth, auto dl, local max, check, threads
  EXPECT_EQ(b.substr(52), std::string("\x05\0\0\0\0\0\x05\0\0\0\0\0\0\0\0\0\0\0\0\x02\0\0\0", 23));
  std::string s255 = EncodeOptions(Changed());
  EXPECT_EQ(s255.substr(21, 7), std::string("\xff\xff\xff\x70\x11\x01\x00", 7));
}

TEST(Options, RoundTripAndDefaultsOnBadFiles) {
  fixture::TempDir dir;
  std::string path = dir.file(kOptionsFile);
  COptions loaded = Changed();
  EXPECT_FALSE(LoadOptions(path, loaded));  // missing: defaults, not created
  EXPECT_EQ(loaded, COptions{});
  EXPECT_FALSE(std::ifstream(path).good());

  ASSERT_TRUE(SaveOptions(path, Changed()));
  ASSERT_TRUE(LoadOptions(path, loaded));
  EXPECT_EQ(loaded, Changed());

  std::string good = Slurp(path);
  std::string other_version = good;
  other_version[0] = 3;
  const std::string bad_files[] = {other_version, good.substr(0, good.size() - 1), "garbage", ""};
  for (const std::string& bytes : bad_files) {
    Spit(path, bytes);
    COptions o = Changed();
    EXPECT_FALSE(LoadOptions(path, o));
    EXPECT_EQ(o, COptions{});
  }
}

TEST(Options, EveryCutOfTheFileIsRefused) {
  // Every offset, except inside the 70,000-byte string, where a sample
  // of them stands for the rest.
  std::string good = EncodeOptions(Changed());
  for (std::size_t n = 0; n < good.size(); ++n) {
    if (n > 600 && n + 600 < good.size() && n % 997 != 0) continue;
    COptions o;
    EXPECT_FALSE(DecodeOptions(good.substr(0, n), o)) << n;
  }
}

TEST(Options, AutomaticDownloadIsAlwaysStoredAsZero) {
  COptions o;
  o.auto_download = 1;
  COptions back;
  fixture::TempDir dir;
  ASSERT_TRUE(SaveOptions(dir.file("o.dat"), o));
  ASSERT_TRUE(LoadOptions(dir.file("o.dat"), back));
  EXPECT_EQ(back.auto_download, 0);
}

TEST(History, TextFirstThenOtherEntriesAndAtMostFiveRead) {
  fixture::TempDir dir;
  std::string path = dir.file(kUrlHistoryFile);
  EXPECT_TRUE(LoadHistory(path).empty());
  // Six sites added one after another: the newest five come back, newest first.
  std::vector<std::string> box;
  for (int i = 1; i <= 6; ++i) {
    std::string text = "http://site" + std::to_string(i);
    ASSERT_TRUE(SaveHistory(path, text, box));
    box = LoadHistory(path);
  }
  EXPECT_EQ(box,
            (std::vector<std::string>{"http://site6", "http://site5", "http://site4", "http://site3", "http://site2"}));
  // A text that is a prefix of an older entry keeps both; an equal one is written once.
  ASSERT_TRUE(SaveHistory(path, "abc", {"abcd", "abc", "x"}));
  EXPECT_EQ(LoadHistory(path), (std::vector<std::string>{"abc", "abcd", "x"}));
  EXPECT_EQ(Slurp(path).substr(0, 4), std::string("\x03\0\0\0", 4));
}

TEST(History, CutFilesGiveTheWholeEntriesBeforeTheCut) {
  std::string bytes = EncodeHistory("one", {"two", std::string(300, 'z')});
  for (std::size_t n = 0; n <= bytes.size(); ++n) {
    std::vector<std::string> got = DecodeHistory(bytes.substr(0, n));
    std::size_t expect = n < 8 ? 0 : n < 12 ? 1 : n < bytes.size() ? 2 : 3;
    EXPECT_EQ(got.size(), expect) << n;
  }
  EXPECT_TRUE(DecodeHistory(std::string("\xff\xff\xff\xff\xff\xff\xff", 7)).empty());
}

}  // namespace
}  // namespace crawlbench

namespace crawlbench {
namespace {

// A link planted under the name of a file the program rewrites: the link
// is replaced by the new file and its target is left alone; no temporary
// file stays behind.
TEST(RewrittenFiles, APlantedLinkIsReplacedNotFollowed) {
  fixture::TempDir dir;
  const std::string target = dir.file("precious");
  struct Case {
    const char* name;
    std::function<bool(const std::string&)> write;
  } cases[] = {
      {"options.dat", [](const std::string& p) { return SaveOptions(p, COptions{}); }},
      {"url.dat", [](const std::string& p) { return SaveHistory(p, "http://host", {}); }},
      {"cbench.log",
       [](const std::string& p) {
         CLogFile log;
         if (!log.Open(p)) return false;
         log.Write("entry\n");
         return true;
       }},
  };
  for (const Case& c : cases) {
    { std::ofstream(target, std::ios::trunc) << "keep me"; }
    const std::string path = dir.file(c.name);
    std::filesystem::create_symlink(target, path);
    ASSERT_TRUE(c.write(path)) << c.name;
    EXPECT_FALSE(std::filesystem::is_symlink(path)) << c.name;
    std::ifstream in(target);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "keep me") << c.name;
    std::filesystem::remove(path);
  }
  std::vector<std::string> left;
  for (const auto& e : std::filesystem::directory_iterator(dir.path())) left.push_back(e.path().filename());
  EXPECT_EQ(left, std::vector<std::string>{"precious"});
}

}  // namespace
}  // namespace crawlbench
