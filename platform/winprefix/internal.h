// Helpers shared by the prefix's source files: text comparison without
// regard to case, whole-file reading and writing, and the .ini reader and
// writer behind prefix.ini and the profile files.
//
//   IniFile ini = IniFile::parse(read_file(path).value_or(""));
//   ini.set("Version", "platform", "2");
//   bool ok = write_file_whole(path, ini.text("\n"));
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace plat::winprefix::detail {

// ASCII upper-casing, as the file system and registry fold names.
std::string upper(std::string text);
bool same_text(const std::string& a, const std::string& b);

// The whole file; nothing when it cannot be opened or read.
std::optional<std::string> read_file(const std::string& path);
// Replaces the file whole (temporary file, then rename); false on failure.
bool write_file_whole(const std::string& path, const std::string& bytes);
// Makes the folder and every missing folder above it; false on failure.
bool make_folders(const std::string& path);

// An .ini file as its lines, so that a rewrite keeps what it did not touch.
class IniFile {
 public:
  static IniFile parse(const std::string& text);
  // Every key=value of the section in file order (names compared without
  // regard to case).
  std::vector<std::pair<std::string, std::string>> section(const std::string& name) const;
  std::optional<std::string> get(const std::string& section, const std::string& key) const;
  // Sets the first key of that name in the section, else appends it to the
  // section, else appends the section.
  void set(const std::string& section, const std::string& key, const std::string& value);
  // Removes the section with its lines; false when it was not there.
  bool remove_section(const std::string& section);
  std::string text(const std::string& newline) const;

 private:
  // Index of the section's header line, or npos.
  std::size_t find_section(const std::string& name) const;
  std::size_t section_end(std::size_t header) const;
  std::vector<std::string> lines_;
};

}  // namespace plat::winprefix::detail
