#include "rangeprobe/ui/netsurfer.h"

#include <algorithm>

namespace rangeprobe {

namespace ui = plat::ui;

namespace {

constexpr std::array<int, 4> kStartFields{ids::Start4Address, ids::Start3Address, ids::Start2Address,
                                          ids::Start1Address};
constexpr std::array<int, 6> kOptionBoxes{ids::AutoCS,  ids::AutoReset, ids::AutoStart,
                                          ids::AutoAdd, ids::AutoRad,   ids::AutoBell};
constexpr int kStartFieldChars = 3;
static_assert(ids::kSlots == kScanSlots && ids::kNameSlot == kNameLookupSlot, "a slot's controls for each slot");

// The labels beside each option box, in the order of kOptionBoxes.
const std::array<std::vector<const char*>, 6>& OptionLabels() {
  static const std::array<std::vector<const char*>, 6> labels{{
      {"Auto clear screen ", "on each new search."},
      {"Auto reset of address to", "1 after succussful search", "for Host IP Address."},
      {"Auto start on Go after", "succussful search for", "Host IP Address."},
      {"Auto add 1 to second part ", "of start address for continous", "search to 254."},
      {"Continous random search", "until stopped."},
      {"Ring bell on hit."},
  }};
  return labels;
}

}  // namespace

ui::Template TNetSurfer::MakeTemplate() {
  ui::Template t;
  t.caption = kCaption;
  t.width = 504;
  t.height = 413;
  auto& c = t.controls;
  // Start fields and the scan's buttons.
  c.push_back(ui::static_text(-1, "Start Address", {10, 8, 120, 16}));
  for (int i = 0; i < 4; ++i)
    c.push_back(ui::edit(kStartFields[static_cast<std::size_t>(i)], "", {10 + i * 36, 26, 32, 22}));
  c.push_back(ui::button(ids::G, "G", {160, 26, 26, 22}, ui::kDefault));
  c.push_back(ui::button(ids::S, "S", {190, 26, 26, 22}));
  // Counters.
  const char* labels[4] = {"Try's", "Hits", "Total Try's", "Total Hits"};
  const int counters[4] = {ids::NumberTrys, ids::NumberHits, ids::TotalTrys, ids::TotalHits};
  for (int i = 0; i < 4; ++i) {
    c.push_back(ui::static_text(-1, labels[i], {230 + i * 68, 8, 64, 16}));
    c.push_back(ui::edit(counters[i], "", {230 + i * 68, 26, 64, 22}, ui::kReadOnly));
  }
  // The ten slots: lamp and text box.
  for (int k = 1; k <= ids::kSlots; ++k) {
    int y = 60 + (k - 1) * 24;
    c.push_back(ui::static_text(ids::Shape(k), "", {10, y + 4, 14, 14}, ui::kBorder));
    c.push_back(ui::edit(ids::Search(k), "", {30, y, 130, 22}, ui::kReadOnly));
  }
  // Hit list and wait message.
  c.push_back(ui::list_box(ids::ListBox2, {170, 60, 324, 236}, ui::kMultiSel | ui::kVScroll));
  c.push_back(ui::list_box(ids::ListBox1, {250, 150, 160, 40}, ui::kHidden));
  // Name lookup.
  c.push_back(ui::static_text(-1, "Host Name To Find IP Address", {10, 308, 200, 16}));
  c.push_back(ui::edit(ids::LookForHost, "", {10, 326, 200, 22}));
  c.push_back(ui::button(ids::Button1, "G", {214, 326, 26, 22}));
  c.push_back(ui::static_text(ids::Shape(ids::kNameSlot), "", {246, 330, 14, 14}, ui::kBorder));
  c.push_back(ui::static_text(-1, "Host Name IP Address", {266, 308, 160, 16}));
  c.push_back(ui::edit(ids::LookForAddress, "", {266, 326, 130, 22}));
  c.push_back(ui::button(ids::CS, "CS", {420, 370, 34, 24}));
  c.push_back(ui::button(ids::Crl, "O", {460, 370, 34, 24}));
  // Options panel, hidden until "O": an opaque panel over the hit list,
  // holding its frame, the option boxes with their labels, OK and Cancel.
  std::vector<ui::Control> options;
  options.push_back(ui::group_box(-1, "Options", {95, 50, 340, 230}));
  int label_id = ids::kOptionLabelFirst;
  for (std::size_t i = 0; i < kOptionBoxes.size(); ++i) {
    int col = static_cast<int>(i % 2), row = static_cast<int>(i / 2);
    int x = 105 + col * 165, y = 72 + row * 62;
    options.push_back(ui::check_box(kOptionBoxes[i], "", {x, y, 16, 16}));
    int ly = y;
    for (const char* text : OptionLabels()[i]) {
      options.push_back(ui::static_text(label_id++, text, {x + 18, ly, 146, 15}));
      ly += 15;
    }
  }
  options.push_back(ui::button(ids::OKButton, "OK", {180, 250, 70, 24}));
  options.push_back(ui::button(ids::CancelButton, "Cancel", {280, 250, 70, 24}));
  c.push_back(ui::panel(ids::Panel2, {95, 50, 340, 230}, std::move(options), ui::kHidden));
  return t;
}

TNetSurfer::TNetSurfer(NetSurferSettings settings, NetSurferHooks hooks)
    : settings_(std::move(settings)), hooks_(std::move(hooks)) {
  ScanSettings scan;
  scan.names = settings_.names;
  scan.lookup_timeout_ms = settings_.lookup_timeout_ms;
  scan.seed = settings_.seed;
  scan.max_tries = settings_.max_tries;
  ScanView& view = *this;
  scan_ = std::make_unique<Scan>(scan, view);
}

TNetSurfer::~TNetSurfer() {
  // The scan first: its components drop the lookups still out.
  scan_.reset();
  if (hwnd_ != 0 && plat::is_window(hwnd_)) {
    hooks_ = {};
    plat::destroy_window(hwnd_);
  }
}

bool TNetSurfer::Create(bool visible) {
  hwnd_ = ui::create_dialog(
      MakeTemplate(),
      [this](plat::Hwnd h, unsigned msg, plat::WParam wp, plat::LParam lp) {
        if (hwnd_ == 0) hwnd_ = h;  // WM_INITDIALOG comes before create_dialog returns
        return Proc(msg, wp, lp);
      },
      0, visible);
  return hwnd_ != 0;
}

plat::LParam TNetSurfer::Proc(unsigned msg, plat::WParam wp, plat::LParam lp) {
  switch (msg) {
    case ui::WM_INITDIALOG: FormCreate(); return 1;
    case plat::WM_COMMAND:
      return Command(plat::loword(static_cast<plat::LParam>(wp)), plat::hiword(static_cast<plat::LParam>(wp)), lp) ? 1
                                                                                                                   : 0;
    case plat::WM_TIMER:
      if (wp >= 1 && wp <= static_cast<plat::WParam>(ids::kNameSlot)) TimerTimer(static_cast<int>(wp));
      return 1;
    case plat::WM_DESTROY:
      if (hooks_.closed) hooks_.closed();
      return 1;
    default: return 0;
  }
}

bool TNetSurfer::Command(int id, std::uint16_t code, plat::LParam lp) {
  const bool clicked = code == ui::BN_CLICKED;
  switch (id) {
    case ids::G:
      if (clicked) GClick();
      return clicked;
    case ids::S:
      if (clicked) SClick();
      return clicked;
    case ids::Button1:
      if (clicked) LookForHostEnter();
      return clicked;
    case ids::LookForHost:
      if (code != ui::NM_RETURN) return false;
      LookForHostEnter();
      return true;
    case ids::LookForAddress:
      if (code != ui::NM_DBLCLK) return false;
      MoveToStart();
      return true;
    case ids::ListBox2:
      if (code != ui::LBN_DBLCLK) return false;
      ListBox2DblClick(static_cast<int>(lp));
      return true;
    case ids::CS:
      if (clicked) CSClick();
      return clicked;
    case ids::Crl:
      if (clicked) CrlClick();
      return clicked;
    case ids::OKButton:
      if (clicked) OKButtonClick();
      return clicked;
    case ids::CancelButton:
      if (clicked) CancelButtonClick();
      return clicked;
    default: return false;  // Enter in a start field presses G, the default button
  }
}

void TNetSurfer::FormCreate() {
  ui::list_clear(hwnd_, ids::ListBox2);
  for (int f : kStartFields) {
    ui::set_text(hwnd_, f, "");
    ui::set_limit(hwnd_, f, kStartFieldChars);
  }
  for (int k = 1; k <= ids::kSlots; ++k) ui::set_text(hwnd_, ids::Search(k), "");
  ShowCounters(scan_->Counters());
  ui::set_text(hwnd_, ids::LookForHost, settings_.default_host);
  for (int k = 1; k <= ids::kNameSlot; ++k) {
    Lamp(k, kWhite);
    SetTimer(k, false, settings_.lamp_interval_ms);
  }
  ui::check(hwnd_, ids::AutoCS, false);
  ui::check(hwnd_, ids::AutoReset, true);
  ui::check(hwnd_, ids::AutoStart, false);
  ui::check(hwnd_, ids::AutoAdd, false);
  ui::check(hwnd_, ids::AutoRad, true);
  ui::check(hwnd_, ids::AutoBell, true);
  help_open_ = false;
  remembered_.fill(true);
  ui::list_clear(hwnd_, ids::ListBox1);
  ui::list_add(hwnd_, ids::ListBox1, kWaitLine1);
  ui::list_add(hwnd_, ids::ListBox1, kWaitLine2);
  ShowWait(false);
  std::array<std::string, 4> parts;
  if (SplitDotted(settings_.default_start, parts)) {
    for (std::size_t i = 0; i < 4; ++i) ui::set_text(hwnd_, kStartFields[i], parts[i]);
  }
}

// ---- the scan ----

bool TNetSurfer::Startup() {
  // The fields are read before anything changes, so a bad field neither
  // starts lookups nor leaves the scan looking busy.
  std::array<std::string, 4> fields;
  for (std::size_t i = 0; i < 4; ++i) fields[i] = ui::get_text(hwnd_, kStartFields[i]);
  AddressCursor start;
  std::string error;
  if (!ReadStartAddress(fields, start, error)) {
    ShowError(error);
    return false;
  }
  scan_->Start(start);
  return true;
}

void TNetSurfer::SClick() {
  if (scan_->Stop()) ShowWait(true);
}

ScanOptions TNetSurfer::ReadOptions() {
  ScanOptions o;
  o.random = Option(ids::AutoRad);
  o.carry = Option(ids::AutoAdd);
  return o;
}

void TNetSurfer::ScanStarted() {
  ShowWait(false);
  if (Option(ids::AutoCS)) ui::list_clear(hwnd_, ids::ListBox2);
}

void TNetSurfer::SlotAsking(int k, const std::string& address) {
  ShowSlot(k, address);
  Lamp(k, kGreen);
  SetTimer(k, true, settings_.lamp_interval_ms);
}

void TNetSurfer::SlotHit(int k, const std::string& address, const std::string& line) {
  Lamp(k, kNavy);
  ShowSlot(k, address);
  ui::list_add(hwnd_, ids::ListBox2, line);
  if (hooks_.hit) hooks_.hit(line);
  if (Option(ids::AutoBell) && hooks_.beep) hooks_.beep();
}

void TNetSurfer::SlotNoHit(int k) {
  SetTimer(k, false, Timer(k).Interval);
  ShowSlot(k, kSlotNoHit);
  Lamp(k, kWhite);
}

void TNetSurfer::SlotRest(int k, const std::string& text) {
  SetTimer(k, false, Timer(k).Interval);
  ShowSlot(k, text);
  Lamp(k, kWhite);
}

void TNetSurfer::SlotError(int k, const std::string& address, const std::string& description) {
  if (hooks_.socket_error) hooks_.socket_error(k, address, description);
}

void TNetSurfer::ScanIdle() {
  ShowWait(false);
  if (hooks_.idle) hooks_.idle();
}

void TNetSurfer::TimerTimer(int k) {
  if (ui::get_color(hwnd_, ids::Shape(k)) != kGreen) {
    Lamp(k, kGreen);
    return;
  }
  Lamp(k, kRed);
  LampTimer& t = timers_[static_cast<std::size_t>(k - 1)];
  if (t.Interval > kLampFloor) SetTimer(k, t.Enabled, std::max(kLampFloor, t.Interval - kLampStep));
}

void TNetSurfer::SetTimer(int k, bool enabled, unsigned interval) {
  LampTimer& t = timers_[static_cast<std::size_t>(k - 1)];
  t.Interval = interval;
  t.Enabled = enabled;
  if (enabled) {
    (void)plat::set_timer(hwnd_, static_cast<unsigned>(k), interval);  // the form's own window
  } else {
    plat::kill_timer(hwnd_, static_cast<unsigned>(k));
  }
}

void TNetSurfer::ShowSlot(int k, const std::string& text) {
  ui::set_text(hwnd_, ids::Search(k), text);
  if (hooks_.slot) hooks_.slot(k, text);
}

void TNetSurfer::Lamp(int k, long colour) { ui::set_color(hwnd_, ids::Shape(k), colour); }

void TNetSurfer::ShowCounters(const ScanCounters& c) {
  ui::set_int(hwnd_, ids::NumberTrys, c.number_trys);
  ui::set_int(hwnd_, ids::NumberHits, c.number_hits);
  ui::set_int(hwnd_, ids::TotalTrys, c.total_trys);
  ui::set_int(hwnd_, ids::TotalHits, c.total_hits);
}

void TNetSurfer::ShowWait(bool on) { ui::show(hwnd_, ids::ListBox1, on); }

void TNetSurfer::ShowError(const std::string& message) {
  if (hooks_.error) {
    hooks_.error(message);
  } else {
    ui::message_box(hwnd_, message, kCaption, ui::MB_OK | ui::MB_ICONERROR);
  }
}

// ---- the name lookup ----

void TNetSurfer::LookForHostEnter() {
  std::string host = ui::get_text(hwnd_, ids::LookForHost);
  if (host.empty() || host == kHostPrompt) {
    ui::set_text(hwnd_, ids::LookForHost, kHostPrompt);
    return;
  }
  Start11();
}

void TNetSurfer::Start11() {
  ui::set_text(hwnd_, ids::LookForAddress, "Searching");
  SetTimer(ids::kNameSlot, true, settings_.lamp_interval_ms);
  Lamp(ids::kNameSlot, kGreen);
  scan_->LookUpName(ui::get_text(hwnd_, ids::LookForHost));
}

void TNetSurfer::NameLookedUp(const std::string& address) {
  SetTimer(ids::kNameSlot, false, settings_.lamp_interval_ms);
  Lamp(ids::kNameSlot, kWindowColour);
  if (!address.empty()) {
    ui::set_text(hwnd_, ids::LookForAddress, address);
    MoveToStart();
  } else {
    ui::set_text(hwnd_, ids::LookForAddress, "Not Found");
  }
  if (hooks_.lookup_done) hooks_.lookup_done();
}

void TNetSurfer::MoveToStart() {
  std::string text = ui::get_text(hwnd_, ids::LookForAddress);
  if (text.empty() || text == "Not Found") {
    ui::set_text(hwnd_, ids::LookForAddress, "Not Found");
    return;
  }
  // While the name lookup is out the box says "Searching": nothing to move.
  if (scan_->NameLookupBusy()) return;
  std::array<std::string, 4> fields = StartFieldsOf(text, Option(ids::AutoReset));
  for (std::size_t i = 0; i < 4; ++i) ui::set_text(hwnd_, kStartFields[i], fields[i]);
  if (Option(ids::AutoStart)) Startup();
}

// ---- hit list and options ----

void TNetSurfer::ListBox2DblClick(int index) {
  if (index < 0 || index >= ui::list_count(hwnd_, ids::ListBox2)) return;
  std::string name = HostNameOfHitLine(ui::list_get_text(hwnd_, ids::ListBox2, index));
  if (!name.empty()) ui::set_clipboard_text(name);
}

void TNetSurfer::CSClick() { ui::list_clear(hwnd_, ids::ListBox2); }

namespace {
// The panel's controls show and hide with it.
void ShowPanel(plat::Hwnd hwnd, bool on) { ui::show(hwnd, ids::Panel2, on); }
}  // namespace

void TNetSurfer::CrlClick() {
  ui::show(hwnd_, ids::CS, false);
  ShowPanel(hwnd_, true);
  for (std::size_t i = 0; i < kOptionBoxes.size(); ++i) remembered_[i] = Option(kOptionBoxes[i]);
}

void TNetSurfer::OKButtonClick() {
  ShowPanel(hwnd_, false);
  if (!help_open_) ui::show(hwnd_, ids::CS, true);
}

void TNetSurfer::CancelButtonClick() {
  OKButtonClick();
  for (std::size_t i = 0; i < kOptionBoxes.size(); ++i) ui::check(hwnd_, kOptionBoxes[i], remembered_[i]);
}

}  // namespace rangeprobe
