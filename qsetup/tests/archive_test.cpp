// The archive reader, the marker search and the payload extraction.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "qsetup/engine/archive.h"
#include "qsetup/engine/check.h"
#include "qsetup/engine/implode.h"
#include "qsetup/engine/packer.h"
#include "qsetup/tests/test_util.h"

namespace qsetup {
namespace {

using testutil::Bytes;
using testutil::TempDir;

// 2001-07-15 13:45:30 local time in MS-DOS form.
constexpr std::uint32_t kStamp = ((21u << 9 | 7u << 5 | 15u) << 16) | (13u << 11 | 45u << 5 | 15u);

// One file of a test product, named with "\" between folder levels; unless set, its attributes
// carry only kAttrArchive, so ExpectProduct expects it to stay writable.
struct ProductFile {
  std::string name;
  Bytes data;
  std::uint32_t attributes = kAttrArchive;
};

// Appends one entry per file, in order, all stamped kStamp and coded with the given mode and
// window; a failed append fails the test but the body built so far is still returned.
Bytes Body(const std::vector<ProductFile>& files, std::uint8_t mode = dcl::kModeBinary, unsigned dict = 4096) {
  Bytes body;
  for (const ProductFile& f : files) {
    EXPECT_TRUE(AppendEntry(body, f.name, kStamp, f.attributes, f.data.data(), f.data.size(), mode, dict));
  }
  return body;
}

// A raw compressed stream in binary mode with the 4096-byte window, for entries built by hand with
// EntryBytes, where a test needs to damage the stream or the header.
Bytes Compressed(const Bytes& data) {
  Bytes packed;
  Implode(data.data(), data.size(), dcl::kModeBinary, 4096, packed);
  return packed;
}

// The check value an entry must carry for `data` to pass, computed over the whole buffer from
// kCheckPreset.
std::uint32_t CheckOf(const Bytes& data) {
  unsigned n = static_cast<unsigned>(data.size());
  return UpdateCheck(data.data(), &n, kCheckPreset);
}

// Joins the parts in the order given, so a test can put a marker, filler and an archive together
// byte for byte.
Bytes Cat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// Three files: a short text at the top, a 70000-byte read-only file one folder down, and a
// 9000-byte text two folders down; the folder levels must be created by the reader.
const std::vector<ProductFile> kProduct = {
    {"readme.txt", testutil::ToBytes("Read me first.\r\n")},
    {"bin\\tool.bin", testutil::Mixed(70000, 11), kAttrArchive | kAttrReadOnly},
    {"Help\\deep\\contents.htm", testutil::Text(9000, 12)},
};

// Percentages seen by the progress callback, and the last file named.
std::vector<int> g_percents;
// Not cleared by Expand, so a test reads it only after a run that reported a file.
std::string g_last_file;
void Record(const char* file, int percent) {
  g_percents.push_back(percent);
  g_last_file = file;
}

// Writes the archive as tmp/payload.qzp and expands it from there; the reader deletes that file,
// so each call writes it anew.
int Expand(const TempDir& tmp, const Bytes& archive, const std::string& dest, const char* key = kInstallerKey) {
  std::string path = tmp / "payload.qzp";
  testutil::WriteAll(path, archive);
  g_percents.clear();
  return ExpandArchive(path.c_str(), dest.c_str(), key, Record);
}

// A file time as local "YYYY-MM-DD hh:mm:ss".
std::string LocalStamp(std::time_t t) {
  // Formats in the local zone, so the comparison with "2001-07-15 13:45:30" holds whatever TZ is,
  // as kStamp is itself local time.
  struct tm tm;
  localtime_r(&t, &tm);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &tm);
  return text;
}

// Turns each "\" of an entry name into "/" and checks the content, the time and the write bits: a
// read-only entry must have none of the 0222 bits, any other at least one.
void ExpectProduct(const std::string& dest) {
  for (const ProductFile& f : kProduct) {
    std::string path = dest;
    // Iterates over a temporary string: "/readme.txt" becomes dest + "/readme.txt", "bin\tool.bin"
    // becomes dest + "/bin/tool.bin".
    for (char c : "/" + f.name) path += c == '\\' ? '/' : c;
    SCOPED_TRACE(path);
    EXPECT_TRUE(testutil::ReadAll(path) == f.data);
    struct stat st;
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(LocalStamp(st.st_mtime), "2001-07-15 13:45:30");
    bool read_only = (f.attributes & kAttrReadOnly) != 0;
    EXPECT_EQ((st.st_mode & 0222) == 0, read_only);
  }
}

// The destination is given with no separator, with one or three backslashes, or with a slash;
// every form must expand into the same folder.
TEST(ExpandArchive, ExpandsFoldersTimesAndReadOnlyWhateverTrailingSlashes) {
  for (const char* tail : {"", "\\", "\\\\\\", "/"}) {
    SCOPED_TRACE(tail);
    TempDir tmp;
    std::string dest = tmp / "Topicor";
    EXPECT_EQ(Expand(tmp, SealArchive(Body(kProduct), kInstallerKey), dest + tail), kExpandOk);
    ExpectProduct(dest);
    EXPECT_FALSE(testutil::Exists(tmp / "payload.qzp"));  // the reader deletes its archive
    ASSERT_FALSE(g_percents.empty());
    EXPECT_EQ(g_percents.back(), 100);
    // Progress never goes back: percentages are nondecreasing and end at exactly 100.
    EXPECT_TRUE(std::is_sorted(g_percents.begin(), g_percents.end()));
    // The callback names files by their full path on disk, with slashes, and the last one reported
    // is the last entry.
    EXPECT_EQ(g_last_file, dest + "/Help/deep/contents.htm");
  }
}

// Each literal coding with each window of kDictSizes; the archive is sealed with a key other than
// the installer's, so the installer key is refused before the destination is made.
TEST(ExpandArchive, EveryModeAndWindowAndANonDefaultKey) {
  for (std::uint8_t mode : {dcl::kModeBinary, dcl::kModeAscii}) {
    for (unsigned dict : kDictSizes) {
      TempDir tmp;
      Bytes archive = SealArchive(Body(kProduct, mode, dict), "another key");
      EXPECT_EQ(Expand(tmp, archive, tmp / "wrong", kInstallerKey), kExpandBadArchive);
      EXPECT_FALSE(testutil::Exists(tmp / "wrong"));
      EXPECT_EQ(Expand(tmp, archive, tmp / "right", "another key"), kExpandOk);
      ExpectProduct(tmp / "right");
    }
  }
}

// The old file has no write bits (0444), so the reader must replace it rather than open it for
// writing.
TEST(ExpandArchive, ReplacesAnExistingReadOnlyFile) {
  TempDir tmp;
  ::mkdir((tmp / "dest").c_str(), 0777);
  testutil::WriteAll(tmp / "dest/readme.txt", testutil::ToBytes("old text"));
  ::chmod((tmp / "dest/readme.txt").c_str(), 0444);
  EXPECT_EQ(Expand(tmp, SealArchive(Body(kProduct), kInstallerKey), tmp / "dest"), kExpandOk);
  ExpectProduct(tmp / "dest");
}

TEST(ExpandArchive, OneChangedByteGivesMinus5BeforeAnyFileIsWritten) {
  Bytes archive = SealArchive(Body(kProduct), kInstallerKey);
  // `body` is the offset of the last four bytes of the sealed archive; the offsets tried hit the
  // start, the middle, both sides of that boundary and the last byte.
  std::size_t body = archive.size() - 4;
  for (std::size_t at : {std::size_t{0}, std::size_t{1}, body / 2, body - 1, body, body + 1, body + 3}) {
    TempDir tmp;
    Bytes bad = archive;
    bad[at] ^= 0x10;
    // Any single changed bit is found before the first entry is written, so the destination is
    // never created; the archive is deleted all the same.
    EXPECT_EQ(Expand(tmp, bad, tmp / "dest"), kExpandBadArchive) << at;
    EXPECT_FALSE(testutil::Exists(tmp / "dest")) << at;
    EXPECT_FALSE(testutil::Exists(tmp / "payload.qzp")) << at;
  }
}

TEST(ExpandArchive, EmptyFileEntryGivesAnEmptyFile) {
  TempDir tmp;
  Bytes body = Body({{"empty.dat", {}}, {"after.txt", testutil::ToBytes("x")}});
  // The header field lies 2 + 9 + 12 bytes in, 9 being the length of "empty.dat"; even an empty
  // file has a four-byte stream.
  ASSERT_EQ(body[2 + 9 + 12], 4u);  // compressed size of the empty file
  EXPECT_EQ(Expand(tmp, SealArchive(body, kInstallerKey), tmp / "d"), kExpandOk);
  EXPECT_TRUE(testutil::Exists(tmp / "d/empty.dat"));
  EXPECT_TRUE(testutil::ReadAll(tmp / "d/empty.dat").empty());
  EXPECT_EQ(testutil::ReadAll(tmp / "d/after.txt"), testutil::ToBytes("x"));
}

TEST(ExpandArchive, StreamWithoutEndCodeGivesMinus6AndThePartialFileStays) {
  TempDir tmp;
  Bytes data = testutil::Text(30000, 13);
  Bytes packed = Compressed(data);
  // Dropping the last three bytes removes the end of the stream, while the header still claims the
  // full size and the right check.
  packed.resize(packed.size() - 3);
  Bytes body = Cat({Body({{"first.txt", testutil::ToBytes("ok")}}),
                    EntryBytes("cut.txt", kStamp, static_cast<std::uint32_t>(data.size()), 0, packed, CheckOf(data))});
  EXPECT_EQ(Expand(tmp, SealArchive(body, kInstallerKey), tmp / "d"), kExpandBadEntry);
  EXPECT_EQ(testutil::ReadAll(tmp / "d/first.txt"), testutil::ToBytes("ok"));
  Bytes part = testutil::ReadAll(tmp / "d/cut.txt");
  // Over 20000 of the 30000 bytes reach the disk before the stream runs out, and they match the
  // start of the data: decoded bytes are written as they come and not removed on failure.
  EXPECT_GT(part.size(), 20000u);
  EXPECT_TRUE(std::equal(part.begin(), part.end(), data.begin()));
}

// Each bad name follows a good entry: the good one is written, the bad one stops the expansion,
// and nothing appears outside box/dest.
TEST(ExpandArchive, RefusesNamesThatLeaveTheDestination) {
  const char* names[] = {"..\\evil.txt",
                         "a\\..\\..\\evil.txt",
                         "\\evil.txt",
                         "/tmp/evil.txt",
                         "C:\\evil.txt",
                         "C:evil.txt",
                         "a/../../evil.txt",
                         "..",
                         ""};
  for (const char* name : names) {
    SCOPED_TRACE(name);
    TempDir tmp;
    Bytes data = testutil::ToBytes("escaped");
    // Attributes 0 and an expanded size of 7, the length of "escaped".
    Bytes body = Cat({Body({{"safe.txt", testutil::ToBytes("fine")}}),
                      EntryBytes(name, kStamp, 7, 0, Compressed(data), CheckOf(data))});
    ::mkdir((tmp / "box").c_str(), 0777);
    EXPECT_EQ(Expand(tmp, SealArchive(body, kInstallerKey), tmp / "box/dest"), kExpandUnsafeName);
    // The destination lies two levels below tmp, so a name that climbed one or two levels would
    // show up in this listing.
    EXPECT_EQ(testutil::Tree(tmp.path()), (std::vector<std::string>{"box/", "box/dest/", "box/dest/safe.txt"}));
  }
  // A zero byte inside a name is refused as well.
  TempDir tmp;
  Bytes data = testutil::ToBytes("zero");
  // The name is 7 bytes with a zero at index 1; read as a C string it would be "a", so the test
  // checks that d/a was not created.
  Bytes body = EntryBytes(std::string("a\0b.txt", 7), kStamp, 4, 0, Compressed(data), CheckOf(data));
  EXPECT_EQ(Expand(tmp, SealArchive(body, kInstallerKey), tmp / "d"), kExpandUnsafeName);
  EXPECT_FALSE(testutil::Exists(tmp / "d/a"));
  // Only a whole ".." level is refused: "a..b" and "..c" are ordinary names.
  EXPECT_TRUE(EntryNameIsSafe("a..b\\..c\\x.txt"));
  EXPECT_TRUE(EntryNameIsSafe("Help\\contents.htm"));
}

// Every archive here is sealed with the right key, so the seal passes and each fault is found
// while the entry is read.
TEST(ExpandArchive, DamagedEntriesInASealedArchive) {
  Bytes data = testutil::Text(5000, 14);
  Bytes packed = Compressed(data);
  std::uint32_t size = static_cast<std::uint32_t>(data.size());
  std::uint32_t check = CheckOf(data);
  auto entry = [&](std::uint32_t expanded, const Bytes& stream, std::uint32_t crc) {
    return EntryBytes("f.txt", kStamp, expanded, 0, stream, crc);
  };
  Bytes claims_more = entry(size, packed, check);
  // Bytes 12 and 15 past the 5-byte name "f.txt" make the compressed size the existing comment
  // describes.
  claims_more[2 + 5 + 12] = 0xFF;  // compressed size far beyond the file
  claims_more[2 + 5 + 15] = 0x7F;
  Bytes dict7 = packed;
  dict7[1] = 7;
  Bytes literal2 = packed;
  literal2[0] = 2;
  // The header is well formed, but no file of a 65535-byte name can be created, so this is an
  // output failure, not a damaged entry.
  Bytes long_name = EntryBytes(std::string(65535, 'n'), kStamp, size, 0, packed, check);
  Bytes cut_header = entry(size, packed, check);
  // Twelve bytes hold only part of the header, so the name and sizes cannot all be read.
  cut_header.resize(12);

  struct Case {
    const char* name;
    Bytes body;
    int result;
  } cases[] = {
      {"claims 4 GB expanded", entry(0xFFFFFFFFu, packed, check), kExpandBadEntry},
      {"wrong expanded size", entry(size - 1, packed, check), kExpandBadEntry},
      {"wrong check value", entry(size, packed, check ^ 1), kExpandBadEntry},
      {"compressed size beyond the file", claims_more, kExpandBadEntry},
      {"dictionary byte 7", entry(size, dict7, check), kExpandBadEntry},
      {"literal byte 2", entry(size, literal2, check), kExpandBadEntry},
      {"header cut short", cut_header, kExpandBadEntry},
      {"name of 65535 bytes", long_name, kExpandNoOutput},
      {"4 bytes of padding after the last entry", Cat({entry(size, packed, check), {1, 2, 3, 4}}), kExpandOk},
      {"empty body", {}, kExpandOk},
  };
  for (const Case& c : cases) {
    TempDir tmp;
    ::mkdir((tmp / "box").c_str(), 0777);
    EXPECT_EQ(Expand(tmp, SealArchive(c.body, kInstallerKey), tmp / "box/d"), c.result) << c.name;
    // `rfind(prefix, 0) == 0` tests that the path starts with "box/"; the archive at
    // tmp/payload.qzp would fail it too, so this also checks that the reader deleted it.
    for (const std::string& f : testutil::Tree(tmp.path())) EXPECT_EQ(f.rfind("box/", 0), 0u) << c.name << ": " << f;
  }
}

// Every prefix of the archive, from empty to one byte short, must be refused with a negative
// result, with no file written outside box and the archive deleted.
TEST(ExpandArchive, ArchiveCutAtEveryOffset) {
  Bytes archive = SealArchive(Body({{"a.txt", testutil::ToBytes("alpha alpha alpha")}, {"b\\c.bin", {1, 2, 3}}}),
                              kInstallerKey);
  for (std::size_t len = 0; len < archive.size(); ++len) {
    TempDir tmp;
    ::mkdir((tmp / "box").c_str(), 0777);
    int r = Expand(tmp, Bytes(archive.begin(), archive.begin() + static_cast<std::ptrdiff_t>(len)), tmp / "box/d");
    EXPECT_LT(r, 0) << len;
    EXPECT_FALSE(testutil::Exists(tmp / "payload.qzp")) << len;
    for (const std::string& f : testutil::Tree(tmp.path())) EXPECT_EQ(f.rfind("box/", 0), 0u) << len << ": " << f;
  }
}

TEST(ExpandArchive, ArgumentsAndArchivePath) {
  // A null archive or destination is refused by its own code, without a key or a callback.
  EXPECT_EQ(ExpandArchive(nullptr, "/tmp", nullptr, nullptr), kExpandNoArchive);
  EXPECT_EQ(ExpandArchive("x.qzp", nullptr, nullptr, nullptr), kExpandNoOutput);
  TempDir tmp;
  // Empty texts name nothing: the archive is neither opened nor deleted.
  // (Its key differs, so a reader that did run would stop before writing.)
  testutil::WriteAll(tmp / "kept.qzp", SealArchive(Body({{"x.txt", testutil::ToBytes("x")}}), "other"));
  EXPECT_EQ(ExpandArchive("", tmp.path().c_str(), nullptr, nullptr), kExpandNoArchive);
  EXPECT_EQ(ExpandArchive((tmp / "kept.qzp").c_str(), "", nullptr, nullptr), kExpandNoOutput);
  EXPECT_TRUE(testutil::Exists(tmp / "kept.qzp"));
  EXPECT_EQ(ExpandArchive((tmp / "missing.qzp").c_str(), (tmp / "d").c_str(), nullptr, nullptr), kExpandNoArchive);

  // A bare name is looked for in the current folder and gets ".qzp".
  Bytes archive = SealArchive(Body({{"x.txt", testutil::ToBytes("x")}}), nullptr);
  testutil::WriteAll(tmp / "pay.qzp", archive);
  char cwd[PATH_MAX];
  ASSERT_NE(::getcwd(cwd, sizeof cwd), nullptr);
  // The bare name "pay" is resolved in the current folder, so the test moves there and moves back
  // before any assertion can end it elsewhere.
  ASSERT_EQ(::chdir(tmp.path().c_str()), 0);
  int r = ExpandArchive("pay", (tmp / "d").c_str(), nullptr, nullptr);
  ASSERT_EQ(::chdir(cwd), 0);
  EXPECT_EQ(r, kExpandOk);
  EXPECT_EQ(testutil::ReadAll(tmp / "d/x.txt"), testutil::ToBytes("x"));
  EXPECT_FALSE(testutil::Exists(tmp / "pay.qzp"));
}

TEST(ExpandArchive, OutputThatCannotBeCreatedGivesMinus2) {
  TempDir tmp;
  ::mkdir((tmp / "d").c_str(), 0777);
  ::mkdir((tmp / "d/readme.txt").c_str(), 0777);  // a folder where the file goes
  // A folder where readme.txt must go cannot be replaced by a file, which is an output failure.
  EXPECT_EQ(Expand(tmp, SealArchive(Body(kProduct), kInstallerKey), tmp / "d"), kExpandNoOutput);

  // An entry named like the archive being read would be deleted with it
  // by the cleanup; it is refused instead of reported as written.
  TempDir here;
  Bytes body = Body({{"payload.qzp", testutil::ToBytes("inner")}});
  // Expanding into the folder that holds payload.qzp, with an entry of that name, would overwrite
  // the archive being read.
  EXPECT_EQ(Expand(here, SealArchive(body, kInstallerKey), here.path()), kExpandReplacesArchive);
  // The refused archive is still deleted, as after every run of ExpandArchive.
  EXPECT_FALSE(testutil::Exists(here / "payload.qzp"));
}

// Symlinks already inside the destination are never followed by an entry:
// not at a folder level (refused), not at the file itself (replaced).
TEST(ExpandArchive, SymlinksInsideTheDestinationLeadNowhere) {
  // Each case plants one link below d pointing into tmp/outside; the first two sit at a folder
  // level of the entry, the third at the entry's own name.
  struct Case {
    const char* link;  // below dest, pointing at tmp/outside
    const char* entry;
    int result;
  } cases[] = {
      {"sub", "sub\\evil.txt", kExpandNoOutput},
      {"a/b", "a\\b\\c\\evil.txt", kExpandNoOutput},
      {"evil.txt", "evil.txt", kExpandOk},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.entry);
    TempDir tmp;
    ::mkdir((tmp / "outside").c_str(), 0777);
    testutil::WriteAll(tmp / "outside/evil.txt", testutil::ToBytes("victim"));
    ::mkdir((tmp / "d").c_str(), 0777);
    ::mkdir((tmp / "d/a").c_str(), 0777);
    // Only the file-level case points at the file itself; the folder-level cases point at the
    // outside folder.
    std::string target = std::string(c.link) == "evil.txt" ? tmp / "outside/evil.txt" : tmp / "outside";
    ASSERT_EQ(::symlink(target.c_str(), (tmp / "d/" + c.link).c_str()), 0);
    EXPECT_EQ(Expand(tmp, SealArchive(Body({{c.entry, testutil::ToBytes("written")}}), kInstallerKey), tmp / "d"),
              c.result);
    // Nothing was added outside and the victim kept its text, whether the entry was refused or
    // written over the link.
    EXPECT_EQ(testutil::Tree(tmp / "outside"), std::vector<std::string>{"evil.txt"});
    EXPECT_EQ(testutil::ReadAll(tmp / "outside/evil.txt"), testutil::ToBytes("victim"));
  }
}

