// The welcome dialog (template 200): the welcome text, the destination
// folder with Browse, Install with its free-space question and the
// creation of the folder, and Cancel with its question.
#include <string>

#include "platform/ui/names.h"
#include "qsetup/ui/ids.h"
#include "qsetup/ui/pictures.h"
#include "qsetup/ui/setup.h"

namespace qsetup {

namespace {

namespace ui = plat::ui;
using namespace ids;

// Posted to the welcome dialog when its text gets the focus: the
// selection goes only after the edit has taken the focus, as EM_SETSEL
// posted to it does.
constexpr unsigned kResetSelection = plat::WM_USER + 1;

constexpr double kBytesPerMegabyte = 1048576.0;

// Install: the free-space question, the folder, and the end of the dialog
// with 1 when the folder exists.
void InstallClicked(plat::Hwnd dlg) {
  SetupState& s = State();
  const double free = FreeMegabytes(*s.host, s.install_folder);
  if (free < setup_text::kFreeSpaceThreshold &&
      ui::message_box(dlg, LowSpaceQuestion(), setup_text::kCaption, ui::MB_YESNO | ui::MB_ICONQUESTION) != ui::IDYES) {
    return;
  }
  CreateFolderPath(*s.host, s.install_folder);
  if (s.host->FolderExists(s.install_folder)) {
    ui::end_dialog(dlg, 1);
    return;
  }
  ui::message_box(dlg, CannotCreateMessage(s.install_folder), setup_text::kCaption, ui::MB_OK | ui::MB_ICONERROR);
}

void CancelClicked(plat::Hwnd dlg) {
  if (ui::message_box(dlg, ExitQuestion(), setup_text::kExitCaption,
                      ui::MB_YESNO | ui::MB_ICONQUESTION | ui::MB_DEFBUTTON2) == ui::IDYES) {
    ui::end_dialog(dlg, 0);
  }
}

void BrowseClicked(plat::Hwnd dlg) {
  SetupState& s = State();
  std::string folder = ChooseFolder(dlg, s.install_folder);
  if (folder.size() == 2) folder += '\\';  // a bare drive such as D:
  s.install_folder = folder;
  ui::set_text(dlg, IDC_DEST_FOLDER, folder);
}

void InitWelcome(plat::Hwnd dlg) {
  SetupState& s = State();
  ui::set_caption(dlg, setup_text::kWindowTitle);
  ui::set_text(dlg, IDC_WELCOME_TEXT, WelcomeText());
  s.install_folder = setup_text::kDefaultFolder;
  ui::set_text(dlg, IDC_DEST_FOLDER, s.install_folder);
  (void)ui::name_window(dlg, {"",
                              kWelcomeTemplate,
                              {{"Install", IDC_INSTALL},
                               {"Cancel", IDC_CANCEL},
                               {"Browse", IDC_BROWSE},
                               {"WelcomeText", IDC_WELCOME_TEXT},
                               {"Destination", IDC_DEST_GROUP},
                               {"DestinationFolder", IDC_DEST_FOLDER},
                               {"MainIcon", IDC_MAINICON}}});  // the window was just made
}

plat::LParam WelcomeCommand(plat::Hwnd dlg, plat::WParam wp) {
  const int id = plat::loword(static_cast<plat::LParam>(wp));
  const std::uint16_t code = plat::hiword(static_cast<plat::LParam>(wp));
  if (id == IDC_WELCOME_TEXT && code == ui::EN_SETFOCUS) {
    (void)plat::post_message(dlg, kResetSelection, 0, 0);  // gone: nothing to reset
    return 1;
  }
  if (code != ui::BN_CLICKED) return 0;
  switch (id) {
    case IDC_INSTALL: InstallClicked(dlg); return 1;
    case IDC_CANCEL: CancelClicked(dlg); return 1;
    case IDC_BROWSE: BrowseClicked(dlg); return 1;
    case ui::IDCANCEL: return 1;  // Escape: the dialog has no Cancel of that number, so nothing happens
    default: return 0;
  }
}

}  // namespace

double FreeMegabytes(const SetupHost& host, const std::string& folder) {
  if (folder.empty()) return -1.0;
  const std::string root = {static_cast<char>(folder[0] & ~0x20), ':', '\\'};
  const std::optional<std::uint64_t> bytes = host.FreeBytes(root);
  if (!bytes) return -1.0;
  return static_cast<double>(*bytes) / kBytesPerMegabyte;
}

void CreateFolderPath(const SetupHost& host, const std::string& folder) {
  std::string path = folder;
  if (!path.empty() && path.back() == '\\') path.pop_back();
  if (path.size() <= 2 || host.FolderExists(path)) return;
  const std::size_t cut = path.find_last_of("\\:");
  if (cut != std::string::npos) CreateFolderPath(host, path.substr(0, cut));
  (void)host.CreateFolder(path);  // whether it exists is looked at afterwards
}

ui::Template WelcomeTemplate() {
  ui::Template t;
  t.frame = ui::Frame::NoSystemMenu;  // a caption without system menu or close box
  const ui::Rect size = ui::dlu(0, 0, 275, 154);
  t.width = size.w;
  t.height = size.h;
  t.controls = {
      ui::button(IDC_INSTALL, "&Install", ui::dlu(226, 7, 44, 15), ui::kDefault),
      ui::button(IDC_CANCEL, "&Cancel", ui::dlu(226, 35, 44, 15)),
      ui::button(IDC_BROWSE, "&Browse", ui::dlu(223, 130, 44, 15)),
      ui::group_box(IDC_DEST_GROUP, "Destination directory", ui::dlu(34, 120, 237, 30)),
      ui::edit(IDC_WELCOME_TEXT, "", ui::dlu(34, 7, 186, 108),
               ui::kMultiLine | ui::kReadOnly | ui::kVScroll | ui::kWordWrap),
      ui::static_text(IDC_DEST_FOLDER, "", ui::dlu(43, 134, 175, 8), ui::kNoPrefix),
      ui::image(IDC_MAINICON, ui::dlu(5, 7, 21, 20), MainIcon()),
  };
  return t;
}

plat::LParam WelcomeProc(plat::Hwnd dlg, unsigned msg, plat::WParam wp, plat::LParam) {
  switch (msg) {
    case ui::WM_INITDIALOG: InitWelcome(dlg); return 1;
    case plat::WM_COMMAND: return WelcomeCommand(dlg, wp);
    case kResetSelection: ui::edit_set_selection(dlg, IDC_WELCOME_TEXT, 0, 0); return 1;
    case plat::WM_CLOSE: ui::end_dialog(dlg, 0); return 1;
    default: return 0;
  }
}

plat::Hwnd CreateWelcomeDialog(plat::Hwnd owner) { return ui::create_dialog(WelcomeTemplate(), WelcomeProc, owner); }

}  // namespace qsetup
