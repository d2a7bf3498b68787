/*
 * Turns profiles into text and back, maps copy-button captions to field values, and keeps the
 * state of open, save and save as in ProfileSession. Each command builds or reads text with
 * BuildProfileText and ReadProfileText, then updates the opened file, label, buffer and proposed
 * save name.
 */
#include "submitpad/engine/profile.h"

#include <iterator>

#include "submitpad/engine/engine_list.h"

namespace submitpad {

std::string BuildProfileText(const SiteProfile& p) {
  std::string text;
  for (const std::string& f : p.fields) {
    text += f;
    text += kCr;
  }
  return text;
}

SiteProfile ReadProfileText(const std::string& text, LineEnd end) {
  SiteProfile p;
  std::size_t pos = 0;
  for (std::string& f : p.fields) {
    f = ReadValue(text, pos);
    SkipLineEnd(text, pos, end);
  }
  return p;
}

std::optional<std::string> CopyText(const SiteProfile& p, const std::string& caption) {
  static constexpr Field kCopied[] = {Field::FirstName, Field::Surname, Field::Email,    Field::Title,
                                      Field::Url,       Field::Url,     Field::Keywords, Field::Description};
  static_assert(std::size(kCopied) == std::size(kCopyCaptions));
  for (std::size_t i = 0; i < std::size(kCopyCaptions); ++i) {
    const std::string c = kCopyCaptions[i];
    const bool url_with_scheme = c.back() == ' ';
    if (caption != c && !(url_with_scheme && caption + " " == c)) continue;
    return url_with_scheme ? kScheme + p[kCopied[i]] : p[kCopied[i]];
  }
  return std::nullopt;
}

SiteProfile ParseProfileFile(const std::string& bytes) {
  return ReadProfileText(NormaliseLineBreaks(bytes), LineEnd::CrLf);
}

std::optional<SiteProfile> ProfileSession::Open(const std::string& path, std::string& error) {
  // Set before reading, so a failed open still sends later saves to this path.
  opened_file_ = path;
  std::optional<std::string> bytes = ReadWholeFile(path, error);
  if (!bytes) return std::nullopt;
  buffer_ = NormaliseLineBreaks(*bytes);
  file_label_ = path;
  return ReadProfileText(buffer_, LineEnd::CrLf);
}

ProfileSession::SaveResult ProfileSession::Save(const SiteProfile& p, std::string& error) {
  const std::string text = BuildProfileText(p);
  if (opened_file_.empty()) return SaveResult::NoFileOpened;
  // The buffer and proposed name change before the write, so they hold the new text and name even
  // when writing fails.
  buffer_ = text;
  save_dialog_name_ = opened_file_;
  return WriteWholeFile(opened_file_, text, error) ? SaveResult::Saved : SaveResult::Failed;
}

std::optional<SiteProfile> ProfileSession::SaveAs(const std::string& path, const SiteProfile& p, std::string& error) {
  const std::string text = BuildProfileText(p);
  buffer_ = text;
  save_dialog_name_ = path;
  if (!WriteWholeFile(path, text, error)) return std::nullopt;
  file_label_ = path;
  // The built text ends each field with a lone CR, so it is read back with LineEnd::Cr.
  return ReadProfileText(text, LineEnd::Cr);
}

}  // namespace submitpad
