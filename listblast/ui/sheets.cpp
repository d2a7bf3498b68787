/*
 * Builds the two property-sheet dialog templates from pixel constants and runs them. The personal
 * template lays out one labelled edit per entry of a field table. The site template has a details
 * page and a description page with category radios. PersonalSheet and SiteSheet are dialog
 * procedures bound by reference to the data they edit. On WM_INITDIALOG they fill the controls; on
 * OK they read the controls back, compare with what was shown, store the values and record a
 * SheetOutcome. EditPersonal and EditSite run them modally, while the Show variants run them
 * without waiting over a private copy and forward only WM_INITDIALOG.
 */
#include "listblast/ui/sheets.h"

#include <array>
#include <memory>
#include <string>

#include "listblast/ui/form_names.h"
#include "listblast/ui/ids.h"

namespace listblast {

namespace ui = plat::ui;
using plat::Hwnd;
using plat::LParam;
using plat::WParam;

namespace {

// Sheet layout, pixels: the tab fills the window above the button row.
constexpr int kSheetWidth = 420;
constexpr int kTabTop = 8;
constexpr int kPageTop = 40;  // below the tab's page titles
constexpr int kRowHeight = 26;
constexpr int kLabelWidth = 72;
constexpr int kEditHeight = 20;
constexpr int kButtonWidth = 80;
constexpr int kButtonHeight = 24;
constexpr int kMargin = 8;

// One labelled one-line edit of a page.
struct Field {
  int id;
  const char* label;
  // The member pointer lets one table drive the layout, the filling and the read-back alike.
  std::string PersProp::*pers;
};

// Table order is the row order on the page, top to bottom.
constexpr std::array<Field, 11> kPersonalFields{{
    {IDC_PERS_COMPANY, "Company", &PersProp::company},
    {IDC_PERS_FIRST, "First", &PersProp::first},
    {IDC_PERS_LAST, "Last", &PersProp::last},
    {IDC_PERS_ADDRESS, "Address", &PersProp::address},
    {IDC_PERS_CITY, "City", &PersProp::city},
    {IDC_PERS_STATE, "State", &PersProp::state},
    {IDC_PERS_ZIP, "ZipCode", &PersProp::zip},
    {IDC_PERS_COUNTRY, "Country", &PersProp::country},
    {IDC_PERS_EMAIL, "Email", &PersProp::email},
    {IDC_PERS_TEL, "Tel", &PersProp::tel},
    {IDC_PERS_FAX, "Fax", &PersProp::fax},
}};

// The sheet around its pages: the tab, OK and Cancel.
ui::Template SheetTemplate(const std::string& caption, std::vector<ui::TabPage> pages, int page_height) {
  ui::Template t;
  t.caption = caption;
  t.width = kSheetWidth;
  // Adds the gap above the page and a bottom margin. For the personal page's 286 pixels: 286+32+8
  // = 326, so the height is 8+326+8+24+8 = 374 and the buttons sit at y 342.
  const int tab_height = page_height + (kPageTop - kTabTop) + kMargin;
  t.height = kTabTop + tab_height + kMargin + kButtonHeight + kMargin;
  const int buttons_y = kTabTop + tab_height + kMargin;
  t.controls = {
      ui::tab(IDC_SHEET_TAB, {kMargin, kTabTop, kSheetWidth - 2 * kMargin, tab_height}, std::move(pages)),
      ui::button(ui::IDOK, "OK", {kSheetWidth - 2 * (kButtonWidth + kMargin), buttons_y, kButtonWidth, kButtonHeight},
                 ui::kDefault),
      ui::button(ui::IDCANCEL, "Cancel",
                 {kSheetWidth - kButtonWidth - kMargin, buttons_y, kButtonWidth, kButtonHeight}),
  };
  return t;
}

void AddLabelledEdit(std::vector<ui::Control>& out, int id, const char* label, int x, int y, int edit_width,
                     unsigned style = 0) {
  // The label is pushed 3 pixels down to sit level with its edit, and uses id -1.
  out.push_back(ui::static_text(-1, label, {x, y + 3, kLabelWidth, 16}));
  out.push_back(ui::edit(id, "", {x + kLabelWidth, y, edit_width, kEditHeight}, style));
}

ui::Template PersonalTemplate() {
  ui::TabPage page{"Personal Info", {}};
  // Gives x 20 and edit_width 420-40-72 = 308.
  const int x = 2 * kMargin + 4;
  const int edit_width = kSheetWidth - 2 * x - kLabelWidth;
  int y = kPageTop;
  for (const Field& f : kPersonalFields) {
    AddLabelledEdit(page.controls, f.id, f.label, x, y, edit_width);
    y += kRowHeight;
  }
  // y - kPageTop is the rows' total height: 11 rows of 26 pixels, 286.
  return SheetTemplate("listblast", {page}, y - kPageTop);
}

ui::Template SiteTemplate() {
  const int x = 2 * kMargin + 4;
  const int wide = kSheetWidth - 2 * x - kLabelWidth;
  ui::TabPage details{"URL Details", {}};
  int y = kPageTop;
  AddLabelledEdit(details.controls, IDC_SITE_URL, "URL", x, y, wide);
  AddLabelledEdit(details.controls, IDC_SITE_TITLE, "URL Title", x, y += kRowHeight, wide);
  // (420-40-8)/2 - 72 = 114, so the Password label starts at 20+72+114+8 = 214.
  const int half = (kSheetWidth - 2 * x - kMargin) / 2 - kLabelWidth;
  AddLabelledEdit(details.controls, IDC_SITE_USERNAME, "Username", x, y += kRowHeight, half);
  AddLabelledEdit(details.controls, IDC_SITE_PASSWORD, "Password", x + kLabelWidth + half + kMargin, y, half);
  y += kRowHeight + kMargin;
  for (int k = 0; k < kKeywordCount; ++k) {
    // Five per column: keyword 7 (k 6) goes to column 1, row 1.
    const int column = k / 5, row = k % 5;
    std::string label = "Keyword " + std::to_string(k + 1);
    details.controls.push_back(ui::static_text(
        -1, label, {x + column * (kLabelWidth + half + kMargin), y + row * kRowHeight + 3, kLabelWidth, 16}));
    details.controls.push_back(
        ui::edit(IDC_SITE_KEYWORD1 + k, "",
                 {x + column * (kLabelWidth + half + kMargin) + kLabelWidth, y + row * kRowHeight, half, kEditHeight}));
  }
  // Here y is 126, so the page height is 126 + 130 - 40 = 216, covering five keyword rows.
  const int page_height = y + 5 * kRowHeight - kPageTop;

  ui::TabPage desc{"Description", {}};
  // Rounds up: for example, 10 categories would give 4 per column.
  const int columns = 3, per_column = (kCategoryCount + columns - 1) / columns;
  const int radio_width = (kSheetWidth - 2 * x) / columns;
  desc.controls.push_back(ui::group_box(-1, "Category", {x, kPageTop, kSheetWidth - 2 * x, per_column * 22 + 28}));
  for (int c = 0; c < kCategoryCount; ++c) {
    const int column = c / per_column, row = c % per_column;
    desc.controls.push_back(ui::radio(IDC_SITE_CATEGORY0 + c, kCategoryNames[static_cast<std::size_t>(c)],
                                      {x + 10 + column * radio_width, kPageTop + 20 + row * 22, radio_width - 16, 20},
                                      c == 0 ? ui::kGroup : 0u));
  }
  // Starts 8 pixels below the group box, whose height is per_column*22+28.
  const int desc_y = kPageTop + per_column * 22 + 36;
  desc.controls.push_back(ui::static_text(-1, "Description", {x, desc_y, kLabelWidth + 20, 16}));
  // The height stretches the edit to the bottom of the page's height.
  desc.controls.push_back(ui::edit(IDC_SITE_DESCRIPTION, "",
                                   {x, desc_y + 18, kSheetWidth - 2 * x, kPageTop + page_height - desc_y - 18},
                                   ui::kMultiLine | ui::kVScroll | ui::kWordWrap));
  // Both pages use the details page's height, since the tab has a single height.
  return SheetTemplate("URL Details", {details, desc}, page_height);
}

// ---------------------------------------------------------------------------
// The sheets' procedures.

class PersonalSheet {
 public:
  explicit PersonalSheet(PersProp& pers) : pers_(pers) {}
  SheetOutcome outcome;

