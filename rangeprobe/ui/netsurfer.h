// TNetSurfer: the scanner's window, a view of the scan engine
// (rangeprobe/engine/scan.h).
//
// The window holds the four start fields, G and S, the four counters, the
// ten slots' boxes (Search k) and lamps (Shape k, blinking on Timer k while
// slot k's lookup is out), the hit list, the name lookup's box, button and
// lamp (slot 11), and three overlays: the options panel, the help list
// and the splash shown for a moment after the window opens. G reads the start fields and
// starts the scan; the scan reports each step through ScanView, and the
// window shows it: a slot's address, hit or rest in its box and lamp, a hit
// line in the hit list, the counters, the wait message while S waits for
// the slots. The option boxes are read by the scan at each step. Timers,
// buttons and the scan's events all run on the window's thread.
//
// The name lookup (slot 11) turns the name in LookForHost into an address,
// which MoveToStart puts into the start fields (and may start a scan).
//
// The window works the same with or without a display; tests drive it
// headless and listen through NetSurferHooks.
//
//   TNetSurfer form(settings, hooks);
//   form.Create();
//   ... G / S / the name lookup, from the user, a script or a test
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/names.h"
#include "platform/ui/ui.h"
#include "rangeprobe/engine/address.h"
#include "rangeprobe/engine/ipinfo.h"
#include "rangeprobe/engine/scan.h"
#include "rangeprobe/ui/ids.h"

namespace rangeprobe {

inline constexpr unsigned kLampInterval = 750;  // ms, at each new lookup
inline constexpr unsigned kLampStep = 10;       // ms taken off at each red blink
inline constexpr unsigned kLampFloor = 100;     // ms, the fastest blink
inline constexpr unsigned kSplashMs = 2500;     // the splash covers the window this long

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
  std::uint32_t seed = 0;  // random generator; 0: from the clock
  long max_tries = 0;      // handed to the scan (ScanSettings::max_tries); 0: no limit
  std::string default_host = "localhost";
  std::string default_start = "127.0.0.1";
};

// What a test (or the program) hears of the window.
struct NetSurferHooks {
  std::function<void(const std::string& line)> hit;  // a line was added to the hit list
  std::function<void()> idle;                        // all ten slots have come to rest
  std::function<void()> beep;                        // a hit with AutoBell on
  std::function<void(const std::string&)> error;     // null: a message box
  // A slot ended with "Socket Error": slot k, the address it asked for and
  // the component's description of the error.
  std::function<void(int k, const std::string& address, const std::string& description)> socket_error;
  std::function<void()> lookup_done;  // slot 11 answered
  // Slot k's text box now shows `text` (an address, "No Hit", "End Search",
  // "Stopped", "Socket Error"); every change, also those a later step of the
  // same handler overwrites.
  std::function<void(int k, const std::string& text)> slot;
  std::function<void()> closed;  // the window went away
};

// A VCL-style timer's two properties; the form keeps one per lamp.
struct LampTimer {
  unsigned Interval = kLampInterval;
  bool Enabled = false;
};

class TNetSurfer : private ScanView {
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

  // Name lookup, hit list and options.
  void LookForHostEnter();
  void MoveToStart();
  void ListBox2DblClick(int index);
  void CSClick();
  void CrlClick();
  void OKButtonClick();
  void CancelButtonClick();
  void InfoGoClick();
  void ListBox3DblClick();  // also its click: closes the help

  // The splash: shown when the window first becomes active (the program
  // calls this after Create), hidden by Timer12 after kSplashMs, or at
  // once by a click on it.
  void FormActivate();
  void Timer12Timer();
  bool SplashShown() const;

  // State, for tests.
  Scan& scan() { return *scan_; }
  bool Running() const { return scan_->Running(); }
  int StoppedCount() const { return scan_->StoppedCount(); }
  bool Idle() const { return scan_->Idle(); }
  long NumberTrys() const { return scan_->Counters().number_trys; }
  long NumberHits() const { return scan_->Counters().number_hits; }
  long TotalTrys() const { return scan_->Counters().total_trys; }
  long TotalHits() const { return scan_->Counters().total_hits; }
  const AddressCursor& Cursor() const { return scan_->Cursor(); }
  TipwIPInfo& ipwIPInfo(int k) { return scan_->ipwIPInfo(k); }
  const LampTimer& Timer(int k) const { return timers_[static_cast<std::size_t>(k - 1)]; }
  bool Option(int box_id) const { return plat::ui::is_checked(hwnd_, box_id); }

  static plat::ui::Template MakeTemplate();

 private:
  plat::LParam Proc(unsigned msg, plat::WParam wp, plat::LParam lp);
  void FormCreate();
  bool Command(int id, std::uint16_t code, plat::LParam lp);  // true: handled

  void TimerTimer(int k);  // Timer k Timer, k = 1..11
  void Start11();

  // ScanView: the scan's steps, shown.
  ScanOptions ReadOptions() override;
  void ScanStarted() override;
  void SlotAsking(int k, const std::string& address) override;
  void SlotHit(int k, const std::string& address, const std::string& line) override;
  void SlotNoHit(int k) override;
  void SlotRest(int k, const std::string& text) override;
  void SlotError(int k, const std::string& address, const std::string& description) override;
  void ShowCounters(const ScanCounters& counters) override;
  void ScanIdle() override;
  void NameLookedUp(const std::string& address) override;  // ipwIPInfo11RequestComplete

  void SetTimer(int k, bool enabled, unsigned interval);
  void ShowSlot(int k, const std::string& text);  // Search k's text
  void Lamp(int k, long colour);
  void ShowWait(bool on);
  void ShowError(const std::string& message);
  void ShowSmallButton(int id, bool on);  // the button and its lamp label
  void Decorate();                        // colours and fonts of the template's controls

  NetSurferSettings settings_;
  NetSurferHooks hooks_;
  plat::Hwnd hwnd_ = 0;
  std::unique_ptr<Scan> scan_;  // made with the form, dropped before its window
  std::array<LampTimer, kNameLookupSlot> timers_;
  bool help_open_ = false;
  std::array<bool, 6> remembered_{true, true, true, true, true, true};
};

}  // namespace rangeprobe
