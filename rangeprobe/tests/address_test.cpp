// The window-free pieces: start fields, the cursor's steps, hit lines.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "rangeprobe/engine/address.h"

namespace rangeprobe {
namespace {

// Each case is a run of decimal digits, leading zeros allowed ("010" reads as 10); any value from
// 255 up to 2147483647 is accepted and comes back as 254 instead of being refused.
TEST(StartField, ReadsWholeNumbersAndCapsAt254) {
  struct Case {
    std::string text;
    int value;
  } cases[] = {{"0", 0},     {"7", 7},     {"010", 10},  {"253", 253},       {"254", 254},
               {"255", 254}, {"300", 254}, {"999", 254}, {"2147483647", 254}};
  for (const Case& c : cases) {
    // v starts at -1, which no case expects, so a call that returned true without writing the
    // value would fail the next check.
    int v = -1;
    std::string error;
    EXPECT_TRUE(ReadStartField(c.text, v, error)) << c.text;
    EXPECT_EQ(v, c.value) << c.text;
  }
}

TEST(StartField, RefusesWhatIsNoWholeNumberWithTheConversionMessage) {
  // Signs, spaces, a decimal point, hex, an empty field, one past the int range (2147483648, while
  // 2147483647 above is still capped) and 4000 digits all fail; the message quotes the field
  // exactly as given.
  const std::string cases[] = {
      "", "abc", "-5", "+5", " 5", "5 ", "1 2", "1.5", "0x10", "2147483648", std::string(4000, '9')};
  for (const std::string& text : cases) {
    int v = 42;
    std::string error;
    EXPECT_FALSE(ReadStartField(text, v, error)) << text;
    EXPECT_EQ(error, "'" + text + "' is not a valid integer value");
    EXPECT_EQ(v, 42) << "a refused field leaves the value alone";
  }
}

// Without auto_add the fourth part only grows, and 255 or more ends the slot; with auto_add, a
// fourth part of 254 or above wraps to 0 and carries into the third part, unless the third part is
// already 254.
TEST(Cursor, Add1CarriesIntoTheThirdPartOnlyWithAutoAdd) {
  struct Case {
    AddressCursor before;
    bool auto_add;
    AddressCursor after;
  } cases[] = {
      {{{10, 0, 0, 5}}, false, {{10, 0, 0, 6}}},
      {{{10, 0, 0, 254}}, false, {{10, 0, 0, 255}}},  // past the end: the slot ends
      {{{10, 0, 0, 254}}, true, {{10, 0, 1, 0}}},
      {{{10, 0, 0, 259}}, true, {{10, 0, 1, 0}}},  // after a first batch running over
      {{{10, 0, 253, 254}}, true, {{10, 0, 254, 0}}},
      {{{10, 0, 254, 254}}, true, {{10, 0, 254, 255}}},        // third part at 254: no carry, the scan ends
      {{{254, 254, 254, 254}}, true, {{254, 254, 254, 255}}},  // never past the second part
  };
  // Each case starts from its own copy, so one step is checked at a time.
  for (const Case& c : cases) {
    AddressCursor cur = c.before;
    cur.Add1(c.auto_add);
    EXPECT_EQ(cur.part, c.after.part) << c.before.Text() << " auto_add=" << c.auto_add;
  }
}

// The fixed seed 7 makes the 20000 draws repeat from run to run, so the check that every value
// turns up is stable.
TEST(Cursor, AnyNumberDrawsEveryPartFrom0To253) {
  std::mt19937 rng(7);
  AddressCursor cur;
  std::set<int> seen;
  for (int i = 0; i < 20000; ++i) {
    cur.AnyNumber(rng);
    for (int p : cur.part) {
      ASSERT_GE(p, 0);
      ASSERT_LE(p, 253);
      seen.insert(p);
    }
  }
  // 254 distinct values means each of 0 through 253 was drawn at least once, and the range checks
  // above show nothing else was.
  EXPECT_EQ(seen.size(), 254u);
  // Text joins part[0] to part[3] with dots, first part first.
  EXPECT_EQ((AddressCursor{{1, 22, 3, 0}}).Text(), "1.22.3.0");
}

TEST(HitLine, FillsTheAddressTo21Characters) {
  FillTable fills;
  // 21 - L spaces: "192.168.1.20" has 12 characters, so 9.
  EXPECT_EQ(HitLine(fills, "192.168.1.20", "mail.example"), "192.168.1.20" + std::string(9, ' ') + "mail.example");
  for (const std::string address : {"0.0.0.0", "10.0.0.1", "255.255.255.254"}) {
    std::string line = HitLine(fills, address, "h");
    EXPECT_EQ(line.size(), kHitColumn + 1) << address;
    EXPECT_EQ(line.substr(kHitColumn), "h");
  }
  // Table bounds: 1 and 19 spaces, and one space outside it.
  EXPECT_EQ(fills.For(20), " ");
  EXPECT_EQ(fills.For(2), std::string(19, ' '));
  // Lengths below 2 or above 20 fall outside the table and get the single space, as 40 does below.
  EXPECT_EQ(fills.For(1), " ");
  EXPECT_EQ(fills.For(40), " ");
}

TEST(HitLine, HostNameComesBackExactly) {
  FillTable fills;
  struct Case {
    std::string address, name, copied;
  } cases[] = {
      {"192.168.1.20", "mail.example", "mail.example"},
      {"10.0.0.1", "trailing.example   ", "trailing.example"},
      {"10.0.0.1", "has space.example", "has space.example"},
      {"10.0.0.1", "ctl\x1b[31m\r\nx", "ctl?[31m??x"},
      {"10.0.0.1", std::string(10000, 'n'), std::string(10000, 'n')},
  };
  // Each name goes through HitLine and back: trailing spaces are dropped, inner spaces kept,
  // control characters come back as '?', and a 10000-character name comes back whole.
  for (const Case& c : cases) {
    EXPECT_EQ(HostNameOfHitLine(HitLine(fills, c.address, c.name)), c.copied);
  }
  // A line too short to reach the name column, or one holding only fill, gives an empty name.
  EXPECT_EQ(HostNameOfHitLine("short"), "");
  EXPECT_EQ(HostNameOfHitLine(std::string(30, ' ')), "");
}

TEST(Dotted, SplitsIntoExactlyFourParts) {
  std::array<std::string, 4> p;
  EXPECT_TRUE(SplitDotted("10.1.2.3", p));
  EXPECT_EQ(p, (std::array<std::string, 4>{"10", "1", "2", "3"}));
  // Only the dots are counted, so "..." gives four empty parts; an empty part is refused later,
  // when it is read as a number.
  EXPECT_TRUE(SplitDotted("...", p));
  EXPECT_EQ(p, (std::array<std::string, 4>{"", "", "", ""}));
  // Fewer or more than three dots is refused.
  for (const char* bad : {"", "10.1.2", "10.1.2.3.4", "10"}) EXPECT_FALSE(SplitDotted(bad, p)) << bad;
}

}  // namespace
}  // namespace rangeprobe
