/*
 * Builds the main window from a template of four tabbed pages and a status bar, owns a Portal
 * while serving as its PortalView, and turns window messages into calls on that Portal. Create
 * makes the dialog, whose WM_INITDIALOG runs FormCreate and starts Timer1, then posts a private
 * message so FormActivate runs once the window is up; later activations call FormActivate again.
 * Command routes by control ID and notification code and falls through to Menu for menu items.
 * Closing, by WM_CLOSE or Exit, calls FormClose before destroying the window, and WM_DESTROY stops
 * the timer and calls the closed hook.
 */
#include "sitedock/ui/form1.h"

#include <array>
#include <optional>
#include <utility>

#include "platform/ui/names.h"
#include "sitedock/ui/form_names.h"
#include "sitedock/ui/ids.h"

namespace sitedock {

namespace ui = plat::ui;

namespace {

// FormActivate, posted so that it runs once the window is up.
constexpr unsigned kActivateMessage = plat::WM_USER + 1;

// One banner image per page; ShowBanner gives all four the same picture and a click on any of them
// goes to the same handler.
constexpr std::array<int, 4> kBanners{ids::GIFimage1, ids::GIFImage2, ids::GIFImage3, ids::GIFImage4};

// Layout: the client area, the status bar under the tab control, and the
// rows of each page (banner, then one or two rows of box or field with
// its button on the right).
constexpr int kWidth = 296;
// The window height includes the status bar, so the tab control gets 199 - 20 = 179 and the status
// bar starts at y 179.
constexpr int kHeight = 199;
constexpr int kStatusHeight = 20;
constexpr ui::Rect kBannerRect{12, 30, 272, 60};
constexpr int kRow1 = 98;
constexpr int kRow2 = 126;
constexpr int kBoxHeight = 21;
constexpr int kButtonX = 216;
constexpr int kButtonWidth = 68;
constexpr int kButtonHeight = 23;
// A field from x 12 with width 196 ends at 208, leaving 8 pixels before the button at 216, whose
// 68 pixels end at 284, the same right edge as the 12 + 272 banner.
constexpr int kFieldWidth = 196;  // a box or field beside a button

ui::Rect FieldAt(int y) { return {12, y, kFieldWidth, kBoxHeight}; }
// The button starts one pixel above the row and is 23 high against the box's 21, so it overhangs
// the box by one pixel at top and bottom.
ui::Rect ButtonAt(int y) { return {kButtonX, y - 1, kButtonWidth, kButtonHeight}; }

int BoxId(Box box) {
  switch (box) {
    case Box::Category: return ids::ComboBox1;
    case Box::Site: return ids::ComboBox2;
    case Box::Favorites: return ids::ComboBox3;
  }
  // Reached only for a value outside the three Box enumerators, which falls back to the category
  // box.
  return ids::ComboBox1;
}

std::optional<Box> BoxOf(int id) {
  if (id == ids::ComboBox1) return Box::Category;
  if (id == ids::ComboBox2) return Box::Site;
  if (id == ids::ComboBox3) return Box::Favorites;
  // Any other control gives no box, so BoxKey leaves its notifications to the rest of Command.
  return std::nullopt;
}

std::vector<ui::MenuItem> MainMenu1() {
  ui::MenuItem file{"File", 0, {{"Exit", ids::Exit1}}};
  ui::MenuItem add{"Add Favorite", ids::Add1};
  add.column_break = true;
  ui::MenuItem options{"Options",
                       0,
                       {add,
                        {"Delete Favorite", ids::DeleteItem1},
                        {" ", ids::N1},
                        {"Customize", ids::Customize1},
                        {"Update Now", ids::UpdateNow1}}};
  // The Help item goes to the Portal's About1Click, while About shows the about box through
  // About2Click.
  ui::MenuItem help{"Help", 0, {{"Help", ids::About1}, {"About", ids::About2}}};
  return {file, options, help};
}

}  // namespace

ui::Template TForm1::MakeTemplate() {
  ui::Template t;
  t.caption = kCaption;
  t.width = kWidth;
  t.height = kHeight;
  t.frame = ui::Frame::MinimizeBox;
  t.menu = MainMenu1();
  ui::TabPage sites{
      "Sites",
      {ui::image(ids::GIFImage2, kBannerRect),
       ui::combo(ids::ComboBox1, {12, kRow1, 272, kBoxHeight}, ui::kDropDownList),
       ui::combo(ids::ComboBox2, FieldAt(kRow2), ui::kDropDownList), ui::button(ids::Button2, "Go", ButtonAt(kRow2)),
       // Store has no room on the page; Add Favorite does its work.
       ui::button(ids::Button1, "Store", ButtonAt(kRow2), ui::kHidden)}};
  ui::TabPage favourites{
      "Favorites",
      {ui::image(ids::GIFimage1, kBannerRect), ui::combo(ids::ComboBox3, FieldAt(kRow1), ui::kDropDownList),
       ui::button(ids::Button4, "Go", ButtonAt(kRow1)),
       ui::button(ids::Button3, "Delete", ButtonAt(kRow2), ui::kHidden)}};
  ui::TabPage find{"Find",
                   {ui::image(ids::GIFImage3, kBannerRect), ui::edit(ids::Edit1, "", FieldAt(kRow1)),
                    ui::button(ids::Button5, "Find", ButtonAt(kRow1))}};
  ui::TabPage url{"URL",
                  {ui::image(ids::GIFImage4, kBannerRect),
                   ui::static_text(ids::Label1, "Enter the site's URL as you saw it, e.g. www.example.com",
                                   {12, kRow1 - 4, 272, 28}),
                   ui::edit(ids::Edit2, "www.", FieldAt(kRow2)), ui::button(ids::Button6, "Go", ButtonAt(kRow2))}};
  t.controls.push_back(
      ui::tab(ids::pagecontrol1, {0, 0, kWidth, kHeight - kStatusHeight}, {sites, favourites, find, url}));
  t.controls.push_back(ui::status_bar(ids::StatusBar1, "", {0, kHeight - kStatusHeight, kWidth, kStatusHeight}));
  return t;
}

TForm1::TForm1(PortalSettings settings, Form1Hooks hooks, unsigned timer_ms)
    : settings_(std::move(settings)), hooks_(std::move(hooks)), timer_ms_(timer_ms) {
  // Made in the body, after settings_ and hooks_ are set, and given the form itself as the view it
  // reports to.
  portal_ = std::make_unique<Portal>(settings_, static_cast<PortalView&>(*this));
  portal_->UpdateEnded = [this](const UpdateResult& r) {
    if (hooks_.update_ended) hooks_.update_ended(r);
  };
}

TForm1::~TForm1() {
  portal_.reset();  // stops a running update first
  if (hwnd_ != 0 && plat::is_window(hwnd_)) {
    // Cleared before destroy_window so the WM_DESTROY sent during destruction finds no closed hook
    // to call.
    hooks_ = {};
    plat::destroy_window(hwnd_);
  }
}

bool TForm1::Create(bool visible) {
  hwnd_ = ui::create_dialog(
      MakeTemplate(),
      [this](plat::Hwnd h, unsigned msg, plat::WParam wp, plat::LParam lp) {
        if (hwnd_ == 0) hwnd_ = h;  // WM_INITDIALOG comes before create_dialog returns
        return Proc(msg, wp, lp);
      },
      0, visible);
  // Creation failed; no activation is posted and the form has no window.
  if (hwnd_ == 0) return false;
  (void)ui::name_window(hwnd_, Form1Names());  // the window was just made: it exists
  // The first activation; without it nothing is updated until the timer's tenth tick.
  (void)plat::post_message(hwnd_, kActivateMessage, 0, 0);
  return true;
}

plat::LParam TForm1::Proc(unsigned msg, plat::WParam wp, plat::LParam) {
  switch (msg) {
    case ui::WM_INITDIALOG:
      portal_->FormCreate();
      // Without the timer the banners stand still and updates wait for
      // Update Now; the window works the same.
      (void)plat::set_timer(hwnd_, ids::Timer1, timer_ms_);
      return 1;
    case kActivateMessage: portal_->FormActivate(); return 1;
    case ui::WM_ACTIVATE:
      // Every time the window becomes the active one; its first activation
      // is the start, which the posted message above already served.
      if (wp != ui::WA_ACTIVE) return 0;
      // Skips only the first WA_ACTIVATE, already served by the posted message.
      if (first_activation_) {
        first_activation_ = false;
      } else {
        portal_->FormActivate();
      }
      return 1;
    case plat::WM_TIMER:
      // Only Timer1 drives the portal; other timer IDs are acknowledged and ignored.
      if (wp == ids::Timer1) portal_->Timer1Timer();
      return 1;
    case plat::WM_COMMAND:
      // The low word of wp is the control or menu ID, the high word the notification code.
      return Command(plat::loword(static_cast<plat::LParam>(wp)), plat::hiword(static_cast<plat::LParam>(wp))) ? 1 : 0;
    case plat::WM_CLOSE:
      // FormClose runs while the window still exists, before destroy_window sends WM_DESTROY.
      portal_->FormClose();
      plat::destroy_window(hwnd_);
      return 1;
    case plat::WM_DESTROY:
      // Killing the timer here covers every path to destruction: WM_CLOSE, Exit and the
      // destructor.
      plat::kill_timer(hwnd_, ids::Timer1);
      if (hooks_.closed) hooks_.closed();
      return 1;
    default: return 0;
  }
}

bool TForm1::BoxKey(int id, std::uint16_t code) {
  std::optional<Box> box = BoxOf(id);
  // Only key-down and key-up notifications on the three combo boxes count; everything else goes on
  // to the rest of Command.
  if (!box || (code != ui::NM_KEYDOWN && code != ui::NM_KEYUP)) return false;
  if (code == ui::NM_KEYDOWN)
    portal_->KeyDown(*box);
  else
    portal_->KeyUp(*box);
  return true;
}

bool TForm1::Menu(int id) {
  switch (id) {
    case ids::Exit1:
      portal_->FormClose();
      plat::destroy_window(hwnd_);
      return true;
    case ids::Add1: portal_->addstore(); return true;
    case ids::DeleteItem1: portal_->deleteitem(); return true;
    case ids::N1: return true;
    case ids::Customize1: portal_->Customize1Click(); return true;
    case ids::UpdateNow1: portal_->UpdateNow1Click(); return true;
    case ids::About1: portal_->About1Click(); return true;
    case ids::About2: About2Click(); return true;
    default: return false;
  }
}

bool TForm1::Command(int id, std::uint16_t code) {
  if (BoxKey(id, code)) return true;
  // A selection change in the category box is handled before the click filter, since its code is
  // not BN_CLICKED.
  if (id == ids::ComboBox1 && code == ui::CBN_SELCHANGE) {
    portal_->ComboBox1Change();
    return true;
  }
  if (code != ui::BN_CLICKED) return false;  // STN_CLICKED and menu commands are 0 too
  switch (id) {
    case ids::Button2:
    // Go on the Sites page and Go on the Favorites page reach the same portal handler.
    case ids::Button4: portal_->Button4Click(); return true;
    case ids::Button1: portal_->addstore(); return true;
    case ids::Button3: portal_->deleteitem(); return true;
    // The edit's text is read at the moment of the click and handed to the portal.
    case ids::Button5: portal_->Button5Click(ui::get_text(hwnd_, ids::Edit1)); return true;
    case ids::Button6: portal_->Button6Click(ui::get_text(hwnd_, ids::Edit2)); return true;
    case ids::GIFimage1:
    case ids::GIFImage2:
    case ids::GIFImage3:
    case ids::GIFImage4: portal_->GIFImage1Click(); return true;
    // Anything unmatched with code BN_CLICKED is tried as a menu command; Menu returns false for
    // unknown IDs.
    default: return Menu(id);
  }
}

void TForm1::About2Click() {
  // OKButtonClick runs only when the box was closed with OK; any other result skips it.
  if (ShowAboutBox(hwnd_) == ui::IDOK) portal_->OKButtonClick();
}

void TForm1::SetStatus(const std::string& text) { ui::set_text(hwnd_, ids::StatusBar1, text); }

void TForm1::FillBox(Box box, const Lines& items, const std::string& text) {
  const int id = BoxId(box);
  ui::combo_clear(hwnd_, id);
  // Items are added in the order given after the old ones are cleared, and the text is set last so
  // it can select one of them.
  for (const std::string& item : items) ui::combo_add(hwnd_, id, item);
  SetBoxText(box, text);
}

void TForm1::SetBoxText(Box box, const std::string& text) {
  const int id = BoxId(box);
  const int at = ui::combo_find(hwnd_, id, text);
  // combo_find may return an item that is not exactly text, so the found item is read back and
  // compared before it is selected.
  if (at >= 0 && ui::list_get_text(hwnd_, id, at) == text) {
    ui::combo_select(hwnd_, id, at);
  } else {
    // Text not in the list clears the selection and is written into the box, so a value such as a
    // category no longer listed still shows.
    ui::combo_select(hwnd_, id, -1);
    ui::set_text(hwnd_, id, text);
  }
}

std::string TForm1::BoxText(Box box) const { return ui::get_text(hwnd_, BoxId(box)); }

void TForm1::ShowBanner(const std::string& path) {
  // A missing or damaged file shows an empty banner.
  const ui::Picture picture = ui::load_picture(path).value_or(ui::Picture{});
  for (int id : kBanners) ui::set_picture(hwnd_, id, picture);
}

void TForm1::OpenUrl(const std::string& url) { (void)ui::shell_open(url); }  // nothing is said when it fails

void TForm1::SetStayOnTop(bool on) { ui::set_topmost(hwnd_, on); }

Page TForm1::CurrentPage() const {
  // Tab indexes 1 to 3 map to the later pages; 0 and any other value, such as no selection, give
  // Sites.
  switch (ui::tab_selection(hwnd_, ids::pagecontrol1)) {
    case 1: return Page::Favorites;
    case 2: return Page::Find;
    case 3: return Page::Url;
    default: return Page::Sites;
  }
}

}  // namespace sitedock
