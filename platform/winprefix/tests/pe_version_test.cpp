// The version reader against images from the testing writer, and against
// files that are cut short or point outside themselves.
#include <gtest/gtest.h>

#include <fstream>

#include "platform/winprefix/winprefix.h"
#include "testing/pe_file.h"
#include "testing/temp_dir.h"

namespace wp = plat::winprefix;

namespace {

// Writes the string as raw bytes and replaces any earlier file at path. The stream is a temporary,
// so it is flushed and closed before the statement ends, and the next read sees the whole content.
void write_bytes(const std::string& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

// Every call writes to the same name, x.dll, inside dir, so each case's bytes overwrite the
// previous case's bytes before the reader runs.
std::optional<wp::FileVersion> version_of_bytes(const fixture::TempDir& dir, const std::string& bytes) {
  write_bytes(dir / "x.dll", bytes);
  return wp::read_file_version(dir / "x.dll");
}

// Stores v little-endian at offset at: for v = 0x00340010 the four bytes become 10 00 34 00. The
// caller must keep at + 4 within b, because operator[] does no range check.
void put32(std::string& b, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + static_cast<std::size_t>(i)] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

}  // namespace

TEST(PeVersion, ReadsTheFixedFileVersionTheWriterPutThere) {
  fixture::TempDir dir;
  // The cases cover all zeros, the largest value a 16-bit part can hold, and two ordinary
  // versions.
  const fixture::PeVersion cases[] = {{4, 71, 1712, 5}, {0, 0, 0, 0}, {65535, 65535, 65535, 65535}, {5, 0, 2900, 2180}};
  for (const fixture::PeVersion& v : cases) {
    fixture::PeImage image;
    image.file_version = v;
    image.product_version = {9, 9, 9, 9};  // must not be the one read
    image.filler = std::string(3000, 'x');
    ASSERT_TRUE(fixture::write_pe_file(dir / "lib.dll", image));
    const std::optional<wp::FileVersion> got = wp::read_file_version(dir / "lib.dll");
    ASSERT_TRUE(got.has_value()) << v.major << "." << v.minor;
    EXPECT_EQ(got->ms, v.ms());
    EXPECT_EQ(got->ls, v.ls());
  }
}

// Each input must give an empty optional rather than an error: a valid image with no version
// resource, text with no MZ, an empty file, a path that does not exist, and a folder.
TEST(PeVersion, NoVersionForFilesWithoutOne) {
  fixture::TempDir dir;
  fixture::PeImage bare;
  bare.resource = fixture::VersionResource::Absent;
  EXPECT_FALSE(version_of_bytes(dir, fixture::pe_image(bare)));
  EXPECT_FALSE(version_of_bytes(dir, "just some text, no MZ at all"));
  EXPECT_FALSE(version_of_bytes(dir, ""));
  EXPECT_FALSE(wp::read_file_version(dir / "missing.dll"));
  EXPECT_FALSE(wp::read_file_version(dir.path()));  // a folder
}

TEST(PeVersion, ImagesCutShortAtAnyLengthGiveNoVersionAndNoCrash) {
  fixture::TempDir dir;
  fixture::PeImage image;
  image.file_version = {4, 71, 1712, 5};
  const std::string whole = fixture::pe_image(image);
  // The version block ends well before the padded section does; every cut
  // inside the headers and the resource tree must be refused.
  for (std::size_t cut = 0; cut < 0x200 + 0x58 + 40; cut += 7) {
    EXPECT_FALSE(version_of_bytes(dir, whole.substr(0, cut))) << "cut at " << cut;
  }
}

TEST(PeVersion, OffsetsPointingOutsideTheFileAreRefused) {
  fixture::TempDir dir;
  fixture::PeImage image;
  image.file_version = {1, 2, 3, 4};
  const std::string good = fixture::pe_image(image);
  // The unpatched image must read first, so each later refusal comes from the one field that was
  // changed.
  ASSERT_TRUE(version_of_bytes(dir, good));
  struct Case {
    const char* what;
    std::size_t at;
    std::uint32_t value;
  };
  // Offsets of the fields in the writer's layout: PE header at 0x40,
  // optional header at 0x58, section table at 0x138, resources at 0x200.
  const Case cases[] = {
      {"PE header offset past the end", 0x3C, 0xFFFFFFF0},
      {"resource directory RVA in no section", 0x58 + 96 + 16, 0x9000},
      {"section raw data past the end", 0x138 + 20, 0x7FFFFFF0},
      {"huge entry count in the root directory", 0x200 + 12, 0xFFFFFFFF},
      {"subdirectory offset past the section", 0x200 + 20, 0x8000FFF0},
      {"data entry RVA outside", 0x200 + 72, 0x00FF0000},
      {"data size past the section", 0x200 + 76, 0x00100000},
      {"version block length too short", 0x200 + 88, 0x00340010},
  };
  // Each case patches a fresh copy of good, so only one field is wrong at a time.
  for (const Case& c : cases) {
    std::string bad = good;
    put32(bad, c.at, c.value);
    EXPECT_FALSE(version_of_bytes(dir, bad)) << c.what;
  }
}

TEST(PeVersion, ParsesDottedVersions) {
  struct Case {
    const char* text;
    bool ok;
    fixture::PeVersion v;
  };
  const Case cases[] = {
      {"4.71.1712.5", true, {4, 71, 1712, 5}},
      {"4.71", true, {4, 71, 0, 0}},
      {"7", true, {7, 0, 0, 0}},
      {"65536.0.0.0", false, {}},
      {"1.2.3.4.5", false, {}},
      {"1..2", false, {}},
      {"", false, {}},
      {"a.b", false, {}},
      {"1.2.", false, {}},
  };
  for (const Case& c : cases) {
    fixture::PeVersion v;
    EXPECT_EQ(fixture::parse_pe_version(c.text, v), c.ok) << c.text;
    // A refused text sets no expectation for v, so its contents are not checked.
    if (!c.ok) continue;
    EXPECT_EQ(v.ms(), c.v.ms()) << c.text;
    EXPECT_EQ(v.ls(), c.v.ls()) << c.text;
  }
}
