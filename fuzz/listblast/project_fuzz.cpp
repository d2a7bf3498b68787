// The project reader on arbitrary bytes: refused input leaves the project
// untouched; accepted input writes back to the same leading bytes' texts.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "listblast/engine/project_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string bytes(reinterpret_cast<const char*>(data), size);
  listblast::ProjectData project;
  project.pers.first = "untouched";
  const listblast::ProjectData before = project;
  std::string error;
  if (!listblast::DecodeProject(bytes, project, error)) {
    if (!(project == before) || error.empty()) std::abort();
    return 0;
  }
  // Writing and reading again is stable.
  std::string again = listblast::EncodeProject(project);
  listblast::ProjectData second;
  if (!listblast::DecodeProject(again, second, error)) std::abort();
  if (listblast::ProjectTexts(second) != listblast::ProjectTexts(project)) std::abort();
  return 0;
}
