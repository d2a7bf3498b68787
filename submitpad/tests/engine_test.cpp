// The engine list, its backup and the editor's files; site profiles and
// the open / save / save as commands, on real files in a fresh folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "submitpad/engine/engine_list.h"
#include "submitpad/engine/profile.h"
#include "submitpad/engine/textfile.h"
#include "testing/temp_dir.h"

namespace submitpad {
namespace {

// Binary mode keeps every CR and LF byte, so the tests can compare line breaks exactly. A missing
// file gives an empty string.
std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}
// Writes exactly the given bytes, replacing any earlier content, with no line-break translation.
void Put(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

// 27 lines, slot k named "Engine k" with addresses hk.example and
// ak.example/add, joined by `eol`.
std::string EngineLines(const std::string& eol) {
  std::string text;
  for (int k = 1; k <= kSlotCount; ++k) {
    const std::string n = std::to_string(k);
    // For k = 1 with eol "\n" this adds "Engine 1\nh1.example\na1.example/add\n".
    text += "Engine " + n + eol + "h" + n + ".example" + eol + "a" + n + ".example/add" + eol;
  }
  return text;
}

TEST(TextFile, EveryBreakBecomesCrLf) {
  struct Case {
    std::string in, out;
  } cases[] = {
      {"a\rb\nc\r\nd", "a\r\nb\r\nc\r\nd"},
      {"a\n\nb\r\r", "a\r\n\r\nb\r\n\r\n"},
      {"\r\n\r\n", "\r\n\r\n"},
      {"", ""},
      {"no break", "no break"},
  };
  // A lone CR, a lone LF and a CR LF each become exactly one CR LF, so "\r\r" gives two breaks. An
  // existing CR LF is not doubled.
  for (const Case& c : cases) EXPECT_EQ(NormaliseLineBreaks(c.in), c.out) << c.in;
}

TEST(TextFile, ValuesRunToTheNextCrAndAShortTextRunsOut) {
  const std::string text = "one\r\ntwo";
  std::size_t p = 0;
  // ReadValue stops at the CR and leaves p on it: 3 for "one".
  EXPECT_EQ(ReadValue(text, p), "one");
  EXPECT_EQ(p, 3u);
  SkipLineEnd(text, p, LineEnd::CrLf);
  EXPECT_EQ(ReadValue(text, p), "two");
  // Running past the end is not an error. p stays at the text's size, and any later ReadValue
  // gives "".
  SkipLineEnd(text, p, LineEnd::CrLf);
  EXPECT_EQ(p, text.size());
  EXPECT_EQ(ReadValue(text, p), "");
  EXPECT_EQ(p, text.size());
}

TEST(EngineList, SlotsAreReadByPositionWithTheSchemeInFront) {
  for (const std::string eol : {"\r\n", "\n", "\r"}) {
    // The three break styles are all normalised before parsing, so the parser only ever sees CR
    // LF. The line after the 27 slot lines is ignored.
    const EngineEntries e = ParseEngineList(NormaliseLineBreaks(EngineLines(eol) + "extra line" + eol));
    EXPECT_EQ(e[0].name, "Engine 1");
    EXPECT_EQ(e[0].home_url, "http://h1.example");
    EXPECT_EQ(e[0].add_url, "http://a1.example/add");
    EXPECT_EQ(e[8].name, "Engine 9");
    EXPECT_EQ(e[8].add_url, "http://a9.example/add");
  }
}

TEST(EngineList, EmptyLinesAndAShortFileGiveEmptyValues) {
  // Slot 1's name and slot 2's home page are empty lines; the file ends
  // after slot 3's name, whose line has no break.
  const EngineEntries e = ParseEngineList(NormaliseLineBreaks("\nh1\na1\nTwo\n\na2\nThree"));
  EXPECT_EQ(e[0].name, "");
  EXPECT_EQ(e[0].home_url, "http://h1");
  EXPECT_EQ(e[1].home_url, "http://");
  EXPECT_EQ(e[1].add_url, "http://a2");
  EXPECT_EQ(e[2].name, "Three");
  EXPECT_EQ(e[2].home_url, "http://");
  // Slots the file never reaches get an empty name and bare schemes.
  for (std::size_t k = 3; k < e.size(); ++k) {
    EXPECT_EQ(e[k].name, "");
    EXPECT_EQ(e[k].home_url, "http://");
    EXPECT_EQ(e[k].add_url, "http://");
  }
  // Empty text still yields all nine slots.
  EXPECT_EQ(ParseEngineList("")[4].add_url, "http://");
  // DefaultEntries is not the same as parsing empty text. Slot 6 has a name but a bare-scheme home
  // page.
  EXPECT_EQ(DefaultEntries()[5].name, "Planet S.");
  EXPECT_EQ(DefaultEntries()[5].home_url, "http://");
}

TEST(EngineList, EveryStartRewritesTheBackupFromTheNormalisedList) {
  fixture::TempDir dir;
  Put(dir / kEngineListFile, EngineLines("\n") + "kept\n");
  Put(dir / kBackupFile, "an older backup");
  std::string error;
  // LoadEngineList returns the list text normalised to CR LF and replaces an older backup with
  // that text. spde.ini itself is left in its original LF form.
  std::optional<EngineList> list = LoadEngineList(dir.path(), error);
  ASSERT_TRUE(list) << error;
  EXPECT_EQ(list->text, EngineLines("\r\n") + "kept\r\n");
  EXPECT_EQ(Slurp(dir / kBackupFile), list->text);
  EXPECT_EQ(Slurp(dir / kEngineListFile), EngineLines("\n") + "kept\n") << "the list itself is not rewritten";
  EXPECT_EQ(list->entries[3].name, "Engine 4");
}

TEST(EngineList, AListThatCannotBeReadOrABackupThatCannotBeWrittenFails) {
  fixture::TempDir dir;
  std::string error;
  // With no list there is nothing to back up, so the load fails before writing spdebk.ini.
  EXPECT_FALSE(LoadEngineList(dir.path(), error));
  EXPECT_NE(error.find("Cannot open file \"" + (dir / kEngineListFile) + "\""), std::string::npos) << error;
  EXPECT_FALSE(std::filesystem::exists(dir / kBackupFile));

  Put(dir / kEngineListFile, EngineLines("\r\n"));
  // A directory at the backup's path makes the backup write fail, so the whole load fails even
  // though the list was read.
  std::filesystem::create_directory(dir / kBackupFile);  // cannot be replaced by a file
  error.clear();
  EXPECT_FALSE(LoadEngineList(dir.path(), error));
  EXPECT_NE(error.find("Cannot create file \"" + (dir / kBackupFile) + "\""), std::string::npos) << error;
}

TEST(EngineList, LoadBackupThenSaveChangesRestoresTheListOfThisStart) {
  fixture::TempDir dir;
  Put(dir / kEngineListFile, EngineLines("\n"));
  std::string error;
  // This load writes the backup of this start. The editor then overwrites the list with other
  // text.
  ASSERT_TRUE(LoadEngineList(dir.path(), error)) << error;
  std::optional<std::string> editor = LoadEditorText(dir.path(), error);
  ASSERT_TRUE(editor) << error;
  ASSERT_TRUE(SaveEditorText(dir.path(), "Mangled\r\n", error)) << error;
  EXPECT_EQ(Slurp(dir / kEngineListFile), "Mangled\r\n");

  std::optional<std::string> backup = LoadBackup(dir.path(), error);
  ASSERT_TRUE(backup) << error;
  ASSERT_TRUE(SaveEditorText(dir.path(), *backup, error)) << error;
  // Restoring gives the CR LF form of the list, not the LF bytes it first had, because the backup
  // holds the normalised text.
  EXPECT_EQ(Slurp(dir / kEngineListFile), EngineLines("\r\n"));
}

TEST(EngineList, AFailedSaveKeepsTheOldListAndLeavesNoTemporaryFile) {
  fixture::TempDir dir;
  Put(dir / kEngineListFile, "old\r\n");
  // The fault hook fails every write whose path contains the list's name. It is reset right after
  // so that later tests write normally.
  SetWriteFaultForTests([](const std::string& path) { return path.find(kEngineListFile) != std::string::npos; });
  std::string error;
  EXPECT_FALSE(SaveEditorText(dir.path(), "new text that is long\r\n", error));
  SetWriteFaultForTests(nullptr);
  EXPECT_NE(error.find("Cannot create file"), std::string::npos) << error;
  EXPECT_EQ(Slurp(dir / kEngineListFile), "old\r\n");
  // The folder still holds only spde.ini with its old bytes, so the failed save left no other file
  // behind.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
}

// The fields are in profile order: name, surname, e-mail, title, url, keywords, description. The
// last field holds bytes outside ASCII, which must round-trip unchanged.
SiteProfile Sample() {
  SiteProfile p;
  p.fields = {"Ann",
              "Lee",
              "ann@example.org",
              "Ann's Garden",
              "www.example.org/garden",
              "roses, tulips",
              "A garden \xe9t\xe9 diary"};
  return p;
}

TEST(Profile, SaveAsWritesTheSevenTextsEachEndedByOneCrAndOpenReadsThemBack) {
  fixture::TempDir dir;
  ProfileSession s;
  std::string error;
  std::optional<SiteProfile> back = s.SaveAs(dir / "site.spd", Sample(), error);
  ASSERT_TRUE(back) << error;
  EXPECT_EQ(*back, Sample());
  // Each field is ended by a single CR with no LF, including the last. So seven fields give seven
  // CRs.
  EXPECT_EQ(
      Slurp(dir / "site.spd"),
      "Ann\rLee\rann@example.org\rAnn's Garden\rwww.example.org/garden\rroses, tulips\rA garden \xe9t\xe9 diary\r");
  EXPECT_EQ(s.file_label(), dir / "site.spd");
  // Save as changes only the label. A later Save still goes to the file of the latest Open.
  EXPECT_EQ(s.opened_file(), "") << "save as does not change the opened file";

  ProfileSession other;
  std::optional<SiteProfile> read = other.Open(dir / "site.spd", error);
  ASSERT_TRUE(read) << error;
  EXPECT_EQ(*read, Sample());
}

TEST(Profile, CrLfLfAndCrFilesReadTheSameAndEmptyFieldsRoundTrip) {
  for (const std::string eol : {"\r", "\n", "\r\n"}) {
    // With eol "\r\n" each pair counts as one break, not two, so all three forms give the same
    // seven fields.
    const std::string bytes = "Ann" + eol + eol + "e" + eol + eol + eol + "k" + eol + eol;
    SiteProfile p = ParseProfileFile(bytes);
    EXPECT_EQ(p.fields, (std::array<std::string, kFieldCount>{"Ann", "", "e", "", "", "k", ""}))
        << static_cast<int>(eol.size());
  }
  SiteProfile empty;
  // An empty profile is seven bare CRs, and parsing them gives the empty profile back.
  EXPECT_EQ(BuildProfileText(empty), std::string(kFieldCount, '\r'));
  EXPECT_EQ(ParseProfileFile(BuildProfileText(empty)), empty);
  // A file with fewer lines gives empty fields for the rest.
  EXPECT_EQ(ParseProfileFile("Ann\nLee").fields[1], "Lee");
  EXPECT_EQ(ParseProfileFile("Ann\nLee").fields[6], "");
}

TEST(Profile, SaveWritesOnlyToTheFileOfTheLatestOpen) {
  fixture::TempDir dir;
  ProfileSession s;
  std::string error;
  // Save with nothing opened writes no file at all.
  EXPECT_EQ(s.Save(Sample(), error), ProfileSession::SaveResult::NoFileOpened);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 0);

  Put(dir / "a.spd", "A\nB\n");
  ASSERT_TRUE(s.Open(dir / "a.spd", error)) << error;
  ASSERT_TRUE(s.SaveAs(dir / "b.spd", Sample(), error)) << error;
  EXPECT_EQ(s.file_label(), dir / "b.spd");
  SiteProfile changed = Sample();
  changed[Field::Surname] = "Park";
  EXPECT_EQ(s.Save(changed, error), ProfileSession::SaveResult::Saved) << error;
  // The Save went to a.spd, opened earlier, and not to b.spd from the later save as. The save
  // dialog also offers a.spd.
  EXPECT_EQ(ParseProfileFile(Slurp(dir / "a.spd")), changed);
  EXPECT_EQ(ParseProfileFile(Slurp(dir / "b.spd")), Sample());
  EXPECT_EQ(s.save_dialog_name(), dir / "a.spd");
}

TEST(Profile, AnUnreadableOpenStillBecomesTheOpenedFileAndKeepsTheLabel) {
  fixture::TempDir dir;
  ProfileSession s;
  std::string error;
  EXPECT_FALSE(s.Open(dir / "missing.spd", error));
  EXPECT_NE(error.find("Cannot open file \"" + (dir / "missing.spd") + "\""), std::string::npos) << error;
  EXPECT_EQ(s.file_label(), kNoFileLabel);
  // Even an Open that could not read its file becomes the opened file. A later Save then creates
  // it, while the label stays kNoFileLabel.
  EXPECT_EQ(s.opened_file(), dir / "missing.spd");
  EXPECT_EQ(s.Save(Sample(), error), ProfileSession::SaveResult::Saved) << error;
  EXPECT_EQ(ParseProfileFile(Slurp(dir / "missing.spd")), Sample());

  EXPECT_FALSE(s.SaveAs(dir / "no/such/folder/x.spd", Sample(), error));
  EXPECT_NE(error.find("Cannot create file"), std::string::npos) << error;
  // A failed save as leaves the label as it was.
  EXPECT_EQ(s.file_label(), kNoFileLabel);
}

}  // namespace
}  // namespace submitpad
