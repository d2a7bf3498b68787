#include "qsetup/ui/screens.h"

#include <memory>
#include <string>

#include "qsetup/ui/setup.h"

namespace qsetup {

namespace {

namespace ui = plat::ui;
namespace wp = plat::winprefix;

// Drives and folders of a machine that needs no prefix: the chooser opened
// on C:\Program Files with a CD, a stick, a network share and a RAM disk.
class DemoHost final : public SetupHost {
 public:
  std::vector<wp::DriveInfo> Drives() const override {
    return {{'A', wp::DriveType::Removable, "", ""},
            {'C', wp::DriveType::Fixed, "SYSTEM", ""},
            {'D', wp::DriveType::CdRom, "TOPICOR11", ""},
            {'N', wp::DriveType::Remote, "\\\\files\\public", ""},
            {'R', wp::DriveType::RamDisk, "", ""}};
  }
  wp::FindAnswer FindAny(const std::string& folder) const override {
    return folder.rfind("C:", 0) == 0 ? wp::FindAnswer::EntryFound : wp::FindAnswer::PathNotFound;
  }
  std::vector<std::string> Subfolders(const std::string& folder) const override {
    if (folder == "C:\\Program Files") return {"Accessories", "Common Files", "Internet Explorer", "Nurvcorp", "Plus!"};
    return {};
  }
  std::optional<std::uint64_t> FreeBytes(const std::string&) const override { return 512ULL << 20; }
  bool FolderExists(const std::string&) const override { return true; }
  std::string CurrentDirectory() const override { return "C:\\"; }
};

}  // namespace

std::vector<ui::Screen> Screens() {
  // The demo host lives as long as the list; the windows are closed by the
  // caller.
  auto host = std::make_shared<DemoHost>();
  auto with_host = [host] { State().host = host.get(); };
  return {{"welcome",
           [with_host] {
             with_host();
             return CreateWelcomeDialog(0);
           }},
          {"chooser",
           [with_host] {
             with_host();
             return CreateChooserDialog(0, "C:\\Program Files");
           }},
          {"progress", [] { return CreateProgressWindow(0); }},
          {"background", [] { return CreateBackgroundWindow(); }}};
}

}  // namespace qsetup
