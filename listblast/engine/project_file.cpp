/*
 * Converts a ProjectData to and from a flat run of 91 length-prefixed texts. ProjectTexts and
 * ProjectFromTexts fix the text order, and AppendText and ReadText each handle one prefix.
 * EncodeProject and DecodeProject chain them, and ReadProjectFile adds file access and, on damage,
 * a partial project built from the defaults.
 */
#include "listblast/engine/project_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

#include <sys/stat.h>
#include <unistd.h>

#include "platform/whole_file.h"

namespace listblast {

namespace {

// A first byte of 255 means a 16-bit length follows, so one-byte lengths stop at 254.
constexpr unsigned char kLongLength = 0xFF;
// A 16-bit length of 65535 means a 32-bit length follows.
constexpr std::uint16_t kVeryLongLength = 0xFFFF;
constexpr std::size_t kShortLimit = 255;     // lengths below fit one byte
constexpr std::size_t kMediumLimit = 65534;  // lengths below fit 16 bits

// Slot texts relative to 11 + 16k: keyword 1, keyword 10, keywords 2..9,
// password, URL, title, username, category, description.
enum SlotText { kKw1 = 0, kKw10 = 1, kKw2 = 2, kPassword = 10, kUrl, kTitle, kUsername, kCategory, kDescription };

std::string CategoryText(int c) { return std::to_string(c); }

// Only one or two digits with a value below 14 count: "7" gives 7, while "14", "-1", "007" and ""
// all give the default 1.
int ParseCategory(const std::string& s) {
  if (s.empty() || s.size() > 2) return kDefaultCategory;
  int v = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return kDefaultCategory;
    v = v * 10 + (c - '0');
  }
  return v < kCategoryCount ? v : kDefaultCategory;
}

}  // namespace

// Eleven personal texts come first, then sixteen per slot: 11 + 5 * 16 = 91.
std::vector<std::string> ProjectTexts(const ProjectData& p) {
  std::vector<std::string> t;
  t.reserve(kProjectTextCount);
  const PersProp& pp = p.pers;
  for (const std::string* s : {&pp.city, &pp.company, &pp.country, &pp.email, &pp.fax, &pp.first, &pp.last, &pp.state,
                               &pp.tel, &pp.zip, &pp.address})
    t.push_back(*s);
  for (const CURLSheet& slot : p.slots) {
    const CURLProp& s = slot.prop;
    t.push_back(s.keywords[0]);
    t.push_back(s.keywords[9]);
    for (int k = 1; k <= 8; ++k) t.push_back(s.keywords[static_cast<std::size_t>(k)]);
    t.push_back(s.password);
    t.push_back(UrlIsEmpty(s.url) ? std::string() : s.url);
    t.push_back(s.title);
    t.push_back(s.username);
    t.push_back(CategoryText(slot.desc.category));
    t.push_back(slot.desc.description);
  }
  return t;
}

ProjectData ProjectFromTexts(const std::vector<std::string>& t) {
  ProjectData p;
  // Too few texts give a default ProjectData, whose company is empty rather than NewProject's.
  if (t.size() < static_cast<std::size_t>(kProjectTextCount)) return p;
  PersProp& pp = p.pers;
  std::size_t i = 0;
  for (std::string* s : {&pp.city, &pp.company, &pp.country, &pp.email, &pp.fax, &pp.first, &pp.last, &pp.state,
                         &pp.tel, &pp.zip, &pp.address})
    *s = t[i++];
  for (CURLSheet& slot : p.slots) {
    CURLProp& s = slot.prop;
    // base points at the slot's first text. Slot 2 starts at 11 + 16 = 27, so its URL (offset 11)
    // is text 38, and keywords[k] for k from 1 to 8 sits at offset k + 1.
    const std::string* base = &t[i];
    s.keywords[0] = base[kKw1];
    s.keywords[9] = base[kKw10];
    for (int k = 1; k <= 8; ++k) s.keywords[static_cast<std::size_t>(k)] = base[kKw2 + k - 1];
    s.password = base[kPassword];
    s.url = base[kUrl];
    s.title = base[kTitle];
    s.username = base[kUsername];
    slot.desc.category = ParseCategory(base[kCategory]);
    slot.desc.description = base[kDescription];
    slot.in_use = !s.url.empty();
    i += kSlotTextCount;
  }
  return p;
}

