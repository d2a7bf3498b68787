// Start address text and answered names: a start address either splits
// into four parts each read as 0..254 or is refused with the conversion
// message; a hit line always gives back the shown name, starting in column
// 21, with no control character in it.
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "rangeprobe/engine/address.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace rangeprobe;
  std::string text(reinterpret_cast<const char*>(data), size);
  std::size_t split = text.find('\n');
  std::string address = text.substr(0, split);
  std::string name = split == std::string::npos ? std::string("h") : text.substr(split + 1);

  std::array<std::string, 4> parts;
  if (SplitDotted(address, parts)) {
    AddressCursor c;
    bool all = true;
    for (std::size_t i = 0; i < 4; ++i) {
      std::string error;
      if (!ReadStartField(parts[i], c.part[i], error)) {
        if (error != ConversionError(parts[i])) std::abort();
        all = false;
        break;
      }
      if (c.part[i] < 0 || c.part[i] > kMaxPart) std::abort();
    }
    if (all) {
      std::string dotted = c.Text();
      if (dotted.size() > 15) std::abort();
      FillTable fills;
      std::string line = HitLine(fills, dotted, name);
      if (line.size() < kHitColumn || line.compare(0, dotted.size(), dotted) != 0) std::abort();
      for (char ch : line) {
        unsigned char u = static_cast<unsigned char>(ch);
        if (u < 0x20 || u == 0x7F) std::abort();
      }
      std::string shown = DisplayName(name);
      std::size_t end = shown.find_last_not_of(' ');
      shown.erase(end == std::string::npos ? 0 : end + 1);
      if (HostNameOfHitLine(line) != shown) std::abort();
      c.Add1(true);
      if (c.part[2] > kMaxPart || c.part[3] > kMaxPart + 1) std::abort();
    }
  }
  return 0;
}
