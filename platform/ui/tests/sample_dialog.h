// The dialog both backends are tested with: a button, a check box, radio
// buttons in two groups, an edit, a combo, a list with two columns, a tree,
// a tab control with two pages, a progress bar, a status line, a lamp (a
// static in a known colour, for screenshots) and a menu.
#pragma once

#include "platform/ui/ui.h"

namespace plat::ui::sample {

enum : int {
  kOk = IDOK,
  kCancel = IDCANCEL,
  kCheck = 1001,
  kRadioA = 1002,
  kRadioB = 1003,
  kRadioC = 1004,
  kEdit = 1010,
  kCombo = 1011,
  kList = 1012,
  kTree = 1013,
  kTab = 1014,
  kProgress = 1015,
  kPageEdit = 1016,
  kPageCheck = 1017,
  kStatus = 1018,
  kSortBox = 1019,
  kLamp = 1020,
  kMenuOpen = 170,
  kMenuQuit = 1003 + 2000,
  kMenuCheck = 120,
  kMenuOff = 152,
};

inline constexpr long kLampColor = 0x20C040;  // the lamp's green

inline Template sample_template() {
  Template t;
  t.caption = "Sample";
  t.width = 560;
  t.height = 400;
  t.controls = {
      static_text(-1, "Query:", {10, 12, 60, 20}),
      edit(kEdit, "hello", {70, 10, 200, 24}),
      combo(kCombo, {280, 10, 170, 24}),
      button(kOk, "Start", {460, 10, 90, 26}, kDefault),
      button(kCancel, "Cancel", {460, 42, 90, 26}),
      check_box(kCheck, "Bold Keywords", {10, 44, 140, 22}),
      group_box(kSortBox, "Sort", {160, 40, 290, 60}),
      radio(kRadioA, "Group", {170, 60, 80, 22}, kGroup),
      radio(kRadioB, "By Domain", {250, 60, 100, 22}),
      radio(kRadioC, "Other", {350, 60, 90, 22}, kGroup),
      list_view(kList, {10, 110, 300, 150}),
      tree_view(kTree, {320, 110, 230, 150}),
      tab(kTab, {10, 270, 400, 90},
          {{"First", {edit(kPageEdit, "on page one", {20, 305, 200, 24})}},
           {"Second", {check_box(kPageCheck, "On page two", {20, 305, 200, 22})}}}),
      progress(kProgress, {420, 300, 130, 20}),
      static_text(kLamp, "", {420, 330, 20, 20}, kBorder),
      status_bar(kStatus, "Ready", {0, 372, 560, 24}, kBorder),
  };
  t.menu = {
      menu_popup("&File", {menu_command("&Open", kMenuOpen), menu_separator(), menu_command("&Quit", kMenuQuit)}),
      menu_popup("&View",
                 {menu_command("&Status", kMenuCheck, true), menu_command("&Last Results", kMenuOff, false, true)}),
  };
  return t;
}

// What the dialog's WM_INITDIALOG puts in.
inline void fill_sample(Hwnd h) {
  for (const char* s : {"Match any Word", "Match all Words", "Exact Match"}) combo_add(h, kCombo, s);
  combo_select(h, kCombo, 0);
  list_add_column(h, kList, "Page Title:", 201);
  list_add_column(h, kList, "Size:", 80);
  const char* rows[][2] = {{"First hit", "10"}, {"Second hit", "20"}, {"Third hit", "30"}};
  for (auto& r : rows) {
    int i = list_add(h, kList, r[0]);
    list_set_text(h, kList, i, 1, r[1]);
  }
  Node site = tree_insert(h, kTree, kRoot, "http://example.test/", 0);
  tree_insert(h, kTree, site, "page.html", 1);
  tree_insert(h, kTree, site, "broken.html", 2);
  tree_expand(h, kTree, site, true);
  check(h, kRadioA, true);
  check(h, kRadioC, true);
  progress_set_range(h, kProgress, 0, 100);
  progress_set_pos(h, kProgress, 40);
  set_color(h, kLamp, kLampColor);
}

}  // namespace plat::ui::sample
