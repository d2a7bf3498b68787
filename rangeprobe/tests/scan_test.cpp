// The scan on the headless window, answered by the name service's table
// double (held where the order of answers matters).
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/loop.h"
#include "platform/names.h"
#include "platform/socket.h"
#include "platform/ui/headless.h"
#include "platform/ui/ui.h"
#include "rangeprobe/ui/netsurfer.h"

namespace rangeprobe {
namespace {

namespace ui = plat::ui;
using std::chrono_literals::operator""ms;
using std::chrono_literals::operator""s;

plat::EventLoop& Loop() { return plat::EventLoop::current(); }

// Each test builds a TNetSurfer on the headless UI with hooks that record every event the scan
// reports, answered from a table that the test fills.
class ScanTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ui::headless::reset();
    table = std::make_shared<plat::TableNameService>();
  }
  void TearDown() override {
    // The window is destroyed before the headless state is cleared, and that state is reset again
    // at the next SetUp, so no test sees another's questions or clipboard.
    form.reset();
    ui::headless::reset();
  }

  // A seed of 0 counts as unset and is replaced by 1234, so random draws repeat from run to run.
  void Make(NetSurferSettings s = {}) {
    if (!s.names) s.names = table;
    if (s.seed == 0) s.seed = 1234;
    NetSurferHooks hooks;
    hooks.hit = [this](const std::string& line) { hit_lines.push_back(line); };
    hooks.idle = [this] { ++idles; };
    hooks.beep = [this] { ++beeps; };
    hooks.lookup_done = [this] { ++lookups_done; };
    hooks.slot = [this](int k, const std::string& text) { shown[k].push_back(text); };
    // Recorded as "slot address description", the form the command line prints.
    hooks.socket_error = [this](int k, const std::string& address, const std::string& description) {
      socket_errors.push_back(std::to_string(k) + " " + address + " " + description);
    };
    form = std::make_unique<TNetSurfer>(s, hooks);
    ASSERT_TRUE(form->Create());
    h = form->hwnd();
  }
  // Start fields, first part first; the options the scan reads.
  void Start(const std::string& a, const std::string& b, const std::string& c, const std::string& d) {
    // The field numbers count down: Start4Address holds the first part of the address and
    // Start1Address the last.
    ui::set_text(h, ids::Start4Address, a);
    ui::set_text(h, ids::Start3Address, b);
    ui::set_text(h, ids::Start2Address, c);
    ui::set_text(h, ids::Start1Address, d);
  }
  // Turns random addresses off, and turns the carry into the third part (AutoAdd) on or off.
  void InOrder(bool carry = false) {
    ui::check(h, ids::AutoRad, false);
    ui::check(h, ids::AutoAdd, carry);
  }
  // Idle holds once every slot has ended and no stop is pending.
  bool SpinIdle() {
    return Loop().spin_until([&] { return form->Idle(); }, 10s);
  }
  std::string Search(int k) { return ui::get_text(h, ids::Search(k)); }
  std::vector<std::string> SlotTexts() {
    std::vector<std::string> v;
    for (int k = 1; k <= ids::kSlots; ++k) v.push_back(Search(k));
    return v;
  }
  std::vector<std::string> HitList() {
    std::vector<std::string> v;
    for (int i = 0; i < ui::list_count(h, ids::ListBox2); ++i) v.push_back(ui::list_get_text(h, ids::ListBox2, i));
    return v;
  }
  // ListBox1 holds the "Please wait for search to stop." message, shown only while a stop waits
  // for slots.
  bool WaitShown() { return ui::is_visible(h, ids::ListBox1); }

  std::shared_ptr<plat::TableNameService> table;
  std::unique_ptr<TNetSurfer> form;
  plat::Hwnd h = 0;
  std::vector<std::string> hit_lines;
  std::vector<std::string> socket_errors;
  std::map<int, std::vector<std::string>> shown;  // every text each slot's box showed
  int idles = 0, beeps = 0, lookups_done = 0;
};

// Checks the default state of a new window: idle, all four counters at 0, the six option boxes at
// their defaults, every lamp white with its timer off.
TEST_F(ScanTest, WindowStartsIdleWithTheDescribedDefaults) {
  Make();
  EXPECT_TRUE(form->Idle());
  EXPECT_FALSE(WaitShown());
  EXPECT_EQ(ui::list_count(h, ids::ListBox1), 2);
  EXPECT_EQ(ui::list_get_text(h, ids::ListBox1, 0), "Please wait for ");
  EXPECT_EQ(ui::list_get_text(h, ids::ListBox1, 1), "search to stop.");
  for (int id : {ids::NumberTrys, ids::NumberHits, ids::TotalTrys, ids::TotalHits}) EXPECT_EQ(ui::get_text(h, id), "0");
  struct Box {
    int id;
    bool on;
  } boxes[] = {{ids::AutoCS, false},  {ids::AutoReset, true}, {ids::AutoStart, false},
               {ids::AutoAdd, false}, {ids::AutoRad, true},   {ids::AutoBell, true}};
  for (const Box& b : boxes) EXPECT_EQ(form->Option(b.id), b.on) << b.id;
  // Slots 1 to kNameSlot cover the scan slots and the name-lookup slot, whose lamp and timer are
  // separate.
  for (int k = 1; k <= ids::kNameSlot; ++k) {
    EXPECT_EQ(ui::get_color(h, ids::Shape(k)), kWhite);
    EXPECT_FALSE(form->Timer(k).Enabled);
  }
}

