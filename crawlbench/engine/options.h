// COptions: the crawler's settings, and their file "options.dat"; the
// history files of the combo boxes ("url.dat", "findsite.dat",
// "findfile.dat").
//
// Both files are binary, little-endian. A string is a length and that many
// bytes: one length byte below 255; else 255 and a 16-bit length below
// 65534; else 255, 65535 and a 32-bit length.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace crawlbench {

inline constexpr std::int32_t kOptionsVersion = 2;
inline constexpr const char* kOptionsFile = "options.dat";
inline constexpr const char* kUrlHistoryFile = "url.dat";
inline constexpr const char* kFindSiteHistoryFile = "findsite.dat";
inline constexpr const char* kFindFileHistoryFile = "findfile.dat";
// Entries read from a history file, whatever its count says.
inline constexpr std::size_t kHistoryEntries = 5;

enum CheckLengthMode : unsigned char { kCheckNever = 0, kCheckWhenFound = 1, kCheckWhenDownloaded = 2 };

struct COptions {
  std::int32_t download_threads = 2;
  unsigned char check_length = kCheckNever;
  std::int32_t local_follow_max = 0;
  std::int32_t auto_download = 0;  // always 0
  std::int32_t history_depth = 5;  // stored only
  std::string exclude_masks;
  unsigned char auto_follow = 0;
  std::int32_t connection_timeout = 5;  // seconds; stored only
  std::string download_directory = "dl/";
  std::int32_t external_follow_max = 100;
  std::int32_t external_max_depth = 2;
  std::string include_extensions = "EXE;ZIP;QT;MOV;JPG;GIF;AVI";
  unsigned char follow_parent = 0;
  std::int32_t max_size = 100000;
  std::int32_t min_size = 10000;

  bool operator==(const COptions&) const = default;
};

// The file's bytes for these options.
std::string EncodeOptions(const COptions& options);
// Decodes a whole file. False (out untouched) for another version than 2, a
// short file or a string running past the end.
bool DecodeOptions(const std::string& bytes, COptions& out);

// Loads the options from path. A missing file gives the defaults and is not
// created; an unreadable, short or foreign file gives the defaults too.
// Returns true when the file was read.
bool LoadOptions(const std::string& path, COptions& out);
// Creates or truncates the file and writes every field; false on a write
// error (the old file is then left as it was).
bool SaveOptions(const std::string& path, const COptions& options);

// History: a 32-bit count, then the strings, most recent first. Load gives
// at most kHistoryEntries entries; a file cut short gives the entries read
// whole before the cut; a missing file gives none.
std::vector<std::string> DecodeHistory(const std::string& bytes);
std::vector<std::string> LoadHistory(const std::string& path);
// Writes text first, then every entry that differs from it, in order.
std::string EncodeHistory(const std::string& text, const std::vector<std::string>& entries);
bool SaveHistory(const std::string& path, const std::string& text, const std::vector<std::string>& entries);

}  // namespace crawlbench
