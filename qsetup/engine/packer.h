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
// name. A path given is followed when it is a symlink; below it a symlink
// to a file packs the file, and a symlink to a folder (or a folder met
// again inside itself) is skipped with a line in warnings. False with a
// message for a path that cannot be read, for two inputs that would get
// the same name, or for a name the installer refuses or would change (one
// holding "\" or ":"), the message naming the file and the reason.
bool CollectInputs(const std::vector<std::string>& paths, std::vector<PackInput>& out, std::string& error);
bool CollectInputs(const std::vector<std::string>& paths, std::vector<PackInput>& out, std::string& error,
                   std::vector<std::string>* warnings);

// Writes an archive into a file open for reading and writing, from its
// current offset, entry by entry: each file is read, compressed and
// written in blocks, so only about 1 MiB of it is held at a time. Entries
// are written plain, each header completed once its data is written;
// Finish then scrambles the body in place while the check value runs
// over it, and appends the check value. Call sequence:
//   ArchiveWriter w(fd, key); w.AddFile(...) or w.Add(...) each; w.Finish();
class ArchiveWriter {
 public:
  ArchiveWriter(int fd, const char* key);
  // Appends the entry of `size` bytes read from in_fd; `stored` gets its
  // compressed size. False for what AppendEntry refuses (nothing written
  // then), or when in_fd gives fewer bytes or writing failed (errno tells
  // why; the archive is then incomplete).
  bool AddFile(const std::string& name, std::uint32_t dos_time, std::uint32_t attributes, int in_fd, std::uint64_t size,
               std::uint8_t mode, unsigned dict_size, std::size_t* stored = nullptr);
  // The same from memory.
  bool Add(const std::string& name, std::uint32_t dos_time, std::uint32_t attributes, const void* data,
           std::size_t size, std::uint8_t mode, unsigned dict_size, std::size_t* stored = nullptr);
  // Scrambles the body and appends the check value; false when reading or
  // writing failed.
  bool Finish();
  // Archive bytes written so far.
  std::uint64_t size() const { return written_; }

 private:
  bool AddStream(const std::string& name, std::uint32_t dos_time, std::uint32_t attributes, std::uint64_t size,
                 std::uint8_t mode, unsigned dict_size, const ImplodeSource& read, std::size_t* stored);
  int fd_;
  std::uint32_t seed_;  // scrambling state at the start of the body
  std::int64_t start_;  // file offset of the body
  std::uint64_t written_ = 0;
};

// Copies the installer program stub_path to fd and appends the marker, in
// blocks. False with a message when stub cannot be read, already carries a
// marker, or writing failed.
bool WriteInstallerHead(const std::string& stub_path, int fd, std::string& error);

// The installer: the program image of stub, the marker, then the archive.
// False with a message when stub cannot be read or already carries a marker.
bool BuildInstaller(const std::string& stub_path, const std::vector<std::uint8_t>& archive,
                    std::vector<std::uint8_t>& out, std::string& error);

}  // namespace qsetup