// 10.0.0.250 in order: the first batch runs over 254 (the component answers
// those "no name" without asking), and every slot ends at the range's end.
TEST_F(ScanTest, FirstBatchAboveTheRangeEndsEverySlot) {
  EXPECT_TRUE(table->add("10.0.0.251", {"a.example"}));
  EXPECT_TRUE(table->add("10.0.0.253", {"b.example"}));
  // Held, so the first batch stays out while its state is checked.
  table->set_held(true);
  Make();
  InOrder();
  Start("10", "0", "0", "250");
  ASSERT_TRUE(form->Startup());
  std::vector<std::string> expected;
  // Slot k starts at the typed address plus k-1: .250 to .259, past 254 for the last five slots.
  for (int n = 250; n <= 259; ++n) expected.push_back("10.0.0." + std::to_string(n));
  EXPECT_EQ(SlotTexts(), expected);
  EXPECT_EQ(table->held().size(), 6u) << ".250 to .255 go to the name service, .256 up do not";
  EXPECT_EQ(form->NumberTrys(), 10);
  EXPECT_EQ(form->TotalTrys(), 10);
  for (int k = 1; k <= ids::kSlots; ++k) {
    EXPECT_EQ(ui::get_color(h, ids::Shape(k)), kGreen);
    EXPECT_TRUE(form->Timer(k).Enabled);
    EXPECT_EQ(form->Timer(k).Interval, kLampInterval);
  }
  table->set_held(false);  // answers everything held
  ASSERT_TRUE(SpinIdle());
  EXPECT_EQ(SlotTexts(), std::vector<std::string>(10, "End Search"));
  EXPECT_EQ(HitList().size(), 2u);
  EXPECT_EQ(form->NumberHits(), 2);
  // Each slot's next address would be past 254, so every slot ends after its one lookup.
  EXPECT_EQ(form->NumberTrys(), 10) << "no slot started a second lookup";
  // The idle hook fires once, when the last slot ends.
  EXPECT_EQ(idles, 1);
  for (int k = 1; k <= ids::kSlots; ++k) {
    EXPECT_EQ(ui::get_color(h, ids::Shape(k)), kWhite);
    EXPECT_FALSE(form->Timer(k).Enabled);
  }
}

TEST_F(ScanTest, CarryWalksTheThirdPartUpTo254) {
  EXPECT_TRUE(table->add("10.0.253.252", {"before.example"}));
  EXPECT_TRUE(table->add("10.0.254.0", {"first.example"}));
  EXPECT_TRUE(table->add("10.0.254.254", {"last.example"}));
  EXPECT_TRUE(table->add("10.0.255.0", {"beyond.example"}));
  EXPECT_TRUE(table->add("10.0.254.255", {"broadcast.example"}));
  Make();
  InOrder(true);
  Start("10", "0", "253", "250");
  ASSERT_TRUE(form->Startup());
  ASSERT_TRUE(SpinIdle());
  std::vector<std::string> names;
  for (const std::string& line : HitList()) names.push_back(HostNameOfHitLine(line));
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"before.example", "first.example", "last.example"}))
      << "10.0.254.255 and 10.0.255.0 lie beyond the range";
  // .250-.259 first, then 10.0.254.0 to 10.0.254.254.
  EXPECT_EQ(form->NumberTrys(), 10 + 255);
  EXPECT_EQ(SlotTexts(), std::vector<std::string>(10, "End Search"));
}

TEST_F(ScanTest, PartsAbove254AreUsedAs254) {
  table->set_held(true);
  Make();
  InOrder();
  Start("10", "300", "0", "300");
  // Both "300" fields are used as 254.
  ASSERT_TRUE(ui::user::press_enter(h, ids::Start1Address));  // Enter in a field presses G
  EXPECT_EQ(Search(1), "10.254.0.254");
  // The tenth slot's fourth part is 254 + 9 = 263, past the range, so that slot ends after its
  // first lookup.
  EXPECT_EQ(Search(10), "10.254.0.263");
}

// Each bad text goes in Start2Address, the third part, and is refused with the same conversion
// message as on the command line.
TEST_F(ScanTest, BadStartFieldShowsTheConversionErrorAndStartsNothing) {
  Make();
  InOrder();
  for (const std::string& bad : std::vector<std::string>{"", "x", "-1", " 7", "1 2", std::string(4000, '1')}) {
    // Clearing the headless state before each case leaves exactly one question to inspect.
    ui::headless::reset();
    Start("10", "0", bad, "1");
    EXPECT_FALSE(form->Startup()) << bad;
    auto q = ui::headless::questions();
    ASSERT_EQ(q.size(), 1u) << bad;
    EXPECT_EQ(q[0].kind, ui::headless::Ask::MessageBox);
    EXPECT_EQ(q[0].text, "'" + bad + "' is not a valid integer value");
    EXPECT_EQ(table->outstanding(), 0u);
    EXPECT_TRUE(form->Idle()) << "a refused start leaves the scan idle";
    EXPECT_EQ(form->TotalTrys(), 0);
  }
}

