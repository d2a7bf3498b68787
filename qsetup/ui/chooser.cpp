// The folder chooser (template 100): the path edit, the folder list (the
// path's levels, then the current folder's subfolders) and the drive box,
// both drawn with icons, 16 pixels an item. OK checks the typed path and
// offers to accept a folder that does not exist yet; the chooser itself
// creates nothing.
#include <cctype>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/names.h"
#include "qsetup/ui/ids.h"
#include "qsetup/ui/pictures.h"
#include "qsetup/ui/setup.h"

namespace qsetup {

namespace {

namespace ui = plat::ui;
namespace wp = plat::winprefix;
using namespace ids;

// The longest text OK takes from the path edit (MAX_PATH).
constexpr std::size_t kMaxPathText = 260;
// Each level of the folder list is drawn this many pixels deeper than the
// one before, as the owner-drawn list has always done.
constexpr int kIndentPixels = 6;

// The image list both lists share: folders first, then drives.
constexpr int kIconOrder[] = {kIconSubfolder, kIconCurrentFolder, kIconParentFolder, kIconCdRom,
                              kIconRemovable, kIconFixed,         kIconNetwork,      kIconRamDisk};

int ImageIndex(int resource) {
  for (int i = 0; i < static_cast<int>(std::size(kIconOrder)); ++i) {
    if (kIconOrder[i] == resource) return i;
  }
  return -1;
}

std::vector<ui::Picture> ImageList() {
  std::vector<ui::Picture> icons;
  for (int r : kIconOrder) icons.push_back(Icon(r));
  return icons;
}

// The drive icon of a type; 0 for a type the drive box does not list.
int DriveIcon(wp::DriveType type) {
  switch (type) {
    case wp::DriveType::Removable: return kIconRemovable;
    case wp::DriveType::Fixed: return kIconFixed;
    case wp::DriveType::Remote: return kIconNetwork;
    case wp::DriveType::CdRom: return kIconCdRom;
    case wp::DriveType::RamDisk: return kIconRamDisk;
    default: return 0;
  }
}

bool Readable(wp::FindAnswer a) { return a == wp::FindAnswer::EntryFound || a == wp::FindAnswer::NoFiles; }

// Doubled "\" reduced to one.
std::string SingleBackslashes(const std::string& path) {
  std::string out;
  for (char c : path) {
    if (c == '\\' && !out.empty() && out.back() == '\\') continue;
    out += c;
  }
  return out;
}

// The path's levels: the drive's root ("C:\") or "\", then each folder name.
std::vector<std::string> Levels(const std::string& path) {
  std::vector<std::string> levels;
  std::size_t at = 0;
  if (path.size() >= 2 && path[1] == ':') {
    levels.push_back(path.substr(0, 2) + "\\");
    at = 2;
  } else {
    levels.emplace_back("\\");
  }
  while (at < path.size()) {
    const std::size_t end = std::min(path.find('\\', at), path.size());
    if (end > at) levels.push_back(path.substr(at, end - at));
    at = end + 1;
  }
  return levels;
}

// GetFullPathName for a path with a drive or a leading "\": "/" read as
// "\", doubled "\" reduced, "." and ".." levels resolved, and a drive
// without "\" ("C:x") taken from its root.
std::string FullPath(const std::string& text) {
  std::string s = text;
  for (char& c : s) {
    if (c == '/') c = '\\';
  }
  s = SingleBackslashes(s);
  std::vector<std::string> levels = Levels(s);
  std::vector<std::string> kept;
  for (std::size_t i = 1; i < levels.size(); ++i) {
    if (levels[i] == ".") continue;
    if (levels[i] == "..") {
      if (!kept.empty()) kept.pop_back();
      continue;
    }
    kept.push_back(levels[i]);
  }
  std::string out = levels[0];
  for (std::size_t i = 0; i < kept.size(); ++i) out += (i ? "\\" : "") + kept[i];
  if (s.size() > 1 && s.back() == '\\' && !kept.empty()) out += '\\';
  return out;
}

// One chooser's state: where it started, the folder it shows and the drive
// selected before the last choice.
struct Chooser {
  std::string start;
  std::string path;
  std::string result;
  int levels = 0;
  int previous_drive = -1;
};

void FillDrives(plat::Hwnd dlg, Chooser& c) {
  ui::list_clear(dlg, IDC_DRIVES);
  int selected = -1;
  const char want = static_cast<char>(std::toupper(static_cast<unsigned char>(c.path.empty() ? ' ' : c.path[0])));
  for (const wp::DriveInfo& d : State().host->Drives()) {
    const int icon = DriveIcon(d.type);
    if (icon == 0) continue;
    const bool labelled = d.type == wp::DriveType::Fixed || d.type == wp::DriveType::Remote;
    const std::string text = std::string{d.letter, ':', ' '} + (labelled ? d.label : "");
    const int row = ui::list_add(dlg, IDC_DRIVES, text, ImageIndex(icon));
    ui::list_set_data(dlg, IDC_DRIVES, row, icon);
    if (d.letter == want) selected = row;
  }
  ui::combo_select(dlg, IDC_DRIVES, selected);
  c.previous_drive = selected;
}

void FillFolders(plat::Hwnd dlg, Chooser& c) {
  ui::list_clear(dlg, IDC_FOLDERS);
  const std::vector<std::string> levels = Levels(c.path);
  c.levels = static_cast<int>(levels.size());
  for (int i = 0; i < c.levels; ++i) {
    const int icon = i + 1 == c.levels ? kIconCurrentFolder : kIconParentFolder;
    const int row = ui::list_add(dlg, IDC_FOLDERS, levels[static_cast<std::size_t>(i)], ImageIndex(icon));
    ui::list_set_indent(dlg, IDC_FOLDERS, row, i * kIndentPixels);
    ui::list_set_data(dlg, IDC_FOLDERS, row, icon);
  }
  for (const std::string& sub : State().host->Subfolders(c.path)) {
    const int row = ui::list_add(dlg, IDC_FOLDERS, sub, ImageIndex(kIconSubfolder));
    ui::list_set_indent(dlg, IDC_FOLDERS, row, c.levels * kIndentPixels);
    ui::list_set_data(dlg, IDC_FOLDERS, row, kIconSubfolder);
  }
  ui::list_select(dlg, IDC_FOLDERS, c.levels - 1);
}

void ShowPath(plat::Hwnd dlg, Chooser& c, const std::string& path) {
  c.path = path;
  ui::set_text(dlg, IDC_PATH, path);
  FillFolders(dlg, c);
}

// A double click on folder item `row`: a level opens the path down to it,
// a subfolder the path below the current folder.
void OpenItem(plat::Hwnd dlg, Chooser& c, int row) {
  if (row < 0 || row >= ui::list_count(dlg, IDC_FOLDERS)) return;
  std::string path;
  if (row < c.levels) {
    for (int i = 0; i <= row; ++i) path += (i ? "\\" : "") + ui::list_get_text(dlg, IDC_FOLDERS, i);
  } else {
    path = c.path + "\\" + ui::list_get_text(dlg, IDC_FOLDERS, row);
  }
  ShowPath(dlg, c, SingleBackslashes(path));
}

// A drive chosen in the drive box: its root, unless it cannot be read;
// then the drive chosen before is selected again, without a message.
void DriveChosen(plat::Hwnd dlg, Chooser& c, int row) {
  const std::string text = ui::list_get_text(dlg, IDC_DRIVES, row);
  if (row < 0 || text.size() < 2) {
    ui::combo_select(dlg, IDC_DRIVES, c.previous_drive);
    return;
  }
  const std::string root = text.substr(0, 2) + "\\";
  if (!Readable(State().host->FindAny(root))) {
    ui::combo_select(dlg, IDC_DRIVES, c.previous_drive);
    return;
  }
  c.previous_drive = row;
  ShowPath(dlg, c, root);
}

void OkClicked(plat::Hwnd dlg, Chooser& c) {
  if (ui::focused_control(dlg) == IDC_FOLDERS) {
    const int row = ui::list_selection(dlg, IDC_FOLDERS);
    if (row >= 0 && row != c.levels - 1) {
      OpenItem(dlg, c, row);
      return;
    }
  }
  const std::string text = ui::get_text(dlg, IDC_PATH).substr(0, kMaxPathText);
  if (text.size() < 3 || (text[1] != ':' && text[0] != '\\')) {
    ui::message_box(dlg, InvalidFolderMessage(text), setup_text::kChooserMessageCaption,
                    ui::MB_OK | ui::MB_ICONWARNING);
    return;
  }
  std::string path = FullPath(text);
  if (!path.empty() && path.back() == '\\') path.pop_back();
  if (State().host->FindAny(path) == wp::FindAnswer::PathNotFound &&
      ui::message_box(dlg, CreateFolderQuestion(path), setup_text::kChooserMessageCaption,
                      ui::MB_YESNO | ui::MB_ICONQUESTION) != ui::IDYES) {
    return;
  }
  c.result = path;
  ui::end_dialog(dlg, ui::IDOK);
}

void InitChooser(plat::Hwnd dlg, Chooser& c) {
  c.path = DeepestExistingFolder(*State().host, c.start);
  ui::set_image_list(dlg, IDC_FOLDERS, ImageList());
  ui::set_image_list(dlg, IDC_DRIVES, ImageList());
  ui::set_text(dlg, IDC_PATH, c.path);
  FillDrives(dlg, c);
  FillFolders(dlg, c);
  (void)ui::name_window(dlg, {"",
                              kChooserTemplate,
                              {{"Path", IDC_PATH},
                               {"Directories", IDC_FOLDERS},
                               {"Drives", IDC_DRIVES},
                               {"OK", IDC_CHOOSE_OK},
                               {"Cancel", IDC_CHOOSE_CANCEL}}});  // the window was just made
}

plat::WindowProc ChooserProc(const std::shared_ptr<Chooser>& c) {
  return [c](plat::Hwnd dlg, unsigned msg, plat::WParam wp, plat::LParam lp) -> plat::LParam {
    if (msg == ui::WM_INITDIALOG) {
      InitChooser(dlg, *c);
      return 1;
    }
    if (msg == plat::WM_CLOSE) {
      ui::end_dialog(dlg, ui::IDCANCEL);
      return 1;
    }
    if (msg != plat::WM_COMMAND) return 0;
    const int id = plat::loword(static_cast<plat::LParam>(wp));
    const std::uint16_t code = plat::hiword(static_cast<plat::LParam>(wp));
    const bool clicked = code == ui::BN_CLICKED;
    if (id == IDC_CHOOSE_OK && clicked) {
      OkClicked(dlg, *c);
    } else if (id == IDC_CHOOSE_CANCEL && clicked) {
      ui::end_dialog(dlg, ui::IDCANCEL);
    } else if (id == IDC_DRIVES && code == ui::CBN_SELCHANGE) {
      DriveChosen(dlg, *c, static_cast<int>(lp));
    } else if (id == IDC_FOLDERS && code == ui::LBN_DBLCLK) {
      OpenItem(dlg, *c, static_cast<int>(lp));
    } else {
      return 0;
    }
    return 1;
  };
}

}  // namespace

std::string DeepestExistingFolder(const SetupHost& host, std::string path) {
  while (path.size() >= 3) {
    if (path.back() == '\\') path.pop_back();
    const wp::FindAnswer a = host.FindAny(path);
    if (Readable(a)) break;
    if (a != wp::FindAnswer::PathNotFound) {
      path.clear();
      break;
    }
    const std::size_t cut = path.find_last_of('\\');
    path = cut == std::string::npos ? std::string() : path.substr(0, cut);
  }
  if (path.size() == 2 && path[1] == ':') path += '\\';
  if (path.size() < 3) path = host.CurrentDirectory();
  return path;
}

ui::Template ChooserTemplate() {
  ui::Template t;
  t.caption = setup_text::kChooserCaption;
  const ui::Rect size = ui::dlu(0, 0, 201, 191);
  t.width = size.w;
  t.height = size.h;
  t.controls = {
      ui::static_text(IDC_CHOOSE_PROMPT, "Please, choose the directory for installation.", ui::dlu(7, 7, 187, 8)),
      ui::static_text(IDC_PATH_LABEL, "&Path:", ui::dlu(7, 20, 74, 8)),
      ui::edit(IDC_PATH, "", ui::dlu(7, 31, 187, 14)),
      ui::static_text(IDC_FOLDERS_LABEL, "&Directories:", ui::dlu(7, 52, 74, 8)),
      ui::list_box(IDC_FOLDERS, ui::dlu(7, 64, 129, 94), ui::kVScroll | ui::kNoHideSel | ui::kFixedRows),
      ui::static_text(IDC_DRIVES_LABEL, "Dri&ves:", ui::dlu(7, 160, 74, 8)),
      // The drop-down list's own height (67 units in the resource) is the
      // backend's; the closed box is as high as the path edit.
      ui::combo(IDC_DRIVES, ui::dlu(7, 171, 129, 14), ui::kDropDownList | ui::kFixedRows),
      ui::button(IDC_CHOOSE_OK, "OK", ui::dlu(144, 64, 50, 14), ui::kDefault),
      ui::button(IDC_CHOOSE_CANCEL, "Cancel", ui::dlu(144, 86, 50, 14)),
  };
  return t;
}

plat::Hwnd CreateChooserDialog(plat::Hwnd owner, const std::string& start) {
  auto c = std::make_shared<Chooser>();
  c->start = start;
  return ui::create_dialog(ChooserTemplate(), ChooserProc(c), owner);
}

std::string ChooseFolder(plat::Hwnd owner, const std::string& start) {
  auto c = std::make_shared<Chooser>();
  c->start = start;
  if (ui::do_modal(ChooserTemplate(), ChooserProc(c), owner) != ui::IDOK) return start;
  return c->result;
}

}  // namespace qsetup
