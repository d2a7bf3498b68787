/*
 * Builds the scanner's window from a fixed control template and ties it to the scan engine as that
 * engine's ScanView. MakeTemplate lays out every control, Create passes the template to the
 * platform's dialog builder, and Proc sends messages on to Command, the per-slot lamp timers and
 * the splash timer. The scan reports each step through the ScanView methods, which update a slot's
 * box and lamp, the hit list, the counters and the hooks. timers_ mirrors each lamp timer's
 * interval and state, and help_open_ together with Panel2's visibility decides whether CS may
 * show. remembered_ holds the option boxes' states for Cancel, while the options themselves are
 * read live from the check boxes whenever the scan asks.
 */
#include "rangeprobe/ui/netsurfer.h"

#include <algorithm>

#include "rangeprobe/ui/pictures.h"

namespace rangeprobe {

namespace ui = plat::ui;

namespace {

// Left to right on screen: Start4Address is placed at x 12, and a dotted address's first part
// (parts[0] in FormCreate) lands in it.
constexpr std::array<int, 4> kStartFields{ids::Start4Address, ids::Start3Address, ids::Start2Address,
                                          ids::Start1Address};
// The index ties kOptionBoxes[i] to OptionLabels()[i] and to remembered_[i], so all three must
// keep the same order.
constexpr std::array<int, 6> kOptionBoxes{ids::AutoCS,  ids::AutoReset, ids::AutoStart,
                                          ids::AutoAdd, ids::AutoRad,   ids::AutoBell};
// The small buttons, each with a green lamp label behind it.
constexpr std::array<int, 6> kSmallButtons{ids::G, ids::S, ids::Button1, ids::CS, ids::Crl, ids::InfoGo};
// Three characters per part is enough for 254; FormCreate applies it with set_limit.
constexpr int kStartFieldChars = 3;
// Checks that the window's slot ids agree with the engine's slot numbers, so Shape(k), Search(k)
// and timers_[k - 1] match the k the scan reports.
static_assert(ids::kSlots == kScanSlots && ids::kNameSlot == kNameLookupSlot, "a slot's controls for each slot");

// The splash's colours: the window's navy, white and a pale blue.
constexpr long kSplashBack = kNavy;
constexpr long kSplashText = kWhite;
// Written as 0xRRGGBB, like the lamp colours in the header.
constexpr long kSplashPale = 0xC8D4FF;
// A lamp label shows this far around its button.
constexpr int kLampLabelRim = 2;

// The labels beside each option box, in the order of kOptionBoxes.
const std::array<std::vector<const char*>, 6>& OptionLabels() {
  // Built once, on the first call; each entry is one option's label, one string per line, and the
  // lines are stacked 15 px apart.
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

// A button with a hint, and the green lamp label behind it (added first,
// so that it lies under the button).
void AddSmallButton(std::vector<ui::Control>& c, int id, const char* text, ui::Rect r, const char* hint,
                    unsigned style = 0) {
  // For example, ids::CS sits at index 3, so its lamp label gets id kButtonLampFirst + 3.
  const auto index = static_cast<int>(std::find(kSmallButtons.begin(), kSmallButtons.end(), id) -
                                      kSmallButtons.begin());
  // The label grows by the rim on every side: G at {164, 26, 26, 22} gets a label at {162, 24, 30,
  // 26}.
  c.push_back(
      ui::static_text(ids::kButtonLampFirst + index, "",
                      {r.x - kLampLabelRim, r.y - kLampLabelRim, r.w + 2 * kLampLabelRim, r.h + 2 * kLampLabelRim}));
  ui::Control b = ui::button(id, text, r, style);
  b.hint = hint;
  c.push_back(std::move(b));
}

// A control with its hint.
ui::Control Hinted(ui::Control c, const char* hint) {
  c.hint = hint;
  return c;
}

// The black frames around the groups of controls and the window's edge.
void AddFrames(std::vector<ui::Control>& c) {
  // These frames use id -1, so Decorate skips them; they are pushed first, so every later control
  // lies over them.
  for (ui::Rect r : {ui::Rect{0, 0, 504, 413},      // the window's edge
                     ui::Rect{8, 22, 148, 30},      // start fields
                     ui::Rect{228, 22, 268, 30},    // counters
                     ui::Rect{8, 58, 26, 242},      // lamps
                     ui::Rect{8, 304, 396, 50}}) {  // name lookup
    c.push_back(ui::static_text(-1, "", r, ui::kBlackFrame));
  }
}

// The options panel, hidden until "O": an opaque panel over the hit list,
// holding its frame, the option boxes with their labels, OK and Cancel.
ui::Control OptionsPanel() {
  std::vector<ui::Control> options;
  options.push_back(ui::group_box(-1, "Options", {95, 50, 340, 230}));
  int label_id = ids::kOptionLabelFirst;
  for (std::size_t i = 0; i < kOptionBoxes.size(); ++i) {
    // Two columns by three rows: i = 3 gives col 1, row 1, so x = 270 and y = 134.
    int col = static_cast<int>(i % 2), row = static_cast<int>(i / 2);
    int x = 105 + col * 165, y = 72 + row * 62;
    options.push_back(ui::check_box(kOptionBoxes[i], "", {x, y, 16, 16}));
    // A three-line label ends at y + 45, which is still above the next row at y + 62.
    int ly = y;
    for (const char* text : OptionLabels()[i]) {
      // Label ids run on from kOptionLabelFirst across all the boxes: 2 + 3 + 3 + 3 + 2 + 1 = 14
      // ids.
      options.push_back(ui::static_text(label_id++, text, {x + 18, ly, 146, 15}));
      ly += 15;
    }
  }
  options.push_back(ui::button(ids::OKButton, "OK", {180, 250, 70, 24}));
  options.push_back(ui::button(ids::CancelButton, "Cancel", {280, 250, 70, 24}));
  // Hidden in the template; CrlClick shows it and OK or Cancel hides it, and its children show and
  // hide with it.
  return ui::panel(ids::Panel2, {95, 50, 340, 230}, std::move(options), ui::kHidden);
}

// The splash: the logo, the name, a tag line, and how to end it early.
ui::Control SplashPanel() {
  std::vector<ui::Control> splash;
  splash.push_back(ui::image(ids::kSplashLogo, {45, 100, kLogoSide, kLogoSide}, SplashLogo()));
  splash.push_back(ui::static_text(ids::kSplashTitle, "rangeprobe", {215, 112, 260, 40}));
  splash.push_back(ui::static_text(ids::kSplashTagLine, "Finds the host names behind a range of IP addresses.",
                                   {215, 160, 260, 36}));
  splash.push_back(ui::static_text(ids::kSplashNote,
                                   "Ten reverse lookups at a time, each with its own lamp, "
                                   "answered by your own name service.",
                                   {215, 204, 260, 44}));
  splash.push_back(ui::static_text(ids::kSplashHint, "Click to begin", {25, 368, 456, 16}, ui::kCenter));
  // Command and Decorate treat every id from Panel1 through kSplashLast as part of the splash, so
  // the splash's ids must stay in that range.
  return ui::panel(ids::Panel1, {15, 23, 476, 370}, std::move(splash), ui::kHidden | ui::kRaised);
}

// The help list's lines: usage notes, about sixty.
const std::vector<const char*>& HelpLines() {
  // FormCreate loads these into ListBox3 one entry per string, and each empty string becomes a
  // blank line.
  static const std::vector<const char*> lines{
      "rangeprobe finds the host names behind a range",
      "of IP addresses: it asks the name service for the",
      "name of each address in turn, ten at a time, and",
      "lists every address that has a name.",
      "",
      "STARTING A SEARCH",
      "Type the start address into the four Start",
      "Address boxes, one part in each, then press G.",
      "Each part is a number from 0 to 254; 254 is the",
      "largest number taken, and a larger one is read",
      "as 254. The fourth part is the one counted up.",
      "",
      "The ten boxes below show the address each lookup",
      "asks for. Its lamp is green while it waits and",
      "blinks red, faster and faster, while the answer",
      "is slow. A named address turns the lamp navy and",
      "is added to the list on the right.",
      "",
      "Press S to stop. The lookups still out are waited",
      "for; \"Please wait for search to stop.\" shows until",
      "the last one has answered.",
      "",
      "THE HIT LIST",
      "Each line is an address and its host name.",
      "Double click a line to copy its host name to the",
      "clipboard. CS clears the list.",
      "",
      "Try's and Hits count this search; Total Try's and",
      "Total Hits count since the window opened.",
      "",
      "FINDING AN ADDRESS",
      "Type a host name (www.example.com) into Host Name",
      "To Find IP Address and press its G, or Enter. The",
      "address found shows in Host Name IP Address and",
      "moves into the Start Address boxes. Double click",
      "that box to move it there again.",
      "",
      "OPTIONS (the O button)",
      "Auto clear screen: empty the hit list at each",
      "new search.",
      "Auto reset: put 1 into the fourth part when an",
      "address found moves into the start boxes.",
      "Auto start: start a search as soon as an address",
      "found moves into the start boxes.",
      "Auto add 1: after .254 go on with the next third",
      "part (10.0.0.254 is followed by 10.0.1.0), until",
      "the third part reaches 254.",
      "Continous random search: ask about random",
      "addresses until S is pressed.",
      "Ring bell on hit: beep for each name found.",
      "The boxes take effect at once; Cancel puts back",
      "what they were when the panel opened.",
      "",
      "GOOD TO KNOW",
      "Several copies of rangeprobe can run at once.",
      "Wait for a search to end, or press S and wait",
      "for it to stop, before you close the window.",
      "",
      "Click this help to close it.",
  };
  return lines;
}

}  // namespace

// Called twice: Create builds the window from it, and Decorate walks it again for ids, so both see
// the same controls. Later controls lie over earlier ones, which is why the overlays come last.
ui::Template TNetSurfer::MakeTemplate() {
  ui::Template t;
  t.caption = kCaption;
  t.width = 504;
  t.height = 413;
  auto& c = t.controls;
  AddFrames(c);
  // Plain labels take consecutive ids from kLabelFirst: Start Address, the four counter labels and
  // the two name-lookup labels, seven in all.
  int label = ids::kLabelFirst;
  // Start fields and the scan's buttons.
  c.push_back(ui::static_text(label++, "Start Address", {12, 6, 120, 16}));
  // The fields sit 36 px apart: i = 3 starts at x 120 and ends at 152, inside the frame that spans
  // 8 to 156.
  for (int i = 0; i < 4; ++i) {
    c.push_back(Hinted(ui::edit(kStartFields[static_cast<std::size_t>(i)], "", {12 + i * 36, 26, 32, 22}),
                       "Enter # less than 254"));
  }
  // kDefault makes G the default button, so Enter in a start field presses it (see the end of
  // Command).
  AddSmallButton(c, ids::G, "G", {164, 26, 26, 22}, "Click to start search.", ui::kDefault);
  AddSmallButton(c, ids::S, "S", {196, 26, 26, 22}, "Click to stop search.");
  // Counters.
  const char* labels[4] = {"Try's", "Hits", "Total Try's", "Total Hits"};
  const int counters[4] = {ids::NumberTrys, ids::NumberHits, ids::TotalTrys, ids::TotalHits};
  for (int i = 0; i < 4; ++i) {
    c.push_back(ui::static_text(label++, labels[i], {232 + i * 66, 6, 62, 16}));
    // Read-only here; only ShowCounters writes these boxes.
    c.push_back(ui::edit(counters[i], "", {232 + i * 66, 26, 62, 22}, ui::kReadOnly));
  }
  // The ten slots: lamp and text box.
  for (int k = 1; k <= ids::kSlots; ++k) {
    // Rows are 24 px apart: slot 10 is at y 278, and its box ends at 300, the lamp frame's bottom
    // edge.
    int y = 62 + (k - 1) * 24;
    // A round static serves as the lamp; Lamp sets its colour, and TimerTimer reads that colour
    // back as the blink state.
    c.push_back(ui::static_text(ids::Shape(k), "", {14, y + 4, 14, 14}, ui::kRound));
    c.push_back(ui::edit(ids::Search(k), "", {40, y, 120, 22}, ui::kReadOnly));
  }
  // Hit list and wait message.
  c.push_back(Hinted(ui::list_box(ids::ListBox2, {170, 62, 324, 236}, ui::kMultiSel | ui::kVScroll),
                     "Double Click to copy Host name."));
  // Holds the two wait lines that FormCreate adds; ShowWait shows or hides it over the hit list.
  c.push_back(ui::list_box(ids::ListBox1, {250, 150, 160, 40}, ui::kHidden));
  // Name lookup.
  c.push_back(ui::static_text(label++, "Host Name To Find IP Address", {12, 308, 196, 16}));
  c.push_back(Hinted(ui::edit(ids::LookForHost, "", {12, 326, 196, 22}), "Enter web address to find IP address"));
  AddSmallButton(c, ids::Button1, "G", {214, 326, 26, 22}, "Click to start Host IP Address search.");
  // The name lookup's lamp uses the same Shape(k) scheme with k = kNameSlot, so Lamp, SetTimer and
  // TimerTimer handle it like a scan slot.
  c.push_back(ui::static_text(ids::Shape(ids::kNameSlot), "", {248, 330, 14, 14}, ui::kRound));
  c.push_back(ui::static_text(label++, "Host Name IP Address", {268, 308, 130, 16}));
  c.push_back(Hinted(ui::edit(ids::LookForAddress, "", {268, 326, 130, 22}),
                     "Double Click To  Paste IP Address To Start Address"));
  AddSmallButton(c, ids::CS, "CS", {378, 372, 34, 24}, "Click to clear screen");
  AddSmallButton(c, ids::Crl, "O", {418, 372, 34, 24}, "Click for rangeprobe controls.");
  AddSmallButton(c, ids::InfoGo, "?", {458, 372, 34, 24}, "Click for help.");
  // The overlays, over everything else: options, help, splash.
  c.push_back(OptionsPanel());
  c.push_back(
      Hinted(ui::list_box(ids::ListBox3, {95, 100, 340, 180}, ui::kHidden | ui::kVScroll), "Click to close Help."));
  c.push_back(SplashPanel());
  return t;
}

// The window does not exist yet; hwnd_ stays 0 until Create. The Scan keeps this form as its view,
// so the destructor drops the scan first.
TNetSurfer::TNetSurfer(NetSurferSettings settings, NetSurferHooks hooks)
    : settings_(std::move(settings)), hooks_(std::move(hooks)) {
  ScanSettings scan;
  scan.names = settings_.names;
  scan.lookup_timeout_ms = settings_.lookup_timeout_ms;
  scan.seed = settings_.seed;
  scan.max_tries = settings_.max_tries;
  // Binds the form through its private ScanView base; this conversion is allowed inside a member
  // function.
  ScanView& view = *this;
  scan_ = std::make_unique<Scan>(scan, view);
}

TNetSurfer::~TNetSurfer() {
  // The scan first: its components drop the lookups still out.
  scan_.reset();
  // The window may already be gone, for example after the user closed it.
  if (hwnd_ != 0 && plat::is_window(hwnd_)) {
    // Clearing the hooks before destroying the window stops WM_DESTROY from calling closed while
    // the form is being destroyed.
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
  // False only when create_dialog returned no window.
  return hwnd_ != 0;
}

plat::LParam TNetSurfer::Proc(unsigned msg, plat::WParam wp, plat::LParam lp) {
  switch (msg) {
    // FormCreate runs inside create_dialog, after the lambda has already stored hwnd_.
    case ui::WM_INITDIALOG: FormCreate(); return 1;
    case plat::WM_COMMAND:
      // The low word of wp is the control id and the high word is the notification code; lp is
      // passed on and carries the item index for ListBox2.
      return Command(plat::loword(static_cast<plat::LParam>(wp)), plat::hiword(static_cast<plat::LParam>(wp)), lp) ? 1
                                                                                                                   : 0;
    case plat::WM_TIMER:
      // Timer ids 1 to kNameSlot are the lamp timers, one per slot k; any other timer id except
      // Timer12 is ignored but still reported as handled.
      if (wp >= 1 && wp <= static_cast<plat::WParam>(ids::kNameSlot)) TimerTimer(static_cast<int>(wp));
      if (wp == static_cast<plat::WParam>(ids::Timer12)) Timer12Timer();
      return 1;
    case plat::WM_DESTROY:
      if (hooks_.closed) hooks_.closed();
      return 1;
    default: return 0;
  }
}

bool TNetSurfer::Command(int id, std::uint16_t code, plat::LParam lp) {
  // Buttons act only on BN_CLICKED; other codes return false, so they count as unhandled.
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
    case ids::InfoGo:
      if (clicked) InfoGoClick();
      return clicked;
    case ids::ListBox3:
      // A selection change counts as well as a double click, so one click closes the help;
      // InfoGoClick clears the selection so that the first click really changes it.
      if (code != ui::LBN_SELCHANGE && code != ui::LBN_DBLCLK) return false;
      ListBox3DblClick();
      return true;
    default:
      // A click anywhere on the splash ends it early.
      if (id >= ids::Panel1 && id <= ids::kSplashLast && code == ui::STN_CLICKED) {
        // A click after the splash has already gone does nothing, but is still reported as
        // handled.
        if (SplashShown()) Timer12Timer();
        return true;
      }
      return false;  // Enter in a start field presses G, the default button
  }
}

// Order: looks, the help text, empty fields and slots, counters, the default host, white lamps
// with stopped timers, the default options, the hidden wait message, and finally the default start
// address.
void TNetSurfer::FormCreate() {
  Decorate();
  ui::list_clear(hwnd_, ids::ListBox3);
  for (const char* line : HelpLines()) ui::list_add(hwnd_, ids::ListBox3, line);
  ui::list_clear(hwnd_, ids::ListBox2);
  for (int f : kStartFields) {
    ui::set_text(hwnd_, f, "");
    ui::set_limit(hwnd_, f, kStartFieldChars);
  }
  for (int k = 1; k <= ids::kSlots; ++k) ui::set_text(hwnd_, ids::Search(k), "");
  ShowCounters(scan_->Counters());
  ui::set_text(hwnd_, ids::LookForHost, settings_.default_host);
  // Includes the name-lookup lamp, so every timers_ entry ends up disabled with the settings'
  // interval.
  for (int k = 1; k <= ids::kNameSlot; ++k) {
    Lamp(k, kWhite);
    SetTimer(k, false, settings_.lamp_interval_ms);
  }
  // By default AutoReset, AutoRad and AutoBell start checked. CrlClick overwrites remembered_ each
  // time it opens the panel, before Cancel can read it.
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
  // When the default start does not split into four parts, the start fields stay empty.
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
  // The error goes to the error hook, or to a message box when there is none; the scan is not
  // touched.
  if (!ReadStartAddress(fields, start, error)) {
    ShowError(error);
    return false;
  }
  scan_->Start(start);
  return true;
}

void TNetSurfer::SClick() {
  // Stop's result decides whether the wait message shows; ScanStarted and ScanIdle hide it again.
  if (scan_->Stop()) ShowWait(true);
}

// Read from the check boxes each time the scan asks, so a change made in the options panel takes
// effect at once.
ScanOptions TNetSurfer::ReadOptions() {
  ScanOptions o;
  o.random = Option(ids::AutoRad);
  o.carry = Option(ids::AutoAdd);
  return o;
}

void TNetSurfer::ScanStarted() {
  ShowWait(false);
  // AutoCS is read at each start, so ticking it between searches is enough.
  if (Option(ids::AutoCS)) ui::list_clear(hwnd_, ids::ListBox2);
}

void TNetSurfer::SlotAsking(int k, const std::string& address) {
  ShowSlot(k, address);
  Lamp(k, kGreen);
  // The timer restarts at the full lamp_interval_ms, so the blink speed starts over with each new
  // lookup.
  SetTimer(k, true, settings_.lamp_interval_ms);
}

void TNetSurfer::SlotHit(int k, const std::string& address, const std::string& line) {
  Lamp(k, kNavy);
  ShowSlot(k, address);
  // The line is in ListBox2 before the hit hook fires, so a listener can already find it there.
  // The beep needs both AutoBell checked and a beep hook.
  ui::list_add(hwnd_, ids::ListBox2, line);
  if (hooks_.hit) hooks_.hit(line);
  if (Option(ids::AutoBell) && hooks_.beep) hooks_.beep();
}

void TNetSurfer::SlotNoHit(int k) {
  // The timer stops but keeps the interval it had reached, so Timer(k) still shows how far the
  // blink had sped up.
  SetTimer(k, false, Timer(k).Interval);
  ShowSlot(k, kSlotNoHit);
  Lamp(k, kWhite);
}

void TNetSurfer::SlotRest(int k, const std::string& text) {
  // Same as SlotNoHit, but with the scan's own text, such as "End Search" or "Stopped".
  SetTimer(k, false, Timer(k).Interval);
  ShowSlot(k, text);
  Lamp(k, kWhite);
}

void TNetSurfer::SlotError(int k, const std::string& address, const std::string& description) {
  // Reported only through the hook; this method changes nothing in the window.
  if (hooks_.socket_error) hooks_.socket_error(k, address, description);
}

void TNetSurfer::ScanIdle() {
  ShowWait(false);
  if (hooks_.idle) hooks_.idle();
}

void TNetSurfer::TimerTimer(int k) {
  // The lamp's colour is the blink state: any colour other than green turns green. Green turns red
  // and speeds the timer up.
  if (ui::get_color(hwnd_, ids::Shape(k)) != kGreen) {
    Lamp(k, kGreen);
    return;
  }
  Lamp(k, kRed);
  LampTimer& t = timers_[static_cast<std::size_t>(k - 1)];
  // t.Enabled is passed so the timer stays on. Example: 750 ms drops by 10 on each red tick and
  // reaches 100 after 65 red ticks; from 105, max gives 100.
  if (t.Interval > kLampFloor) SetTimer(k, t.Enabled, std::max(kLampFloor, t.Interval - kLampStep));
}

void TNetSurfer::SetTimer(int k, bool enabled, unsigned interval) {
  // timers_ is indexed by k - 1; k = kNameSlot uses the last entry, since its size equals
  // kNameLookupSlot by the static_assert.
  LampTimer& t = timers_[static_cast<std::size_t>(k - 1)];
  t.Interval = interval;
  t.Enabled = enabled;
  // The timer id is k itself, which is how Proc routes each tick back to TimerTimer(k).
  if (enabled) {
    (void)plat::set_timer(hwnd_, static_cast<unsigned>(k), interval);  // the form's own window
  } else {
    plat::kill_timer(hwnd_, static_cast<unsigned>(k));
  }
}

void TNetSurfer::ShowSlot(int k, const std::string& text) {
  ui::set_text(hwnd_, ids::Search(k), text);
  // The hook hears every change, even one that a later step of the same handler overwrites.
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
  // An empty box, or one still showing the prompt, gets the prompt put back, and no lookup starts.
  std::string host = ui::get_text(hwnd_, ids::LookForHost);
  if (host.empty() || host == kHostPrompt) {
    ui::set_text(hwnd_, ids::LookForHost, kHostPrompt);
    return;
  }
  Start11();
}

void TNetSurfer::Start11() {
  // "Searching" stays in the box until NameLookedUp replaces it; MoveToStart does nothing while
  // the lookup is busy.
  ui::set_text(hwnd_, ids::LookForAddress, "Searching");
  SetTimer(ids::kNameSlot, true, settings_.lamp_interval_ms);
  Lamp(ids::kNameSlot, kGreen);
  scan_->LookUpName(ui::get_text(hwnd_, ids::LookForHost));
}

void TNetSurfer::NameLookedUp(const std::string& address) {
  // The name lamp's timer stops and its interval goes back to the settings' value; the lamp takes
  // the window's own colour rather than white.
  SetTimer(ids::kNameSlot, false, settings_.lamp_interval_ms);
  Lamp(ids::kNameSlot, kWindowColour);
  if (!address.empty()) {
    ui::set_text(hwnd_, ids::LookForAddress, address);
    // This may start a scan when AutoStart is checked, so lookup_done fires after that scan has
    // already started.
    MoveToStart();
  } else {
    ui::set_text(hwnd_, ids::LookForAddress, "Not Found");
  }
  if (hooks_.lookup_done) hooks_.lookup_done();
}

void TNetSurfer::MoveToStart() {
  std::string text = ui::get_text(hwnd_, ids::LookForAddress);
  // An empty box is also set to "Not Found".
  if (text.empty() || text == "Not Found") {
    ui::set_text(hwnd_, ids::LookForAddress, "Not Found");
    return;
  }
  // While the name lookup is out the box says "Searching": nothing to move.
  if (scan_->NameLookupBusy()) return;
  // StartFieldsOf is given AutoReset's state; the help text says that, when on, the fourth part
  // becomes 1.
  std::array<std::string, 4> fields = StartFieldsOf(text, Option(ids::AutoReset));
  for (std::size_t i = 0; i < 4; ++i) ui::set_text(hwnd_, kStartFields[i], fields[i]);
  // Startup's result is ignored here, because any error has already been shown.
  if (Option(ids::AutoStart)) Startup();
}

// ---- hit list and options ----

void TNetSurfer::ListBox2DblClick(int index) {
  // lp carries the item index from the list; -1 or any index past the end is ignored.
  if (index < 0 || index >= ui::list_count(hwnd_, ids::ListBox2)) return;
  std::string name = HostNameOfHitLine(ui::list_get_text(hwnd_, ids::ListBox2, index));
  // Nothing is copied when HostNameOfHitLine finds no name in the line.
  if (!name.empty()) ui::set_clipboard_text(name);
}

void TNetSurfer::CSClick() { ui::list_clear(hwnd_, ids::ListBox2); }

namespace {
// The panel's controls show and hide with it.
void ShowPanel(plat::Hwnd hwnd, bool on) { ui::show(hwnd, ids::Panel2, on); }
}  // namespace

void TNetSurfer::CrlClick() {
  // CS is hidden while the panel lies over the hit list.
  ShowSmallButton(ids::CS, false);
  // One overlay at a time: the options close the help.
  if (help_open_) {
    ui::show(hwnd_, ids::ListBox3, false);
    help_open_ = false;
  }
  ShowPanel(hwnd_, true);
  // Takes a snapshot of the boxes as the panel opens; Cancel puts these states back.
  for (std::size_t i = 0; i < kOptionBoxes.size(); ++i) remembered_[i] = Option(kOptionBoxes[i]);
}

void TNetSurfer::OKButtonClick() {
  ShowPanel(hwnd_, false);
  // CS comes back only if no other overlay still covers the list.
  if (!help_open_) ShowSmallButton(ids::CS, true);
}

void TNetSurfer::CancelButtonClick() {
  // Closes the panel exactly as OK does, then restores the snapshot taken by CrlClick.
  OKButtonClick();
  for (std::size_t i = 0; i < kOptionBoxes.size(); ++i) ui::check(hwnd_, kOptionBoxes[i], remembered_[i]);
}

// ---- help, splash and the window's looks ----

void TNetSurfer::InfoGoClick() {
  ShowSmallButton(ids::CS, false);
  // Opening help hides the options panel without a restore, so boxes changed there keep their new
  // states.
  ShowPanel(hwnd_, false);
  help_open_ = true;
  ui::list_select(hwnd_, ids::ListBox3, -1);  // so that the first click changes the selection
  ui::show(hwnd_, ids::ListBox3, true);
}

void TNetSurfer::ListBox3DblClick() {
  ShowSmallButton(ids::CS, true);
  ui::show(hwnd_, ids::ListBox3, false);
  help_open_ = false;
}

void TNetSurfer::FormActivate() {
  // The splash hides Crl, CS and InfoGo together with their lamp labels; Timer12Timer brings them
  // back after kSplashMs, or sooner on a click.
  ShowSmallButton(ids::Crl, false);
  ShowSmallButton(ids::CS, false);
  ShowSmallButton(ids::InfoGo, false);                    // its edge would show below the splash
  (void)plat::set_timer(hwnd_, ids::Timer12, kSplashMs);  // the form's own window
  ui::show(hwnd_, ids::Panel1, true);
}

void TNetSurfer::Timer12Timer() {
  ui::show(hwnd_, ids::Panel1, false);
  // Killing the timer makes the splash timer fire only once, even when a click ends the splash
  // first.
  plat::kill_timer(hwnd_, ids::Timer12);
  ShowSmallButton(ids::Crl, true);
  ShowSmallButton(ids::InfoGo, true);
  // CS stays hidden under an overlay opened meanwhile.
  if (!help_open_ && !ui::is_visible(hwnd_, ids::Panel2)) ShowSmallButton(ids::CS, true);
}

bool TNetSurfer::SplashShown() const { return ui::is_visible(hwnd_, ids::Panel1); }

void TNetSurfer::ShowSmallButton(int id, bool on) {
  // index is the id's place in kSmallButtons, the same lookup AddSmallButton used to number the
  // lamp labels.
  const auto index = std::find(kSmallButtons.begin(), kSmallButtons.end(), id) - kSmallButtons.begin();
  ui::show(hwnd_, id, on);
  ui::show(hwnd_, ids::kButtonLampFirst + static_cast<int>(index), on);
}

void TNetSurfer::Decorate() {
  // Navy text everywhere but on the splash, which is white on navy.
  const ui::Template t = MakeTemplate();
  std::vector<const ui::Control*> controls;
  for (const ui::Control& c : t.controls) {
    controls.push_back(&c);
    // Goes one level deep, which reaches the panels' children, such as the option boxes and the
    // splash texts.
    for (const ui::Control& child : c.children) controls.push_back(&child);
  }
  for (const ui::Control* c : controls) {
    const bool on_splash = c->id >= ids::Panel1 && c->id <= ids::kSplashLast;
    // Ids of 0 or below, such as the frames and the options group box, are skipped.
    if (c->id > 0 && !on_splash) ui::set_text_color(hwnd_, c->id, kNavy);
  }
  for (std::size_t i = 0; i < kSmallButtons.size(); ++i) {
    // Every small button's lamp label turns green, including those hidden while the splash shows.
    ui::set_color(hwnd_, ids::kButtonLampFirst + static_cast<int>(i), kGreen);
  }
  // Hit lines line up their names by spaces: a fixed-pitch font keeps them in a column.
  (void)ui::set_font(hwnd_, ids::ListBox2, ui::Font{"Liberation Mono", 8});
  // The splash panel's background is navy; its texts get white or pale blue below.
  ui::set_color(hwnd_, ids::Panel1, kSplashBack);
  (void)ui::set_font(hwnd_, ids::kSplashTitle, ui::Font{"Liberation Sans", 22, true});
  (void)ui::set_font(hwnd_, ids::kSplashTagLine, ui::Font{"Liberation Sans", 10, true});
  for (int id : {ids::kSplashTitle, ids::kSplashTagLine}) ui::set_text_color(hwnd_, id, kSplashText);
  for (int id : {ids::kSplashNote, ids::kSplashHint}) ui::set_text_color(hwnd_, id, kSplashPale);
}

}  // namespace rangeprobe
