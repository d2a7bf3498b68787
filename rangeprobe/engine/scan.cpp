/*
 * Runs ten TipwIPInfo components as lookup slots over one shared address cursor, plus an eleventh
 * for forward name lookups. Start fills all ten slots; after that, each completion lists the
 * answer, steps the cursor and hands that slot the cursor's next address. Slots come to rest on
 * Stop, at the end of the range, at the try limit or on a lookup error. CountRest tallies the
 * rests in stopped_, which starts at 10, so Idle() is true before the first Start.
 */
#include "rangeprobe/engine/scan.h"

#include <chrono>

namespace rangeprobe {

Scan::Scan(ScanSettings settings, ScanView& view) : settings_(std::move(settings)), view_(view) {
  names_ = settings_.names ? settings_.names : plat::system_name_service();
  for (int k = 1; k <= kNameLookupSlot; ++k) {
    auto& comp = components_[static_cast<std::size_t>(k - 1)];
    comp = std::make_unique<TipwIPInfo>(names_);
    comp->Timeout(settings_.lookup_timeout_ms);
    // The name lookup's errors also end in NameLookupComplete. HostName cleared the address at the
    // start, so a failed lookup reads as an empty address.
    if (k == kNameLookupSlot) {
      comp->OnRequestComplete = [this](TipwIPInfo&, const TipwIPInfo::RequestCompleteArgs&) { NameLookupComplete(); };
      // An error of the name lookup is answered as "not found" (the lookup
      // would otherwise seem to search for ever).
      comp->OnError = [this](TipwIPInfo&, const TipwIPInfo::ErrorArgs&) { NameLookupComplete(); };
    } else {
      comp->OnRequestComplete = [this, k](TipwIPInfo&, const TipwIPInfo::RequestCompleteArgs&) { RequestComplete(k); };
      comp->OnError = [this, k](TipwIPInfo&, const TipwIPInfo::ErrorArgs& e) { LookupError(k, e); };
    }
  }
  std::uint32_t seed = settings_.seed;
  // A seed of 0 is taken from the clock, so unseeded random scans differ from run to run.
  if (seed == 0) seed = static_cast<std::uint32_t>(std::chrono::steady_clock::now().time_since_epoch().count());
  rng_.seed(seed);
}

Scan::~Scan() {
  // The components drop the lookups still out.
  for (auto& c : components_) c.reset();
}

void Scan::Start(const AddressCursor& start) {
  running_ = true;
  stopped_ = 0;
  cursor_ = start;
  const ScanOptions options = view_.ReadOptions();
  std::array<std::string, kScanSlots> batch;
  // The fourth part goes up once per slot and is then put back to the batch's last address, so the
  // first step continues from there. A start at .254 asks up to .263, which TipwIPInfo answers "no
  // name" without asking the service.
  int last = cursor_.part[3];
  for (auto& address : batch) {
    if (options.random) AnyNumber();
    address = cursor_.Text();
    last = cursor_.part[3];
    ++cursor_.part[3];
  }
  cursor_.part[3] = last;
  // Try's counts only this start, while Total Try's adds up over all starts.
  counters_.number_trys = kScanSlots;
  counters_.number_hits = 0;
  counters_.total_trys += kScanSlots;
  view_.ScanStarted();
  // Every slot is announced before any lookup starts; answers come through the event loop, so none
  // arrive during this call.
  for (int k = 1; k <= kScanSlots; ++k) Ask(k, batch[static_cast<std::size_t>(k - 1)]);
  view_.ShowCounters(counters_);
  for (int k = 1; k <= kScanSlots; ++k) {
    TipwIPInfo& ipw = ipwIPInfo(k);
    ipw.WinsockLoaded(true);
    ipw.HostAddress(batch[static_cast<std::size_t>(k - 1)]);
  }
}

bool Scan::Stop() {
  running_ = false;
  return stopped_ < kStoppedIdle;
}

void Scan::Ask(int k, const std::string& address) {
  slot_text_[static_cast<std::size_t>(k - 1)] = address;
  view_.SlotAsking(k, address);
}

void Scan::RequestComplete(int k) {
  TipwIPInfo& ipw = ipwIPInfo(k);
  // After Stop, the answer is not listed: the slot drops its lookup and rests.
  if (!running_) {
    ipw.WinsockLoaded(false);
    Rest(k, kSlotStopped);
    return;
  }
  ListAnswer(k);
  // The cursor is shared, so the slot that completes first takes the next address.
  if (!StepCursor(k)) return;
  ++counters_.number_trys;
  ++counters_.total_trys;
  view_.ShowCounters(counters_);
  std::string next = cursor_.Text();
  Ask(k, next);
  ipw.HostAddress(next);
}

// A name found is a hit: listed and counted. An address without one shows
// "No Hit".
void Scan::ListAnswer(int k) {
  TipwIPInfo& ipw = ipwIPInfo(k);
  if (ipw.HostName().empty()) {
    slot_text_[static_cast<std::size_t>(k - 1)] = kSlotNoHit;
    view_.SlotNoHit(k);
    return;
  }
  slot_text_[static_cast<std::size_t>(k - 1)] = ipw.HostAddress();
  view_.SlotHit(k, ipw.HostAddress(), HitLine(fills_, ipw.HostAddress(), ipw.HostName()));
  ++counters_.number_hits;
  ++counters_.total_hits;
  view_.ShowCounters(counters_);
}

bool Scan::StepCursor(int k) {
  const ScanOptions options = view_.ReadOptions();
  Add1(options);
  if (options.random) AnyNumber();
  if (cursor_.part[3] > kMaxPart) {
    Rest(k, kSlotEndSearch);
    return false;
  }
  // With a limit of 12, the first two completions start tries 11 and 12, and every later one
  // rests. A limit below 10 still lets the first ten run.
  if (settings_.max_tries > 0 && counters_.number_trys >= settings_.max_tries) {
    // The limit of the command line: this slot's answer is in, it takes no
    // new address.
    ipwIPInfo(k).WinsockLoaded(false);
    Rest(k, kSlotStopped);
    return false;
  }
  return true;
}

void Scan::LookupError(int k, const TipwIPInfo::ErrorArgs& e) {
  // The slot is shown at rest but not restarted; SlotError comes between showing and counting.
  ShowRest(k, kSlotSocketError);
  view_.SlotError(k, ipwIPInfo(k).HostAddress(), e.Description);
  // The slot has come to rest: counted, so that the scan can still become
  // idle.
  CountRest();
}

void Scan::Rest(int k, const std::string& text) {
  ShowRest(k, text);
  CountRest();
}

void Scan::ShowRest(int k, const std::string& text) {
  slot_text_[static_cast<std::size_t>(k - 1)] = text;
  view_.SlotRest(k, text);
}

void Scan::CountRest() {
  // Extra rests past ten are ignored, so ScanIdle fires once per start.
  if (stopped_ >= kStoppedIdle) return;
  ++stopped_;
  if (stopped_ == kStoppedIdle) view_.ScanIdle();
}

// ---- the name lookup ----

void Scan::LookUpName(const std::string& host) {
  TipwIPInfo& ipw = ipwIPInfo(kNameLookupSlot);
  ipw.WinsockLoaded(true);
  ipw.HostName(host);
}

bool Scan::NameLookupBusy() const { return components_[kNameLookupSlot - 1]->Busy(); }

void Scan::NameLookupComplete() {
  TipwIPInfo& ipw = ipwIPInfo(kNameLookupSlot);
  ipw.WinsockLoaded(false);
  const std::string& address = ipw.HostAddress();
  const bool found = !address.empty() && address != "0.0.0.0";
  view_.NameLookedUp(found ? address : std::string());
}

}  // namespace rangeprobe
