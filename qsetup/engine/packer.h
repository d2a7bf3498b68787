// Building archives and installers: the packer's side of the payload format
// that ExpandArchive reads.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "qsetup/engine/implode.h"

namespace qsetup {

// One entry as it is stored: the fixed fields around given compressed data.
std::vector<std::uint8_t> EntryBytes(const std::string& name, std::uint32_t dos_time, std::uint32_t expanded_size,
                                     std::uint32_t attributes, const std::vector<std::uint8_t>& compressed,
                                     std::uint32_t check);

// Compresses data and appends its entry to body. False for a mode or
// dictionary size the format lacks, or a name or file too long for it.
bool AppendEntry(std::vector<std::uint8_t>& body, const std::string& name, std::uint32_t dos_time,
                 std::uint32_t attributes, const void* data, std::size_t size, std::uint8_t mode, unsigned dict_size,
                 ImplodeStats* stats = nullptr);

// The archive: body scrambled with key, followed by the check value over the
// unscrambled body.
std::vector<std::uint8_t> SealArchive(const std::vector<std::uint8_t>& body, const char* key);

// A file to pack: where it is and the name it gets in the archive.
struct PackInput {
  std::string path;
  std::string name;  // "\" between folder levels
  std::uint32_t dos_time = 0;
  std::uint32_t attributes = 0;
  std::uint64_t size = 0;
};

// Windows attributes for a file of this mode and base name: read-only when
// the owner may not write, hidden for names starting with ".", and the
// archive bit as every new file has it.
std::uint32_t AttributesFor(mode_t mode, const std::string& base_name);

// Files of paths in a stable order. A folder contributes every file below
// it, named relative to the folder itself; a file is named by its base
// name. False with a message for a path that cannot be read, for two
// inputs that would get the same name, or for a name the installer refuses.
bool CollectInputs(const std::vector<std::string>& paths, std::vector<PackInput>& out, std::string& error);

// The installer: the program image of stub, the marker, then the archive.
// False with a message when stub cannot be read or already carries a marker.
bool BuildInstaller(const std::string& stub_path, const std::vector<std::uint8_t>& archive,
                    std::vector<std::uint8_t>& out, std::string& error);

}  // namespace qsetup