// A read or write failing in the unscramble pass is a file error, not a
// damaged archive: the file size limit stops the write-back at 20000.
TEST(ExpandArchive, FailureInTheUnscramblePassGivesMinus3) {
  TempDir tmp;
  // 60000 random bytes barely compress, so the archive stays well above the 20000-byte limit set
  // below.
  Bytes archive = SealArchive(Body({{"noise.bin", testutil::RandomBytes(60000, 3)}}), kInstallerKey);
  testutil::WriteAll(tmp / "payload.qzp", archive);
  struct rlimit old_limit;
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old_limit), 0);
  struct rlimit low = old_limit;
  low.rlim_cur = 20000;
  // With SIGXFSZ ignored, a write past the limit fails with an error instead of ending the
  // process.
  void (*old_handler)(int) = std::signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &low), 0);
  int r = ExpandArchive((tmp / "payload.qzp").c_str(), (tmp / "d").c_str(), kInstallerKey, nullptr);
  ::setrlimit(RLIMIT_FSIZE, &old_limit);
  std::signal(SIGXFSZ, old_handler);
  EXPECT_EQ(r, kExpandFileError);
  // The failure comes before any entry is written, so the destination is never created.
  EXPECT_FALSE(testutil::Exists(tmp / "d"));
}

// ---- expanding an archive the user keeps ---------------------------------

