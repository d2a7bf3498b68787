// Dotted IPv4 addresses: text to an address in network byte order and back.
//
// The programs keep addresses as the 32-bit value a socket connects to and
// show them as "a.b.c.d":
//
//   std::uint32_t a = inet_addr("127.0.0.1");   // kAddrNone when not dotted
//   if (a != kAddrNone) connect_socket(s, a, 80);
//   std::string shown = inet_ntoa(a);           // "127.0.0.1"
//
// "255.255.255.255" reads as kAddrNone too; a caller that must tell the two
// apart compares the text.
#pragma once

#include <cstdint>
#include <string>

namespace plat {

inline constexpr std::uint32_t kAddrNone = 0xFFFFFFFFu;

// Dotted IPv4 text ("a.b.c.d", each part 0..255 in at most three digits)
// to an address in network byte order; kAddrNone for anything else.
std::uint32_t inet_addr(const std::string& text);
// Address in network byte order to dotted text.
std::string inet_ntoa(std::uint32_t addr);

}  // namespace plat
