// A small PNG writer for screenshots: 8-bit RGB, no filtering, the image
// data in stored (uncompressed) deflate blocks. Enough for any viewer, and
// no compression library needed.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace plat::ui::png {

std::uint32_t crc32(const unsigned char* data, std::size_t n, std::uint32_t crc = 0);
std::uint32_t adler32(const unsigned char* data, std::size_t n, std::uint32_t adler = 1);

// `rgb` holds width * height * 3 bytes, rows top to bottom. Empty on bad sizes.
std::vector<unsigned char> encode(int width, int height, const unsigned char* rgb);
// False when the file cannot be written.
[[nodiscard]] bool write_file(const std::string& path, int width, int height, const unsigned char* rgb);

}  // namespace plat::ui::png