TEST(ExpandArchiveCopy, LeavesTheArchiveAndCreatesNothingWithoutOne) {
  TempDir tmp;
  Bytes archive = SealArchive(Body(kProduct), kInstallerKey);
  testutil::WriteAll(tmp / "p.qzp", archive);
  // The archive is named without ".qzp" and the destination ends in a backslash; the missing
  // folder "new" must be created.
  EXPECT_EQ(ExpandArchiveCopy((tmp / "p").c_str(), (tmp / "new/Topicor\\").c_str(), kInstallerKey, nullptr), kExpandOk);
  ExpectProduct(tmp / "new/Topicor");
  // Unlike ExpandArchive, the copy variant leaves the archive byte for byte as it was.
  EXPECT_EQ(testutil::ReadAll(tmp / "p.qzp"), archive);
  EXPECT_FALSE(testutil::Exists(tmp / "new/Topicor/tempfile.$$$"));

  EXPECT_EQ(ExpandArchiveCopy((tmp / "none.qzp").c_str(), (tmp / "x/y").c_str(), kInstallerKey, nullptr),
            kExpandNoArchive);
  // With no archive, not even the folder levels of the destination are created.
  EXPECT_FALSE(testutil::Exists(tmp / "x"));
}

// An archive lying in the destination is neither replaced by an entry of
// its name nor emptied by being its own work file.
TEST(ExpandArchiveCopy, AnArchiveInTheDestinationStays) {
  struct Case {
    const char* archive;
    const char* entry;
  } cases[] = {{"setup.qzp", "setup.qzp"}, {"tempfile.$$$", "other.txt"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.archive);
    TempDir tmp;
    Bytes archive = SealArchive(Body({{"first.txt", testutil::ToBytes("one")}, {c.entry, testutil::ToBytes("x")}}),
                                kInstallerKey);
    testutil::WriteAll(tmp / c.archive, archive);
    EXPECT_EQ(ExpandArchiveCopy((tmp / c.archive).c_str(), tmp.path().c_str(), kInstallerKey, nullptr),
              kExpandReplacesArchive);
    EXPECT_EQ(testutil::ReadAll(tmp / c.archive), archive);
    EXPECT_STREQ(ExpandResultText(kExpandReplacesArchive), "an entry would replace the archive being expanded");
  }
}