  LParam Proc(Hwnd h, unsigned msg, WParam wp, LParam) {
    if (msg == ui::WM_INITDIALOG) {
      (void)ui::name_window(h, PersonalSheetNames());  // h is being made: it exists
      for (const Field& f : kPersonalFields) ui::set_text(h, f.id, pers_.*(f.pers));
      return 1;
    }
    if (msg == plat::WM_COMMAND && plat::loword(static_cast<LParam>(wp)) == ui::IDOK) {
      // A snapshot taken before the read-back, so `changed` reflects only what the user edited.
      PersProp shown = pers_;
      for (const Field& f : kPersonalFields) pers_.*(f.pers) = ui::get_text(h, f.id);
      outcome = SheetOutcome{true, !(shown == pers_)};
      ui::end_dialog(h, ui::IDOK);
      return 1;
    }
    return 0;
  }

 private:
  PersProp& pers_;
};

class SiteSheet {
 public:
  explicit SiteSheet(CURLSheet& site) : site_(site) {}
  SheetOutcome outcome;

  LParam Proc(Hwnd h, unsigned msg, WParam wp, LParam lp) {
    if (msg == ui::WM_INITDIALOG) {
      (void)ui::name_window(h, SiteSheetNames());  // h is being made: it exists
      Fill(h);
      return 1;
    }
    if (msg != plat::WM_COMMAND) return 0;
    const int id = plat::loword(static_cast<LParam>(wp));
    // A tab change that carries lp 1 sets description_seen_, which alone enables the
    // empty-description warning in Confirm.
    if (id == IDC_SHEET_TAB && plat::hiword(static_cast<LParam>(wp)) == ui::TCN_SELCHANGE && lp == 1)
      description_seen_ = true;
    if (id != ui::IDOK) return 0;
    Confirm(h);
    ui::end_dialog(h, ui::IDOK);
    return 1;
  }

