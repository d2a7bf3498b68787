/*
 * Exercises the project codec: EncodeProject turns a ProjectData into bytes made of
 * length-prefixed texts, and DecodeProject reads them back into a project only when the whole
 * input parses. The file wrappers add disk reads and writes that report readable error texts.
 * Sample builds one project that uses the longer length forms, a full keyword set and an unlisted
 * slot. The tests compare projects through ProjectTexts, the flat list of texts a project is
 * written as, and ProjectFromTexts maps such texts back to fields, checking category texts on the
 * way.
 */
#include "listblast/engine/project_file.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "listblast/tests/test_files.h"

namespace listblast {
namespace {

using test::Slurp;
using test::TempDir;

// Slots 1 and 2 are never touched, and slot 4 gets a URL but is never marked in use; the 300- and
// 70000-character texts push the address and the description past one-byte lengths, so a round
// trip covers the longer prefixes.
ProjectData Sample() {
  ProjectData p;
  p.pers = PersProp::NewProject();
  p.pers.first = "Ann";
  p.pers.email = "ann@x.example";
  p.pers.address = std::string(300, 'a');  // 16-bit length
  CURLProp& s0 = p.slots[0].prop;
  s0.url = "http://one.example/";
  s0.title = "One";
  for (int k = 0; k < kKeywordCount; ++k) s0.keywords[static_cast<std::size_t>(k)] = "kw" + std::to_string(k + 1);
  p.slots[0].desc.category = 13;
  p.slots[0].desc.description = std::string(70000, 'd');  // 32-bit length
  p.slots[0].in_use = true;
  CURLProp& s3 = p.slots[3].prop;
  s3.url = "http://four.example/";
  p.slots[3].desc.category = 0;
  s3.password = "pw";
  p.slots[3].in_use = true;
  p.slots[4].prop.url = "HTTP://";  // left at the shown default: written empty
  return p;
}

TEST(ProjectFile, WriteThenReadGivesTheSameTexts) {
  ProjectData p = Sample();
  std::string bytes = EncodeProject(p);
  ProjectData back;
  std::string err;
  ASSERT_TRUE(DecodeProject(bytes, back, err)) << err;
  EXPECT_EQ(ProjectTexts(back), ProjectTexts(p));
  // 91 is the number of texts one project becomes; slot category texts sit 16 apart in that list,
  // at indexes 25, 41 and 57 in the category test below.
  EXPECT_EQ(ProjectTexts(p).size(), 91u);
  // Slots 0 and 3 listed, 1, 2 and 4 free ("http://" was written empty).
  EXPECT_TRUE(back.slots[0].in_use);
  EXPECT_FALSE(back.slots[1].in_use);
  EXPECT_FALSE(back.slots[2].in_use);
  EXPECT_TRUE(back.slots[3].in_use);
  EXPECT_FALSE(back.slots[4].in_use);
  EXPECT_EQ(back.slots[4].prop.url, "");
  EXPECT_EQ(back.slots[0].prop.keywords[9], "kw10");
  EXPECT_EQ(back.slots[0].desc.category, 13);
  EXPECT_EQ(back.slots[0].desc.description.size(), 70000u);
}

TEST(ProjectFile, LengthPrefixForms) {
  struct Case {
    std::size_t length;
    std::string prefix;
  };
  // Lengths on either side of each change of prefix form (254 and 255, 65533 and 65534); each
  // output must be the prefix plus the raw text, and ReadText must read the same length back.
  std::vector<Case> cases = {
      {0, std::string(1, '\0')},
      {254, "\xFE"},
      {255, std::string("\xFF\xFF\x00", 3)},
      {65533, "\xFF\xFD\xFF"},
      {65534, std::string("\xFF\xFF\xFF\xFE\xFF\x00\x00", 7)},
  };
  for (const Case& c : cases) {
    std::string out;
    AppendText(out, std::string(c.length, 'x'));
    EXPECT_EQ(out.substr(0, c.prefix.size()), c.prefix) << c.length;
    EXPECT_EQ(out.size(), c.prefix.size() + c.length) << c.length;
    std::size_t pos = 0;
    std::string t;
    ASSERT_TRUE(ReadText(out, pos, t));
    EXPECT_EQ(t.size(), c.length);
  }
}

TEST(ProjectFile, EveryCutIsRefusedAndLeavesTheProjectAlone) {
  std::string bytes = EncodeProject(Sample());
  ProjectData untouched = Sample();
  // The changed first name makes any field that a failed decode half-wrote show up in the
  // comparison below.
  untouched.pers.first = "kept";
  // Every cut of the short header part, and a sample of cuts through the long texts.
  for (std::size_t cut = 0; cut < bytes.size(); cut += (cut < 2000 ? 1 : 997)) {
    // Cuts 0 to 1999 are tried one by one, then every 997th byte (2000, 2997, 3994, ...) through
    // the 70000-byte description, which keeps the loop short.
    ProjectData p = untouched;
    std::string err;
    EXPECT_FALSE(DecodeProject(bytes.substr(0, cut), p, err)) << cut;
    EXPECT_FALSE(err.empty());
    EXPECT_EQ(p, untouched) << cut;
  }
  // A small project, cut at every byte.
  ProjectData small = Sample();
  small.slots[0].desc.description = "short";
  std::string small_bytes = EncodeProject(small);
  for (std::size_t cut = 0; cut < small_bytes.size(); ++cut) {
    ProjectData p = untouched;
    std::string err;
    EXPECT_FALSE(DecodeProject(small_bytes.substr(0, cut), p, err)) << cut;
    EXPECT_EQ(p, untouched) << cut;
  }
  // A broken 32-bit length far past the end.
  std::string broken(1, '\x03');
  // A one-byte length of 3 followed by "abc" is a valid first text, so the failure lands in the
  // second text and the message must name it.
  broken += "abc";
  broken += std::string("\xFF\xFF\xFF\xFF\xFF\xFF\x7F", 7);
  ProjectData p = untouched;
  std::string err;
  EXPECT_FALSE(DecodeProject(broken, p, err));
  EXPECT_NE(err.find("text 2"), std::string::npos) << err;
  EXPECT_EQ(p, untouched);
}

TEST(ProjectFile, FilesOnDisk) {
  TempDir dir;
  std::string path = dir.file("site.lbl");
  std::string err;
  ASSERT_TRUE(WriteProjectFile(path, Sample(), err)) << err;
  ProjectData back;
  ASSERT_TRUE(ReadProjectFile(path, back, err)) << err;
  EXPECT_EQ(ProjectTexts(back), ProjectTexts(Sample()));

  ProjectData p;
  EXPECT_FALSE(ReadProjectFile(dir.file("missing.lbl"), p, err));
  // The missing-file text must match exactly, two spaces included.
  EXPECT_EQ(err, "Error:  File Not Found");

  // A short file is refused with a message naming it.
  std::string good = Slurp(path);
  { std::ofstream(dir.file("short.lbl"), std::ios::binary) << good.substr(0, 40); }
  // 40 bytes of a good file is a cut like those above; the error text must carry the file name.
  EXPECT_FALSE(ReadProjectFile(dir.file("short.lbl"), p, err));
  EXPECT_NE(err.find("short.lbl"), std::string::npos);

  // A write that cannot happen leaves the existing file as it was.
  EXPECT_FALSE(WriteProjectFile(dir.file("no/such/dir/x.lbl"), Sample(), err));
  EXPECT_FALSE(err.empty());
  // site.lbl is read again to show that the failed write to another folder changed nothing in it.
  EXPECT_EQ(Slurp(path), good);
}

TEST(ProjectFile, OddCategoryTextReadsAsDefault) {
  std::vector<std::string> texts = ProjectTexts(ProjectData());
  // "x" is not a number and 14 is out of range, so both fall back to kDefaultCategory; 12 is kept,
  // as 13 is in the round trip above.
  texts[25] = "x";   // slot 0 category
  texts[41] = "14";  // slot 1
  texts[57] = "12";  // slot 2
  ProjectData p = ProjectFromTexts(texts);
  EXPECT_EQ(p.slots[0].desc.category, kDefaultCategory);
  EXPECT_EQ(p.slots[1].desc.category, kDefaultCategory);
  EXPECT_EQ(p.slots[2].desc.category, 12);
}

}  // namespace
}  // namespace listblast