// ---- marker search and payload extraction -------------------------------

bool Find(const Bytes& file, std::uint64_t& offset) {
  // Writes the bytes to a file and searches it from its start with a read-only descriptor;
  // `offset` is set only as FindArchiveOffset sets it.
  TempDir tmp;
  testutil::WriteAll(tmp / "f", file);
  int fd = ::open((tmp / "f").c_str(), O_RDONLY);
  bool ok = FindArchiveOffset(fd, nullptr, offset);
  ::close(fd);
  return ok;
}

Bytes MarkerBytes() { return Bytes(ArchiveMarker().begin(), ArchiveMarker().end()); }

// Marker positions before, across and at the kCopyBlock boundaries, so the search must join the
// end of one block with the start of the next.
TEST(Marker, IsFoundAcrossBlockBoundaries) {
  for (std::size_t at : {std::size_t{0}, std::size_t{100}, kCopyBlock - 24, kCopyBlock - 23, kCopyBlock - 12,
                         kCopyBlock - 1, kCopyBlock, 2 * kCopyBlock - 24 - 5, 2 * kCopyBlock - 24 - 24 - 1}) {
    Bytes file(at, 'x');
    Bytes m = MarkerBytes();
    file.insert(file.end(), m.begin(), m.end());
    file.insert(file.end(), 3 * kCopyBlock, 'y');
    // A second marker later on does not count.
    file.insert(file.end(), m.begin(), m.end());
    std::uint64_t offset = 1;
    ASSERT_TRUE(Find(file, offset));
    // The offset is the byte just after the first marker: a marker at 100 gives 100 +
    // kMarkerLength.
    EXPECT_EQ(offset, at + kMarkerLength) << at;
  }
}

