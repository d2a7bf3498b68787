// Feeds arbitrary bytes to the HTTP client's response reader as a server's
// answer, split into pieces of varying size, and checks what it reports
// about the body against what it consumed.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/http.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  // First byte: bit 7 = HEAD request, bits 0..6 = piece size (0: all at once).
  const bool head_only = (data[0] & 0x80) != 0;
  const std::size_t piece = data[0] & 0x7F;
  const char* p = reinterpret_cast<const char*>(data + 1);
  const std::size_t len = size - 1;

  plat::http::ResponseParser parser(head_only);
  std::string body;
  std::size_t off = 0;
  bool ok = true;
  while (ok && off < len && !parser.done()) {
    std::size_t n = piece == 0 ? len - off : std::min(piece, len - off);
    ok = parser.feed(p + off, n, body);
    off += n;
  }
  if (ok) (void)parser.finish();  // either answer is fine here: only a crash or a leak counts

  // The body can never be larger than the bytes consumed after the head.
  if (parser.consumed() > len) std::abort();
  if (body.size() > parser.consumed()) std::abort();
  if (parser.head_done()) {
    if (parser.status_code() < 100 || parser.status_code() > 999) std::abort();
    if (parser.raw_head().size() > plat::http::ResponseParser::kMaxHeadBytes + 4) std::abort();
    if (parser.content_length() >= 0 && parser.done() && !head_only && parser.status_code() != 204 &&
        parser.status_code() != 304 && parser.status_code() != 101 &&
        body.size() != static_cast<std::size_t>(parser.content_length())) {
      std::abort();
    }
  }
  return 0;
}
