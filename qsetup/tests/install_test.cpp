// One whole install as a user runs it: qzpack packs the product into an
// installer, the installer runs its windows from a ui-script into a
// temporary prefix with temporary XDG folders, and everything it wrote is
// checked: the files, the registry values, the shell links, the desktop
// menu entries, and that nothing was written anywhere else.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <sys/stat.h>

#include <algorithm>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/winprefix/winprefix.h"
#include "qsetup/engine/postsetup.h"
#include "qsetup/tests/setup_fixture.h"
#include "testing/program.h"

namespace qsetup {
namespace {

namespace wp = plat::winprefix;
using testutil::Exists;
using testutil::TempDir;

const std::string kQzpack = QZPACK_BIN;

std::string Slurp(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}

// Sets environment variables for the programs this test starts, and puts
// them back afterwards.
class Environment {
 public:
  void Set(const char* name, const std::optional<std::string>& value) {
    const char* old = ::getenv(name);
    saved_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
    if (value)
      ::setenv(name, value->c_str(), 1);
    else
      ::unsetenv(name);
  }
  ~Environment() {
    for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
      if (it->second)
        ::setenv(it->first.c_str(), it->second->c_str(), 1);
      else
        ::unsetenv(it->first.c_str());
    }
  }

 private:
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

TEST(Install, WholeInstallThroughTheScriptedWindows) {
  TempDir dir("qsetup-install");
  const std::string product = dir.file("product"), prefix_root = dir.file("prefix"), data = dir.file("data"),
                    config = dir.file("config"), home = dir.file("home"), cwd = dir.file("cwd");
  for (const std::string& d : {product, product + "/Help", product + "/Queries", home, cwd})
    ASSERT_EQ(::mkdir(d.c_str(), 0755), 0) << d;
  for (const auto& [name, bytes] : testutil::ProductFiles()) {
    std::string path = name;
    std::replace(path.begin(), path.end(), '\\', '/');
    testutil::WriteAll(product + "/" + path, testutil::ToBytes(bytes));
  }
  const std::string setup = dir.file("setup"), script = dir.file("install.script");
  fixture::ProgramOutcome packed = fixture::run_program(kQzpack, {"-o", setup, product});
  ASSERT_EQ(packed.status, 0) << packed.err;
  testutil::WriteAll(script, testutil::ToBytes("window 200\ndump DestinationFolder\nclick Install\n"));

  Environment env;
  env.Set("XDG_DATA_HOME", data);
  env.Set("XDG_CONFIG_HOME", config);
  env.Set("HOME", home);
  env.Set("QSETUP_PREFIX", std::nullopt);
  env.Set("DISPLAY", std::nullopt);
  env.Set("WAYLAND_DISPLAY", std::nullopt);
  env.Set("QT_QPA_PLATFORM", std::nullopt);
  fixture::ProgramOptions in_cwd;
  in_cwd.cwd = cwd;
  fixture::ProgramOutcome run = fixture::run_program(setup, {"--prefix", prefix_root, "--ui-script", script}, in_cwd);
  ASSERT_EQ(run.status, 0) << run.out << run.err;
  EXPECT_NE(run.out.find("DestinationFolder static \"C:\\\\Nurvcorp\\\\Topicor\""), std::string::npos) << run.out;
  EXPECT_NE(run.out.find(testutil::Sandbox::BoxLine("Topicor Setup", postsetup_text::kDone, "IDOK")), std::string::npos)
      << run.out;

  int error = 0;
  std::optional<wp::Prefix> prefix = wp::Prefix::open(prefix_root, error);
  ASSERT_TRUE(prefix);
  auto host = [&](const std::string& windows) { return prefix->to_host(windows).value_or(""); };

  // The product's files, and no ".dl_" left behind.
  const std::string folder = "C:\\Nurvcorp\\Topicor";
  for (const auto& [name, bytes] : testutil::ProductFiles()) {
    const bool library = name.size() > 4 && name.substr(name.size() - 4) == ".dl_";
    EXPECT_EQ(Exists(host(folder + "\\" + name)), !library) << name;
    if (!library) {
      EXPECT_EQ(Slurp(host(folder + "\\" + name)), bytes) << name;
    }
  }
  EXPECT_FALSE(Exists(host(folder + "\\tempfile.$$$")));
  // Both libraries were missing from the system folder, so both were copied.
  const std::string system = prefix->system_folder();
  EXPECT_EQ(Slurp(host(system + "\\Wininet.dll")), testutil::ProductFiles()[4].second);
  EXPECT_EQ(Slurp(host(system + "\\Shlwapi.dll")), testutil::ProductFiles()[5].second);

  // Registry values.
  EXPECT_EQ(prefix->reg_get_string(postsetup_text::kUninstallKey, "DisplayName"), "Topical Web Explorer");
  EXPECT_EQ(prefix->reg_get_string(postsetup_text::kUninstallKey, "UninstallString"), folder + "\\uninst.exe");
  EXPECT_EQ(prefix->reg_get_string(postsetup_text::kAutoOpenKey, "File 1"), folder + "\\Queries\\Sample.twq");
  EXPECT_EQ(prefix->reg_get_string(postsetup_text::kHistoryKey, "File 1"), folder + "\\Queries\\Sample.twq");
  EXPECT_TRUE(prefix->pending_renames().empty());

  // The group's two shell links.
  const std::string group = prefix->programs_folder() + "\\Topical Web Explorer";
  const std::optional<wp::ShellLink> main_link = prefix->load_shell_link(group + "\\Topicor.lnk");
  ASSERT_TRUE(main_link);
  EXPECT_EQ(main_link->target, folder + "\\Topicor.exe");
  EXPECT_EQ(main_link->description, "Topicor");
  EXPECT_EQ(main_link->working_dir, folder);
  const std::optional<wp::ShellLink> help_link = prefix->load_shell_link(group + "\\Topicor Help.lnk");
  ASSERT_TRUE(help_link);
  EXPECT_EQ(help_link->target, folder + "\\Help\\contents.htm");
  EXPECT_EQ(help_link->working_dir, folder + "\\Help");

  // The desktop menu: two entries that open the installed files, and the
  // submenu's directory and menu files.
  std::vector<std::string> entries, menus;
  for (const std::string& f : testutil::Tree(data)) {
    if (f.size() > 8 && f.substr(f.size() - 8) == ".desktop") entries.push_back(f);
  }
  ASSERT_EQ(entries.size(), 2u) << ::testing::PrintToString(testutil::Tree(data));
  std::string both;
  for (const std::string& e : entries) both += Slurp(data + "/" + e);
  EXPECT_NE(both.find("xdg-open"), std::string::npos) << both;
  EXPECT_NE(both.find(host(folder + "\\Topicor.exe")), std::string::npos) << both;
  EXPECT_NE(both.find(host(folder + "\\Help\\contents.htm")), std::string::npos) << both;
  for (const std::string& f : testutil::Tree(config)) {
    if (f.size() > 5 && f.substr(f.size() - 5) == ".menu") menus.push_back(f);
  }
  ASSERT_EQ(menus.size(), 1u) << ::testing::PrintToString(testutil::Tree(config));
  const std::string menu = Slurp(config + "/" + menus[0]);
  EXPECT_NE(menu.find("Topicor.desktop</Filename>"), std::string::npos) << menu;
  EXPECT_NE(menu.find("Topicor-Help.desktop</Filename>"), std::string::npos) << menu;
  std::string directories;
  for (const std::string& f : testutil::Tree(data)) {
    if (f.size() > 10 && f.substr(f.size() - 10) == ".directory") directories += Slurp(data + "/" + f);
  }
  EXPECT_NE(directories.find("Name=Topical Web Explorer"), std::string::npos) << directories;

  // Nothing anywhere else: the home and the working folder stay empty, and
  // the sandbox holds only what the test made and the three folders given.
  EXPECT_TRUE(testutil::Tree(home).empty()) << ::testing::PrintToString(testutil::Tree(home));
  EXPECT_TRUE(testutil::Tree(cwd).empty()) << ::testing::PrintToString(testutil::Tree(cwd));
  std::vector<std::string> top;
  for (const std::string& f : testutil::Tree(dir.path())) {
    if (f.find('/') == std::string::npos || f.find('/') == f.size() - 1) top.push_back(f);
  }
  EXPECT_EQ(top, (std::vector<std::string>{"config/", "cwd/", "data/", "home/", "install.script", "prefix/", "product/",
                                           "setup"}));
}

}  // namespace
}  // namespace qsetup