TEST(Marker, LowerCaseMarkerAndNoMarkerGiveOffsetZero) {
  // Starting at 1 proves that the calls below write 0, rather than leave the value alone.
  std::uint64_t offset = 1;
  Bytes lower(kMarkerStored, kMarkerStored + kMarkerLength);
  Bytes file = Cat({Bytes(kCopyBlock + 7, 'z'), lower, Bytes(100, 'z')});
  ASSERT_TRUE(Find(file, offset));
  // The stored lower-case form is not the marker, so no marker is found: the call succeeds with
  // offset 0.
  EXPECT_EQ(offset, 0u);
  ASSERT_TRUE(Find(Bytes(30, 'q'), offset));
  EXPECT_EQ(offset, 0u);
  ASSERT_TRUE(Find({}, offset));
  EXPECT_EQ(offset, 0u);

  // This test program carries the stored lower-case marker but never the
  // upper-case one.
  Bytes self = testutil::ReadAll("/proc/self/exe");
  EXPECT_NE(std::search(self.begin(), self.end(), lower.begin(), lower.end()), self.end());
  // The program's own file holds only the stored form, so the search in it finds no marker.
  ASSERT_TRUE(Find(self, offset));
  EXPECT_EQ(offset, 0u);
}

int g_pumps = 0;
// Counts the calls; extraction must never ask to close progress.
void CountPump(bool close_progress) {
  EXPECT_FALSE(close_progress);
  ++g_pumps;
}