// A refused Startup during a scan neither stops any slot nor drops the ten held lookups.
TEST_F(ScanTest, BadStartFieldDuringAScanLeavesItRunning) {
  table->set_held(true);
  Make();
  InOrder();
  Start("10", "0", "0", "1");
  ASSERT_TRUE(form->Startup());
  Start("10", "0", "zz", "1");
  EXPECT_FALSE(form->Startup());
  EXPECT_EQ(form->StoppedCount(), 0);
  EXPECT_EQ(table->held().size(), 10u);
  table->set_held(false);
  // The result of the wait is not asserted; the check below reports a scan that did not go on.
  Loop().spin_until([&] { return form->NumberTrys() > 10; }, 5s);
  EXPECT_GT(form->NumberTrys(), 10) << "the slots go on with their scan";
}

// Answers out of order: each completion takes the next address in turn.
TEST_F(ScanTest, SlotsTakeTheNextAddressInTheOrderOfAnswers) {
  EXPECT_TRUE(table->add("10.0.0.8", {"eight.example"}));
  EXPECT_TRUE(table->add("10.0.0.3", {"three.example"}));
  table->set_held(true);
  Make();
  InOrder();
  Start("10", "0", "0", "0");
  ASSERT_TRUE(form->Startup());
  // held() lists the first batch in slot order, so first[k] is slot k+1's lookup of 10.0.0.k.
  std::vector<plat::LookupId> first = table->held();
  ASSERT_EQ(first.size(), 10u);
  // Slot 9 (.8) answers first, then slot 4 (.3), then slot 1 (.0).
  EXPECT_TRUE(table->release(first[8]));
  // The first batch took .0 to .9, so the first answer takes .10, on the slot that answered (slot
  // 9).
  ASSERT_TRUE(Loop().spin_until([&] { return form->NumberTrys() == 11; }, 5s));
  EXPECT_EQ(Search(9), "10.0.0.10");
  EXPECT_TRUE(table->release(first[3]));
  ASSERT_TRUE(Loop().spin_until([&] { return form->NumberTrys() == 12; }, 5s));
  EXPECT_EQ(Search(4), "10.0.0.11");
  EXPECT_TRUE(table->release(first[0]));
  ASSERT_TRUE(Loop().spin_until([&] { return form->NumberTrys() == 13; }, 5s));
  EXPECT_EQ(Search(1), "10.0.0.12");
  // The hit lines follow the order of answers, not of addresses; an 8-character address takes 13
  // spaces to reach column 21.
  EXPECT_EQ(hit_lines, (std::vector<std::string>{"10.0.0.8" + std::string(13, ' ') + "eight.example",
                                                 "10.0.0.3" + std::string(13, ' ') + "three.example"}));
  EXPECT_EQ(HitList(), hit_lines);
  EXPECT_EQ(form->NumberHits(), 2);
  EXPECT_EQ(beeps, 2) << "AutoBell is on by default";
  EXPECT_EQ(Search(2), "10.0.0.1") << "a slot without an answer keeps its address";
}

// Each answer passes through the slot's box: "No Hit" for an address
// without a name, the address itself for a hit; then the next address or
// "End Search".
TEST_F(ScanTest, AddressWithoutANameShowsNoHitAndIsNeitherListedNorCounted) {
  // From .240 the first batch asks .240 to .249 and the slots then take .250 to .254, so 15
  // addresses are asked in all.
  EXPECT_TRUE(table->add("10.0.0.245", {"named.example"}));
  Make();
  InOrder();
  ui::check(h, ids::AutoBell, false);
  Start("10", "0", "0", "240");
  ASSERT_TRUE(form->Startup());
  ASSERT_TRUE(SpinIdle());
  EXPECT_EQ(HitList(), std::vector<std::string>{"10.0.0.245" + std::string(11, ' ') + "named.example"});
  EXPECT_EQ(form->NumberHits(), 1);
  EXPECT_EQ(form->TotalHits(), 1);
  EXPECT_EQ(form->NumberTrys(), 10 + 5);  // .250 to .254 after the first batch
  EXPECT_EQ(beeps, 0) << "AutoBell off";
  int no_hits = 0;
  for (int k = 1; k <= ids::kSlots; ++k) {
    const std::vector<std::string>& t = shown[k];
    ASSERT_GE(t.size(), 3u) << k;
    EXPECT_EQ(t.back(), "End Search") << k;
    // Every address asked is followed by the outcome of its lookup.
    for (std::size_t i = 0; i + 1 < t.size(); i += 2) {
      // Only the named address is shown back as itself; every other lookup shows "No Hit".
      const std::string outcome = t[i] == "10.0.0.245" ? t[i] : "No Hit";
      EXPECT_EQ(t[i + 1], outcome) << "slot " << k << " after " << t[i];
      no_hits += t[i + 1] == "No Hit" ? 1 : 0;
    }
  }
  // 15 addresses were asked and only .245 has a name, so 14 "No Hit".
  EXPECT_EQ(no_hits, 15 - 1);
}

