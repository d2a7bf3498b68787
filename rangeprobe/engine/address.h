// The pieces of a scan that need no window: the address cursor the ten
// lookups share, the reading of the four start fields, and the lines of
// the hit list with their fill.
//
// The cursor holds the four parts of a dotted address, first part first.
// The fourth part is the one that is counted up; Add1 may carry into the
// third part (AutoAdd) but never further, so the scan stays inside one
// second-part range. A part above kMaxPart ends the slots that find it.
#pragma once

#include <array>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace rangeprobe {

inline constexpr int kMaxPart = 254;             // largest part a scan asks for
inline constexpr int kRandomParts = 254;         // AnyNumber draws 0..253
inline constexpr std::size_t kHitColumn = 21;    // host names start here in a hit line
inline constexpr std::size_t kFillStrings = 19;  // fill table: 1..19 spaces

struct AddressCursor {
  // part[0] is the first part (Start4Address), part[3] the fourth
  // (Start1Address).
  std::array<int, 4> part{0, 0, 0, 0};

  // "A.B.C.D", decimal without leading zeros.
  std::string Text() const;

  // Adds 1 to the fourth part; above kMaxPart with `auto_add` and the third
  // part below kMaxPart, carries: third part + 1, fourth part 0.
  void Add1(bool auto_add);

  // Every part an independent number 0..253.
  void AnyNumber(std::mt19937& rng);
};

// Reads one start field as a whole decimal number 0.. (digits only: no sign,
// no spaces, not empty, not too long for an int). A value above kMaxPart is
// used as kMaxPart. On failure `error` gets the conversion error message
// "'TEXT' is not a valid integer value".
bool ReadStartField(const std::string& text, int& value, std::string& error);

// Reads the four start fields (first part first) into `start`, each as
// ReadStartField does. On failure `error` gets the first field's conversion
// error and `start` is unchanged.
bool ReadStartAddress(const std::array<std::string, 4>& fields, AddressCursor& start, std::string& error);

// The four start fields an address found by a name lookup fills: its parts
// at the dots (parts it lacks empty), with `reset` (AutoReset) the fourth
// part "1".
std::array<std::string, 4> StartFieldsOf(const std::string& address, bool reset);

// The conversion error message for a field's text.
std::string ConversionError(const std::string& text);

// Splits "A.B.C.D" at the dots; false unless there are exactly four parts.
// The parts are not checked.
bool SplitDotted(const std::string& text, std::array<std::string, 4>& parts);

// The table of fill strings made when the window is created: entry i
// (1..19) holds i spaces.
class FillTable {
 public:
  FillTable();
  // The fill for an address of `length` characters: 21 - length spaces.
  // Outside the table (an address longer than 20 characters, which a scan
  // never makes) one space, so the name stays separated.
  const std::string& For(std::size_t length) const;

 private:
  std::vector<std::string> fills_;  // fills_[i] = i spaces, index 0 unused
};

// A host name as it may be shown and printed: every control character
// (below 0x20, and 0x7F) becomes '?'. Everything else is kept as it came.
std::string DisplayName(const std::string& name);

// One line of the hit list: the address, its fill, the host name.
std::string HitLine(const FillTable& fills, const std::string& address, const std::string& name);

// The host name of a hit line: the line without its first 21 characters,
// trailing spaces trimmed.
std::string HostNameOfHitLine(const std::string& line);

}  // namespace rangeprobe
