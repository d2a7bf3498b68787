// The outside input rangeprobe reads.
//
// Start address text: it either splits into four parts each read as
// 0..254 or is refused with the conversion message. Answered names: a hit
// line always gives back the shown name, starting in column 21, with no
// control character in it. The hosts file of --hosts (the whole input):
// it is read or refused with a reason, and a name it answers is one a hit
// line can show as it is.
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/names.h"
#include "rangeprobe/engine/address.h"

namespace {

using namespace rangeprobe;

void StartAddressAndHitLine(const std::string& address, const std::string& name) {
  std::array<std::string, 4> parts;
  if (!SplitDotted(address, parts)) return;
  AddressCursor c;
  for (std::size_t i = 0; i < 4; ++i) {
    std::string error;
    if (!ReadStartField(parts[i], c.part[i], error)) {
      if (error != ConversionError(parts[i])) std::abort();
      return;
    }
    if (c.part[i] < 0 || c.part[i] > kMaxPart) std::abort();
  }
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

void HostsFile(const std::string& text, const std::string& name) {
  plat::TableNameService table;
  std::string error;
  if (!table.load_hosts(text, error)) {
    if (error.empty()) std::abort();
    return;
  }
  // The first line's address (if it is one) is in the table.
  std::string address = text.substr(0, text.find_first_of(" \t\r\n#"));
  plat::LookupResult r = table.resolve_address(address);
  if (r.ok() && (r.name.empty() || DisplayName(r.name) != r.name || r.name.find(' ') != std::string::npos)) {
    std::abort();
  }
  r = table.resolve_name(name);
  if (r.ok() && r.first_address().empty()) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  std::size_t split = text.find('\n');
  std::string address = text.substr(0, split);
  std::string name = split == std::string::npos ? std::string("h") : text.substr(split + 1);
  StartAddressAndHitLine(address, name);
  HostsFile(text, name);
  return 0;
}
