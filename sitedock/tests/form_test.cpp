// The window, headless, driven as the user drives it: the boxes, Go, Find,
// the favourites, the banners, the held-key rule and stay-on-top.
#include "sitedock/ui/form1.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "platform/loop.h"
#include "platform/ui/headless.h"
#include "platform/ui/ui.h"
#include "sitedock/engine/datafile.h"
#include "sitedock/tests/portal_fixture.h"
#include "sitedock/ui/ids.h"

namespace sitedock::test {
namespace {

namespace ui = plat::ui;

// Station lines: an id, a banner keyed to "space", three categories, a search prefix on the s##
// line, and sites. Daily appears twice under News, so Go on Daily opens two addresses. Top News
// contains the text News, and its site Herald also shows among News's sites.
const Lines kStations = {
    "id~u7",
    "ad_1.gif~space",
    "main~News",
    "main~Top News",
    "main~Books",
    "s##~http://find.example/?q=",
    "News~Daily~http://daily.example/",
    "News~Daily~http://daily-mirror.example/",
    "Top News~Herald~http://herald.example/",
    "Books~Shelf~http://shelf.example/",
    "Books~Atlas~http://atlas.example/",
};

// A window over a data folder, on the headless backend.
struct Window {
  // Resets the headless backend first, so addresses opened and dialogs shown by earlier tests do
  // not carry over. It then builds and creates the form over a fresh data folder. The default
  // portal address is on loopback; tests that keep it only check the addresses built from it.
  explicit Window(const std::map<std::string, Lines>& files, const std::string& portal = "http://127.0.0.1:9/p/")
      : data(files) {
    ui::headless::reset();
    PortalSettings settings;
    settings.folder = data.dir.path();
    settings.portal = portal;
    settings.http.timeout = kDeadline;
    form = std::make_unique<TForm1>(settings);
    EXPECT_TRUE(form->Create());
    h = form->hwnd();
  }
  std::string Text(int id) const { return ui::get_text(h, id); }
  Lines Rows(int id) const {
    Lines rows;
    for (int i = 0; i < ui::list_count(h, id); ++i) rows.push_back(ui::list_get_text(h, id, i));
    return rows;
  }
  // Row index of `text` in a list box, in the form user::select takes.
  int Row(int id, const std::string& text) const { return ui::list_find(h, id, text, true); }

