/*
 * Builds the tables of script names and control ids that ui::name_window attaches to the personal
 * sheet, a site's sheet and a status window, so that a --ui-script can find those windows by class
 * name and their controls by IDC name. Both sheets end with the tab control and the OK and Cancel
 * buttons; the status window has neither, and closes through its own button.
 */
#include "listblast/ui/form_names.h"

#include <string>

#include "listblast/engine/site_data.h"
#include "listblast/ui/ids.h"

namespace listblast {

namespace ui = plat::ui;

namespace {
// Every sheet ends with these.
void AddSheetButtons(ui::FormNames& n) {
  // Appended after each sheet's own fields, so these entries always come last in the table.
  n.ids.emplace_back("IDC_SHEET_TAB", IDC_SHEET_TAB);
  n.ids.emplace_back("IDOK", ui::IDOK);
  n.ids.emplace_back("IDCANCEL", ui::IDCANCEL);
}
}  // namespace

ui::FormNames PersonalSheetNames() {
  ui::FormNames n;
  n.form = "PersProp";
  n.ids = {{"IDC_PERS_COMPANY", IDC_PERS_COMPANY}, {"IDC_PERS_FIRST", IDC_PERS_FIRST},
           {"IDC_PERS_LAST", IDC_PERS_LAST},       {"IDC_PERS_ADDRESS", IDC_PERS_ADDRESS},
           {"IDC_PERS_CITY", IDC_PERS_CITY},       {"IDC_PERS_STATE", IDC_PERS_STATE},
           {"IDC_PERS_ZIP", IDC_PERS_ZIP},         {"IDC_PERS_COUNTRY", IDC_PERS_COUNTRY},
           {"IDC_PERS_EMAIL", IDC_PERS_EMAIL},     {"IDC_PERS_TEL", IDC_PERS_TEL},
           {"IDC_PERS_FAX", IDC_PERS_FAX}};
  AddSheetButtons(n);
  return n;
}

ui::FormNames SiteSheetNames() {
  ui::FormNames n;
  n.form = "CURLSheet";
  n.ids = {{"IDC_SITE_URL", IDC_SITE_URL},
           {"IDC_SITE_TITLE", IDC_SITE_TITLE},
           {"IDC_SITE_USERNAME", IDC_SITE_USERNAME},
           {"IDC_SITE_PASSWORD", IDC_SITE_PASSWORD},
           {"IDC_SITE_DESCRIPTION", IDC_SITE_DESCRIPTION}};
  // Keyword names count from 1 while their ids are offsets from IDC_SITE_KEYWORD1: k = 0 gives
  // "IDC_SITE_KEYWORD1" with IDC_SITE_KEYWORD1 + 0, so the ids must be consecutive.
  for (int k = 0; k < kKeywordCount; ++k)
    n.ids.emplace_back("IDC_SITE_KEYWORD" + std::to_string(k + 1), IDC_SITE_KEYWORD1 + k);
  // Category names count from 0 to match the category index: c = 3 gives "IDC_SITE_CATEGORY3" with
  // IDC_SITE_CATEGORY0 + 3.
  for (int c = 0; c < kCategoryCount; ++c)
    n.ids.emplace_back("IDC_SITE_CATEGORY" + std::to_string(c), IDC_SITE_CATEGORY0 + c);
  AddSheetButtons(n);
  return n;
}

ui::FormNames StatusWindowNames() {
  ui::FormNames n;
  n.form = "CUrlStatus";
  n.ids = {{"IDC_STATUS_LIST", IDC_STATUS_LIST},
           {"IDC_WAITING", IDC_WAITING},
           {"IDC_PASSED", IDC_PASSED},
           {"IDC_FAILED", IDC_FAILED},
           {"IDC_SKIPPED", IDC_SKIPPED},
           {"IDC_PROGRESS", IDC_PROGRESS},
           {"IDC_CLOSE", IDC_CLOSE},
           {"IDC_SAVEAS", IDC_SAVEAS}};
  return n;
}

}  // namespace listblast