 private:
  void Fill(Hwnd h) {
    const CURLProp& p = site_.prop;
    // An empty URL is shown as the placeholder.
    ui::set_text(h, IDC_SITE_URL, UrlIsEmpty(p.url) ? kEmptyUrlShown : p.url);
    ui::set_limit(h, IDC_SITE_URL, kUrlMaxLength);
    ui::set_text(h, IDC_SITE_TITLE, p.title);
    ui::set_text(h, IDC_SITE_USERNAME, p.username);
    ui::set_text(h, IDC_SITE_PASSWORD, p.password);
    for (int k = 0; k < kKeywordCount; ++k)
      ui::set_text(h, IDC_SITE_KEYWORD1 + k, p.keywords[static_cast<std::size_t>(k)]);
    ui::check(h, IDC_SITE_CATEGORY0 + site_.desc.category, true);
    ui::set_text(h, IDC_SITE_DESCRIPTION, site_.desc.description);
    // shown_ takes the URL as read back from the control, so an untouched placeholder or cut URL
    // does not count as a change in Confirm.
    shown_ = site_;
    shown_.prop.url = ui::get_text(h, IDC_SITE_URL);
  }

  // Each page is confirmed: its values stored, its warning shown.
  void Confirm(Hwnd h) {
    CURLProp p;
    // Cut to kUrlMaxLength; a cleared field is stored as the placeholder.
    p.url = ui::get_text(h, IDC_SITE_URL).substr(0, kUrlMaxLength);
    if (p.url.empty()) p.url = kEmptyUrlShown;
    p.title = ui::get_text(h, IDC_SITE_TITLE);
    p.username = ui::get_text(h, IDC_SITE_USERNAME);
    p.password = ui::get_text(h, IDC_SITE_PASSWORD);
    for (int k = 0; k < kKeywordCount; ++k)
      p.keywords[static_cast<std::size_t>(k)] = ui::get_text(h, IDC_SITE_KEYWORD1 + k);
    // The warning does not stop OK: the values are still stored.
    if (p.title.empty()) ui::message_box(h, kMsgTitleEmpty, "URL Details", ui::MB_OK | ui::MB_ICONWARNING);
    CPropDesc d;
    // The old category is kept when no radio is checked; otherwise the last checked one wins.
    d.category = site_.desc.category;
    for (int c = 0; c < kCategoryCount; ++c)
      if (ui::is_checked(h, IDC_SITE_CATEGORY0 + c)) d.category = c;
    d.description = ui::get_text(h, IDC_SITE_DESCRIPTION);
    // Like any sheet, a page the user never opened is not confirmed.
    if (description_seen_ && d.description.empty())
      ui::message_box(h, kMsgDescriptionEmpty, "URL Details", ui::MB_OK | ui::MB_ICONWARNING);
    // Compares against shown_, not site_, for the reason given where shown_ is set.
    outcome = SheetOutcome{true, !(p == shown_.prop) || !(d == shown_.desc)};
    site_.prop = p;
    site_.desc = d;
  }

