// Project files ("*.lbl"): 91 length-prefixed texts and nothing else. The
// personal information first (eleven texts), then sixteen texts for each of
// the five site slots. A length below 255 is one byte; 255..65533 is the
// byte 255 and a 16-bit little-endian length; longer texts have 255, the
// 16-bit value 65535 and a 32-bit little-endian length.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "listblast/engine/site_data.h"

namespace listblast {

inline constexpr int kProjectTextCount = 91;
inline constexpr int kPersonalTextCount = 11;
inline constexpr int kSlotTextCount = 16;
inline constexpr const char* kProjectExtension = "lbl";
inline constexpr const char* kUntitledProject = "Untitled.lbl";

struct ProjectData {
  PersProp pers;
  std::array<CURLSheet, kSiteSlots> slots;
  bool operator==(const ProjectData&) const = default;
};

// The 91 texts in file order, and back. Reading marks a slot in use when
// its URL is not empty; a category that is not a number 0..13 reads as the
// default category.
std::vector<std::string> ProjectTexts(const ProjectData& project);
ProjectData ProjectFromTexts(const std::vector<std::string>& texts);

// Length-prefixed texts.
void AppendText(std::string& out, const std::string& text);
// Reads one text at `pos`, advancing it; false (pos unchanged) when the
// bytes end before the prefix or the text does.
bool ReadText(const std::string& bytes, std::size_t& pos, std::string& text);

std::string EncodeProject(const ProjectData& project);
// False with a message when the bytes are too short or a length runs past
// the end; `out` is then untouched. Bytes after the 91st text are ignored.
bool DecodeProject(const std::string& bytes, ProjectData& out, std::string& error);

// What a damaged file gives when read as far as it goes: the texts before
// the break, the rest at their defaults (a new project's).
ProjectData DecodeProjectPartly(const std::string& bytes);

// Reads a project file. On any failure `out` is untouched and `error` says
// why ("Error:  File Not Found" when it cannot be opened).
bool ReadProjectFile(const std::string& path, ProjectData& out, std::string& error);
// The same, telling a damaged file from one that cannot be opened: on a
// damaged file `partly` holds DecodeProjectPartly's project.
enum class ReadOutcome { kRead, kNotFound, kDamaged };
ReadOutcome ReadProjectFile(const std::string& path, ProjectData& out, ProjectData& partly, std::string& error);
// Writes the project to a new file beside `path` (created exclusively,
// with an unpredictable name) and renames it over `path`, so a failed
// write never leaves a cut file behind. False with "Cannot create PATH:
// reason" or "Error writing PATH".
bool WriteProjectFile(const std::string& path, const ProjectData& project, std::string& error);

inline constexpr const char* kMsgFileNotFound = "Error:  File Not Found";

}  // namespace listblast
