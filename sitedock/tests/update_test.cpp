// The update against a loopback portal: the requests it sends, the files
// it writes, and how each failure leaves the files and the state.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "sitedock/engine/portal.h"
#include "sitedock/engine/update.h"
#include "sitedock/tests/portal_fixture.h"

namespace sitedock::test {
namespace {

using fixture::Response;

// With no ID in stations.dat the update asks for ad.asp with "none", takes the ID u7 from the
// answer and uses it for links.asp and the welcome page.
TEST(Update, FirstStartGetsAnIdAndOpensTheWelcomePageOnce) {
  LoopbackPortal web;
  Harness h({{kStationsFile, {"main~Old", "Old~Site~http://old.example/"}}, {kFavoritesFile, {}}}, web.Base());
  h.portal->FormCreate();
  ASSERT_TRUE(h.Update([&] { h.portal->FormActivate(); }));
  EXPECT_EQ(h.LastEnd(), UpdateEnd::Updated) << h.results.back().error;
  // Order: the banner list first, then each banner it names, then the site list with the new ID,
  // every one as a HEAD and GET pair.
  const std::vector<std::string> first = {"HEAD /portal/ad.asp?none",  "GET /portal/ad.asp?none", "HEAD /img/ad_1.gif",
                                          "GET /img/ad_1.gif",         "HEAD /img/ad_2.gif",      "GET /img/ad_2.gif",
                                          "HEAD /portal/links.asp?u7", "GET /portal/links.asp?u7"};
  EXPECT_EQ(web.Asked(), first);
  EXPECT_EQ(h.portal->Id(), "u7");
  EXPECT_EQ(h.view.opened, (std::vector<std::string>{web.Base() + "welcome.asp?u7"}));
  const Lines stations = h.data.Read(kStationsFile);
  // The rewritten stations.dat starts with the ID line, then the x##~ line holding the base
  // address, then the banner lines as written to ads.dat.
  ASSERT_GE(stations.size(), 4u);
  EXPECT_EQ(stations[0], "id~u7");
  EXPECT_EQ(stations[1], "x##~" + web.Base());
  EXPECT_EQ(stations[2], "ad_1.gif~space");
  EXPECT_EQ(stations[3], "ad_2.gif~books");
  EXPECT_EQ(h.data.Read(kAdsFile), (Lines{"ad_1.gif~space", "ad_2.gif~books"}));
  EXPECT_EQ(h.data.Text("ad_1.gif").size(), 800u);
  EXPECT_EQ(h.portal->StationLines(), stations);
  // The categories now come only from the new site list; "Old" is no longer among them.
  EXPECT_EQ(h.portal->CategoryList(), (Lines{"Books", "Space"}));
  EXPECT_EQ(h.view.BoxText(Box::Category), "Old") << "the category shown is kept";
  const std::vector<std::string> said = {kStatusUpdating, kStatusWelcome, kStatusProgramUpdated, kStatusDataUpdated};
  EXPECT_EQ(std::vector<std::string>(h.view.statuses.end() - 4, h.view.statuses.end()), said);

  // The second update asks with the ID and welcomes nobody.
  web.web.clear_requests();
  ASSERT_TRUE(h.Update([&] { h.portal->UpdateNow1Click(); }));
  EXPECT_EQ(web.Asked().front(), "HEAD /portal/ad.asp?u7");
  // The welcome page opened in the first update is still the only page opened.
  EXPECT_EQ(h.view.opened.size(), 1u);
}

// Every request of the update, as the server received it.
TEST(Update, EachRequestIsHeadThenGetAsHttp10WithoutCache) {
  LoopbackPortal web;
  Harness h({{kStationsFile, {"id~u7"}}, {kFavoritesFile, {}}}, web.Base());
  h.portal->FormCreate();
  ASSERT_TRUE(h.Update([&] { h.portal->FormActivate(); }));
  const std::vector<fixture::Request> seen = web.web.requests();
  // Eight requests: four HEAD and GET pairs, for ad.asp, two banners and links.asp.
  ASSERT_EQ(seen.size(), 8u);
  for (std::size_t i = 0; i < seen.size(); ++i) {
    SCOPED_TRACE(seen[i].raw);
    // Even indexes are HEADs and odd ones the GETs that follow them.
    EXPECT_EQ(seen[i].method, i % 2 == 0 ? "HEAD" : "GET");
    EXPECT_EQ(seen[i].version, "HTTP/1.0");
    EXPECT_EQ(seen[i].header("Pragma"), "no-cache");
    EXPECT_EQ(seen[i].header("Host"), "127.0.0.1:" + std::to_string(web.web.port()));
    if (i % 2 == 1) {
      EXPECT_EQ(seen[i].target, seen[i - 1].target) << "GET asks for what HEAD asked";
    }
  }
  EXPECT_EQ(seen[0].query, "u7");
  // Index 6 is the HEAD of the fourth pair, the site list, asked with the ID as its query.
  EXPECT_EQ(seen[6].target, "/portal/links.asp?u7");
}

TEST(Update, ShortAnswersKeepWhatWasThere) {
  LoopbackPortal web;
  // ad_2.gif answers with 300 bytes while a 700-byte copy is already on disk.
  web.web.on("/img/ad_2.gif", Response::text(GifBytes(300), "image/gif"));
  web.web.on("/portal/links.asp", Response::text("main~Tiny\r\n"));  // 90 bytes or fewer: ignored
  Harness h({{kStationsFile, {"id~u7", "ad_2.gif~oldkey", "ad_5.gif~five"}},
             {kFavoritesFile, {}},
             {kTempFile, {"main~Kept", "Kept~Site~http://kept.example/"}}},
            web.Base());
  (void)SaveBytes(h.data.dir.file("ad_2.gif"), GifBytes(700));
  h.portal->FormCreate();
  ASSERT_TRUE(h.Update([&] { h.portal->FormActivate(); }));
  ASSERT_EQ(h.LastEnd(), UpdateEnd::Updated) << h.results.back().error;
  EXPECT_EQ(h.data.Text("ad_2.gif").size(), 700u) << "a 300-byte banner is a failed download";
  // ad_2.gif keeps its old key from stations.dat, ad_5.gif, which the new banner list does not
  // name, is dropped, and the ignored site list is replaced by the lines of the temp.dat left from
  // before.
  EXPECT_EQ(h.data.Read(kStationsFile), (Lines{"id~u7", "x##~" + web.Base(), "ad_1.gif~space", "ad_2.gif~oldkey",
                                               "main~Kept", "Kept~Site~http://kept.example/"}));
}

TEST(Update, AnOverrideAddressServesRequestsButNotHelpOrCustomize) {
  LoopbackPortal web;
  fixture::FixtureServer builtin;
  // The x##~ line sends every update request to the loopback portal and none to the built-in
  // address, yet help and customize open pages under the built-in address with the ID appended.
  Harness h({{kStationsFile, {"id~u7", "x##~" + web.Base()}}, {kFavoritesFile, {}}}, builtin.url("/maker/"));
  h.portal->FormCreate();
  ASSERT_TRUE(h.Update([&] { h.portal->FormActivate(); }));
  EXPECT_EQ(builtin.request_count(), 0u);
  EXPECT_EQ(web.Asked().front(), "HEAD /portal/ad.asp?u7");
  h.portal->About1Click();
  h.portal->Customize1Click();
  EXPECT_EQ(h.view.opened,
            (std::vector<std::string>{builtin.url("/maker/using.asp?u7"), builtin.url("/maker/custom.asp?u7")}));
  EXPECT_EQ(h.view.statuses.back(), kStatusHelp);
}

TEST(Update, UpdateNowWhileAnUpdateRunsDoesNothing) {
  LoopbackPortal web;
  Response slow = Response::text(web.BannerList("u7"));
  // The banner list answers after 300 ms, so the two calls below arrive while the first update is
  // still running.
  slow.delay_ms = 300;
  web.web.on("/portal/ad.asp", slow);
  Harness h({{kStationsFile, {"id~u7"}}, {kFavoritesFile, {}}}, web.Base());
  h.portal->FormCreate();
  ASSERT_TRUE(h.Update([&] {
    h.portal->FormActivate();
    h.portal->UpdateNow1Click();
    h.portal->FormActivate();
  }));
  // One update ran: one result and its eight requests.
  EXPECT_EQ(h.results.size(), 1u);
  EXPECT_EQ(web.Asked().size(), 8u);
}

TEST(Update, TheTimerRotatesBannersAndMakesAnUpdateDueEveryTenthTick) {
  LoopbackPortal web;
  Harness h({{kStationsFile, {"id~u7", "ad_0.gif~a", "ad_1.gif~b", "ad_2.gif~c"}}, {kFavoritesFile, {}}}, web.Base());
  h.portal->FormCreate();
  std::vector<std::string> shown;
  // Ticks 1 to 9 only rotate the banners, cycling ad_1, ad_2, ad_0 from the default banner.
  for (int tick = 1; tick <= 9; ++tick) {
    h.portal->Timer1Timer();
    shown.push_back(h.portal->Banner());
  }
  EXPECT_EQ(shown, (std::vector<std::string>{"ad_1.gif", "ad_2.gif", "ad_0.gif", "ad_1.gif", "ad_2.gif", "ad_0.gif",
                                             "ad_1.gif", "ad_2.gif", "ad_0.gif"}));
  // The view is given the banner's full path in the data folder, not its bare name.
  EXPECT_EQ(h.view.banners.back(), h.data.dir.file("ad_0.gif"));
  EXPECT_EQ(web.web.request_count(), 0u) << "no update before the tenth tick";
  // The tenth tick starts the update and sets the tick count back to 0.
  ASSERT_TRUE(h.Update([&] { h.portal->Timer1Timer(); }));
  EXPECT_EQ(h.portal->TickCount(), 0);
  EXPECT_TRUE(h.portal->UpdateDone());
}

TEST(Update, AFailedFirstRequestLeavesTheUpdateDue) {
  LoopbackPortal web;
  web.web.on("/portal/ad.asp", Response::raw_bytes(""));  // closes without an answer
  Harness h({{kStationsFile, {"id~u7"}}, {kFavoritesFile, {}}}, web.Base());
  h.portal->FormCreate();
  // Nine ticks leave the update just short of due; the tenth tick, inside Update below, starts it.
  for (int tick = 1; tick < kTicksPerUpdate; ++tick) h.portal->Timer1Timer();
  ASSERT_TRUE(h.Update([&] { h.portal->Timer1Timer(); }));
  EXPECT_EQ(h.LastEnd(), UpdateEnd::Failed);
  // A failed update leaves UpdateDone false, so the very next tick tries again instead of waiting
  // for another ten.
  EXPECT_FALSE(h.portal->UpdateDone());
  EXPECT_EQ(h.view.Status(), kStatusUpdateFailed);
  // The next tick tries again, and this time the portal answers.
  web.web.on("/portal/ad.asp", Response::text(web.BannerList("u7")));
  ASSERT_TRUE(h.Update([&] { h.portal->Timer1Timer(); }));
  EXPECT_EQ(h.LastEnd(), UpdateEnd::Updated);
  EXPECT_TRUE(h.portal->UpdateDone());
}

TEST(Update, ANetworkErrorEndsTheUpdateAndKeepsTheFilesWritten) {
  LoopbackPortal web;
  // The second banner's connection closes after 100 of its 900 bytes, after ad_1.gif has already
  // been saved.
  web.web.on("/img/ad_2.gif", Response{.body = GifBytes(900), .close_after = 100});
  const Lines old = {"id~u7", "main~Old"};
  Harness h({{kStationsFile, old}, {kFavoritesFile, {}}}, web.Base());
  h.portal->FormCreate();
  ASSERT_TRUE(h.Update([&] { h.portal->FormActivate(); }));
  EXPECT_EQ(h.LastEnd(), UpdateEnd::Failed);
  EXPECT_NE(h.results.back().error.find("ad_2.gif"), std::string::npos) << h.results.back().error;
  EXPECT_EQ(h.data.Text("ad_1.gif").size(), 800u) << "the banner saved before stays";
  EXPECT_EQ(h.data.Read(kAdsFile).size(), 3u) << "the banner list as received stays";
  // stations.dat is untouched and temp.dat does not exist, since the update ended before the site
  // list.
  EXPECT_EQ(h.data.Read(kStationsFile), old);
  EXPECT_EQ(h.data.Text(kTempFile), "<missing>");
  EXPECT_NE(h.view.Status(), kStatusDataUpdated);
}

TEST(Update, AMissingTempFileEndsTheUpdateBeforeStationsAreRewritten) {
  LoopbackPortal web;
  // An answer this short is ignored, and with no temp.dat from an earlier update there is nothing
  // to fall back on.
  web.web.on("/portal/links.asp", Response::text("short"));
  const Lines old = {"id~u7", "main~Old"};
  Harness h({{kStationsFile, old}, {kFavoritesFile, {}}}, web.Base());
  h.portal->FormCreate();
  ASSERT_TRUE(h.Update([&] { h.portal->FormActivate(); }));
  EXPECT_EQ(h.LastEnd(), UpdateEnd::Failed);
  EXPECT_EQ(h.results.back().error, "temp.dat is missing");
  EXPECT_EQ(h.data.Read(kStationsFile), old);
  EXPECT_EQ(h.data.Read(kAdsFile), (Lines{"ad_1.gif~space", "ad_2.gif~books"})) << "step 7 ran";
}

// A failed write leaves the old stations.dat whole and no stray file.
TEST(Update, AFailedWriteLeavesNoTornFile) {
  LoopbackPortal web;
  const Lines old = {"id~u7", "main~Old", "Old~Site~http://old.example/"};
  Harness h({{kStationsFile, old}, {kFavoritesFile, {}}}, web.Base());
  // Every write whose path names stations.dat fails; the hook is cleared right after the update so
  // later writes in the process succeed.
  SetWriteFaultForTests([](const std::string& path) { return path.find(kStationsFile) != std::string::npos; });
  h.portal->FormCreate();
  ASSERT_TRUE(h.Update([&] { h.portal->FormActivate(); }));
  SetWriteFaultForTests(nullptr);
  EXPECT_EQ(h.LastEnd(), UpdateEnd::Failed);
  EXPECT_EQ(h.results.back().error, "cannot write stations.dat");
  EXPECT_EQ(h.data.Read(kStationsFile), old);
  EXPECT_EQ(h.portal->StationLines(), old);
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(h.data.dir.path()))
    names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  // Only the six expected names remain, so the failed write left no temporary file beside
  // stations.dat.
  EXPECT_EQ(names,
            (std::vector<std::string>{"ad_1.gif", "ad_2.gif", "ads.dat", "favorites.dat", "stations.dat", "temp.dat"}));
}

// Names from the portal that would leave the folder or replace a data
// file are not written; such a banner keeps its old mapping.
TEST(Update, BannerNamesFromThePortalStayInTheFolder) {
  LoopbackPortal web;
  const std::string img = web.web.url("/img/ad_1.gif");
  // The list names a path outside the folder, a data file name, ad_3.gif without a URL, and one
  // valid banner.
  web.web.on("/portal/ad.asp", Response::text("id~u7\r\n../evil.gif~k~" + img + "\r\nstations.dat~k~" + img +
                                              "\r\nad_3.gif~k~\r\nad_1.gif~space~" + img + "\r\n"));
  Harness h({{kStationsFile, {"id~u7", "ad_3.gif~three"}}, {kFavoritesFile, {}}}, web.Base());
  h.portal->FormCreate();
  ASSERT_TRUE(h.Update([&] { h.portal->FormActivate(); }));
  ASSERT_EQ(h.LastEnd(), UpdateEnd::Updated) << h.results.back().error;
  // ad_3.gif keeps its old key "three"; the two rejected names appear nowhere.
  EXPECT_EQ(h.data.Read(kAdsFile), (Lines{"ad_1.gif~space", "ad_3.gif~three"}));
  EXPECT_EQ(h.data.Read(kStationsFile)[0], "id~u7");
  EXPECT_FALSE(std::filesystem::exists(h.data.dir.path() + "/../evil.gif"));
  // Names are checked without regard to case; empty names, bare extensions, hidden names, path
  // separators, data file names and drive colons are refused.
  EXPECT_TRUE(IsBannerFileName("AD_1.GIF"));
  for (const char* bad : {"", ".gif", ".hidden.gif", "a/b.gif", "a\\b.gif", "ads.dat", "c:x.gif"})
    EXPECT_FALSE(IsBannerFileName(bad)) << bad;
}

TEST(Update, MissingFilesAndNoPortalAreSaidOnce) {
  // No files and an empty built-in address: each of the three calls below meets the same problems.
  Harness h({}, "");
  h.portal->FormCreate();
  h.portal->FormActivate();
  h.portal->UpdateNow1Click();
  EXPECT_TRUE(h.portal->StationLines().empty());
  EXPECT_TRUE(h.portal->CategoryList().empty());
  EXPECT_EQ(h.view.Status(), std::string(kStatusNoStations) + "; " + kStatusNoFavorites + "; " + kStatusNoPortal);
  EXPECT_FALSE(h.portal->Updating());
  const auto said = std::count(h.view.statuses.begin(), h.view.statuses.end(), h.view.Status());
  // The joined status appears only once among all statuses shown, though three calls met the same
  // problems.
  EXPECT_EQ(said, 1);
}

TEST(Update, ExitStopsARunningUpdate) {
  LoopbackPortal web;
  // The site list never arrives, keeping the update thread waiting.
  web.web.on("/portal/links.asp", Response{.body = LoopbackPortal::SiteList(), .stall_after = 0});
  Harness h({{kStationsFile, {"id~u7", "main~Old"}}, {kFavoritesFile, {}}}, web.Base());
  h.portal->FormCreate();
  h.portal->FormActivate();
  // The seventh request is the HEAD for links.asp, so the update is now waiting inside the site
  // list request.
  ASSERT_TRUE(web.web.wait_for_requests(7, kDeadline));
  h.portal->FormClose();  // returns once the thread has ended
  EXPECT_FALSE(h.portal->Updating());
  // Stopping before the site list leaves stations.dat as it was.
  EXPECT_EQ(h.data.Read(kStationsFile), (Lines{"id~u7", "main~Old"}));
}

}  // namespace
}  // namespace sitedock::test

