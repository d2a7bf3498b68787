/*
 * Builds a minimal 32-bit PE DLL image byte by byte, with .rsrc as its only section, and can write
 * it to a file. The section holds either a version resource, whose VS_FIXEDFILEINFO carries the
 * image's file and product versions, or an empty resource root, followed by image.filler. pe_image
 * writes the DOS header, the PE and optional headers and one section header, pads the headers to
 * kHeadersSize and puts the section at that file offset with RVA kSectionRva. Every multi-byte
 * field is written little-endian through put16 and put32. parse_pe_version turns dotted text of
 * one to four parts into a PeVersion.
 */
#include "testing/pe_file.h"

#include <cstdio>
#include <cstdlib>

namespace fixture {

namespace {

constexpr std::uint32_t kPeHeaderOffset = 0x40;
constexpr std::uint16_t kMachineI386 = 0x14C;
constexpr std::uint16_t kOptionalHeaderSize = 224;     // PE32 with 16 data directories
constexpr std::uint16_t kDllCharacteristics = 0x2102;  // executable, 32-bit, DLL
constexpr std::uint16_t kPe32Magic = 0x10B;
constexpr std::uint32_t kImageBase = 0x10000000;
constexpr std::uint32_t kSectionAlignment = 0x1000;
constexpr std::uint32_t kFileAlignment = 0x200;
constexpr std::uint32_t kHeadersSize = 0x200;
constexpr std::uint32_t kSectionRva = 0x1000;
constexpr std::uint16_t kSubsystemGui = 2;
constexpr std::uint32_t kDataDirectories = 16;
constexpr std::uint32_t kResourceDirectory = 2;
constexpr std::uint32_t kSectionReadData = 0x40000040;  // initialised data, readable
constexpr std::uint32_t kSubdirectoryBit = 0x80000000U;
constexpr std::uint32_t kRtVersion = 16;
constexpr std::uint32_t kLanguageUsEnglish = 0x409;
constexpr std::uint32_t kFixedInfoSignature = 0xFEEF04BD;
constexpr std::uint32_t kFixedInfoStructVersion = 0x00010000;
constexpr std::uint32_t kFileOsNtWindows32 = 0x00040004;
constexpr std::uint32_t kFileTypeDll = 2;
constexpr std::uint32_t kFixedInfoSize = 52;

// Writes the low 16 bits of v, low byte first; higher bits are dropped.
void put16(std::string& out, std::uint32_t v) {
  out += static_cast<char>(v & 0xFF);
  out += static_cast<char>((v >> 8) & 0xFF);
}
void put32(std::string& out, std::uint32_t v) {
  put16(out, v & 0xFFFF);
  put16(out, v >> 16);
}
// Overwrites four bytes that must already exist at offset at; used to patch the DOS header's
// pointer to the PE header.
void set32(std::string& out, std::size_t at, std::uint32_t v) {
  std::string b;
  put32(b, v);
  out.replace(at, 4, b);
}
// Rounds v up to a multiple of to: align(150, 0x200) is 0x200, align(0x200, 0x200) stays 0x200,
// and align(0, to) is 0.
std::uint32_t align(std::uint32_t v, std::uint32_t to) { return (v + to - 1) / to * to; }

// VS_VERSIONINFO holding only its VS_FIXEDFILEINFO.
std::string version_block(const PeImage& image) {
  std::string block;
  // The total length is known only at the end, so it is written as 0 and patched once the block is
  // complete.
  put16(block, 0);  // length, set below
  put16(block, kFixedInfoSize);
  put16(block, 0);  // binary value
  for (const char c : std::string("VS_VERSION_INFO")) put16(block, static_cast<unsigned char>(c));
  // The key is UTF-16 with a terminating NUL: 6 header bytes plus 16 wide characters make 38
  // bytes, and the padding below moves the fixed info to offset 40.
  put16(block, 0);
  while (block.size() % 4 != 0) block += '\0';
  // The 13 four-byte fields from here make the kFixedInfoSize 52 bytes declared in the header, so
  // the whole block is 40 + 52 = 92 bytes.
  put32(block, kFixedInfoSignature);
  put32(block, kFixedInfoStructVersion);
  put32(block, image.file_version.ms());
  put32(block, image.file_version.ls());
  put32(block, image.product_version.ms());
  put32(block, image.product_version.ls());
  put32(block, 0x3F);  // flags mask
  put32(block, 0);     // flags
  put32(block, kFileOsNtWindows32);
  put32(block, kFileTypeDll);
  put32(block, 0);  // subtype
  put32(block, 0);  // date
  put32(block, 0);
  // Patches the length little-endian; for the 92-byte block the two bytes are 92 and 0.
  block[0] = static_cast<char>(block.size() & 0xFF);
  block[1] = static_cast<char>(block.size() >> 8);
  return block;
}

// A resource directory with one entry.
void resource_dir(std::string& out, std::uint32_t id, std::uint32_t data) {
  // Each directory is 16 header bytes plus one 8-byte entry, the 24 bytes that resource_section
  // calls kDirSize.
  for (int i = 0; i < 3; ++i) put32(out, 0);  // characteristics, time, version
  put16(out, 0);                              // named entries
  put16(out, 1);                              // id entries
  put32(out, id);
  put32(out, data);
}

// The .rsrc section's bytes: type -> name -> language -> data entry -> data.
std::string resource_section(const PeImage& image) {
  std::string s;
  if (image.resource == VersionResource::Present) {
    // Directories sit at offsets 0, 24 and 48, the data entry at 72 and the block at 88; the high
    // bit marks an entry that leads to a further directory, and the language entry without it
    // leads to the data entry.
    constexpr std::uint32_t kDirSize = 24;
    resource_dir(s, kRtVersion, kSubdirectoryBit | kDirSize);
    resource_dir(s, 1, kSubdirectoryBit | (2 * kDirSize));
    resource_dir(s, kLanguageUsEnglish, 3 * kDirSize);
    const std::string block = version_block(image);
    const std::uint32_t data_at = 3 * kDirSize + 16;
    // The data entry holds an RVA rather than a section offset, so the block's address is
    // kSectionRva + 88.
    put32(s, kSectionRva + data_at);
    put32(s, static_cast<std::uint32_t>(block.size()));
    put32(s, 0);  // code page
    put32(s, 0);
    s += block;
  } else {
    // An empty root directory: a resource section without a version.
    for (int i = 0; i < 4; ++i) put32(s, 0);
  }
  // filler follows the resources and counts in the section's size, so it enlarges both the virtual
  // size and the raw size on disk.
  return s + image.filler;
}

}  // namespace

std::string pe_image(const PeImage& image) {
  const std::string section = resource_section(image);
  // A section of 184 bytes, for example, takes 0x200 bytes on disk and gives an image size of
  // kSectionRva + 0x1000.
  const auto raw_size = align(static_cast<std::uint32_t>(section.size()), kFileAlignment);
  const auto virtual_size = static_cast<std::uint32_t>(section.size());

  // The first kPeHeaderOffset bytes are the DOS header: "MZ" and, at 0x3C, the offset of the PE
  // signature, which follows directly.
  std::string out(kPeHeaderOffset, '\0');
  out[0] = 'M';
  out[1] = 'Z';
  set32(out, 0x3C, kPeHeaderOffset);
  out += std::string("PE\0\0", 4);
  put16(out, kMachineI386);
  put16(out, 1);  // sections
  put32(out, 0);  // time stamp
  put32(out, 0);  // symbol table
  put32(out, 0);
  put16(out, kOptionalHeaderSize);
  put16(out, kDllCharacteristics);

  put16(out, kPe32Magic);
  put16(out, 0x0006);  // linker version 6.0
  put32(out, 0);       // size of code
  put32(out, raw_size);
  put32(out, 0);
  put32(out, 0);  // entry point: none
  put32(out, kSectionRva);
  put32(out, kSectionRva);
  put32(out, kImageBase);
  put32(out, kSectionAlignment);
  put32(out, kFileAlignment);
  put16(out, 4);  // OS 4.0
  put16(out, 0);
  put16(out, 0);  // image version
  put16(out, 0);
  put16(out, 4);  // subsystem 4.0
  put16(out, 0);
  put32(out, 0);
  put32(out, kSectionRva + align(virtual_size, kSectionAlignment));
  put32(out, kHeadersSize);
  put32(out, 0);  // checksum
  put16(out, kSubsystemGui);
  put16(out, 0);
  put32(out, 0x100000);  // stack reserve, commit, heap reserve, commit
  put32(out, 0x1000);
  put32(out, 0x100000);
  put32(out, 0x1000);
  put32(out, 0);  // loader flags
  put32(out, kDataDirectories);
  // Only the resource directory, index 2, is filled and covers the whole section; every other data
  // directory is zero.
  for (std::uint32_t i = 0; i < kDataDirectories; ++i) {
    put32(out, i == kResourceDirectory ? kSectionRva : 0);
    put32(out, i == kResourceDirectory ? virtual_size : 0);
  }

  std::string name(".rsrc\0\0\0", 8);
  out += name;
  put32(out, virtual_size);
  put32(out, kSectionRva);
  put32(out, raw_size);
  put32(out, kHeadersSize);
  for (int i = 0; i < 3; ++i) put32(out, 0);  // relocations, line numbers, counts
  put32(out, kSectionReadData);

  // The headers take 0x40 + 4 + 20 + 224 + 40 = 352 bytes, so this pads them with zeros up to
  // kHeadersSize, the file offset given for the section.
  out.resize(kHeadersSize, '\0');
  out += section;
  // Pads the section to raw_size so that the file ends on a kFileAlignment boundary.
  out.resize(kHeadersSize + raw_size, '\0');
  return out;
}

bool write_pe_file(const std::string& path, const PeImage& image) {
  const std::string bytes = pe_image(image);
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return false;
  const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  // fclose runs even after a short write, and its result counts as well because buffered bytes may
  // reach the file only then; on failure a partial file can remain at path.
  return (std::fclose(f) == 0) && ok;
}

bool parse_pe_version(const std::string& text, PeVersion& out) {
  std::uint16_t parts[4] = {0, 0, 0, 0};
  std::size_t at = 0;
  // Parts are split at dots; one to four parts are accepted and missing ones stay 0, so "1.2"
  // gives 1.2.0.0.
  for (int i = 0; i < 4 && at <= text.size(); ++i) {
    const std::size_t dot = text.find('.', at);
    const std::string part = text.substr(at, dot == std::string::npos ? std::string::npos : dot - at);
    // The five-digit limit keeps strtoul in range before the 0xFFFF test: "65535" passes, while
    // "65536" and "123456" are refused, as are signs, spaces and empty parts such as in "1..2" or
    // "1.".
    if (part.empty() || part.size() > 5 || part.find_first_not_of("0123456789") != std::string::npos) return false;
    const unsigned long v = std::strtoul(part.c_str(), nullptr, 10);
    if (v > 0xFFFF) return false;
    parts[i] = static_cast<std::uint16_t>(v);
    if (dot == std::string::npos) {
      at = text.size() + 1;
      break;
    }
    at = dot + 1;
    // "1.2.3.4.5" is refused here, since the fourth part is followed by another dot.
    if (i == 3) return false;  // a fifth part
  }
  if (at != text.size() + 1) return false;
  out = PeVersion{parts[0], parts[1], parts[2], parts[3]};
  return true;
}

}  // namespace fixture
