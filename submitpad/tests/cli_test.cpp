// The command line, run as a program in a data folder: --engines, --copy,
// a ui-script through the forms, and the shipped data files.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "submitpad/engine/engine_list.h"
#include "submitpad/engine/profile.h"
#include "submitpad/engine/textfile.h"
#include "testing/program.h"
#include "testing/temp_dir.h"

namespace submitpad {
namespace {

using fixture::output_lines;
using Outcome = fixture::ProgramOutcome;

// The SUBMITPAD_DATA macro names the folder of shipped data files. The tests copy spde.ini and
// example.spd from it, or read them there directly.
const std::string kData = SUBMITPAD_DATA;

// A folder holding the shipped engine list and example profile.
struct Folder {
  // Each test gets its own copies of the engine list and example profile in a fresh temporary
  // folder. Anything the program writes, such as the spdebk.ini backup, lands there and never in
  // the data folder.
  Folder() {
    for (const char* name : {kEngineListFile, "example.spd"})
      std::filesystem::copy_file(kData + "/" + name, dir / name);
  }
  // The program runs with the temporary folder as its working directory. The engine list is read
  // from the current folder, and a relative --profile path is found there too.
  Outcome Run(const std::vector<std::string>& args) const {
    fixture::ProgramOptions o;
    o.cwd = dir.path();
    return fixture::run_program(SUBMITPAD_BIN, args, o);
  }
  fixture::TempDir dir;
};

TEST(CommandLine, EnginesListsTheNineShippedSlotsWithBothAddresses) {
  Folder f;
  Outcome r = f.Run({"--engines"});
  ASSERT_EQ(r.status, 0) << r.err;
  const std::vector<std::string> lines = output_lines(r.out);
  ASSERT_EQ(lines.size(), 9u);
  EXPECT_EQ(lines[0], "1\tGoogle\thttp://www.google.com\thttp://search.google.com/search-console");
  EXPECT_EQ(lines[1], "2\tBing\thttp://www.bing.com\thttp://www.bing.com/webmasters");
  // Listing only reads the list; the backup is written when the window starts, as
  // AScriptDrivesTheForms checks.
  EXPECT_FALSE(std::filesystem::exists(f.dir / kBackupFile)) << "listing does not write the backup";
}

TEST(CommandLine, CopyPrintsWhatTheCopyButtonCopies) {
  Folder f;
  struct Case {
    std::string field, out;
  } cases[] = {{"name", "Ann"},
               {"e-mail", "ann@example.org"},
               {"url", "www.example.org/roses"},
               {"http://+url ", "http://www.example.org/roses"},
               {"http://+url", "http://www.example.org/roses"},
               {"keywords", "roses, old roses, garden, pruning, rose care"}};
  for (const Case& c : cases) {
    Outcome r = f.Run({"--copy", c.field, "--profile", "example.spd"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, c.out + "\n") << c.field;
  }
  // Exit statuses: 1 for a field that names no copy button, 1 for an unreadable profile, 2 for
  // --copy without --profile, and 2 for two jobs at once.
  EXPECT_EQ(f.Run({"--copy", "phone", "--profile", "example.spd"}).status, 1);
  Outcome missing = f.Run({"--copy", "name", "--profile", "none.spd"});
  EXPECT_EQ(missing.status, 1);
  EXPECT_NE(missing.err.find("Cannot open file \"none.spd\""), std::string::npos) << missing.err;
  EXPECT_EQ(f.Run({"--copy", "name"}).status, 2);
  EXPECT_EQ(f.Run({"--engines", "--copy", "name", "--profile", "example.spd"}).status, 2);
}

TEST(CommandLine, TheShippedFilesAreNineFullSlotsAndASevenFieldProfile) {
  std::string error;
  std::optional<std::string> list = ReadWholeFile(kData + "/" + kEngineListFile, error);
  ASSERT_TRUE(list) << error;
  EXPECT_EQ(NormaliseLineBreaks(*list), *list) << "CR LF throughout";
  for (const EngineEntry& e : ParseEngineList(*list)) {
    EXPECT_FALSE(e.name.empty());
    EXPECT_GT(e.home_url.size(), std::string(kScheme).size());
    EXPECT_GT(e.add_url.size(), std::string(kScheme).size());
    EXPECT_EQ(e.add_url.find("http://http"), std::string::npos);
  }
  std::optional<std::string> profile = ReadWholeFile(kData + "/example.spd", error);
  ASSERT_TRUE(profile) << error;
  // Building the parsed profile gives back the exact bytes, so example.spd is already in the
  // seven-CR-ended-fields form that BuildProfileText writes.
  EXPECT_EQ(BuildProfileText(ParseProfileFile(*profile)), *profile);
}

TEST(CommandLine, AScriptDrivesTheForms) {
  Folder f;
  std::ofstream(f.dir / "copy.script") << "window TForm1\n"
                                          "click Button20\n"
                                          "window TForm2\n"
                                          "type Edit2 \"www.example.org\"\n"
                                          "click Button1\n"
                                          "window TForm1\n"
                                          "click Button30\n"
                                          "click Button35\n"
                                          "click Button1\n";
  Outcome r = f.Run({"--ui-script", "copy.script"});
  EXPECT_EQ(r.status, 2) << "the last line clicks a disabled button";
  EXPECT_NE(r.out.find("clipboard \"http://www.example.org\""), std::string::npos) << r.out;
  EXPECT_NE(r.err.find("script:9:"), std::string::npos) << r.err;

  // Button2 is slot 1's home-page button and Button22 is Save with no file opened, which gives a
  // message. Button29 exits, so the script reaches its end with status 0.
  std::ofstream(f.dir / "open.script") << "window TForm1\n"
                                          "click Button2\n"
                                          "click Button22\n"
                                          "click Button29\n";
  Outcome open = f.Run({"--ui-script", "open.script"});
  EXPECT_EQ(open.status, 0) << open.err;
  EXPECT_NE(open.out.find("open \"http://www.google.com\""), std::string::npos) << open.out;
  EXPECT_NE(open.out.find("\"  no file opened\""), std::string::npos) << open.out;
  // The window started, so the backup was written.
  EXPECT_TRUE(std::filesystem::exists(f.dir / kBackupFile));
}

// The folder has no spde.ini, so the window cannot be created. The message text shows up on stdout
// with its quotes escaped.
TEST(CommandLine, WithoutAnEngineListTheWindowNeverOpens) {
  fixture::TempDir dir;
  std::ofstream(dir / "s.script") << "window TForm1\n";
  fixture::ProgramOptions o;
  o.cwd = dir.path();
  Outcome r = fixture::run_program(SUBMITPAD_BIN, {"--ui-script", "s.script"}, o);
  EXPECT_NE(r.status, 0);
  EXPECT_NE(r.out.find("Cannot open file \\\"spde.ini\\\""), std::string::npos) << r.out;
}

}  // namespace
}  // namespace submitpad
