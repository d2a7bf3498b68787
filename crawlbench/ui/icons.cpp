/*
 * Turns image files embedded in the build into pictures by looking them up by name, and groups
 * them into the image sets the window uses: the tree images, the list images, toolbar icons keyed
 * by command number, and the program icon.
 */
#include "crawlbench/ui/icons.h"

namespace crawlbench::ui {

namespace pu = plat::ui;

// The file list's rows all use this image; the ones before it are unused.
constexpr int kListImageCount = 5;

pu::Picture EmbeddedPicture(const std::string& name) {
  // A linear search by exact name; the first match wins.
  for (int i = 0; i < kEmbeddedIconCount; ++i) {
    const EmbeddedFile& f = kEmbeddedIcons[i];
    if (name == f.name) {
      std::string bytes(reinterpret_cast<const char*>(f.data), f.size);
      // Bytes that do not decode give an empty picture, the same result as a missing name.
      return pu::picture_from_data(std::move(bytes)).value_or(pu::Picture{});
    }
  }
  return {};
}

std::vector<pu::Picture> TreeImages() {
  return {EmbeddedPicture("tree0.png"), EmbeddedPicture("tree1.png"), EmbeddedPicture("tree2.png")};
}

std::vector<pu::Picture> ListImages() {
  // Slots 0..3 stay default-constructed.
  std::vector<pu::Picture> images(kListImageCount);
  images[kListImageCount - 1] = EmbeddedPicture("list4.png");
  return images;
}

pu::Picture ToolIcon(int command) { return EmbeddedPicture("tool" + std::to_string(command) + ".png"); }

pu::Picture ProgramIcon() { return EmbeddedPicture("program.png"); }

}  // namespace crawlbench::ui