TEST(ExtractPayload, FromAnInstallerFile) {
  TempDir tmp;
  // The marker straddles the first two 64 KiB blocks.
  Bytes installer = Cat({Bytes(kCopyBlock - 10, 0x90), MarkerBytes(), SealArchive(Body(kProduct), kInstallerKey)});
  testutil::WriteAll(tmp / "setup", installer);
  ::mkdir((tmp / "Topicor").c_str(), 0777);
  g_pumps = 0;
  EXPECT_TRUE(ExtractPayloadFrom((tmp / "setup").c_str(), (tmp / "Topicor").c_str(), CountPump));
  ExpectProduct(tmp / "Topicor");
  EXPECT_FALSE(testutil::Exists(tmp / "Topicor/tempfile.$$$"));
  // At least four pumps: during the marker search, during the copy and while expanding.
  EXPECT_GE(g_pumps, 4);  // search blocks, copy blocks, progress
  // Extraction reads the installer and leaves it unchanged, and removes its work file from the
  // destination.
  EXPECT_EQ(testutil::ReadAll(tmp / "setup"), installer);
}

TEST(ExtractPayload, FailuresLeaveNoWorkFile) {
  Bytes archive = SealArchive(Body(kProduct), kInstallerKey);
  Bytes damaged = Cat({Bytes(500, 1), MarkerBytes(), archive});
  // Byte 600 lies 100 bytes past the end of the filler, after the start of the marker.
  damaged[600] ^= 1;
  struct Case {
    const char* name;
    Bytes installer;
  } cases[] = {
      {"no marker", Cat({Bytes(500, 1), archive})},
      {"random bytes after the marker", Cat({Bytes(500, 1), MarkerBytes(), testutil::RandomBytes(3000, 8)})},
      {"damaged body", damaged},
      {"wrong key", Cat({Bytes(500, 1), MarkerBytes(), SealArchive(Body(kProduct), "other")})},
  };
  for (const Case& c : cases) {
    TempDir tmp;
    testutil::WriteAll(tmp / "setup", c.installer);
    ::mkdir((tmp / "dest").c_str(), 0777);
    EXPECT_FALSE(ExtractPayloadFrom((tmp / "setup").c_str(), (tmp / "dest").c_str(), nullptr)) << c.name;
    // Each failure leaves the destination empty: neither an entry nor the work file stays.
    EXPECT_EQ(testutil::Tree(tmp / "dest"), std::vector<std::string>{}) << c.name;
  }
}