  DataFolder data;
  std::unique_ptr<TForm1> form;
  plat::Hwnd h = 0;
};

TEST(Form, StartsOnSitesWithTheFirstCategoryAndItsSites) {
  Window w({{kStationsFile, kStations}, {kFavoritesFile, {"Shelf~http://shelf.example/"}}});
  EXPECT_EQ(ui::get_caption(w.h), "sitedock");
  EXPECT_EQ(ui::tab_selection(w.h, ids::pagecontrol1), 0);
  EXPECT_EQ(ui::tab_title(w.h, ids::pagecontrol1, 3), "URL");
  // Categories are listed sorted whatever their order in the file, and the first one is chosen at
  // start, so Books and its sites Atlas and Shelf are shown.
  EXPECT_EQ(w.Rows(ids::ComboBox1), (Lines{"Books", "News", "Top News"}));
  EXPECT_EQ(w.Text(ids::ComboBox1), "Books");
  EXPECT_EQ(w.Rows(ids::ComboBox2), (Lines{"Atlas", "Shelf"}));
  EXPECT_EQ(w.Text(ids::ComboBox2), "Atlas");
  // The favourites box starts on the first favourite.
  EXPECT_EQ(w.Text(ids::ComboBox3), "Shelf");
  EXPECT_EQ(w.Text(ids::Edit2), "www.");
  // The banner image control has the same 272 by 60 size that the shipped banners have.
  EXPECT_EQ(ui::get_control_rect(w.h, ids::GIFImage3).w, 272);
  EXPECT_EQ(ui::get_control_rect(w.h, ids::GIFImage3).h, 60);
}

TEST(Form, AMouseChoiceRefillsTheSitesAndTypingChangesNothing) {
  Window w({{kStationsFile, kStations}, {kFavoritesFile, {}}});
  ASSERT_TRUE(ui::user::select(w.h, ids::ComboBox1, w.Row(ids::ComboBox1, "News")));
  EXPECT_EQ(w.Rows(ids::ComboBox2), (Lines{"Daily", "Daily", "Herald"})) << "Top News is listed under News";
  EXPECT_EQ(w.Text(ids::ComboBox2), "Daily");
  EXPECT_EQ(w.Text(ids::StatusBar1), "News");

  // A key in the box moves its choice, as a list box does; on release
  // everything is as it was.
  ASSERT_TRUE(ui::user::key(w.h, ids::ComboBox1, 'T', true));
  // While T is held, a keyed change of choice does not refill the sites box.
  ASSERT_TRUE(ui::user::select(w.h, ids::ComboBox1, w.Row(ids::ComboBox1, "Top News")));
  EXPECT_EQ(w.Rows(ids::ComboBox2), (Lines{"Daily", "Daily", "Herald"})) << "no refill while a key is held";
  ASSERT_TRUE(ui::user::key(w.h, ids::ComboBox1, 'T', false));
  // On release the category box is back on News: the choice made with the key is undone and
  // nothing else changed.
  EXPECT_EQ(w.Text(ids::ComboBox1), "News");
  EXPECT_EQ(w.Rows(ids::ComboBox1), (Lines{"Books", "News", "Top News"}));
  EXPECT_EQ(w.Rows(ids::ComboBox2), (Lines{"Daily", "Daily", "Herald"}));
  EXPECT_EQ(w.Text(ids::StatusBar1), "News");
  // After the release, no key is left recorded as held.
  EXPECT_EQ(w.form->portal().Held(), kNone);

  // The same rule holds in the sites box: row 2 (Herald), picked with H held, is undone on
  // release, leaving the first Daily.
  ASSERT_TRUE(ui::user::key(w.h, ids::ComboBox2, 'H', true));
  ASSERT_TRUE(ui::user::select(w.h, ids::ComboBox2, 2));
  ASSERT_TRUE(ui::user::key(w.h, ids::ComboBox2, 'H', false));
  EXPECT_EQ(w.Text(ids::ComboBox2), "Daily");
}

TEST(Form, GoOpensEveryLineOfTheSite) {
  Window w({{kStationsFile, kStations}, {kFavoritesFile, {}}});
  ASSERT_TRUE(ui::user::select(w.h, ids::ComboBox1, w.Row(ids::ComboBox1, "News")));
  // Button2 is Go on the sites page; it opens every line of the chosen site in file order and
  // reports the site name in the status bar.
  ASSERT_TRUE(ui::user::click(w.h, ids::Button2));
  EXPECT_EQ(ui::headless::opened(),
            (std::vector<std::string>{"http://daily.example/", "http://daily-mirror.example/"}));
  EXPECT_EQ(w.Text(ids::StatusBar1), "Linking to Daily site");
}

TEST(Form, AddFavoriteTwiceAddsOneLine) {
  Window w({{kStationsFile, kStations}, {kFavoritesFile, {"Zoo~http://zoo.example/"}}});
  ASSERT_TRUE(ui::user::select(w.h, ids::ComboBox2, w.Row(ids::ComboBox2, "Shelf")));
  // Shelf is the current site on the sites page; Add1 appends it to the favourites and reports the
  // record added.
  ASSERT_TRUE(ui::user::menu(w.h, ids::Add1));
  EXPECT_EQ(w.Text(ids::StatusBar1), kStatusRecordAdded);
  ui::set_text(w.h, ids::StatusBar1, "");
  // A second Add of the same site writes nothing and leaves the cleared status bar empty.
  ASSERT_TRUE(ui::user::menu(w.h, ids::Add1));
  EXPECT_EQ(w.Text(ids::StatusBar1), "") << "the second Add says nothing";
  // The favourites file is rewritten sorted and holds Shelf only once.
  EXPECT_EQ(w.data.Read(kFavoritesFile), (Lines{"Shelf~http://shelf.example/", "Zoo~http://zoo.example/"}));
  EXPECT_EQ(w.Rows(ids::ComboBox3), (Lines{"Shelf", "Zoo"}));

  // On the favourites page it does nothing; Go there opens the favourite.
  ASSERT_TRUE(ui::user::select(w.h, ids::pagecontrol1, 1));
  ASSERT_TRUE(ui::user::select(w.h, ids::ComboBox3, 1));
  // Add on the favourites page changes nothing; Button4 is that page's Go and opens the chosen
  // favourite, here row 1, Zoo.
  ASSERT_TRUE(ui::user::menu(w.h, ids::Add1));
  ASSERT_TRUE(ui::user::click(w.h, ids::Button4));
  EXPECT_EQ(ui::headless::opened(), (std::vector<std::string>{"http://zoo.example/"}));
  EXPECT_EQ(w.Text(ids::StatusBar1), "Linking to Zoo site");
}

TEST(Form, DeleteFavoriteRemovesEveryLineHoldingTheName) {
  Window w({{kStationsFile, kStations},
            {kFavoritesFile,
             {"Mail One~http://one.example/", "Web Mail~http://web.example/", "Other~http://o.example/",
              "Mail~http://mail.example/", "no tilde Mail"}}});
  // The form starts on the sites page, so Delete there leaves all five lines.
  ASSERT_TRUE(ui::user::menu(w.h, ids::DeleteItem1));
  EXPECT_EQ(w.data.Read(kFavoritesFile).size(), 5u) << "only on the favourites page";
  ASSERT_TRUE(ui::user::select(w.h, ids::pagecontrol1, 1));
  ASSERT_TRUE(ui::user::select(w.h, ids::ComboBox3, w.Row(ids::ComboBox3, "Mail")));
  // Every line containing Mail goes, including names that only contain the word and a line with no
  // tilde at all; only Other is left, in both the file and the box.
  ASSERT_TRUE(ui::user::menu(w.h, ids::DeleteItem1));
  EXPECT_EQ(w.data.Read(kFavoritesFile), (Lines{"Other~http://o.example/"}));
  EXPECT_EQ(w.Rows(ids::ComboBox3), (Lines{"Other"}));
  EXPECT_EQ(w.Text(ids::StatusBar1), kStatusRecordDeleted);
}

TEST(Form, FindTurnsSpacesIntoPlusAndUrlGoAddsTheScheme) {
  Window w({{kStationsFile, kStations}, {kFavoritesFile, {}}});
  // Page 2 is Find: the typed words go after the s## prefix with spaces written as plus signs.
  ASSERT_TRUE(ui::user::select(w.h, ids::pagecontrol1, 2));
  ASSERT_TRUE(ui::user::type(w.h, ids::Edit1, "two words"));
  ASSERT_TRUE(ui::user::click(w.h, ids::Button5));
  EXPECT_EQ(w.Text(ids::StatusBar1), "Searching for two words");
  ASSERT_TRUE(ui::user::select(w.h, ids::pagecontrol1, 3));
  ASSERT_TRUE(ui::user::type(w.h, ids::Edit2, "www.example.org"));
  ASSERT_TRUE(ui::user::click(w.h, ids::Button6));
  EXPECT_EQ(ui::headless::opened(),
            (std::vector<std::string>{"http://find.example/?q=two+words", "http://www.example.org"}));
  EXPECT_EQ(w.Text(ids::StatusBar1), kStatusWelcome);
}

TEST(Form, BannersOpenTheirRedirectAndStayOnTopFollowsAboutAndHelp) {
  Window w({{kStationsFile, kStations}, {kFavoritesFile, {}}});
  // ad_0.gif, shown first, has no station line: nothing happens.
  ASSERT_TRUE(ui::user::click(w.h, ids::GIFImage2));
  EXPECT_TRUE(ui::headless::opened().empty());

  // The about box's OK puts the window on top.
  ASSERT_TRUE(plat::EventLoop::current().handle()->post([] { ui::user::click(ui::top_dialog(), ids::OKButton); }));
  ASSERT_TRUE(ui::user::menu(w.h, ids::About2));
  EXPECT_TRUE(ui::is_topmost(w.h));

  // A timer tick moves to the next banner, ad_1.gif, whose key is "space".
  w.form->portal().Timer1Timer();  // ad_1.gif, mapped to "space"
  EXPECT_EQ(w.form->portal().Banner(), "ad_1.gif");
  ASSERT_TRUE(ui::user::select(w.h, ids::pagecontrol1, 3));
  // Clicking the banner on the URL page opens redirect.asp with the banner's key and the id, shows
  // the advertiser status and drops stay-on-top.
  ASSERT_TRUE(ui::user::click(w.h, ids::GIFImage4));
  EXPECT_EQ(ui::headless::opened(), (std::vector<std::string>{"http://127.0.0.1:9/p/redirect.asp?site=space&id=u7"}));
  EXPECT_EQ(w.Text(ids::StatusBar1), kStatusAdvertiser);
  EXPECT_FALSE(ui::is_topmost(w.h));

  // About1 opens the help page using.asp?<id> and also drops stay-on-top.
  ui::set_topmost(w.h, true);
  ASSERT_TRUE(ui::user::menu(w.h, ids::About1));
  EXPECT_EQ(ui::headless::opened().back(), "http://127.0.0.1:9/p/using.asp?u7");
  EXPECT_EQ(w.Text(ids::StatusBar1), kStatusHelp);
  EXPECT_FALSE(ui::is_topmost(w.h));
}

TEST(Form, WithoutAPortalNothingRelativeIsOpened) {
  // An empty portal address: the banner click, help and Customize open nothing and say portal
  // pages are unavailable.
  Window w({{kStationsFile, kStations}, {kFavoritesFile, {}}}, "");
  w.form->portal().Timer1Timer();  // ad_1.gif, mapped
  ASSERT_TRUE(ui::user::select(w.h, ids::pagecontrol1, 1));
  ASSERT_TRUE(ui::user::click(w.h, ids::GIFimage1));
  ASSERT_TRUE(ui::user::menu(w.h, ids::About1));
  ASSERT_TRUE(ui::user::menu(w.h, ids::Customize1));
  EXPECT_TRUE(ui::headless::opened().empty());
  EXPECT_EQ(w.Text(ids::StatusBar1), kStatusNoPortalPages);
}

// Every activation after the start's starts an update; the start's own is
// served by the update the window posts for itself.
TEST(Form, EachLaterActivationStartsAnUpdate) {
  LoopbackPortal web;
  DataFolder data({{kStationsFile, {"id~u7"}}, {kFavoritesFile, {}}});
  ui::headless::reset();
  PortalSettings settings;
  settings.folder = data.dir.path();
  settings.portal = web.Base();
  settings.http.timeout = kDeadline;
  int ended = 0;
  Form1Hooks hooks;
  hooks.update_ended = [&](const UpdateResult&) { ++ended; };
  TForm1 form(settings, hooks);
  ASSERT_TRUE(form.Create());
  // Create posts an update of its own; waiting until it has ended leaves the portal idle before
  // any activation.
  ASSERT_TRUE(plat::EventLoop::current().spin_until([&] { return ended == 1; }, kDeadline));
  // The first activation is the start's own, which the posted update already served, so it starts
  // nothing.
  ASSERT_TRUE(ui::user::activate(form.hwnd(), true));
  EXPECT_FALSE(form.portal().Updating()) << "the start's activation";
  ASSERT_TRUE(ui::user::activate(form.hwnd(), false));
  EXPECT_FALSE(form.portal().Updating());
  // Activating again after a deactivation starts a new update, which must also end within the
  // deadline.
  ASSERT_TRUE(ui::user::activate(form.hwnd(), true));
  EXPECT_TRUE(form.portal().Updating());
  ASSERT_TRUE(plat::EventLoop::current().spin_until([&] { return ended == 2; }, kDeadline));
}

}  // namespace
}  // namespace sitedock::test