// Random mode is the default, so no InOrder call is made here.
TEST_F(ScanTest, RandomModeRunsUntilSThenEverySlotStops) {
  EXPECT_TRUE(table->add("1.1.1.1", {"one.example"}));
  Make();
  Start("10", "0", "0", "1");
  ASSERT_TRUE(form->Option(ids::AutoRad));
  ASSERT_TRUE(form->Startup());
  // Far more lookups than one range holds: random addresses never end.
  ASSERT_TRUE(Loop().spin_until([&] { return form->NumberTrys() > 600; }, 10s));
  EXPECT_FALSE(form->Idle());
  // S shows the wait message, which stays until every slot has stopped and is hidden again once
  // the scan is idle.
  form->SClick();
  EXPECT_TRUE(WaitShown());
  ASSERT_TRUE(SpinIdle());
  EXPECT_FALSE(WaitShown());
  EXPECT_EQ(SlotTexts(), std::vector<std::string>(10, "Stopped"));
  for (int k = 1; k <= ids::kSlots; ++k) {
    // Each stopped slot's lookup component is unloaded.
    EXPECT_FALSE(form->ipwIPInfo(k).WinsockLoaded());
    EXPECT_FALSE(form->Timer(k).Enabled);
    EXPECT_EQ(ui::get_color(h, ids::Shape(k)), kWhite);
  }
  // On a first run the total and the per-run counters are equal.
  EXPECT_EQ(form->TotalTrys(), form->NumberTrys());
}

// S while all ten lookups are held: each slot stops only when its own answer arrives, and no new
// lookup starts.
TEST_F(ScanTest, SWhileLookupsAreOutWaitsForEachSlot) {
  EXPECT_TRUE(table->add("10.0.0.2", {"named.example"}));
  table->set_held(true);
  Make();
  InOrder();
  Start("10", "0", "0", "0");
  ASSERT_TRUE(form->Startup());
  std::vector<plat::LookupId> out = table->held();
  form->SClick();
  EXPECT_TRUE(WaitShown());
  for (std::size_t i = 0; i + 1 < out.size(); ++i) EXPECT_TRUE(table->release(out[i]));
  // Nine slots have stopped; the wait message stays while the tenth is out.
  ASSERT_TRUE(Loop().spin_until([&] { return form->StoppedCount() == 9; }, 5s));
  EXPECT_TRUE(WaitShown());
  EXPECT_TRUE(HitList().empty()) << "answers after S are not listed";
  EXPECT_EQ(form->NumberTrys(), 10);
  EXPECT_TRUE(table->release(out.back()));
  ASSERT_TRUE(SpinIdle());
  EXPECT_FALSE(WaitShown());
  EXPECT_EQ(SlotTexts(), std::vector<std::string>(10, "Stopped"));
  // S on an idle scan shows nothing.
  form->SClick();
  EXPECT_FALSE(WaitShown());
}

// Slot 4 asks .3 and slot 7 asks .6; both fail and stop with "Socket Error", while the other eight
// slots carry on to .254.
TEST_F(ScanTest, SocketErrorEndsOnlyItsOwnSlotAndIsCountedAtRest) {
  table->add_failure("10.0.0.3", plat::WSANO_RECOVERY);
  table->add_failure("10.0.0.6", plat::WSATRY_AGAIN);  // a name server that did not answer
  EXPECT_TRUE(table->add("10.0.0.20", {"twenty.example"}));
  Make();
  InOrder();
  Start("10", "0", "0", "0");
  ASSERT_TRUE(form->Startup());
  ASSERT_TRUE(SpinIdle());
  std::vector<std::string> expected(10, "End Search");
  expected[3] = "Socket Error";
  expected[6] = "Socket Error";
  EXPECT_EQ(SlotTexts(), expected);
  EXPECT_EQ(HitList().size(), 1u) << "the other slots went on through the range";
  // 10 + 245 tries cover .0 through .254 once each; the two failed slots take no more addresses.
  EXPECT_EQ(form->NumberTrys(), 10 + 245);
  EXPECT_FALSE(form->Timer(4).Enabled);
  EXPECT_EQ(ui::get_color(h, ids::Shape(4)), kWhite);
  EXPECT_EQ(socket_errors, (std::vector<std::string>{"4 10.0.0.3 Non-recoverable name service error",
                                                     "7 10.0.0.6 Non-authoritative host not found"}))
      << "the command line reports which lookup failed";
}

// A slot that ends with an error still counts toward the end of S, so the scan goes idle.
TEST_F(ScanTest, SWithAnErrorSlotStillEnds) {
  table->add_failure("10.0.0.5", plat::WSAEINVAL);
  table->set_held(true);
  Make();
  InOrder();
  Start("10", "0", "0", "0");
  ASSERT_TRUE(form->Startup());
  form->SClick();
  table->set_held(false);
  ASSERT_TRUE(SpinIdle());
  EXPECT_FALSE(WaitShown());
  // The error slot shows "Socket Error", not "Stopped".
  EXPECT_EQ(Search(6), "Socket Error");
  EXPECT_EQ(Search(1), "Stopped");
}