TEST(ExtractPayload, WorkFileThatCannotBeCreatedGivesFalseWithoutTheReader) {
  TempDir tmp;
  testutil::WriteAll(tmp / "setup", Cat({Bytes(10, 1), MarkerBytes(), SealArchive(Body(kProduct), kInstallerKey)}));
  // The reader would create the missing folder levels; it must not run.
  EXPECT_FALSE(ExtractPayloadFrom((tmp / "setup").c_str(), (tmp / "missing").c_str(), nullptr));
  EXPECT_FALSE(testutil::Exists(tmp / "missing"));
  // No installer file at all also gives false, and no work file is left in the destination.
  EXPECT_FALSE(ExtractPayloadFrom((tmp / "no-setup").c_str(), tmp.path().c_str(), nullptr));
  EXPECT_FALSE(testutil::Exists(tmp / "tempfile.$$$"));
}

// A write that fails while an entry is decoded: the file size limit stops
// the output file at 40000 bytes (the archive itself stays far below it).
// The work file is made only as a plain file of its own: whatever was
// planted at its name (a link, a second name of another file, a folder)
// makes the extraction fail before anything is copied, and stays as it was.
TEST(ExtractPayload, WorkFileIsNeverALinkOrAnotherFile) {
  enum class Plant { Symlink, HardLink, Folder };
  for (Plant plant : {Plant::Symlink, Plant::HardLink, Plant::Folder}) {
    SCOPED_TRACE(static_cast<int>(plant));
    TempDir tmp;
    testutil::WriteAll(tmp / "setup", Cat({Bytes(10, 1), MarkerBytes(), SealArchive(Body(kProduct), kInstallerKey)}));
    testutil::WriteAll(tmp / "victim", testutil::ToBytes("keep me"));
    ::mkdir((tmp / "dest").c_str(), 0777);
    std::string work = tmp / "dest/tempfile.$$$";
    // Plants at the work file's name either a symlink or a second name of tmp/victim, or an empty
    // folder.
    int planted = plant == Plant::Symlink    ? ::symlink((tmp / "victim").c_str(), work.c_str())
                  : plant == Plant::HardLink ? ::link((tmp / "victim").c_str(), work.c_str())
                                             : ::mkdir(work.c_str(), 0777);
    ASSERT_EQ(planted, 0);
    EXPECT_FALSE(ExtractPayloadFrom((tmp / "setup").c_str(), (tmp / "dest").c_str(), nullptr));
    EXPECT_EQ(testutil::ReadAll(tmp / "victim"), testutil::ToBytes("keep me"));
    // The planted entry is kept, and it is the only thing in the destination.
    EXPECT_TRUE(testutil::Exists(work));
    EXPECT_EQ(testutil::Tree(tmp / "dest").size(), 1u);  // nothing was expanded
  }
}

