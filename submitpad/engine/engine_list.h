// The engine list "spde.ini" and its backup "spdebk.ini".
//
// The list names nine search engines by line position only: for slot k
// (1..9), line 3k-2 is the caption of the engine's button, line 3k-1 its
// home page and line 3k its add-URL page, both addresses without the
// scheme; lines after 27 are kept in the file and not used. At every start
// the list is loaded with its line breaks made CR LF, that text is written
// to "spdebk.ini" (so the editor can go back to it), and the nine slots are
// read from it.
//
//   std::string error;
//   std::optional<EngineList> list = LoadEngineList(".", error);
//   if (!list) { ShowError(error); return; }           // the program ends
//   list->entries[0].name;      // "Google"
//   list->entries[0].add_url;   // "http://" + line 3
//
// The engine-list editor keeps its own copy of the text:
//
//   std::optional<std::string> text = LoadEditorText(".", error);
//   ... the user edits ...
//   SaveEditorText(".", text, error);                    // "spde.ini" replaced
//   LoadBackup(".", error);                              // "spdebk.ini"
#pragma once

#include <array>
#include <optional>
#include <string>

namespace submitpad {

inline constexpr const char* kEngineListFile = "spde.ini";
inline constexpr const char* kBackupFile = "spdebk.ini";
// Nine engines, three lines each: the window has a row of buttons for each.
inline constexpr int kSlotCount = 9;
inline constexpr int kLinesPerSlot = 3;
// Put in front of both addresses of a slot; also what an address holder
// holds before the list is read.
inline constexpr const char* kScheme = "http://";
// What "Save changes" says: the tool window keeps the list it read at start.
inline constexpr const char* kEditorSavedMessage = "spde.ini saved - exit and reload the program to take effect";

struct EngineEntry {
  std::string name;      // the engine button's caption
  std::string home_url;  // "http://" + line 3k-1
  std::string add_url;   // "http://" + line 3k
};
using EngineEntries = std::array<EngineEntry, kSlotCount>;

// The slots before the file is read: the engine buttons' first captions,
// both addresses "http://".
EngineEntries DefaultEntries();

// The nine slots read by position from a text whose line breaks are CR LF.
// A short text gives empty values: an empty caption, an address "http://".
EngineEntries ParseEngineList(const std::string& crlf_text);

struct EngineList {
  std::string text;  // the file as loaded, line breaks CR LF
  EngineEntries entries;
};

// `folder`/"spde.ini" loaded and normalised, written to `folder`/"spdebk.ini"
// and parsed. nullopt, with the standard message naming the file in
// `error`, when the list cannot be read or the backup cannot be written.
std::optional<EngineList> LoadEngineList(const std::string& folder, std::string& error);

// The editor's text: `folder`/"spde.ini" with CR LF breaks. nullopt (and the
// message) when it cannot be read.
std::optional<std::string> LoadEditorText(const std::string& folder, std::string& error);
// "Save changes": the editor's text written unchanged to `folder`/"spde.ini".
// False (and the message) when it cannot be written; the file is then as it
// was.
[[nodiscard]] bool SaveEditorText(const std::string& folder, const std::string& text, std::string& error);
// "Load backup": `folder`/"spdebk.ini" with CR LF breaks. nullopt (and the
// message) when it cannot be read.
std::optional<std::string> LoadBackup(const std::string& folder, std::string& error);

// `folder` + "/" + `name`, or `name` alone for the current folder ("" or ".").
std::string InFolder(const std::string& folder, const std::string& name);

}  // namespace submitpad
