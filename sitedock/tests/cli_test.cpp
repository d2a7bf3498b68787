// The command line, run as a program in a data folder: --update against a
// loopback portal, --list, --go, a ui-script, and the shipped data files.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/ui/ui.h"
#include "sitedock/engine/datafile.h"
#include "sitedock/engine/stations.h"
#include "sitedock/engine/update.h"
#include "sitedock/tests/portal_fixture.h"
#include "testing/program.h"

namespace sitedock::test {
namespace {

using fixture::output_lines;
using Outcome = fixture::ProgramOutcome;

// Folder of the shipped data files, given at build time by the SITEDOCK_DATA definition; only the
// ShippedData test reads from it.
const std::string kData = SITEDOCK_DATA;

// Runs the SITEDOCK_BIN program with `args` and its working directory set to `cwd`, so the data
// files it reads and writes are those of the test's folder; the outcome carries the exit status,
// standard output and standard error.
Outcome RunIn(const std::string& cwd, const std::vector<std::string>& args) {
  fixture::ProgramOptions o;
  o.cwd = cwd;
  return fixture::run_program(SITEDOCK_BIN, args, o);
}

TEST(CommandLine, UpdatePrintsTheStatusTextsAndRewritesStations) {
  LoopbackPortal web;
  DataFolder data({{kStationsFile, {"main~Old"}}, {kFavoritesFile, {}}});
  // The stations file holds no id line, so this is a first visitor's update, and the loopback
  // portal answers ad.asp?none with the id u7.
  Outcome r = RunIn(data.dir.path(), {"--portal", web.Base(), "--update"});
  EXPECT_EQ(r.status, 0) << r.err;
  // Each status text is printed on its own line, with the welcome page's open between them; the
  // welcome address is the portal base followed by welcome.asp?<id>, here welcome.asp?u7.
  EXPECT_EQ(output_lines(r.out),
            (std::vector<std::string>{kStatusUpdating, kStatusWelcome, "open " + web.Base() + "welcome.asp?u7",
                                      kStatusProgramUpdated, kStatusDataUpdated}));
  // The rewritten stations file begins with the id the portal assigned, and the old main~Old
  // contents are gone.
  EXPECT_EQ(data.Read(kStationsFile)[0], "id~u7");

  // With no category, --list prints the categories of the rewritten file sorted, so Books comes
  // before Space even though the portal's site list sends Space first.
  Outcome list = RunIn(data.dir.path(), {"--list"});
  EXPECT_EQ(list.status, 0) << list.err;
  EXPECT_EQ(output_lines(list.out), (std::vector<std::string>{"Books", "Space"}));
  // With a category, --list prints that category's site names.
  Outcome sites = RunIn(data.dir.path(), {"--list", "Space"});
  EXPECT_EQ(output_lines(sites.out), (std::vector<std::string>{"Orbit"}));
}

TEST(CommandLine, UpdateFailsWithoutAPortalOrWhenThePortalFails) {
  DataFolder data({{kStationsFile, {"main~Old"}}, {kFavoritesFile, {}}});
  // Without --portal there is nothing to update from: exit status 1 and the no-portal status as
  // the only line.
  Outcome none = RunIn(data.dir.path(), {"--update"});
  EXPECT_EQ(none.status, 1);
  EXPECT_EQ(output_lines(none.out), (std::vector<std::string>{kStatusNoPortal}));

  LoopbackPortal web;
  // A 500 from links.asp fails the update; standard error names the page and the status code.
  web.web.on("/portal/links.asp", fixture::Response::status_only("HTTP/1.0 500 Internal Server Error"));
  Outcome failed = RunIn(data.dir.path(), {"--portal", web.Base(), "--update"});
  EXPECT_EQ(failed.status, 1);
  EXPECT_EQ(output_lines(failed.out).back(), kStatusUpdateFailed);
  EXPECT_NE(failed.err.find("links.asp: the server answered 500"), std::string::npos) << failed.err;
  // A failed update leaves the stations file exactly as it was.
  EXPECT_EQ(data.Read(kStationsFile), (Lines{"main~Old"}));
}

TEST(CommandLine, GoOpensTheSiteAsGoDoes) {
  DataFolder data({{kStationsFile, {"main~News", "News~Daily~http://daily.example/", "News~Daily~http://b.example/"}},
                   {kFavoritesFile, {}}});
  // --go takes a category and a site name, and opens every station line for that pair in file
  // order, printing the linking status first.
  Outcome r = RunIn(data.dir.path(), {"--go", "News", "Daily"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(output_lines(r.out), (std::vector<std::string>{"Linking to Daily site", "open http://daily.example/",
                                                           "open http://b.example/"}));
  // A site name that matches no line exits with status 1.
  Outcome missing = RunIn(data.dir.path(), {"--go", "News", "Nothing"});
  EXPECT_EQ(missing.status, 1);
  // Too few arguments, or two actions given together, are usage errors with status 2.
  EXPECT_EQ(RunIn(data.dir.path(), {"--go", "News"}).status, 2);
  EXPECT_EQ(RunIn(data.dir.path(), {"--update", "--list"}).status, 2);
}

TEST(CommandLine, AScriptDrivesTheWindow) {
  DataFolder data(
      {{kStationsFile,
        {"main~News", "main~Books", "News~Daily~http://daily.example/", "Books~Shelf~http://shelf.example/"}},
       {kFavoritesFile, {}}});
  // The script opens the window, picks News in the category box, clicks Go (Button2), adds the
  // current site through the Add1 menu and prints the status bar.
  std::ofstream(data.dir.file("go.script")) << "window TForm1\n"
                                               "select ComboBox1 \"News\"\n"
                                               "click Button2\n"
                                               "menu Add1\n"
                                               "dump StatusBar1\n";
  Outcome r = RunIn(data.dir.path(), {"--ui-script", "go.script"});
  EXPECT_EQ(r.status, 0) << r.err;
  // Script output quotes URLs and texts, unlike the plain lines that --go prints.
  EXPECT_NE(r.out.find("open \"http://daily.example/\""), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("\"Record Added\""), std::string::npos) << r.out;
  // Add writes one name~url line for the chosen site, using its first URL.
  EXPECT_EQ(data.Read(kFavoritesFile), (Lines{"Daily~http://daily.example/"}));
}

// What ships: about twelve categories of well-known sites, a search
// prefix, a few favourites, and six animated banners mapped to keys.
TEST(ShippedData, IsUsefulOnDayOne) {
  const Lines stations = LoadLines(kData + "/stations.dat").value_or(Lines{});
  const std::string raw = LoadBytes(kData + "/stations.dat").value_or("");
  // The first LF must come right after the first CR, so at least the first line of the shipped
  // file ends in CR LF.
  EXPECT_EQ(raw.find('\n'), raw.find("\r\n") + 1) << "CR LF lines";
  // The shipped file carries no id, so the first update counts as a new visitor's.
  EXPECT_EQ(ReadId(stations), kNoId);
  EXPECT_EQ(BaseAddress("", stations), "") << "no portal until one is given";
  EXPECT_NE(SearchPrefix(stations).rfind("https://", 0), std::string::npos);
  const Lines categories = Categories(stations);
  EXPECT_GE(categories.size(), 10u);
  std::size_t sites = 0;
  for (const std::string& c : categories) {
    const Lines names = SitesOf(stations, c);
    EXPECT_GE(names.size(), 5u) << c;
    sites += names.size();
    for (const std::string& n : names) {
      // LaunchUrls takes a "category~name~" prefix; each shipped site must have exactly one URL,
      // and it must be https.
      const Lines urls = LaunchUrls(stations, c + "~" + n + "~");
      ASSERT_EQ(urls.size(), 1u) << c << " " << n;
      EXPECT_EQ(urls[0].rfind("https://", 0), 0u) << urls[0];
    }
  }
  EXPECT_GE(sites, 70u);
  EXPECT_FALSE(FavoriteNames(LoadLines(kData + "/favorites.dat").value_or(Lines{})).empty());
  // Starting from the default banner and following NextBanner kBannerCount times, each banner must
  // load as an animated 272 by 60 picture larger than kMinBannerBytes and must have a key in
  // stations.dat; after the last step the rotation must be back at the default.
  std::string banner = kDefaultBanner;
  for (int i = 0; i < kBannerCount; ++i) {
    const std::optional<plat::ui::Picture> pic = plat::ui::load_picture(kData + "/" + banner);
    ASSERT_TRUE(pic) << banner;
    EXPECT_GT(pic->data.size(), kMinBannerBytes) << banner;
    EXPECT_EQ(pic->width, 272);
    EXPECT_EQ(pic->height, 60);
    EXPECT_GT(pic->frames, 1) << banner << " is animated";
    EXPECT_NE(BannerKey(stations, banner), kNone) << banner;
    banner = NextBanner(banner, stations);
  }
  EXPECT_EQ(banner, kDefaultBanner) << "the rotation runs through all six";
}

}  // namespace
}  // namespace sitedock::test