// G during a scan drops the held lookups and starts ten new ones from the fields now typed.
TEST_F(ScanTest, GDuringAScanStartsAfreshAndDropsTheOldLookups) {
  table->set_held(true);
  Make();
  InOrder();
  Start("10", "0", "0", "0");
  ASSERT_TRUE(form->Startup());
  std::vector<plat::LookupId> old = table->held();
  Start("10", "0", "9", "100");
  form->GClick();
  EXPECT_EQ(table->outstanding(), 10u) << "the first scan's lookups were dropped";
  EXPECT_EQ(Search(1), "10.0.9.100");
  // TotalTrys adds both batches, 20, while NumberTrys starts again at 10 for the new run.
  EXPECT_EQ(form->TotalTrys(), 20);
  EXPECT_EQ(form->NumberTrys(), 10);
  for (plat::LookupId id : old) EXPECT_TRUE(table->release(id));  // answers nobody waits for
  Loop().spin_until([] { return false; }, 20ms);
  // The old answers reach no slot: nothing moves and no lookup is counted.
  EXPECT_EQ(Search(1), "10.0.9.100");
  EXPECT_EQ(form->NumberTrys(), 10);
}

// Forty named addresses, but max_tries stops the run at 25 lookups.
TEST_F(ScanTest, MaxTriesListsTheLastAnswersThenStops) {
  for (int n = 0; n < 40; ++n)
    EXPECT_TRUE(table->add("10.0.0." + std::to_string(n), {"h" + std::to_string(n) + ".example"}));
  NetSurferSettings s;
  s.max_tries = 25;
  Make(s);
  InOrder();
  Start("10", "0", "0", "0");
  ASSERT_TRUE(form->Startup());
  ASSERT_TRUE(SpinIdle());
  EXPECT_EQ(form->NumberTrys(), 25);
  EXPECT_EQ(form->NumberHits(), 25) << "every lookup made is listed";
  // Reaching max_tries leaves every slot "Stopped", not "End Search".
  EXPECT_EQ(SlotTexts(), std::vector<std::string>(10, "Stopped"));
}

// Each run from .250 finds the one named address .250.
TEST_F(ScanTest, AutoCSClearsTheListAtEachStartAndCSClears) {
  EXPECT_TRUE(table->add("10.0.0.250", {"x.example"}));
  Make();
  InOrder();
  Start("10", "0", "0", "250");
  ASSERT_TRUE(form->Startup());
  ASSERT_TRUE(SpinIdle());
  ASSERT_TRUE(form->Startup());
  ASSERT_TRUE(SpinIdle());
  // NumberHits counts the last run only; TotalHits and the list keep both runs.
  EXPECT_EQ(HitList().size(), 2u) << "without AutoCS the list keeps growing";
  EXPECT_EQ(form->TotalHits(), 2);
  EXPECT_EQ(form->NumberHits(), 1);
  ui::check(h, ids::AutoCS, true);
  ASSERT_TRUE(form->Startup());
  ASSERT_TRUE(SpinIdle());
  EXPECT_EQ(HitList().size(), 1u);
  // The CS button clears the list at once.
  ASSERT_TRUE(ui::user::click(h, ids::CS));
  EXPECT_TRUE(HitList().empty());
}

// A click on G starts the scan, as Startup does.
TEST_F(ScanTest, DoubleClickCopiesExactlyTheHostName) {
  EXPECT_TRUE(table->add("192.168.1.20", {"mail.example"}));
  Make();
  InOrder();
  Start("192", "168", "1", "20");
  ASSERT_TRUE(ui::user::click(h, ids::G));
  ASSERT_TRUE(SpinIdle());
  // 12 characters of address, 9 of fill: the name starts in column 21.
  ASSERT_EQ(HitList(), std::vector<std::string>{"192.168.1.20         mail.example"});
  // A double click on a hit row copies only the name part to the clipboard.
  ASSERT_TRUE(ui::user::double_click(h, ids::ListBox2, 0));
  EXPECT_EQ(ui::get_clipboard_text(), std::optional<std::string>("mail.example"));
}

// Names a resolver should not give but a reverse record can hold: very
// long, with control characters and spaces. The table refuses to store such
// names, so this double answers them itself. They are listed (control
// characters shown as '?') and copied back whole.
class OddNames : public plat::TableNameService {
 public:
  // Only the two test addresses get a name; every other address fails with WSAHOST_NOT_FOUND,
  // which the scan treats as no name.
  plat::LookupResult resolve_address(const std::string& dotted) override {
    plat::LookupResult r;
    r.query = dotted;
    if (dotted == "10.0.0.250")
      r.name = std::string(10000, 'L');
    else if (dotted == "10.0.0.251")
      r.name = "esc\x1b]0;title\x07 and space";
    else
      r.error = plat::WSAHOST_NOT_FOUND;
    return r;
  }
};

