// The fixed file version of a PE image: DOS header -> PE header ->
// optional header's resource directory -> section holding it -> resource
// tree (type RT_VERSION, first name, first language) -> VS_VERSIONINFO ->
// VS_FIXEDFILEINFO. Every offset is checked against the file before use.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>

#include "platform/winprefix/winprefix.h"

namespace plat::winprefix {

namespace {

constexpr std::uint16_t kDosMagic = 0x5A4D;         // "MZ"
constexpr std::uint32_t kPeSignature = 0x00004550;  // "PE\0\0"
constexpr std::uint32_t kNewHeaderOffsetField = 0x3C;
constexpr std::size_t kCoffHeaderSize = 20;
constexpr std::uint16_t kPe32Magic = 0x10B;
constexpr std::uint16_t kPe32PlusMagic = 0x20B;
// Offsets in the optional header of NumberOfRvaAndSizes and of the data
// directories, for PE32 and PE32+.
constexpr std::size_t kPe32DirCount = 92;
constexpr std::size_t kPe32PlusDirCount = 108;
constexpr std::uint32_t kResourceDirectory = 2;
constexpr std::size_t kSectionHeaderSize = 40;
constexpr std::size_t kResourceDirHeaderSize = 16;
constexpr std::size_t kResourceEntrySize = 8;
constexpr std::uint32_t kSubdirectoryBit = 0x80000000U;
constexpr std::uint32_t kRtVersion = 16;
constexpr std::uint32_t kFixedInfoSignature = 0xFEEF04BD;
constexpr std::size_t kFixedInfoSize = 52;
// The key of the root block, "VS_VERSION_INFO", in UTF-16 with its zero.
constexpr char kVersionKey[] = "VS_VERSION_INFO";
constexpr std::size_t kVersionKeyChars = sizeof kVersionKey;  // with the zero
// A version resource larger than this is no version resource.
constexpr std::uint32_t kMaxVersionResource = 1U << 20;

// Reads little-endian fields at offsets of an open file.
class ImageReader {
 public:
  explicit ImageReader(int fd, std::uint64_t size) : fd_(fd), size_(size) {}
  std::uint64_t size() const { return size_; }

  bool bytes(std::uint64_t offset, std::size_t count, std::string& out) const {
    if (offset > size_ || count > size_ - offset) return false;
    out.resize(count);
    std::size_t done = 0;
    while (done < count) {
      const ssize_t n = ::pread(fd_, out.data() + done, count - done, static_cast<off_t>(offset + done));
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return false;
      done += static_cast<std::size_t>(n);
    }
    return true;
  }
  std::optional<std::uint32_t> u32(std::uint64_t offset) const { return number(offset, 4); }
  std::optional<std::uint32_t> u16(std::uint64_t offset) const { return number(offset, 2); }

