// Scan: the scan engine. Ten lookup slots reverse-resolve a range of
// addresses together; an eleventh looks a host name up.
//
// Start takes the start address as the address cursor, builds ten
// addresses and hands one to each of the ten slots (lookup component k).
// When a slot's lookup completes, the scan lists a hit, steps the shared
// cursor (Add1, or AnyNumber in random mode) and gives the slot the next
// address, so the ten lookups walk the range together. A slot comes to rest
// with "End Search" past the end of the range, "Socket Error" on a lookup
// error, or "Stopped" at its first completion after Stop (or once the
// command line's limit of tries is reached); when all ten rest (the stopped
// count is 10) the scan is idle. Everything runs on the thread that made
// the scan, from its event loop: the components' events and the calls
// alike, so the cursor and the counters need no lock.
//
// What a scan shows goes through ScanView: the scanner window and the
// command line are its two views.
//
//   Scan scan(settings, view);
//   scan.Start(start);           // ScanStarted, SlotAsking(k, address) x 10
//   ... SlotHit / SlotNoHit, SlotAsking with the next address, ShowCounters
//   ... SlotRest(k, "End Search" | "Stopped" | "Socket Error"), ScanIdle
//   scan.Stop();                 // every slot rests at its next completion
//   scan.LookUpName("host");     // ... NameLookedUp("10.0.0.7" or "")
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <random>
#include <string>

#include "platform/names.h"
#include "rangeprobe/engine/address.h"
#include "rangeprobe/engine/ipinfo.h"

namespace rangeprobe {

inline constexpr int kScanSlots = 10;       // lookup slots of a scan
inline constexpr int kNameLookupSlot = 11;  // the name lookup's component
inline constexpr int kStoppedIdle = 10;     // stopped count of an idle scan

// What a slot's box shows when it rests.
inline constexpr const char* kSlotStopped = "Stopped";
inline constexpr const char* kSlotEndSearch = "End Search";
inline constexpr const char* kSlotSocketError = "Socket Error";
inline constexpr const char* kSlotNoHit = "No Hit";

struct ScanSettings {
  std::shared_ptr<plat::NameService> names;  // null: the system's
  int lookup_timeout_ms = kDefaultLookupTimeoutMs;
  std::uint32_t seed = 0;  // random generator; 0: from the clock
  // Command line: after this many lookups no slot starts another, and each
  // comes to rest with "Stopped" once its answer is listed. 0: no limit.
  long max_tries = 0;
};

// The option boxes a scan reads at each step.
struct ScanOptions {
  bool random = true;  // AutoRad: every address drawn at random
  bool carry = false;  // AutoAdd: Add1 carries into the third part
};

struct ScanCounters {
  long number_trys = 0, number_hits = 0, total_trys = 0, total_hits = 0;
};

// The views of a scan; every call comes on the scan's thread.
class ScanView {
 public:
  virtual ~ScanView() = default;
  virtual ScanOptions ReadOptions() = 0;
  // A start: the ten slots follow with SlotAsking.
  virtual void ScanStarted() = 0;
  // Slot k (1..10) asks for `address`.
  virtual void SlotAsking(int k, const std::string& address) = 0;
  // Slot k's answer: a name for `address` (its hit line), or none.
  virtual void SlotHit(int k, const std::string& address, const std::string& line) = 0;
  virtual void SlotNoHit(int k) = 0;
  // Slot k came to rest showing `text` (kSlotStopped, kSlotEndSearch,
  // kSlotSocketError).
  virtual void SlotRest(int k, const std::string& text) = 0;
  // Slot k's lookup of `address` failed; it has come to rest.
  virtual void SlotError(int k, const std::string& address, const std::string& description) = 0;
  virtual void ShowCounters(const ScanCounters& counters) = 0;
  // All ten slots have come to rest.
  virtual void ScanIdle() = 0;
  // The name lookup answered: the first address found, "" for none.
  virtual void NameLookedUp(const std::string& address) = 0;
};

class Scan {
 public:
  Scan(ScanSettings settings, ScanView& view);
  ~Scan();
  Scan(const Scan&) = delete;
  Scan& operator=(const Scan&) = delete;

  // Starts afresh from `start` (lookups still out are dropped).
  void Start(const AddressCursor& start);
  // Every slot rests at its next completion. True when lookups are still
  // out, false when the scan is idle already.
  bool Stop();
  // Looks `host` up with the eleventh component.
  void LookUpName(const std::string& host);
  bool NameLookupBusy() const;

  bool Running() const { return running_; }
  int StoppedCount() const { return stopped_; }
  bool Idle() const { return stopped_ >= kStoppedIdle; }
  const ScanCounters& Counters() const { return counters_; }
  const AddressCursor& Cursor() const { return cursor_; }
  // What slot k's box shows now ("" before the first start).
  const std::string& SlotText(int k) const { return slot_text_[static_cast<std::size_t>(k - 1)]; }
  // Component k, 1..11.
  TipwIPInfo& ipwIPInfo(int k) { return *components_[static_cast<std::size_t>(k - 1)]; }

 private:
  void RequestComplete(int k);  // component k RequestComplete, k = 1..10
  void LookupError(int k, const TipwIPInfo::ErrorArgs& e);
  void NameLookupComplete();
  void ListAnswer(int k);
  // Steps the cursor; false when the slot must rest (its text is shown).
  bool StepCursor(int k);
  void Add1(const ScanOptions& options) { cursor_.Add1(options.carry); }
  void AnyNumber() { cursor_.AnyNumber(rng_); }
  void Ask(int k, const std::string& address);
  // Slot k comes to rest showing `text`: ShowRest, then CountRest.
  void Rest(int k, const std::string& text);
  void ShowRest(int k, const std::string& text);
  void CountRest();  // one more slot has come to rest; at ten the scan is idle

  ScanSettings settings_;
  ScanView& view_;
  std::shared_ptr<plat::NameService> names_;
  std::array<std::unique_ptr<TipwIPInfo>, kNameLookupSlot> components_;
  std::array<std::string, kScanSlots> slot_text_;
  FillTable fills_;
  std::mt19937 rng_;
  AddressCursor cursor_;
  bool running_ = true;
  int stopped_ = kStoppedIdle;
  ScanCounters counters_;
};

}  // namespace rangeprobe
