// Site profiles (".spd") and the profile commands open, save and save as.
//
// A profile is seven texts, each followed by one CR, nothing else: first
// name, surname, e-mail, site title, site address without the scheme,
// keywords, description. Files made by other editors may end the fields
// with LF or CR LF; they read the same. There is no escaping: a line break
// inside a field shifts the fields after it when the file is read back.
//
// A ProfileSession is the state the commands share: the file of the latest
// "open" (where "save" writes, also after a "save as" elsewhere), the file
// label of the site-information dialog and the profile text buffer.
//
//   ProfileSession s;
//   s.Save(p, error);                       // SaveResult::NoFileOpened
//   std::optional<SiteProfile> p = s.Open("a.spd", error);
//   s.SaveAs("b.spd", *p, error);           // writes b.spd; label "b.spd"
//   s.Save(*p, error);                      // writes a.spd again
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>

#include "submitpad/engine/textfile.h"

namespace submitpad {

// The fields in file order.
enum class Field { FirstName, Surname, Email, Title, Url, Keywords, Description };
inline constexpr std::size_t kFieldCount = 7;

struct SiteProfile {
  std::array<std::string, kFieldCount> fields;
  std::string& operator[](Field f) { return fields[static_cast<std::size_t>(f)]; }
  const std::string& operator[](Field f) const { return fields[static_cast<std::size_t>(f)]; }
  bool operator==(const SiteProfile&) const = default;
};

// The commands' messages (the leading blanks are theirs).
inline constexpr const char* kNoFileOpened = "  no file opened";
inline constexpr const char* kFileSaved = "     file saved";
// The file label before any open or save as.
inline constexpr const char* kNoFileLabel = "(none or not saved)";

// The file dialogs: filters in "description|pattern||" form, the default
// extension, and the save dialog's first proposed name.
inline constexpr const char* kOpenFilter = "SubPad files (*.spd)|*.spd||";
inline constexpr const char* kSaveFilter = "SubPad (*.spd files)|*.spd||";
inline constexpr const char* kProfileExtension = "spd";
inline constexpr const char* kUntitledProfile = "untitled.spd";

// The seven fields, each followed by one CR.
std::string BuildProfileText(const SiteProfile& p);
// Seven values read by position, each up to the next CR, skipping `end`
// after it. A short text gives empty fields.
SiteProfile ReadProfileText(const std::string& text, LineEnd end);
// A file's bytes as "open" reads them: breaks made CR LF, then seven values.
SiteProfile ParseProfileFile(const std::string& bytes);

// The copy buttons' captions, in the tool window's column order.
inline constexpr const char* kCopyCaptions[] = {"name", "surname",      "e-mail",   "title",
                                                "url",  "http://+url ", "keywords", "description"};
// What the copy button `caption` puts on the clipboard: its field, or
// "http://" and the address for "http://+url " (also without its trailing
// blank). nullopt for a caption no copy button has.
std::optional<std::string> CopyText(const SiteProfile& p, const std::string& caption);

class ProfileSession {
 public:
  enum class SaveResult {
    NoFileOpened,  // nothing written; say kNoFileOpened
    Saved,         // say kFileSaved
    Failed,        // the error names the file
  };

  // "open" of `path`: it becomes the opened file whether or not it can be
  // read. The profile read from it, and the label set to `path`; nullopt
  // with the standard message in `error` when it cannot be read (label
  // and fields are then left as they were).
  std::optional<SiteProfile> Open(const std::string& path, std::string& error);
  // "save": `p` written to the opened file.
  SaveResult Save(const SiteProfile& p, std::string& error);
  // "save as" to `path`: written, the label set to `path`, and the fields
  // read back from the built text; the opened file does not change.
  // nullopt with the message when it cannot be written.
  std::optional<SiteProfile> SaveAs(const std::string& path, const SiteProfile& p, std::string& error);

  const std::string& opened_file() const { return opened_file_; }  // "" until an open
  const std::string& file_label() const { return file_label_; }
  const std::string& buffer() const { return buffer_; }  // the text last built or read
  // The name the save dialog proposes: "untitled.spd", then the file of
  // the latest save or save as.
  const std::string& save_dialog_name() const { return save_dialog_name_; }

 private:
  std::string opened_file_;
  std::string file_label_ = kNoFileLabel;
  std::string buffer_;
  std::string save_dialog_name_ = kUntitledProfile;
};

}  // namespace submitpad
