// The data files' line grammar and how they are read and written.
//
// Every sitedock file is plain text, one record a line, lines ended by
// CR LF, read and written whole; fields inside a line are separated by
// "~". Marker lines ("id~", "main~", "x##~", "s##~") are found by
// containment: a line holds the marker anywhere, and its value is the rest
// of the line after the marker's first occurrence.
//
//   std::optional<Lines> stations = LoadLines(folder + "/stations.dat");
//   for (const std::string& line : *stations)
//     if (Contains(line, "main~")) categories.push_back(After(line, "main~"));
//   SortNoCase(categories);
//   if (!SaveLines(folder + "/favorites.dat", favourites)) ...   // old file kept
//
// A file is replaced whole: the bytes go to a temporary file in the same
// folder (created exclusively, under an unpredictable name), which is then
// renamed over the old one, so a crash or a failed write never leaves a
// torn file; the temporary file is removed when anything fails.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace sitedock {

using Lines = std::vector<std::string>;

// The line end written to every file.
inline constexpr const char* kCrLf = "\r\n";

// The text split into lines. CR LF ends a line; so do a lone LF or CR, as
// files edited by hand may have them. A last line without an end counts;
// no empty line follows a final line end.
Lines SplitLines(const std::string& text);
// Each line followed by CR LF.
std::string JoinLines(const Lines& lines);

// True when `marker` occurs in `line`.
bool Contains(const std::string& line, const std::string& marker);
// The rest of `line` after the first occurrence of `marker`; "" when the
// marker does not occur (or ends the line).
std::string After(const std::string& line, const std::string& marker);
// The text before the first "~" ("" when there is none or it leads).
std::string BeforeTilde(const std::string& text);
// Sorts alphabetically without regard to case (ASCII letters); lines that
// differ only in case keep their order.
void SortNoCase(Lines& lines);
// Case-insensitive ordering used by SortNoCase.
bool LessNoCase(const std::string& a, const std::string& b);

// The whole file as bytes; nullopt when it is missing or cannot be read.
std::optional<std::string> LoadBytes(const std::string& path);
// The file's lines; nullopt when it is missing or cannot be read.
std::optional<Lines> LoadLines(const std::string& path);

// Replaces `path` whole with `bytes` (temporary file, then rename). False
// when anything failed; the old file is then as it was.
[[nodiscard]] bool SaveBytes(const std::string& path, const std::string& bytes);
[[nodiscard]] bool SaveLines(const std::string& path, const Lines& lines);

// For tests: when set, a whole-file write of `path` stops after half its
// bytes with a write error, as a full disk would.
void SetWriteFaultForTests(std::function<bool(const std::string& path)> fail);

}  // namespace sitedock
