/*
 * Reads the nine-slot engine list and its backup. LoadNormalised reads a file whole and makes its
 * breaks CR LF, and ParseEngineList walks that text with ReadLine, three values per slot.
 * LoadEngineList chains read, backup write and parse; the editor functions read or write the same
 * files without parsing.
 */
#include "submitpad/engine/engine_list.h"

#include <cstddef>

#include "submitpad/engine/textfile.h"

namespace submitpad {

namespace {

// The engine buttons' captions before the list is read.
constexpr std::array<const char*, kSlotCount> kFirstCaptions{"Altavista", "Excite",   "HotBot",  "Infoseek", "Lycos",
                                                             "Planet S.", "Virgilio", "WebCraw", "Yahoo!"};

// A value and the CR LF after it.
std::string ReadLine(const std::string& text, std::size_t& pos) {
  // ReadValue stops on the CR and SkipLineEnd steps two characters over CR LF, so the text must
  // already be normalised.
  std::string value = ReadValue(text, pos);
  SkipLineEnd(text, pos, LineEnd::CrLf);
  return value;
}

std::optional<std::string> LoadNormalised(const std::string& path, std::string& error) {
  std::optional<std::string> bytes = ReadWholeFile(path, error);
  if (!bytes) return std::nullopt;
  return NormaliseLineBreaks(*bytes);
}

}  // namespace

std::string InFolder(const std::string& folder, const std::string& name) {
  // For example, "data/" and "data" both give "data/spde.ini", while "." gives "spde.ini".
  if (folder.empty() || folder == ".") return name;
  return folder.back() == '/' ? folder + name : folder + "/" + name;
}

EngineEntries DefaultEntries() {
  EngineEntries e;
  for (std::size_t k = 0; k < e.size(); ++k) e[k] = EngineEntry{kFirstCaptions[k], kScheme, kScheme};
  return e;
}

EngineEntries ParseEngineList(const std::string& crlf_text) {
  EngineEntries e;
  std::size_t pos = 0;
  for (EngineEntry& slot : e) {
    slot.name = ReadLine(crlf_text, pos);
    slot.home_url = kScheme + ReadLine(crlf_text, pos);
    slot.add_url = kScheme + ReadLine(crlf_text, pos);
  }
  return e;
}

std::optional<EngineList> LoadEngineList(const std::string& folder, std::string& error) {
  std::optional<std::string> text = LoadNormalised(InFolder(folder, kEngineListFile), error);
  if (!text) return std::nullopt;
  // The backup is written before parsing, and a failed backup write fails the whole load even
  // though the list itself was read.
  if (!WriteWholeFile(InFolder(folder, kBackupFile), *text, error)) return std::nullopt;
  return EngineList{*text, ParseEngineList(*text)};
}

std::optional<std::string> LoadEditorText(const std::string& folder, std::string& error) {
  return LoadNormalised(InFolder(folder, kEngineListFile), error);
}

bool SaveEditorText(const std::string& folder, const std::string& text, std::string& error) {
  return WriteWholeFile(InFolder(folder, kEngineListFile), text, error);
}

std::optional<std::string> LoadBackup(const std::string& folder, std::string& error) {
  return LoadNormalised(InFolder(folder, kBackupFile), error);
}

}  // namespace submitpad