  CURLSheet& site_;
  CURLSheet shown_;
  bool description_seen_ = false;
};

}  // namespace

SheetOutcome EditPersonal(Hwnd owner, PersProp& pers) {
  // If the dialog ends without OK, outcome keeps its defaults: ok and changed both false.
  PersonalSheet sheet(pers);
  ui::do_modal(
      PersonalTemplate(), [&](Hwnd h, unsigned m, WParam w, LParam l) { return sheet.Proc(h, m, w, l); }, owner);
  return sheet.outcome;
}

SheetOutcome EditSite(Hwnd owner, CURLSheet& site) {
  SiteSheet sheet(site);
  ui::do_modal(
      SiteTemplate(), [&](Hwnd h, unsigned m, WParam w, LParam l) { return sheet.Proc(h, m, w, l); }, owner);
  return sheet.outcome;
}

Hwnd ShowPersonalSheet(Hwnd owner, const PersProp& pers) {
  // The lambda's captures own the copy and the sheet, so they live as long as the dialog keeps its
  // procedure.
  auto copy = std::make_shared<PersProp>(pers);
  auto sheet = std::make_shared<PersonalSheet>(*copy);
  return ui::create_dialog(
      PersonalTemplate(),
      [copy, sheet](Hwnd h, unsigned m, WParam w, LParam l) {
        // Only initialisation is forwarded: the controls are filled, but OK never writes back.
        return m == ui::WM_INITDIALOG ? sheet->Proc(h, m, w, l) : 0;
      },
      owner);
}

Hwnd ShowSiteSheet(Hwnd owner, const CURLSheet& site, int page) {
  auto copy = std::make_shared<CURLSheet>(site);
  auto sheet = std::make_shared<SiteSheet>(*copy);
  Hwnd h = ui::create_dialog(
      SiteTemplate(),
      [copy, sheet](Hwnd hw, unsigned m, WParam w, LParam l) {
        return m == ui::WM_INITDIALOG ? sheet->Proc(hw, m, w, l) : 0;
      },
      owner);
  // The page is chosen after creation, and only when creation succeeded.
  if (h != 0) ui::tab_select(h, IDC_SHEET_TAB, page);
  return h;
}

}  // namespace listblast
