/*
 * Builds the main window's template: the menu, a toolbar whose icons are drawn from character art,
 * the form's controls laid out from fixed constants, and a status bar. Each icon goes one way:
 * DrawIcon turns every art character into three RGB bytes with PixelColour, stores them where
 * PixelAt says, and Bitmap hands picture_from_pixels a callback that packs those bytes back into
 * one colour per pixel. ProgramIcon draws its picture with the same two helpers but from rules
 * instead of art. The fitted frame size, the script names and both about boxes come from this same
 * layout and template code.
 */
#include "listblast/ui/frame.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "listblast/engine/project_file.h"
#include "listblast/ui/ids.h"

namespace listblast {

namespace ui = plat::ui;

namespace {

// Toolbar icons: 16 x 16, one character a pixel, drawn by the palette.
constexpr int kIconSide = 16;
using IconArt = std::array<const char*, kIconSide>;

constexpr IconArt kNewArt = {"                ", "   ########     ", "   #......##    ", "   #......#.#   ",
                             "   #......####  ", "   #.........#  ", "   #.........#  ", "   #.........#  ",
                             "   #.........#  ", "   #.........#  ", "   #.........#  ", "   #.........#  ",
                             "   #.........#  ", "   #.........#  ", "   ###########  ", "                "};
constexpr IconArt kOpenArt = {"                ", "                ", "          ###   ", "         #   # #",
                              "              ##", " ###        ###",  "#yyy#######     ", "#yyyyyyyyy#     ",
                              "#yyyy###########", "#yyy#ooooooooo# ", "#yy#ooooooooo#  ", "#y#ooooooooo#   ",
                              "##ooooooooo#    ", "###########     ", "                ", "                "};
constexpr IconArt kSaveArt = {"                ", " ############## ", " #bb.......#bb# ", " #bb.......#bb# ",
                              " #bb.......#bb# ", " #bb.......bbb# ", " #bbbbbbbbbbbb# ", " #bbbbbbbbbbbb# ",
                              " #bb########bb# ", " #bb#....#.#bb# ", " #bb#....#.#bb# ", " #bb#....#.#bb# ",
                              " #bb#......#bb# ", " ############## ", "                ", "                "};
constexpr IconArt kAboutArt = {"                ", "     ######     ", "    #bbbbbb#    ", "   #bb#..#bb#   ",
                               "   #bb#..#bb#   ", "    ##..#bb#    ", "       #bb#     ", "      #bb#      ",
                               "      #bb#      ", "       ##       ", "      ####      ", "      #bb#      ",
                               "      #bb#      ", "       ##       ", "                ", "                "};

// Where pixel (x, y) of a `side`-wide RGB picture starts.
std::size_t PixelAt(int x, int y, int side) {
  // Row-major, three bytes a pixel: x = 2, y = 1, side = 16 gives (1 * 16 + 2) * 3 = 54, so that
  // pixel uses bytes 54 to 56.
  return (static_cast<std::size_t>(y) * static_cast<std::size_t>(side) + static_cast<std::size_t>(x)) * 3;
}

// Colour of one art character: outline, paper, folder yellow, folder
// shade, disk blue; anything else the toolbar's face.
void PixelColour(char c, unsigned char* rgb) {
  // Space and any character without a case below keep this face colour, so blank art cells match
  // the toolbar.
  long colour = 0xC0C0C0;
  switch (c) {
    case '#': colour = 0x000000; break;
    case '.': colour = 0xFFFFFF; break;
    case 'y': colour = 0xFFFF80; break;
    case 'o': colour = 0xC0A040; break;
    case 'b': colour = 0x000080; break;
    default: break;
  }
  // Splits 0xRRGGBB into bytes, red first: 0xFFFF80 becomes 255, 255, 128, the order Bitmap reads
  // them back in.
  rgb[0] = static_cast<unsigned char>(colour >> 16);
  rgb[1] = static_cast<unsigned char>((colour >> 8) & 0xFF);
  rgb[2] = static_cast<unsigned char>(colour & 0xFF);
}

// A 24-bit BMP of `side` x `side` pixels from rows of RGB, top row first.
ui::Picture Bitmap(int side, const std::vector<unsigned char>& rgb) {
  // Called once for each (x, y); it rebuilds the 0xRRGGBB value that PixelColour split, reading
  // the bytes at PixelAt's offset.
  return ui::picture_from_pixels(side, side, [&](int x, int y) {
    const std::size_t at = PixelAt(x, y, side);
    return (long{rgb[at]} << 16) | (long{rgb[at + 1]} << 8) | long{rgb[at + 2]};
  });
}

ui::Picture DrawIcon(const IconArt& art) {
  // 16 * 16 * 3 = 768 bytes, one RGB triple for each pixel.
  std::vector<unsigned char> rgb(kIconSide * kIconSide * 3);
  for (int y = 0; y < kIconSide; ++y) {
    const std::string row = art[static_cast<std::size_t>(y)];
    // A row shorter than 16 characters is padded with spaces, which become the face colour;
    // characters past the 16th are never read.
    for (int x = 0; x < kIconSide; ++x)
      PixelColour(x < static_cast<int>(row.size()) ? row[static_cast<std::size_t>(x)] : ' ',
                  &rgb[PixelAt(x, y, kIconSide)]);
  }
  return Bitmap(kIconSide, rgb);
}

// The toolbar and menu share command ids, so both go through OnFrameCommand; OnViewBar flips a bar
// by reading the View item's check state.
std::vector<ui::MenuItem> MainMenu() {
  return {
      ui::menu_popup("&File",
                     {ui::menu_command("&New\tCtrl+N", ID_FILE_NEW), ui::menu_command("&Open...\tCtrl+O", ID_FILE_OPEN),
                      ui::menu_command("&Save\tCtrl+S", ID_FILE_SAVE), ui::menu_command("Save &As...", ID_FILE_SAVE_AS),
                      ui::menu_separator(), ui::menu_command("E&xit", ID_APP_EXIT)}),
      ui::menu_popup("&View", {ui::menu_command("&Toolbar", ID_VIEW_TOOLBAR, true),
                               ui::menu_command("&Status Bar", ID_VIEW_STATUS_BAR, true)}),
      ui::menu_popup("&Help", {ui::menu_command("&Contents", ID_HELP_CONTENTS),
                               ui::menu_command("LBL &Home Page", ID_HELP_HOMEPAGE), ui::menu_separator(),
                               ui::menu_command("&About LBL...", ID_APP_ABOUT)})};
}

// Each button carries an id, its drawn icon and two texts; the value-initialised entry sits
// between Save and About.
std::vector<ui::ToolButton> Tools() {
  return {{ID_FILE_NEW, DrawIcon(kNewArt), "New", "Create a new project"},
          {ID_FILE_OPEN, DrawIcon(kOpenArt), "Open", "Open an existing project"},
          {ID_FILE_SAVE, DrawIcon(kSaveArt), "Save", "Save the project"},
          {},
          {ID_APP_ABOUT, DrawIcon(kAboutArt), "About", "Program information and version"}};
}

// Form layout, pixels below the toolbar: the "URLS" group on the left, the
// "ENGINES" group on the right, both kGroupHeight tall.
constexpr int kTop = kToolBarHeight + 8;
constexpr int kGroupHeight = 330;
constexpr int kUrlGroupWidth = 300;
constexpr int kEngineGroupX = 316;
constexpr int kEngineGroupWidth = 340;
constexpr int kListHeight = 226;
constexpr int kEngineListWidth = 154;

// With kToolBarHeight 28: kTop = 36, list_y = 56, row1 = 56 + 226 + 10 = 292, row2 = 324, ex =
// 326, ex2 = 326 + 154 + 12 = 492. The lowest buttons end at 324 + 8 + 24 = 356, inside the
// groups, which end at 36 + 330 = 366.
std::vector<ui::Control> FormControls() {
  const int list_y = kTop + 20;
  const int row1 = list_y + kListHeight + 10;
  const int row2 = row1 + 32;
  const int ex = kEngineGroupX + 10;
  const int ex2 = ex + kEngineListWidth + 12;
  return {
      ui::group_box(IDC_URL_GROUP, "URLS - Double click on URL to edit", {8, kTop, kUrlGroupWidth, kGroupHeight}),
      ui::list_view(IDC_URL_LIST, {18, list_y, kUrlGroupWidth - 20, kListHeight}, ui::kMultiSel | ui::kNoHideSel),
      ui::button(IDC_PERSONAL, "&Personal", {18, row1, 64, 24}),
      ui::button(IDC_ADD_URL, "&Add ", {90, row1, 64, 24}),
      ui::button(IDC_DELETE_URL, "&Delete", {162, row1, 64, 24}),
      ui::button(IDC_EDIT_URL, "E&dit", {234, row1, 64, 24}),
      ui::button(IDC_ERASE_ALL_URLS, "&Erase All", {18, row2, 80, 24}),
      ui::button(IDC_SUBMIT, "&Submit", {218, row2, 80, 24}, ui::kDefault),
      ui::group_box(IDC_ENGINE_GROUP, "ENGINES - Double click on engine to go to site",
                    {kEngineGroupX, kTop, kEngineGroupWidth, kGroupHeight}),
      ui::list_view(IDC_ALL_ENGINES, {ex, list_y, kEngineListWidth, kListHeight},
                    ui::kSort | ui::kMultiSel | ui::kNoHideSel),
      ui::list_view(IDC_SUBMIT_ENGINES, {ex2, list_y, kEngineListWidth, kListHeight},
                    ui::kSort | ui::kMultiSel | ui::kNoHideSel),
      ui::static_text(-1, "Total:", {ex, row1 - 6, 40, 16}),
      ui::static_text(IDC_TOTAL_ALL, "", {ex + 42, row1 - 6, 60, 16}),
      ui::static_text(-1, "Total:", {ex2, row1 - 6, 40, 16}),
      ui::static_text(IDC_TOTAL_SUBMIT, "", {ex2 + 42, row1 - 6, 60, 16}),
      ui::button(IDC_ADD_ENGINE, "&Add-->", {ex, row1 + 14, 96, 24}),
      ui::button(IDC_ADD_ALL_ENGINES, "&Add All-->", {ex, row2 + 8, 96, 24}),
      ui::button(IDC_REMOVE_ENGINE, "<--&Delete", {ex2, row1 + 14, 96, 24}),
      ui::button(IDC_REMOVE_ALL_ENGINES, "<--&Erase All", {ex2, row2 + 8, 96, 24}),
  };
}

// The frame's right edge lies this fraction of the "ENGINES" group's
// width to the right of the group; below the group come a margin and the
// status bar (half the group's height would leave an empty band as tall
// as the lists).
constexpr int kRightMarginDivisor = 8;
constexpr int kBottomMargin = 8;

}  // namespace

// 316 + 340 + 340 / 8 = 316 + 340 + 42 = 698; the division is integer, so the remainder is
// dropped.
int FittedFrameWidth() { return kEngineGroupX + kEngineGroupWidth + kEngineGroupWidth / kRightMarginDivisor; }
// 36 + 330 + 8 + 20 = 394: the groups, the margin, then the status bar at the bottom.
int FittedFrameHeight() { return kTop + kGroupHeight + kBottomMargin + kStatusBarHeight; }

ui::Template FrameTemplate(int width, int height) {
  ui::Template t;
  // Same format that SetCaption writes; an unnamed project shows as untitled until FirstShow sets
  // the caption again.
  t.caption = std::string(kCaptionPrefix) + "[" + kUntitledProject + "]";
  t.width = width;
  t.height = height;
  t.frame = ui::Frame::MinimizeBox;
  t.centered = false;
  t.icon = ProgramIcon();
  t.menu = MainMenu();
  t.controls = FormControls();
  // The bars depend on the frame's width and height, so they are placed last. FirstShow moves them
  // with set_control_rect when it resizes the frame to the fitted size.
  t.controls.push_back(ui::tool_bar(IDC_TOOLBAR, {0, 0, width, kToolBarHeight}, Tools()));
  t.controls.push_back(ui::status_bar(IDC_STATUSBAR, "Ready", {0, height - kStatusBarHeight, width, kStatusBarHeight}));
  return t;
}

ui::FormNames FrameNames() {
  // Dialog 131 is the main form; each pair maps a script name to the id it stands for, and the
  // list holds controls and menu commands alike.
  return {"FORMVIEW",
          131,
          {{"IDC_SUBMIT", IDC_SUBMIT},
           {"IDC_PERSONAL", IDC_PERSONAL},
           {"IDC_URL_LIST", IDC_URL_LIST},
           {"IDC_SUBMIT_ENGINES", IDC_SUBMIT_ENGINES},
           {"IDC_ADD_URL", IDC_ADD_URL},
           {"IDC_ALL_ENGINES", IDC_ALL_ENGINES},
           {"IDC_DELETE_URL", IDC_DELETE_URL},
           {"IDC_ADD_ENGINE", IDC_ADD_ENGINE},
           {"IDC_REMOVE_ENGINE", IDC_REMOVE_ENGINE},
           {"IDC_ADD_ALL_ENGINES", IDC_ADD_ALL_ENGINES},
           {"IDC_REMOVE_ALL_ENGINES", IDC_REMOVE_ALL_ENGINES},
           {"IDC_ERASE_ALL_URLS", IDC_ERASE_ALL_URLS},
           {"IDC_EDIT_URL", IDC_EDIT_URL},
           {"IDC_TOTAL_SUBMIT", IDC_TOTAL_SUBMIT},
           {"IDC_TOTAL_ALL", IDC_TOTAL_ALL},
           {"ID_FILE_NEW", ID_FILE_NEW},
           {"ID_FILE_OPEN", ID_FILE_OPEN},
           {"ID_FILE_SAVE", ID_FILE_SAVE},
           {"ID_FILE_SAVE_AS", ID_FILE_SAVE_AS},
           {"ID_APP_EXIT", ID_APP_EXIT},
           {"ID_VIEW_TOOLBAR", ID_VIEW_TOOLBAR},
           {"ID_VIEW_STATUS_BAR", ID_VIEW_STATUS_BAR},
           {"ID_HELP_CONTENTS", ID_HELP_CONTENTS},
           {"ID_HELP_HOMEPAGE", ID_HELP_HOMEPAGE},
           {"ID_APP_ABOUT", ID_APP_ABOUT}}};
}

ui::Picture ProgramIcon() {
  // A blank page with a blue arrow leaving it: sites sent out.
  constexpr int kSide = 32;
  std::vector<unsigned char> rgb(kSide * kSide * 3);
  for (int y = 0; y < kSide; ++y)
    for (int x = 0; x < kSide; ++x) {
      char c = ' ';
      // The page fills x 4 to 20, y 3 to 28: its edge cells are outline and the inside is paper.
      if (x >= 4 && x <= 20 && y >= 3 && y <= 28) c = (x == 4 || x == 20 || y == 3 || y == 28) ? '#' : '.';
      const int ay = y - 16;
      // Later tests overwrite c, so the blue shaft is painted over the page. The shaft covers rows
      // 14 to 18 around the centre row y = 16 and runs from x 12 to 30.
      if (x >= 12 && x <= 30 && ay >= -2 && ay <= 2) c = 'b';
      // Half-height 30 - x narrows to a point: at x = 22 the head spans rows 8 to 24, and at x =
      // 30 only row 16.
      if (x >= 22 && x <= 30 && ay >= -(30 - x) && ay <= 30 - x) c = 'b';  // the arrow's head
      PixelColour(c, &rgb[PixelAt(x, y, kSide)]);
    }
  return Bitmap(kSide, rgb);
}

namespace {
// Built again on every call; the modal and the modeless about box use this one template.
ui::Template AboutTemplate() {
  ui::Template t;
  t.caption = kAboutCaption;
  t.width = 260;
  t.height = 110;
  t.controls = {ui::image(-1, {16, 16, 32, 32}, ProgramIcon()),
                ui::static_text(IDC_ABOUT_VERSION, kAboutVersion, {64, 20, 180, 16}),
                ui::static_text(-1, "The automatic site submitter", {64, 42, 180, 16}),
                ui::button(ui::IDOK, "OK", {172, 74, 76, 24}, ui::kDefault)};
  return t;
}
}  // namespace

// Blocks in do_modal until the box is closed; the result is ignored.
void AboutBox(plat::Hwnd owner) {
  (void)ui::do_modal(AboutTemplate(), nullptr, owner);  // OK is its only answer
}

// Returns the box's window at once, without waiting for it to close.
plat::Hwnd ShowAbout(plat::Hwnd owner) { return ui::create_dialog(AboutTemplate(), nullptr, owner); }

}  // namespace listblast