TEST(ExpandArchive, WriteFailureWhileDecodingGivesMinus3) {
  TempDir tmp;
  // 100000 identical bytes compress to under 10000, so the archive itself fits the limit and only
  // the decoded file reaches it.
  Bytes archive = SealArchive(Body({{"big.txt", Bytes(100000, 'x')}}), kInstallerKey);
  ASSERT_LT(archive.size(), 10000u);
  struct rlimit old_limit;
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old_limit), 0);
  struct rlimit low = old_limit;
  low.rlim_cur = 40000;
  void (*old_handler)(int) = std::signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &low), 0);
  int r = Expand(tmp, archive, tmp / "d");
  ::setrlimit(RLIMIT_FSIZE, &old_limit);
  std::signal(SIGXFSZ, old_handler);
  EXPECT_EQ(r, kExpandFileError);
  EXPECT_FALSE(testutil::Exists(tmp / "payload.qzp"));
  // The decoded file is kept as far as the limit let it be written.
  EXPECT_EQ(testutil::ReadAll(tmp / "d/big.txt").size(), 40000u);  // stays as far as written
}

// Time stamps are local time: in a zone 3 hours east of UTC the same DOS
// stamp is an instant 3 hours earlier than read as UTC.
TEST(DosTime, IsReadInTheLocalZone) {
  // The caller's TZ is saved, so the environment and the zone can be put back after the
  // conversion.
  const char* old_tz = std::getenv("TZ");
  std::string saved = old_tz ? old_tz : "";
  ::setenv("TZ", "QST-3", 1);
  ::tzset();
  std::time_t t = 0;
  bool ok = DosTimeToUnix(kStamp, t);
  // Converted back while TZ is still QST-3, so both directions use the same zone.
  std::uint32_t back = UnixToDosTime(t);
  if (old_tz) {
    ::setenv("TZ", saved.c_str(), 1);
  } else {
    ::unsetenv("TZ");
  }
  ::tzset();
  ASSERT_TRUE(ok);
  struct tm utc {};
  // kStamp holds year 21 after 1980, month 7, day 15, 13:45 and fifteen 2-second units; in struct
  // tm that is year 101 after 1900 and month 6 counted from 0.
  utc.tm_year = 101, utc.tm_mon = 6, utc.tm_mday = 15, utc.tm_hour = 13, utc.tm_min = 45, utc.tm_sec = 30;
  // timegm reads 13:45:30 as UTC; in a zone 3 hours east of UTC the same wall time is 10:45:30
  // UTC, 10800 seconds earlier.
  EXPECT_EQ(t, ::timegm(&utc) - 3 * 3600);
  EXPECT_EQ(back, kStamp);
}

TEST(DosTime, ConvertsBothWaysInLocalTime) {
  std::time_t t;
  ASSERT_TRUE(DosTimeToUnix(kStamp, t));
  EXPECT_EQ(UnixToDosTime(t), kStamp);
  // A zero stamp has month 0 and day 0, which no date has, so the conversion fails.
  EXPECT_FALSE(DosTimeToUnix(0, t));                                   // month 0, day 0
  // Year 21, month 13, day 1, time 0: only the month is out of range.
  EXPECT_FALSE(DosTimeToUnix(((21u << 9 | 13u << 5 | 1u) << 16), t));  // month 13
}

}  // namespace
}  // namespace qsetup
