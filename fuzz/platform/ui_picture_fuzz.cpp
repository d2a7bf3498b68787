// Any bytes as a picture: the PNG, GIF and BMP header readers must refuse
// what they cannot read, never read past the end, and describe what they
// accept with a positive size and at least one frame.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/ui/ui.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string bytes(reinterpret_cast<const char*>(data), size);
  std::optional<plat::ui::Picture> p = plat::ui::picture_from_data(bytes);
  if (p && (p->width <= 0 || p->height <= 0 || p->frames < 1 || p->data != bytes)) std::abort();
  return 0;
}