// From .250 the first batch asks .250 to .259, so both odd names are answered in one batch.
TEST_F(ScanTest, OddAnswersAreListedSafely) {
  NetSurferSettings s;
  s.names = std::make_shared<OddNames>();
  Make(s);
  InOrder();
  Start("10", "0", "0", "250");
  ASSERT_TRUE(form->Startup());
  ASSERT_TRUE(SpinIdle());
  std::vector<std::string> hits = HitList();
  ASSERT_EQ(hits.size(), 2u);
  // The two answers can arrive in either order, so the rows are sorted before comparing.
  std::sort(hits.begin(), hits.end());
  EXPECT_EQ(hits[0], "10.0.0.250" + std::string(11, ' ') + std::string(10000, 'L'));
  EXPECT_EQ(hits[1], "10.0.0.251" + std::string(11, ' ') + "esc?]0;title? and space");
  int row = ui::list_find(h, ids::ListBox2, "10.0.0.251", false);
  ASSERT_TRUE(ui::user::double_click(h, ids::ListBox2, row));
  // The clipboard gets the name as listed, with '?' in place of the control characters.
  EXPECT_EQ(ui::get_clipboard_text(), std::optional<std::string>("esc?]0;title? and space"));
}

// ---- lamps ----

TEST_F(ScanTest, LampBlinksFasterDownTo100ms) {
  // Held, so slot 3 keeps lighting its lamp while its ticks are sent by hand.
  table->set_held(true);
  Make();
  InOrder();
  Start("10", "0", "0", "0");
  ASSERT_TRUE(form->Startup());
  // Ticks delivered by hand: green -> red (10 ms shorter) -> green -> ...
  unsigned expected = kLampInterval;
  // Only a tick on green shortens the interval; at a 10 ms step from 750 ms, 65 such ticks reach
  // the 100 ms floor, and the 200 ticks give 100.
  for (int tick = 0; tick < 200; ++tick) {
    bool was_green = ui::get_color(h, ids::Shape(3)) == kGreen;
    plat::send_message(h, plat::WM_TIMER, 3, 0);
    if (was_green) {
      EXPECT_EQ(ui::get_color(h, ids::Shape(3)), kRed);
      // Once at the floor the interval stays there.
      if (expected > kLampFloor) expected -= kLampStep;
    } else {
      EXPECT_EQ(ui::get_color(h, ids::Shape(3)), kGreen);
    }
    ASSERT_EQ(form->Timer(3).Interval, expected) << "tick " << tick;
  }
  EXPECT_EQ(form->Timer(3).Interval, kLampFloor);
  EXPECT_TRUE(form->Timer(3).Enabled);
  EXPECT_EQ(form->Timer(4).Interval, kLampInterval) << "each slot has its own timer";
  // The slot's next lookup sets it back to 750 ms.
  EXPECT_TRUE(table->release(table->held()[2]));
  ASSERT_TRUE(Loop().spin_until([&] { return form->NumberTrys() == 11; }, 5s));
  EXPECT_EQ(form->Timer(3).Interval, kLampInterval);
  EXPECT_EQ(ui::get_color(h, ids::Shape(3)), kGreen);
}

TEST_F(ScanTest, LampTimerReallyTicks) {
  table->set_held(true);
  NetSurferSettings s;
  // A 5 ms interval lets the real timer turn the lamp red and back to green quickly.
  s.lamp_interval_ms = 5;
  Make(s);
  InOrder();
  Start("10", "0", "0", "0");
  ASSERT_TRUE(form->Startup());
  EXPECT_TRUE(Loop().spin_until([&] { return ui::get_color(h, ids::Shape(1)) == kRed; }, 5s));
  EXPECT_TRUE(Loop().spin_until([&] { return ui::get_color(h, ids::Shape(1)) == kGreen; }, 5s));
}

// ---- a lookup that never completes ----

TEST_F(ScanTest, LookupThatNeverAnswersTimesOutAsAnError) {
  table->set_held(true);
  NetSurferSettings s;
  // A 30 ms timeout ends each held lookup with an error, so S can finish without any answer.
  s.lookup_timeout_ms = 30;
  Make(s);
  InOrder();
  Start("10", "0", "0", "0");
  ASSERT_TRUE(form->Startup());
  form->SClick();
  ASSERT_TRUE(SpinIdle()) << "held lookups time out, so S ends";
  // Timed-out slots end as "Socket Error", not "Stopped".
  EXPECT_EQ(SlotTexts(), std::vector<std::string>(10, "Socket Error"));
  EXPECT_FALSE(WaitShown());
  EXPECT_EQ(table->outstanding(), 0u) << "timed-out lookups are dropped";
}

TEST_F(ScanTest, ClosingTheWindowDropsLookupsStillOut) {
  table->set_held(true);
  Make();
  InOrder();
  Start("10", "0", "0", "0");
  ASSERT_TRUE(form->Startup());
  // The host box's starting text sends a lookup from the name slot, making eleven outstanding.
  form->LookForHostEnter();
  EXPECT_EQ(table->outstanding(), 11u);
  // Destroying the window removes all eleven from the table.
  form.reset();
  EXPECT_EQ(table->outstanding(), 0u);
  table->set_held(false);  // late answers go nowhere
  Loop().spin_until([] { return false; }, 10ms);
}

// ---- the name lookup ----

