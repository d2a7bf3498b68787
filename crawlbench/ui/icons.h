// The pictures of the window: the site tree's images (0 not explored, 1
// being explored, 2 explored), the file list's (rows use 4), the toolbar's
// buttons and the program icon. They are drawn in crawlbench/data/ and
// built into the program.
//
//   ui::set_image_list(h, kSiteTreeId, TreeImages());
//   ToolIcon(1009);   // the "Add..." button
#pragma once

#include <string>
#include <vector>

#include "platform/ui/ui.h"

namespace crawlbench::ui {

// One file of crawlbench/data/ as the build embedded it.
struct EmbeddedFile {
  const char* name;
  const unsigned char* data;
  unsigned size;
};
extern const EmbeddedFile kEmbeddedIcons[];
extern const int kEmbeddedIconCount;

// The picture of data file `name`; empty when there is none.
plat::ui::Picture EmbeddedPicture(const std::string& name);

std::vector<plat::ui::Picture> TreeImages();  // indexes 0..2
std::vector<plat::ui::Picture> ListImages();  // indexes 0..4; 0..3 empty
plat::ui::Picture ToolIcon(int command);      // empty for an unknown command
plat::ui::Picture ProgramIcon();

}  // namespace crawlbench::ui
