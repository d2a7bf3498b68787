// Script names (--ui-script) of the property sheets' and status windows'
// controls, after the windows' classes: "PersProp" for the sheet
// "listblast", "CURLSheet" for a site's sheet "URL Details", "CUrlStatus"
// for a status window. The main window's are FrameNames (frame.h).
//
//   ui::name_window(h, SiteSheetNames());   // in the window's WM_INITDIALOG
//   ... window CURLSheet / type IDC_SITE_URL "http://..." / click IDOK
#pragma once

#include "platform/ui/names.h"

namespace listblast {

plat::ui::FormNames PersonalSheetNames();
// Keywords are IDC_SITE_KEYWORD1 .. IDC_SITE_KEYWORD10, the category radio
// buttons IDC_SITE_CATEGORY0 .. IDC_SITE_CATEGORY13 (the category index).
plat::ui::FormNames SiteSheetNames();
plat::ui::FormNames StatusWindowNames();

}  // namespace listblast