namespace sitedock::test {
namespace {

// The demo's portal (testing/web/sitedock/portal.script): a first visit
// gets an ID, the short and failing portals behave as the rules say.
TEST(Update, TheDemoPortalScriptAnswersAsItSays) {
  // The demo web folder is found relative to SITEDOCK_DATA.
  const std::string folder = std::string(SITEDOCK_DATA) + "/../../testing/web/sitedock";
  fixture::FixtureServer web;
  std::string error;
  ASSERT_TRUE(fixture::load_script(LoadBytes(folder + "/portal.script").value_or(""), folder, web, error)) << error;
  // stations.dat has no ID line, so the demo portal's first visit hands out demo1.
  Harness h({{kStationsFile, {"main~Old"}}, {kFavoritesFile, {}}}, web.url("/"));
  h.portal->FormCreate();
  ASSERT_TRUE(h.Update([&] { h.portal->FormActivate(); }));
  ASSERT_EQ(h.LastEnd(), UpdateEnd::Updated) << h.results.back().error;
  EXPECT_EQ(h.portal->Id(), "demo1");
  EXPECT_EQ(h.data.Read(kAdsFile).size(), 6u);
  const Lines categories = h.portal->CategoryList();
  EXPECT_NE(std::find(categories.begin(), categories.end(), "Portal Picks"), categories.end());
  const Lines stations = h.data.Read(kStationsFile);

  // The short portal: the 300-byte banner and the short list keep what was there.
  Harness s({{kStationsFile, stations}, {kFavoritesFile, {}}}, "");
  (void)SaveBytes(s.data.dir.file(kTempFile), h.data.Text(kTempFile));
  // Index 1 of a rewritten stations.dat is the x##~ line, so replacing it points this harness at
  // the short portal while its built-in address stays empty.
  std::vector<std::string> short_stations = stations;
  short_stations[1] = "x##~" + web.url("/short/");
  (void)SaveLines(s.data.dir.file(kStationsFile), short_stations);
  // temp.dat copied from the first run gives the ignored short site list something to fall back
  // on.
  s.portal->FormCreate();
  ASSERT_TRUE(s.Update([&] { s.portal->UpdateNow1Click(); }));
  ASSERT_EQ(s.LastEnd(), UpdateEnd::Updated) << s.results.back().error;
  EXPECT_EQ(s.data.Read(kAdsFile), h.data.Read(kAdsFile)) << "ad_2.gif keeps its old mapping";
  EXPECT_EQ(s.portal->CategoryList(), categories) << "temp.dat is used again";

  // The down portal answers ad.asp with 500; the error names the file asked for before the status.
  Harness d({{kStationsFile, {"id~demo1"}}, {kFavoritesFile, {}}}, web.url("/down/"));
  d.portal->FormCreate();
  ASSERT_TRUE(d.Update([&] { d.portal->FormActivate(); }));
  EXPECT_EQ(d.LastEnd(), UpdateEnd::Failed);
  EXPECT_EQ(d.results.back().error, "ad.asp: the server answered 500");
}

}  // namespace
}  // namespace sitedock::test
