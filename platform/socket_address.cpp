// Dotted IPv4 text to addresses and back.

#include "platform/socket_address.h"

#include <arpa/inet.h>

namespace plat {

std::uint32_t inet_addr(const std::string& text) {
  std::uint32_t value = 0;
  int parts = 0;
  std::size_t i = 0;
  while (parts < 4) {
    std::size_t digits = 0;
    unsigned part = 0;
    // Stops after four digits so that a fourth digit is counted and then rejected below, and a
    // long run of digits cannot overflow part.
    while (i < text.size() && text[i] >= '0' && text[i] <= '9' && digits < 4) {
      part = part * 10 + static_cast<unsigned>(text[i] - '0');
      ++i;
      ++digits;
    }
    if (digits == 0 || digits > 3 || part > 255) return kAddrNone;
    value = (value << 8) | part;
    ++parts;
    if (parts < 4) {
      if (i >= text.size() || text[i] != '.') return kAddrNone;
      ++i;
    }
  }
  if (i != text.size()) return kAddrNone;
  return htonl(value);
}

std::string inet_ntoa(std::uint32_t addr) {
  std::uint32_t v = ntohl(addr);
  return std::to_string(v >> 24) + "." + std::to_string((v >> 16) & 0xFF) + "." + std::to_string((v >> 8) & 0xFF) +
         "." + std::to_string(v & 0xFF);
}

}  // namespace plat