 private:
  std::optional<std::uint32_t> number(std::uint64_t offset, std::size_t width) const {
    std::string b;
    if (!bytes(offset, width, b)) return std::nullopt;
    std::uint32_t v = 0;
    for (std::size_t i = width; i-- > 0;) v = (v << 8) | static_cast<unsigned char>(b[i]);
    return v;
  }
  int fd_;
  std::uint64_t size_;
};

struct Section {
  std::uint32_t virtual_address = 0;
  std::uint32_t virtual_size = 0;
  std::uint32_t raw_size = 0;
  std::uint32_t raw_offset = 0;
};

// The file offset of a relative virtual address, and how many bytes the
// section holds from there. Nothing when no section's raw data holds it.
std::optional<std::pair<std::uint64_t, std::uint32_t>> rva_to_offset(const std::vector<Section>& sections,
                                                                     std::uint32_t rva) {
  for (const Section& s : sections) {
    if (rva < s.virtual_address) continue;
    const std::uint32_t delta = rva - s.virtual_address;
    if (delta >= s.raw_size) continue;
    return std::make_pair(static_cast<std::uint64_t>(s.raw_offset) + delta, s.raw_size - delta);
  }
  return std::nullopt;
}

// The section table and the resource directory's RVA; nothing for no PE image.
struct Headers {
  std::vector<Section> sections;
  std::uint32_t resource_rva = 0;
};

std::optional<Headers> read_headers(const ImageReader& image) {
  if (image.u16(0) != kDosMagic) return std::nullopt;
  const std::optional<std::uint32_t> pe = image.u32(kNewHeaderOffsetField);
  if (!pe || image.u32(*pe) != kPeSignature) return std::nullopt;
  const std::uint64_t coff = static_cast<std::uint64_t>(*pe) + 4;
  const std::optional<std::uint32_t> section_count = image.u16(coff + 2);
  const std::optional<std::uint32_t> optional_size = image.u16(coff + 16);
  if (!section_count || !optional_size) return std::nullopt;
  const std::uint64_t opt = coff + kCoffHeaderSize;
  const std::optional<std::uint32_t> magic = image.u16(opt);
  if (magic != kPe32Magic && magic != kPe32PlusMagic) return std::nullopt;
  const std::size_t count_field = magic == kPe32Magic ? kPe32DirCount : kPe32PlusDirCount;
  const std::optional<std::uint32_t> dir_count = image.u32(opt + count_field);
  if (!dir_count || *dir_count <= kResourceDirectory) return std::nullopt;
  const std::uint64_t dir_entry = opt + count_field + 4 + kResourceDirectory * 8;
  if (dir_entry + 8 > opt + *optional_size) return std::nullopt;
  Headers h;
  const std::optional<std::uint32_t> rva = image.u32(dir_entry);
  if (!rva || *rva == 0) return std::nullopt;
  h.resource_rva = *rva;
  const std::uint64_t table = opt + *optional_size;
  for (std::uint32_t i = 0; i < *section_count; ++i) {
    const std::uint64_t at = table + static_cast<std::uint64_t>(i) * kSectionHeaderSize;
    const auto vsize = image.u32(at + 8);
    const auto va = image.u32(at + 12);
    const auto rsize = image.u32(at + 16);
    const auto roff = image.u32(at + 20);
    if (!vsize || !va || !rsize || !roff) return std::nullopt;
    h.sections.push_back(Section{*va, *vsize, *rsize, *roff});
  }
  return h;
}

// The entry of a resource directory at `dir` (an offset into the resource
// section) whose id is `id`, or the first entry when `id` is nothing.
// Returns the entry's OffsetToData field.
std::optional<std::uint32_t> directory_entry(const ImageReader& image, std::uint64_t section_offset,
                                             std::uint32_t section_room, std::uint32_t dir,
                                             std::optional<std::uint32_t> id) {
  if (dir > section_room || section_room - dir < kResourceDirHeaderSize) return std::nullopt;
  const std::uint64_t at = section_offset + dir;
  const auto named = image.u16(at + 12);
  const auto ids = image.u16(at + 14);
  if (!named || !ids) return std::nullopt;
  const std::uint32_t total = *named + *ids;
  if ((section_room - dir - kResourceDirHeaderSize) / kResourceEntrySize < total) return std::nullopt;
  for (std::uint32_t i = 0; i < total; ++i) {
    const std::uint64_t entry = at + kResourceDirHeaderSize + static_cast<std::uint64_t>(i) * kResourceEntrySize;
    const auto name = image.u32(entry);
    const auto data = image.u32(entry + 4);
    if (!name || !data) return std::nullopt;
    if (!id || (!(*name & kSubdirectoryBit) && *name == *id)) return data;
  }
  return std::nullopt;
}

// The VS_FIXEDFILEINFO inside a VS_VERSIONINFO block.
std::optional<FileVersion> parse_version_block(const std::string& block) {
  auto u16 = [&](std::size_t at) {
    return static_cast<std::uint32_t>(static_cast<unsigned char>(block[at]) |
                                      (static_cast<unsigned char>(block[at + 1]) << 8));
  };
  auto u32 = [&](std::size_t at) { return u16(at) | (u16(at + 2) << 16); };
  const std::size_t key_at = 6;
  const std::size_t key_end = key_at + kVersionKeyChars * 2;
  if (block.size() < key_end) return std::nullopt;
  const std::uint32_t length = u16(0);
  const std::uint32_t value_length = u16(2);
  if (length > block.size() || value_length < kFixedInfoSize) return std::nullopt;
  for (std::size_t i = 0; i < kVersionKeyChars; ++i)
    if (u16(key_at + i * 2) != static_cast<unsigned char>(kVersionKey[i])) return std::nullopt;
  const std::size_t fixed = (key_end + 3) & ~static_cast<std::size_t>(3);  // 32-bit aligned
  if (fixed + kFixedInfoSize > length) return std::nullopt;
  if (u32(fixed) != kFixedInfoSignature) return std::nullopt;
  return FileVersion{u32(fixed + 8), u32(fixed + 12)};
}

std::optional<FileVersion> read_version(const ImageReader& image) {
  const std::optional<Headers> h = read_headers(image);
  if (!h) return std::nullopt;
  const auto rsrc = rva_to_offset(h->sections, h->resource_rva);
  if (!rsrc) return std::nullopt;
  const auto [base, room] = *rsrc;
  // Type, then name, then language: each a subdirectory but the last.
  std::uint32_t dir = 0;
  std::optional<std::uint32_t> want = kRtVersion;
  for (int level = 0; level < 2; ++level) {
    const auto next = directory_entry(image, base, room, dir, want);
    if (!next || !(*next & kSubdirectoryBit)) return std::nullopt;
    dir = *next & ~kSubdirectoryBit;
    want = std::nullopt;
  }
  const auto leaf = directory_entry(image, base, room, dir, std::nullopt);
  if (!leaf || (*leaf & kSubdirectoryBit) || *leaf > room || room - *leaf < 8) return std::nullopt;
  const auto data_rva = image.u32(base + *leaf);
  const auto data_size = image.u32(base + *leaf + 4);
  if (!data_rva || !data_size || *data_size > kMaxVersionResource) return std::nullopt;
  const auto data = rva_to_offset(h->sections, *data_rva);
  if (!data || data->second < *data_size) return std::nullopt;
  std::string block;
  if (!image.bytes(data->first, *data_size, block)) return std::nullopt;
  return parse_version_block(block);
}

}  // namespace

std::optional<FileVersion> read_file_version(const std::string& host_path) {
  const int fd = ::open(host_path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return std::nullopt;
  struct stat st {};
  std::optional<FileVersion> v;
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode))
    v = read_version(ImageReader(fd, static_cast<std::uint64_t>(st.st_size)));
  ::close(fd);
  return v;
}

}  // namespace plat::winprefix
