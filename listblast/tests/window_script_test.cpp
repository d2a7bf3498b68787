// The window program run by the shipped --ui-script, as the demo runs it:
// the named controls of the frame, both sheets and a status window reach
// a submission against the fixture web, which records what arrived.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "listblast/tests/test_files.h"
#include "testing/fixture_server.h"
#include "testing/program.h"

namespace listblast {
namespace {

using test::Slurp;

// The demo engine file with the fixture's address filled in.
std::string DemoEngines(std::uint16_t port) {
  std::string text = Slurp(std::string(LISTBLAST_WEB_DIR) + "/submit-demo.dat");
  const std::string mark = "@FIXTURE@";
  const std::string address = "127.0.0.1:" + std::to_string(port);
  for (std::size_t at = text.find(mark); at != std::string::npos; at = text.find(mark, at + address.size()))
    text.replace(at, mark.size(), address);
  return text;
}

class WindowScript : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(web.ok()) << web.error();
    web.set_root(std::string(LISTBLAST_WEB_DIR) + "/..");
    // The instance lock goes beside the run, not into the user's folder.
    ASSERT_EQ(::setenv("XDG_RUNTIME_DIR", dir.path().c_str(), 1), 0);
  }
  void TearDown() override { ::unsetenv("XDG_RUNTIME_DIR"); }

  fixture::FixtureServer web;
  test::TempDir dir;
};

TEST_F(WindowScript, ShippedScriptSubmitsTwoSitesAndShowsTheFirstStatusWindow) {
  ASSERT_FALSE(DemoEngines(web.port()).empty());
  { std::ofstream(dir.file("submit.dat"), std::ios::binary) << DemoEngines(web.port()); }
  fixture::ProgramOptions o;
  o.cwd = dir.path();
  fixture::ProgramOutcome r = fixture::run_program(
      LISTBLAST_BIN, {"--ui-script", std::string(LISTBLAST_WEB_DIR) + "/submit-window.txt"}, o);
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  for (const char* line :
       {"  Demo Business List | Success\n",
        "  Demo Closed Port | A connection with the server could not be established\n", "  Demo Directory | Success\n",
        "  Demo Form Post | Success\n", "  Demo Gone Away | URL not found\n", "  Demo Keywords | Success\n",
        "IDC_PASSED edit \"4\"\n", "IDC_FAILED edit \"2\"\n", "IDC_SKIPPED edit \"0\"\n"})
    EXPECT_NE(r.out.find(line), std::string::npos) << line << r.out;

  // Both sites reached every engine on the fixture, less the closed port
  // and the "COMPANY" engine that the personal site skips.
  std::vector<fixture::Request> got = web.requests();
  EXPECT_EQ(got.size(), 9u);
  int posts = 0;
  for (const fixture::Request& req : got) {
    if (req.method != "POST") continue;
    ++posts;
    EXPECT_NE(req.body.find("email=ann@lee-garden.example"), std::string::npos) << req.body;
  }
  EXPECT_EQ(posts, 2);

  std::string csv = Slurp(dir.file("site-1.csv"));
  EXPECT_EQ(csv.rfind("http://www.lee-garden.example/\r\n", 0), 0u) << csv;
  EXPECT_NE(csv.find("\r\nDemo Gone Away,URL not found\r\n"), std::string::npos) << csv;
  EXPECT_FALSE(Slurp(dir.file("garden.lbl")).empty());
}

}  // namespace
}  // namespace listblast
