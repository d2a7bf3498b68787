// The installer's payload: the archive behind the marker in the installer's
// own file, and the reader that verifies it and expands every entry into
// the install folder.
//
// Installer file: program image, the 24-byte marker, then the archive.
// Archive: the scrambled body (entries back to back) and a plain 4-byte
// check value over the unscrambled body. Entry: 16-bit name length, name
// ("\" between folder levels), then 20 bytes (DOS time stamp, expanded size,
// attributes, compressed size, check value over the expanded bytes), then
// one implode stream. All integers little-endian.
#pragma once

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <string>

namespace qsetup {

// Stored in lower case so that this copy inside the program never matches;
// ArchiveMarker() gives the upper-case form made once at start-up.
inline constexpr char kMarkerStored[] = "<qzpak file begins here>";
inline constexpr std::size_t kMarkerLength = 24;
const std::string& ArchiveMarker();

inline constexpr std::size_t kCopyBlock = 65536;  // search and copy blocks
inline constexpr char kWorkFileName[] = "tempfile.$$$";
inline constexpr char kDefaultArchiveExtension[] = ".qzp";
inline constexpr std::size_t kEntryFixedSize = 20;  // the fields behind the name
inline constexpr std::size_t kCheckValueSize = 4;
// An entry smaller than this cannot stand before the check value.
inline constexpr std::size_t kMinEntryRoom = 5;

// The key the installer's payload is scrambled with (the packer's default).
inline constexpr char kInstallerKey[] = "Topicor Setup 1.0 / qzpak";

// Windows attribute bits stored with each entry.
inline constexpr std::uint32_t kAttrReadOnly = 0x01;
inline constexpr std::uint32_t kAttrHidden = 0x02;
inline constexpr std::uint32_t kAttrSystem = 0x04;
inline constexpr std::uint32_t kAttrArchive = 0x20;

// Results of ExpandArchive. Files expanded before a failing entry stay.
inline constexpr int kExpandOk = 0;
inline constexpr int kExpandNoArchive = -1;  // no path, or it cannot be opened
// No folder given; an output file (or a folder level of its name) cannot be
// created, or a level of the name below the destination is a symlink.
inline constexpr int kExpandNoOutput = -2;
// A read or write failed: in the unscramble pass (which would otherwise
// look like a damaged archive), or while an entry was decoded.
inline constexpr int kExpandFileError = -3;
inline constexpr int kExpandBadArchive = -5;  // archive check value does not match
// An entry's sizes, check value or stream are wrong, or its header (name
// and fixed fields) runs past the end of the body.
inline constexpr int kExpandBadEntry = -6;
// An entry name is empty, holds a zero byte, or would leave the
// destination folder (absolute, a drive letter or ":", a ".." level).
inline constexpr int kExpandUnsafeName = -7;
// An entry would replace the archive being read, or the file it was
// copied from (an archive lying in the destination folder).
inline constexpr int kExpandReplacesArchive = -8;
const char* ExpandResultText(int result);

// Progress: full path of the file being written, percent 0..100.
using ProgressFn = void (*)(const char* file, int percent);
// The message pump of the installer's windows; false keeps the progress window.
using PumpFn = void (*)(bool close_progress);

// The archive reader: verifies archive_path, expands it below dest, and
// deletes the archive file on every outcome. key and progress may be null;
// a null or empty archive_path gives -1, a null or empty dest -2. Folder
// levels of entry names are created below dest and never followed through
// a symlink; nothing is written before the archive check value holds.
int ExpandArchive(const char* archive_path, const char* dest, const char* key, ProgressFn progress);

// `qsetup expand`: the same for an archive the user keeps. The archive
// (completed as ExpandArchive does) is opened first, so one that cannot be
// opened gives -1 (errno tells why) and creates nothing. Then dest and its missing parents
// are created (-2 on failure), the archive is copied into "tempfile.$$$"
// in dest (-2 when the work file cannot be made, -3 when copying fails,
// -8 when the archive is that work file) and expanded there; the work
// file is gone afterwards and the archive is left as it was: an entry
// that would replace it gives -8.
int ExpandArchiveCopy(const char* archive_path, const char* dest, const char* key, ProgressFn progress);

// Copies the archive behind the marker in the running installer's own file
// to "tempfile.$$$" in install_folder and expands it there with the
// installer's key. True only when every entry was expanded and verified.
// The work file is never opened through a link nor as anything but a plain
// file of its own; when it cannot be made so, the result is false and the
// reader does not run.
bool ExtractPayload(const char* install_folder, PumpFn pump);

// The same from any installer file; a null progress calls only the pump.
bool ExtractPayloadFrom(const char* installer_path, const char* install_folder, PumpFn pump,
                        ProgressFn progress = nullptr, const char* key = kInstallerKey);

// Marker search over an open file: the offset just behind the first marker,
// 0 when there is none. False when reading failed.
bool FindArchiveOffset(int fd, PumpFn pump, std::uint64_t& offset);

// Entry names: true when name stays below the destination folder (not
// empty, not absolute, no ":", no ".." level, no zero byte).
bool EntryNameIsSafe(const std::string& name);

// MS-DOS time stamps (high word date, low word time) in local time.
bool DosTimeToUnix(std::uint32_t dos, std::time_t& out);
std::uint32_t UnixToDosTime(std::time_t t);

// Writes all n bytes to fd, again after an interruption; false (errno
// set) when writing failed.
bool WriteFull(int fd, const void* buf, std::size_t n);

}  // namespace qsetup