TEST_F(ScanTest, NameLookupMovesTheAddressIntoTheStartFields) {
  EXPECT_TRUE(table->add("10.1.2.3", {"host.example"}));
  struct Case {
    bool reset, autostart;
    std::string fourth;
  } cases[] = {{true, false, "1"}, {false, false, "3"}, {true, true, "1"}};
  for (const Case& c : cases) {
    Make();
    InOrder();
    // Held after Make, so "Searching" and the green lamp can be seen before the answer.
    table->set_held(true);
    ui::check(h, ids::AutoReset, c.reset);
    ui::check(h, ids::AutoStart, c.autostart);
    ASSERT_TRUE(ui::user::type(h, ids::LookForHost, "host.example"));
    ASSERT_TRUE(ui::user::click(h, ids::Button1));
    EXPECT_EQ(ui::get_text(h, ids::LookForAddress), "Searching");
    EXPECT_EQ(ui::get_color(h, ids::Shape(ids::kNameSlot)), kGreen);
    EXPECT_TRUE(form->Timer(ids::kNameSlot).Enabled);
    table->set_held(false);
    ASSERT_TRUE(Loop().spin_until([&] { return lookups_done == 1; }, 5s));
    EXPECT_EQ(ui::get_text(h, ids::LookForAddress), "10.1.2.3");
    EXPECT_EQ(ui::get_text(h, ids::Start4Address), "10");
    EXPECT_EQ(ui::get_text(h, ids::Start3Address), "1");
    EXPECT_EQ(ui::get_text(h, ids::Start2Address), "2");
    EXPECT_EQ(ui::get_text(h, ids::Start1Address), c.fourth);
    // The name lamp goes back to the window's colour, not white, and its component is unloaded.
    EXPECT_EQ(ui::get_color(h, ids::Shape(ids::kNameSlot)), kWindowColour);
    EXPECT_FALSE(form->Timer(ids::kNameSlot).Enabled);
    EXPECT_FALSE(form->ipwIPInfo(ids::kNameSlot).WinsockLoaded());
    if (c.autostart) {
      EXPECT_FALSE(form->Idle());
      EXPECT_EQ(Search(1), "10.1.2.1");
      ASSERT_TRUE(SpinIdle());
    } else {
      EXPECT_TRUE(form->Idle());
    }
    // Each case builds a new window, and the done count starts again.
    form.reset();
    lookups_done = 0;
  }
}

TEST_F(ScanTest, UnknownNameGivesNotFoundAndLeavesTheStartFields) {
  table->add_failure("broken.example", plat::WSANO_RECOVERY);
  Make();
  Start("10", "0", "0", "7");
  // A name without an entry, a failed lookup and a name with a space all give "Not Found".
  for (const char* name : {"unknown.example", "broken.example", "has space"}) {
    lookups_done = 0;
    ui::set_text(h, ids::LookForHost, name);
    ASSERT_TRUE(ui::user::press_enter(h, ids::LookForHost));
    ASSERT_TRUE(Loop().spin_until([&] { return lookups_done == 1; }, 5s)) << name;
    EXPECT_EQ(ui::get_text(h, ids::LookForAddress), "Not Found") << name;
    EXPECT_EQ(ui::get_text(h, ids::Start1Address), "7");
    EXPECT_EQ(ui::get_text(h, ids::Start4Address), "10");
    EXPECT_TRUE(form->Idle()) << "Enter in the host box does not press G";
  }
  // A double click on "Not Found" moves nothing.
  ASSERT_TRUE(ui::user::double_click(h, ids::LookForAddress));
  EXPECT_EQ(ui::get_text(h, ids::LookForAddress), "Not Found");
  EXPECT_EQ(ui::get_text(h, ids::Start1Address), "7");
}

TEST_F(ScanTest, EmptyHostNameAsksForOne) {
  Make();
  // An empty box and the prompt text itself both count as no name: the prompt is shown and nothing
  // is asked.
  for (const char* text : {"", "Please enter Host name to search."}) {
    ui::set_text(h, ids::LookForHost, text);
    form->LookForHostEnter();
    EXPECT_EQ(ui::get_text(h, ids::LookForHost), "Please enter Host name to search.");
    EXPECT_EQ(table->outstanding(), 0u);
    EXPECT_EQ(ui::get_text(h, ids::LookForAddress), "");
  }
}

TEST_F(ScanTest, DoubleClickOnTheAddressMovesIt) {
  Make();
  // AutoReset off, so the fourth part 9 is moved unchanged.
  ui::check(h, ids::AutoReset, false);
  ui::set_text(h, ids::LookForAddress, "172.16.5.9");
  ASSERT_TRUE(ui::user::double_click(h, ids::LookForAddress));
  EXPECT_EQ(ui::get_text(h, ids::Start4Address), "172");
  EXPECT_EQ(ui::get_text(h, ids::Start1Address), "9");
  EXPECT_EQ(ui::get_text(h, ids::LookForAddress), "172.16.5.9");
}

// ---- options ----

