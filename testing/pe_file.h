// PE files for tests and the demo payload: a DLL-shaped PE32 image with one
// ".rsrc" section that holds a version resource (VS_VERSIONINFO with its
// VS_FIXEDFILEINFO), so that a test can carry a system library of any
// version. The image holds no code; nothing ever runs it.
//
//   fixture::PeImage image;
//   image.file_version = {4, 71, 1712, 5};
//   std::string bytes = fixture::pe_image(image);
//   bool ok = fixture::write_pe_file(dir / "Wininet.dl_", image);
#pragma once

#include <cstdint>
#include <string>

namespace fixture {

struct PeVersion {
  std::uint16_t major = 0;
  std::uint16_t minor = 0;
  std::uint16_t build = 0;
  std::uint16_t revision = 0;

  std::uint32_t ms() const { return (static_cast<std::uint32_t>(major) << 16) | minor; }
  std::uint32_t ls() const { return (static_cast<std::uint32_t>(build) << 16) | revision; }
};

// Whether the image carries a version resource at all.
enum class VersionResource { Present, Absent };

struct PeImage {
  PeVersion file_version{1, 0, 0, 0};
  PeVersion product_version{1, 0, 0, 0};
  VersionResource resource = VersionResource::Present;
  // Bytes appended to the section's raw data (to make a file of some size).
  std::string filler;
};

// The bytes of the image.
std::string pe_image(const PeImage& image);

// Writes the image to `path`; false when it cannot be written.
bool write_pe_file(const std::string& path, const PeImage& image);

// Parses "4.71.1712.5" (missing parts are 0); false for anything else.
bool parse_pe_version(const std::string& text, PeVersion& out);

}  // namespace fixture
