/*
 * Builds the window-model templates of the five dialogs from a few shared sizes, plus the pure
 * helpers that their procedures in main_dialogs.cpp call. Each template is a plain value with
 * absolute control rectangles and no content. The engine, region, detail and result procedures
 * fill the controls at WM_INITDIALOG using the ids set here. AddEngineRows lays out the engine
 * boxes the same way in three dialogs, so one handler can serve all of them. RegionPageAt keeps
 * the region dialog's page start inside the domain list. TopLevelLabel and FilterFromRecords
 * derive the result window's default domain filter from the records.
 */
#include "queryhound/ui/dialogs.h"

#include <algorithm>
#include <cctype>
#include <vector>

#include "queryhound/ui/controls.h"

namespace queryhound {

namespace ui = plat::ui;

namespace {

// Common sizes of the dialogs: push buttons, text rows, margins.
constexpr int kButtonW = 80;
constexpr int kButtonH = 26;
constexpr int kRowH = 22;
constexpr int kMargin = 10;
// Width of every ">>" button: the engine home-page buttons and the open-URL buttons of the detail
// and result windows.
constexpr int kHomeButtonW = 30;

// A label whose text sits on the text line of an edit of the same row.
ui::Control RowLabel(const char* text, int x, int y, int w) { return ui::static_text(-1, text, {x, y + 4, w, 16}); }

// The twelve engine boxes with their ">>" buttons in `columns` columns
// from (x, y), rows `step` apart, each box `box_w` wide.
void AddEngineRows(std::vector<ui::Control>& out, int x, int y, int columns, int step, int box_w) {
  // Ceiling division, so no box is left without a row; for example, 12 boxes in 2 columns give 6
  // rows, and 12 in 1 column give 12.
  const int rows = (kMaxEngineBoxes + columns - 1) / columns;
  for (int i = 0; i < kMaxEngineBoxes; ++i) {
    // Boxes fill a column top to bottom before the next column starts; each column is the box, its
    // ">>" button and a 16 gap wide, so with box_w 150 the second column begins 196 to the right
    // of x.
    const int cx = x + (i / rows) * (box_w + kHomeButtonW + 16);
    const int cy = y + (i % rows) * step;
    // Each box keeps the main window's engine-box id, so the same fill and read code works on
    // every dialog that carries these rows; the label is left empty in the template.
    out.push_back(ui::check_box(ids::kFirstEngineBox + i, "", {cx, cy, box_w, 20}));
    // The ">>" button is kRowH (22) high and sits 1 above the 20-high box, so the two line up on
    // the row.
    out.push_back(ui::button(engine_ids::kFirstHome + i, ">>", {cx + box_w + 4, cy - 1, kHomeButtonW, kRowH}));
  }
}

}  // namespace

ui::Template PreferencesTemplate() {
  ui::Template t;
  t.caption = "queryhound Preferences";
  t.width = 420;
  t.height = 300;
  // The kGroup flag on "Use Existing" starts the radio group that "New Window" joins, so only one
  // of the two can be checked.
  t.controls = {
      ui::group_box(-1, "Browser", {kMargin, 8, 400, 92}),
      RowLabel("Browser:", 22, 30, 64),
      ui::combo(pref_ids::kBrowser, {90, 30, 306, kRowH}),
      ui::radio(pref_ids::kUseExisting, "Use Existing", {90, 66, 130, 20}, ui::kGroup),
      ui::radio(pref_ids::kNewWindow, "New Window", {230, 66, 130, 20}),
      ui::group_box(-1, "Connection", {kMargin, 108, 400, 138}),
      RowLabel("Proxy:", 22, 130, 64),
      ui::edit(pref_ids::kProxy, "", {90, 130, 200, kRowH}),
      RowLabel("Port:", 304, 130, 34),
      ui::edit(pref_ids::kPort, "", {340, 130, 56, kRowH}, ui::kNumber),
      RowLabel("Timeout:", 22, 164, 64),
      ui::edit(pref_ids::kTimeout, "", {90, 164, 80, kRowH}, ui::kNumber),
      RowLabel("milliseconds", 178, 164, 100),
      RowLabel("Number of concurrent connections:", 22, 204, 220),
      ui::edit(pref_ids::kConnections, "", {250, 204, 56, kRowH}, ui::kNumber),
      ui::button(pref_ids::kHelp, "Help", {kMargin, 262, kButtonW, kButtonH}),
      ui::button(ui::IDOK, "OK", {240, 262, kButtonW, kButtonH}, ui::kDefault),
      ui::button(ui::IDCANCEL, "Cancel", {330, 262, kButtonW, kButtonH}),
  };
  return t;
}

ui::Template EnginesTemplate() {
  ui::Template t;
  t.caption = "Search Engines";
  t.width = 440;
  t.height = 238;
  // The group box spans y 8 to 190, so the buttons at y 202 sit below it.
  t.controls.push_back(ui::group_box(-1, "Engines", {kMargin, 8, 420, 182}));
  // Two columns from (24, 30), rows 26 apart, boxes 150 wide.
  AddEngineRows(t.controls, 24, 30, 2, 26, 150);
  t.controls.push_back(ui::button(engine_ids::kSelectAll, "Select All", {kMargin, 202, kButtonW, kButtonH}));
  t.controls.push_back(ui::button(engine_ids::kClear, "Clear", {96, 202, kButtonW, kButtonH}));
  t.controls.push_back(ui::button(ui::IDOK, "OK", {260, 202, kButtonW, kButtonH}, ui::kDefault));
  t.controls.push_back(ui::button(ui::IDCANCEL, "Cancel", {350, 202, kButtonW, kButtonH}));
  return t;
}

ui::Template RegionTemplate() {
  constexpr int kBoxW = 204;
  constexpr int kBoxStep = 18;
  constexpr int kDomainTop = 28;
  // With 26 rows of 18, the domain boxes end at 28 + 468 = 496, and the whole lower half of the
  // dialog is placed from this value.
  constexpr int kDomainsBottom = kDomainTop + kRegionRows * kBoxStep;
  constexpr int kLetterW = 30;
  constexpr int kLetterStep = 31;
  // 28 / 2 = 14 letter buttons per row, in two rows.
  constexpr int kLettersPerRow = kLetterButtons / 2;
  constexpr int kRight = 462;
  ui::Template t;
  t.caption = "Select Region";
  t.width = 710;
  // 496 + 114 = 610: room for the navigation row and the two letter rows under the domain boxes.
  t.height = kDomainsBottom + 114;
  t.controls.push_back(ui::group_box(-1, "Domains", {kMargin, 8, 440, kDomainsBottom - 2}));
  for (int i = 0; i < kRegionBoxes; ++i) {
    // kRegionBoxes / kRegionRows columns: boxes 0..25 at x 22 and 26..51 at x 234.
    const int x = 22 + (i / kRegionRows) * (kBoxW + 8);
    const int y = kDomainTop + (i % kRegionRows) * kBoxStep;
    t.controls.push_back(ui::check_box(region_ids::kFirstDomain + i, "", {x, y, kBoxW, kBoxStep}));
  }
  // The navigation row at 510 and the letter rows at 548 and 574 all follow from kDomainsBottom,
  // so changing kRegionRows moves them together.
  const int nav_y = kDomainsBottom + 14;
  t.controls.push_back(ui::button(region_ids::kPrev, "< Prev", {kMargin, nav_y, kButtonW, kButtonH}));
  t.controls.push_back(ui::button(region_ids::kNext, "Next >", {96, nav_y, kButtonW, kButtonH}));
  t.controls.push_back(ui::button(region_ids::kCode, "Code", {190, nav_y, kButtonW, kButtonH}));
  t.controls.push_back(ui::button(region_ids::kClearAll, "Clear All", {370, nav_y, kButtonW, kButtonH}));
  const int letters_y = nav_y + kButtonH + 12;
  for (int i = 0; i < kLetterButtons; ++i) {
    const char letter = LetterOfButton(i);
    // Buttons 26 and 27 stand for the two characters after 'Z' and are labelled "?".
    const std::string text = i < 26 ? std::string(1, letter) : std::string("?");
    t.controls.push_back(ui::button(
        region_ids::kFirstLetter + i, text,
        {kMargin + (i % kLettersPerRow) * kLetterStep, letters_y + (i / kLettersPerRow) * (kRowH + 4), kLetterW, kRowH},
        ui::kNoPrefix));
  }
  t.controls.push_back(ui::group_box(-1, "Engines", {kRight, 8, 238, 356}));
  // A single column of boxes 160 wide with rows 24 apart, inside the right-hand group box that
  // starts at kRight.
  AddEngineRows(t.controls, kRight + 14, 30, 1, 24, 160);
  t.controls.push_back(ui::button(engine_ids::kSelectAll, "Select All", {kRight + 14, 326, kButtonW, kButtonH}));
  // This dialog's "Clear" uses kRegionClear because 1040, the engines dialog's Clear id, is "Clear
  // All" here.
  t.controls.push_back(ui::button(engine_ids::kRegionClear, "Clear", {kRight + 104, 326, kButtonW, kButtonH}));
  // OK and Cancel are anchored to the bottom: t.height - 36 = 574 here, level with the second
  // letter row but further right.
  t.controls.push_back(ui::button(ui::IDOK, "OK", {kRight + 68, t.height - 36, kButtonW, kButtonH}, ui::kDefault));
  t.controls.push_back(ui::button(ui::IDCANCEL, "Cancel", {kRight + 158, t.height - 36, kButtonW, kButtonH}));
  return t;
}

ui::Template DetailTemplate() {
  ui::Template t;
  // No caption in the template: ShowRecord sets the detail window's caption to the shown record's
  // title.
  t.caption = "";
  t.width = 440;
  t.height = 250;
  t.controls = {
      ui::static_text(-1, "Abstract:", {kMargin, 10, 100, 16}),
      ui::edit(detail_ids::kAbstract, "", {kMargin, 28, 420, 100},
               ui::kMultiLine | ui::kReadOnly | ui::kVScroll | ui::kWordWrap),
      RowLabel("URL:", kMargin, 140, 44),
      ui::edit(detail_ids::kUrl, "", {58, 140, 334, kRowH}, ui::kReadOnly),
      ui::button(detail_ids::kOpenUrl, ">>", {400, 139, kHomeButtonW, kRowH + 2}),
      RowLabel("Size:", kMargin, 172, 44),
      ui::edit(detail_ids::kSize, "", {58, 172, 100, kRowH}, ui::kReadOnly),
      ui::button(detail_ids::kDelete, "Delete", {kMargin, 212, kButtonW, kButtonH}),
      ui::button(ui::IDOK, "OK", {350, 212, kButtonW, kButtonH}, ui::kDefault),
  };
  return t;
}

ui::Template ResultWindowTemplate() {
  constexpr int kListW = 530;
  constexpr int kRight = 556;
  ui::Template t;
  t.caption = "Status";
  t.width = 766;
  t.height = 560;
  t.controls = {
      ui::list_view(detail_ids::kList, {kMargin, kMargin, kListW, 326}, ui::kNoHideSel),
      RowLabel("Title:", kMargin, 346, 56),
      ui::edit(detail_ids::kTitle, "", {70, 346, 470, kRowH}, ui::kReadOnly),
      ui::static_text(-1, "Abstract:", {kMargin, 380, 56, 16}),
      ui::edit(detail_ids::kAbstract, "", {70, 376, 470, 82},
               ui::kMultiLine | ui::kReadOnly | ui::kVScroll | ui::kWordWrap),
      RowLabel("URL:", kMargin, 468, 56),
      ui::edit(detail_ids::kUrl, "", {70, 468, 432, kRowH}, ui::kReadOnly),
      ui::button(detail_ids::kOpenUrl, ">>", {510, 467, kHomeButtonW, kRowH + 2}),
      RowLabel("Size:", kMargin, 500, 56),
      ui::edit(detail_ids::kSize, "", {70, 500, 100, kRowH}, ui::kReadOnly),
      ui::button(detail_ids::kDelete, "Delete", {190, 498, kButtonW, kButtonH}),
      ui::group_box(-1, "Engines", {kRight - 6, 4, 206, 334}),
      ui::group_box(-1, "Limit to Domains", {kRight - 6, 346, 206, 64}),
      ui::edit(detail_ids::kFilter, "", {kRight + 6, 372, 112, kRowH}),
      ui::button(detail_ids::kFilterFromDomains, ">", {kRight + 124, 371, 28, kRowH + 2}),
      ui::button(detail_ids::kFilterLock, "X", {kRight + 158, 371, 28, kRowH + 2}),
      ui::button(ui::IDOK, "OK", {kRight + 24, 524, kButtonW, kButtonH}, ui::kDefault),
      ui::button(ui::IDCANCEL, "Cancel", {kRight + 114, 524, kButtonW, kButtonH}),
  };
  // The engine rows are appended after the fixed controls: one column at kRight + 8, boxes 144
  // wide, rows 25 apart.
  AddEngineRows(t.controls, kRight + 8, 28, 1, 25, 144);
  return t;
}

RegionPage RegionPageAt(std::size_t domain_count, std::size_t first) {
  RegionPage page;
  // Start index of the last page, a multiple of kRegionBoxes; for 120 domains, 119 / 52 * 52 =
  // 104, and for an empty list it is 0.
  const std::size_t last_page = domain_count == 0 ? 0 : (domain_count - 1) / kRegionBoxes * kRegionBoxes;
  // Clamping only pulls a start past the last page back. A smaller start that is not a multiple of
  // 52 (as a letter jump sets) stays as it is: 120 domains from 10 show 52 domains starting at 10.
  page.first = std::min(first, last_page);
  // Domains left from first, capped at one page; for 120 domains from 104 this gives min(52, 16) =
  // 16. The inner min keeps the subtraction from wrapping below zero.
  page.shown = static_cast<int>(std::min<std::size_t>(kRegionBoxes, domain_count - std::min(domain_count, page.first)));
  page.prev = page.first > 0;
  // "Next >" while more domains follow this page (a full last page has no
  // empty page after it).
  page.next = page.first + kRegionBoxes < domain_count;
  return page;
}

// 0 gives 'A' and 25 gives 'Z'; 26 and 27 give the two character codes that follow 'Z'.
char LetterOfButton(int index) { return static_cast<char>('A' + index); }

std::string TopLevelLabel(const std::string& url) {
  std::string host = url;
  const std::size_t slashes = host.find("//");
  if (slashes != std::string::npos) host = host.substr(slashes + 2);
  host = host.substr(0, host.find_first_of("?#/:"));
  const std::size_t dot = host.rfind('.');
  // A host with no dot, such as "localhost", has no top-level label.
  if (dot == std::string::npos) return "";
  std::string label = host.substr(dot + 1);
  if (label.empty() || std::isdigit(static_cast<unsigned char>(label[0]))) return "";
  std::transform(label.begin(), label.end(), label.begin(),
                 [](char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); });
  return label;
}

std::string FilterFromRecords(const ResultList& results) {
  std::vector<std::string> seen;
  for (const ResultRecord& r : results.records) {
    if (!r.listable()) continue;
    std::string label = TopLevelLabel(r.url);
    // Linear search keeps the first-appearance order: hosts a.com, b.de, c.com give "com,de". No
    // listable records give "".
    if (!label.empty() && std::find(seen.begin(), seen.end(), label) == seen.end()) seen.push_back(label);
  }
  std::string filter;
  for (const std::string& label : seen) filter += (filter.empty() ? "" : ",") + label;
  return filter;
}

// "12 KB" gives "12"; a size with no space is returned whole, because substr with npos takes
// everything.
std::string SizeToFirstSpace(const std::string& size) { return size.substr(0, size.find(' ')); }

}  // namespace queryhound