TEST_F(ScanTest, CancelRestoresTheOptionsAndOKKeepsThem) {
  // Clicking a box while the panel is open takes effect at once; Cancel puts back the values found
  // when the panel was opened, OK keeps them.
  Make();
  const int boxes[] = {ids::AutoCS, ids::AutoReset, ids::AutoStart, ids::AutoAdd, ids::AutoRad, ids::AutoBell};
  auto values = [&] {
    std::vector<bool> v;
    for (int b : boxes) v.push_back(form->Option(b));
    return v;
  };
  std::vector<bool> before = values();
  // Opening the options panel hides the CS button.
  ASSERT_TRUE(ui::user::click(h, ids::Crl));
  EXPECT_TRUE(ui::is_visible(h, ids::Panel2));
  EXPECT_FALSE(ui::is_visible(h, ids::CS));
  for (int b : boxes) ASSERT_TRUE(ui::user::click(h, b));
  EXPECT_TRUE(form->Option(ids::AutoAdd)) << "a box takes effect while the panel is open";
  ASSERT_TRUE(ui::user::click(h, ids::CancelButton));
  EXPECT_EQ(values(), before);
  EXPECT_FALSE(ui::is_visible(h, ids::Panel2));
  EXPECT_TRUE(ui::is_visible(h, ids::CS));

  ASSERT_TRUE(ui::user::click(h, ids::Crl));
  ASSERT_TRUE(ui::user::click(h, ids::AutoCS));
  ASSERT_TRUE(ui::user::click(h, ids::OKButton));
  EXPECT_TRUE(form->Option(ids::AutoCS));
  // Cancel restores what the panel found when it was opened this time.
  ASSERT_TRUE(ui::user::click(h, ids::Crl));
  ASSERT_TRUE(ui::user::click(h, ids::AutoCS));
  ASSERT_TRUE(ui::user::click(h, ids::CancelButton));
  EXPECT_TRUE(form->Option(ids::AutoCS));
}

// ---- overlays ----

TEST_F(ScanTest, TheSplashCoversTheWindowForItsTimeOrUntilClicked) {
  // The splash appears on FormActivate, hides Crl and CS while shown, and ends after kSplashMs or
  // at a click on its title.
  Make();
  EXPECT_FALSE(form->SplashShown()) << "not before the window is activated";
  const auto shown_at = std::chrono::steady_clock::now();
  form->FormActivate();
  EXPECT_TRUE(form->SplashShown());
  EXPECT_FALSE(ui::is_visible(h, ids::Crl));
  EXPECT_FALSE(ui::is_visible(h, ids::CS));
  ASSERT_TRUE(Loop().spin_until([&] { return !form->SplashShown(); }, 10s));
  EXPECT_GE(std::chrono::steady_clock::now() - shown_at, std::chrono::milliseconds(kSplashMs));
  EXPECT_TRUE(ui::is_visible(h, ids::Crl));
  EXPECT_TRUE(ui::is_visible(h, ids::CS));

  form->FormActivate();
  ASSERT_TRUE(ui::user::click(h, ids::kSplashTitle));
  EXPECT_FALSE(form->SplashShown()) << "a click ends the splash at once";
  EXPECT_TRUE(ui::is_visible(h, ids::Crl));
}

TEST_F(ScanTest, OptionsAndHelpAreNeverOpenTogetherAndCSHidesUnderEither) {
  Make();
  // Builds a string naming what is visible, so each check covers all three at once.
  auto open = [&] {
    std::string o;
    if (ui::is_visible(h, ids::Panel2)) o += "options ";
    if (ui::is_visible(h, ids::ListBox3)) o += "help ";
    if (ui::is_visible(h, ids::CS)) o += "CS";
    return o;
  };
  EXPECT_EQ(open(), "CS");
  ASSERT_TRUE(ui::user::click(h, ids::InfoGo));
  EXPECT_EQ(open(), "help ");
  EXPECT_GE(ui::list_count(h, ids::ListBox3), 50) << "about sixty lines of notes";
  ASSERT_TRUE(ui::user::click(h, ids::Crl));
  EXPECT_EQ(open(), "options ");
  ASSERT_TRUE(ui::user::click(h, ids::InfoGo));
  EXPECT_EQ(open(), "help ");
  ASSERT_TRUE(ui::user::select(h, ids::ListBox3, 3));  // a click on a line closes the help
  EXPECT_EQ(open(), "CS");
  ASSERT_TRUE(ui::user::click(h, ids::InfoGo));
  ASSERT_TRUE(ui::user::double_click(h, ids::ListBox3, 0));
  EXPECT_EQ(open(), "CS");
  // OK closes the options panel and brings CS back.
  ASSERT_TRUE(ui::user::click(h, ids::Crl));
  ASSERT_TRUE(ui::user::click(h, ids::OKButton));
  EXPECT_EQ(open(), "CS");
}

// Each listed control must carry exactly this hint text, spacing included.
TEST_F(ScanTest, EveryControlOfTheDescriptionHasItsHint) {
  Make();
  const std::pair<int, const char*> hints[] = {
      {ids::Start4Address, "Enter # less than 254"},
      {ids::Start1Address, "Enter # less than 254"},
      {ids::G, "Click to start search."},
      {ids::S, "Click to stop search."},
      {ids::ListBox2, "Double Click to copy Host name."},
      {ids::LookForHost, "Enter web address to find IP address"},
      {ids::Button1, "Click to start Host IP Address search."},
      {ids::LookForAddress, "Double Click To  Paste IP Address To Start Address"},
      {ids::CS, "Click to clear screen"},
      {ids::Crl, "Click for rangeprobe controls."},
      {ids::InfoGo, "Click for help."},
      {ids::ListBox3, "Click to close Help."},
  };
  for (const auto& [id, hint] : hints) EXPECT_EQ(ui::get_hint(h, id), hint) << id;
}

}  // namespace
}  // namespace rangeprobe