void AppendText(std::string& out, const std::string& text) {
  std::size_t n = text.size();
  auto put16 = [&](std::uint16_t v) {
    out += static_cast<char>(v & 0xFF);
    out += static_cast<char>(v >> 8);
  };
  // Example: length 300 (0x12C) is written as FF 2C 01, and 70000 as FF FF FF followed by 70 11 01
  // 00.
  if (n < kShortLimit) {
    out += static_cast<char>(n);
  } else if (n < kMediumLimit) {
    out += static_cast<char>(kLongLength);
    put16(static_cast<std::uint16_t>(n));
  } else {
    out += static_cast<char>(kLongLength);
    put16(kVeryLongLength);
    std::uint32_t v = static_cast<std::uint32_t>(n);
    for (int b = 0; b < 4; ++b) out += static_cast<char>((v >> (8 * b)) & 0xFF);
  }
  out += text;
}

bool ReadText(const std::string& bytes, std::size_t& pos_io, std::string& text) {
  // Works on a copy of the position and stores it only on success, so a failed read leaves pos_io
  // at the text's start. Non-minimal prefixes are accepted: FF 05 00 reads five bytes.
  std::size_t pos = pos_io;
  auto left = [&] { return bytes.size() - pos; };
  auto byte = [&](std::size_t i) { return static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[i])); };
  if (left() < 1) return false;
  std::uint64_t n = byte(pos++);
  if (n == kLongLength) {
    if (left() < 2) return false;
    n = byte(pos) | (byte(pos + 1) << 8);
    pos += 2;
    if (n == kVeryLongLength) {
      if (left() < 4) return false;
      n = byte(pos) | (byte(pos + 1) << 8) | (byte(pos + 2) << 16) | (static_cast<std::uint64_t>(byte(pos + 3)) << 24);
      pos += 4;
    }
  }
  // n is 64-bit and is compared with what is left, so no length, however large, reads past the
  // end.
  if (n > left()) return false;
  text.assign(bytes, pos, static_cast<std::size_t>(n));
  pos_io = pos + static_cast<std::size_t>(n);
  return true;
}

std::string EncodeProject(const ProjectData& project) {
  std::string out;
  for (const std::string& t : ProjectTexts(project)) AppendText(out, t);
  return out;
}

bool DecodeProject(const std::string& bytes, ProjectData& out, std::string& error) {
  std::vector<std::string> texts;
  texts.reserve(kProjectTextCount);
  std::size_t pos = 0;
  for (int i = 0; i < kProjectTextCount; ++i) {
    std::string t;
    if (!ReadText(bytes, pos, t)) {
      // ReadText does not move pos on failure, so pos at the end means nothing of text i+1 is
      // there; otherwise its prefix or its text is cut.
      error = pos >= bytes.size() ? "The project file ends too early (text " + std::to_string(i + 1) + " of " +
                                        std::to_string(kProjectTextCount) + " is missing)."
                                  : "The project file is damaged: the length of text " + std::to_string(i + 1) +
                                        " runs past the end of the file.";
      return false;
    }
    texts.push_back(std::move(t));
  }
  out = ProjectFromTexts(texts);
  return true;
}

// Starts from a new project's 91 texts (company "My Company", categories "1") and overwrites them
// in order up to the first unreadable text. A file with 20 whole texts keeps the personal data and
// slot 1's first nine texts.
ProjectData DecodeProjectPartly(const std::string& bytes) {
  ProjectData fresh;
  fresh.pers = PersProp::NewProject();
  std::vector<std::string> texts = ProjectTexts(fresh);
  std::size_t pos = 0;
  for (std::string& t : texts) {
    std::string read;
    if (!ReadText(bytes, pos, read)) break;
    t = std::move(read);
  }
  return ProjectFromTexts(texts);
}

ReadOutcome ReadProjectFile(const std::string& path, ProjectData& out, ProjectData& partly, std::string& error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = kMsgFileNotFound;
    return ReadOutcome::kNotFound;
  }
  std::ostringstream buf;
  buf << in.rdbuf();
  // A read error still yields a partial project, since decoding "" gives the new-project defaults.
  if (in.bad()) {
    error = "Error reading " + path;
    partly = DecodeProjectPartly("");
    return ReadOutcome::kDamaged;
  }
  std::string why;
  // out is written only when all 91 texts decode.
  if (!DecodeProject(buf.str(), out, why)) {
    error = "Error reading " + path + ": " + why;
    partly = DecodeProjectPartly(buf.str());
    return ReadOutcome::kDamaged;
  }
  return ReadOutcome::kRead;
}

bool ReadProjectFile(const std::string& path, ProjectData& out, std::string& error) {
  ProjectData partly;
  return ReadProjectFile(path, out, partly, error) == ReadOutcome::kRead;
}

bool WriteProjectFile(const std::string& path, const ProjectData& project, std::string& error) {
  int err = 0;
  if (plat::write_whole_file(path, EncodeProject(project), err)) return true;
  // The message carries the strerror text of the code that write_whole_file set.
  error = "Cannot create " + path + ": " + std::strerror(err);
  return false;
}

}  // namespace listblast
