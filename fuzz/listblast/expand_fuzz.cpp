// ExpandTemplate on arbitrary templates and site data: it never fails, and
// whatever the data holds, the request target, host and Referer carry no
// space or control character that could split the request.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "listblast/engine/expand.h"

namespace {
bool Clean(const std::string& s) {
  for (char ch : s) {
    unsigned char c = static_cast<unsigned char>(ch);
    if (c <= 0x20 || c == 0x7F) return false;
  }
  return true;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Fields separated by NUL bytes: template, categories, flags, submit
  // page, URL, then personal and site fields in turn.
  std::string in(reinterpret_cast<const char*>(data), size);
  std::string parts[12];
  std::size_t p = 0;
  for (int i = 0; i < 12; ++i) {
    std::size_t z = in.find('\0', p);
    parts[i] = in.substr(p, z == std::string::npos ? std::string::npos : z - p);
    if (z == std::string::npos) break;
    p = z + 1;
  }
  listblast::EngineRow engine{"E", parts[0], parts[1], parts[3], parts[2]};
  listblast::PersProp pers;
  pers.first = parts[5];
  pers.company = parts[6];
  pers.email = parts[7];
  listblast::CURLSheet site;
  site.prop.title = parts[8];
  site.prop.keywords[0] = parts[9];
  site.desc.description = parts[10];
  site.desc.category = parts[11].empty() ? 0 : static_cast<unsigned char>(parts[11][0]) % 14;
  listblast::SubmitRequest req = listblast::ExpandTemplate(engine, pers, site, parts[4]);
  if (!Clean(req.object) || !Clean(req.host)) std::abort();
  if (req.referer && !Clean(*req.referer)) std::abort();
  if (req.verb == listblast::Verb::kGet && (!req.body.empty() || req.referer)) std::abort();
  if (!req.host.empty() && (req.object.empty() || req.object[0] != '/')) std::abort();
  return 0;
}
