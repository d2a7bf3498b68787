// TNetSurfer: the scanner's window and the scan it runs.
//
// A scan reverse-resolves addresses ten at a time. Startup reads the four
// start fields into the address cursor, builds ten addresses and hands one
// to each of the ten lookup slots (component ipwIPInfo k, lamp timer Timer
// k, lamp Shape k, text box Search k). When a slot's lookup completes, its
// handler lists a hit, steps the shared cursor (Add1, or AnyNumber in
// random mode) and gives the slot the next address, so the ten lookups walk
// the range together. A slot comes to rest with "End Search" past the end
// of the range, "Socket Error" on a lookup error, or "Stopped" at its first
// completion after S; when all ten rest (the stopped count is 10) the scan
// is idle. Everything runs on the window's thread: component events, lamp
// timers and buttons alike, so the cursor and the counters need no lock.
//
// Slot 11 does the opposite lookup: the name in LookForHost to an address,
// which MoveToStart puts into the start fields (and may start a scan).
//
// The window works the same with or without a display; the command line
// drives it headless and listens through NetSurferHooks.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <random>
#include <string>

#include "platform/names.h"
#include "platform/ui/ui.h"
#include "rangeprobe/engine/address.h"
#include "rangeprobe/engine/ipinfo.h"
#include "rangeprobe/ui/ids.h"

namespace rangeprobe {

inline constexpr unsigned kLampInterval = 750;   // ms, at each new lookup
inline constexpr unsigned kLampStep = 10;        // ms taken off at each red blink
inline constexpr unsigned kLampFloor = 100;      // ms, the fastest blink
inline constexpr int kStoppedIdle = 10;          // stopped count of an idle scan

// Lamp colours (0xRRGGBB); kWindowColour is the window's own background.
inline constexpr long kWhite = 0xFFFFFF;
inline constexpr long kGreen = 0x008000;
inline constexpr long kRed = 0xFF0000;
inline constexpr long kNavy = 0x000080;
inline constexpr long kWindowColour = -1;

inline constexpr const char* kWaitLine1 = "Please wait for ";
inline constexpr const char* kWaitLine2 = "search to stop.";
inline constexpr const char* kHostPrompt = "Please enter Host name to search.";
inline constexpr const char* kCaption = "rangeprobe";

struct NetSurferSettings {
  std::shared_ptr<plat::NameService> names;  // null: the system's
  unsigned lamp_interval_ms = kLampInterval;
  int lookup_timeout_ms = kDefaultLookupTimeoutMs;
  std::uint32_t seed = 0;    // random generator; 0: from the clock
  // Command line: after this many lookups no slot starts another, and each
  // comes to rest with "Stopped" once its answer is listed. 0: no limit.
  long max_tries = 0;
  std::string default_host = "localhost";
  std::string default_start = "127.0.0.1";
};

// What the command line (or a test) hears of the window.
struct NetSurferHooks {
  std::function<void(const std::string& line)> hit;  // a line was added to the hit list
  std::function<void()> idle;                        // all ten slots have come to rest
  std::function<void()> beep;                        // a hit with AutoBell on
  std::function<void(const std::string&)> error;     // null: a message box
  // A slot ended with "Socket Error": slot k, the address it asked for and
  // the component's description of the error.
  std::function<void(int k, const std::string& address, const std::string& description)> socket_error;
  std::function<void()> lookup_done;                 // slot 11 answered
  // Slot k's text box now shows `text` (an address, "No Hit", "End Search",
  // "Stopped", "Socket Error"); every change, also those a later step of the
  // same handler overwrites.
  std::function<void(int k, const std::string& text)> slot;
  std::function<void()> closed;                      // the window went away
};

// A VCL-style timer's two properties; the form keeps one per lamp.
struct LampTimer {
  unsigned Interval = kLampInterval;
  bool Enabled = false;
};

class TNetSurfer {
 public:
  explicit TNetSurfer(NetSurferSettings settings = {}, NetSurferHooks hooks = {});
  ~TNetSurfer();
  TNetSurfer(const TNetSurfer&) = delete;
  TNetSurfer& operator=(const TNetSurfer&) = delete;

  // Builds the window (FormCreate runs inside). False when it could not be.
  bool Create(bool visible = true);
  plat::Hwnd hwnd() const { return hwnd_; }

  // Scan (buttons G and S).
  void GClick() { Startup(); }
  void SClick();
  // False, with the conversion error shown, when a start field is not a
  // whole number 0 or more; a scan already running then goes on as it was.
  bool Startup();
  void Add1();
  void AnyNumber();
  void UpdateTrys();
  void UpdateHits();

  // Name lookup, hit list and options.
  void LookForHostEnter();
  void MoveToStart();
  void ListBox2DblClick(int index);
  void CSClick();
  void CrlClick();
  void OKButtonClick();
  void CancelButtonClick();

  // State, for the command line and tests.
  bool Running() const { return running_; }
  int StoppedCount() const { return stopped_; }
  bool Idle() const { return stopped_ >= kStoppedIdle; }
  long NumberTrys() const { return number_trys_; }
  long NumberHits() const { return number_hits_; }
  long TotalTrys() const { return total_trys_; }
  long TotalHits() const { return total_hits_; }
  const AddressCursor& Cursor() const { return cursor_; }
  TipwIPInfo& ipwIPInfo(int k) { return *components_[static_cast<std::size_t>(k - 1)]; }
  const LampTimer& Timer(int k) const { return timers_[static_cast<std::size_t>(k - 1)]; }
  bool Option(int box_id) const { return plat::ui::is_checked(hwnd_, box_id); }

  static plat::ui::Template MakeTemplate();

 private:
  plat::LParam Proc(unsigned msg, plat::WParam wp, plat::LParam lp);
  void FormCreate();
  bool Command(int id, std::uint16_t code, plat::LParam lp);  // true: handled

  void RequestComplete(int k);   // ipwIPInfo k RequestComplete, k = 1..10
  void LookupError(int k, const TipwIPInfo::ErrorArgs& e);  // ipwIPInfo k Error
  void TimerTimer(int k);        // Timer k Timer, k = 1..11
  void NameLookupComplete();     // ipwIPInfo11RequestComplete
  void Start11();

  void SetTimer(int k, bool enabled, unsigned interval);
  void ShowSlot(int k, const std::string& text);  // Search k's text
  void Lamp(int k, long colour);
  void Rest();                   // one more slot has come to rest
  void ShowCounters();
  void ShowWait(bool on);
  void ShowError(const std::string& message);

  NetSurferSettings settings_;
  NetSurferHooks hooks_;
  std::shared_ptr<plat::NameService> names_;
  plat::Hwnd hwnd_ = 0;
  std::array<std::unique_ptr<TipwIPInfo>, 11> components_;
  std::array<LampTimer, 11> timers_;
  FillTable fills_;
  std::mt19937 rng_;
  AddressCursor cursor_;
  bool running_ = true;
  int stopped_ = kStoppedIdle;
  long number_trys_ = 0, number_hits_ = 0, total_trys_ = 0, total_hits_ = 0;
  bool help_open_ = false;
  std::array<bool, 6> remembered_{true, true, true, true, true, true};
};

}  // namespace rangeprobe
