// The text files of submitpad: read whole, written whole, line breaks
// normalised, and values read by position up to the next CR.
//
// Every file the program keeps ("spde.ini", "spdebk.ini", profiles) is read
// in one go and replaced in one go: the bytes go to a new file beside the
// target (created exclusively under an unpredictable name) that is then
// renamed over it, so a failed write never leaves a torn file and a planted
// link is replaced rather than followed.
//
//   std::string error;
//   std::optional<std::string> text = ReadWholeFile("spde.ini", error);
//   if (!text) ShowError(error);                  // "Cannot open file ..."
//   std::string crlf = NormaliseLineBreaks(*text);
//   std::size_t p = 0;
//   std::string name = ReadValue(crlf, p);        // p now on the CR
//   SkipLineEnd(crlf, p, LineEnd::CrLf);
//   if (!WriteWholeFile("spdebk.ini", crlf, error)) ShowError(error);
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>

namespace submitpad {

inline constexpr char kCr = '\r';
inline constexpr char kLf = '\n';
inline constexpr const char* kCrLf = "\r\n";

// The whole file; nullopt when it cannot be opened or read, with `error`
// set to the platform's standard message naming the file
// ("Cannot open file \"PATH\". REASON").
std::optional<std::string> ReadWholeFile(const std::string& path, std::string& error);

// Replaces `path` with `bytes` (new file, then rename). False when the file
// cannot be made, written or renamed, with `error` set to the standard
// message ("Cannot create file \"PATH\". REASON"); the old file is then as
// it was and no temporary file stays.
[[nodiscard]] bool WriteWholeFile(const std::string& path, const std::string& bytes, std::string& error);

// Every line break (CR LF, a lone CR or a lone LF) as CR LF; a text that
// does not end with a break gets none added.
std::string NormaliseLineBreaks(const std::string& text);

// The characters from `pos` up to, not including, the next CR (or the end
// of the text); `pos` is left on that CR (or at the end). A position past
// the end reads "" and stays at the end.
std::string ReadValue(const std::string& text, std::size_t& pos);

// What follows a value: CR LF in a normalised text, a single CR in a
// profile text as the program builds it.
enum class LineEnd { CrLf, Cr };
// Moves `pos` past the line end's characters, never past the end of the
// text (a short file simply runs out).
void SkipLineEnd(const std::string& text, std::size_t& pos, LineEnd end);

// For tests: when set, a whole-file write of a path it answers true for
// fails after writing half the bytes, as a full disk would.
void SetWriteFaultForTests(std::function<bool(const std::string& path)> fail);

}  // namespace submitpad
