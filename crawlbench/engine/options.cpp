/*
 * Encodes, decodes, loads and saves the options and history files in the little-endian layout the
 * header describes. PutInt and PutString append fields, and Reader walks the bytes with a
 * position, failing any read past the end so that a short file stops decoding cleanly. Decoding
 * fills a local copy and assigns it only on success. auto_download is forced to 0 on both load and
 * save.
 */
#include "crawlbench/engine/options.h"

#include <cstdio>
#include <fstream>
#include <iterator>

#include "platform/whole_file.h"

namespace crawlbench {

namespace {

void PutInt(std::string& out, std::uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

void PutString(std::string& out, const std::string& s) {
  std::size_t n = s.size();
  // Lengths 0 to 254 take one byte, so a first byte of 255 always means a longer form follows; 300
  // is written as 255, 44, 1.
  if (n < 255) {
    PutInt(out, static_cast<std::uint32_t>(n), 1);
  } else if (n < 65534) {
    PutInt(out, 255, 1);
    PutInt(out, static_cast<std::uint32_t>(n), 2);
  } else {
    PutInt(out, 255, 1);
    PutInt(out, 65535, 2);
    PutInt(out, static_cast<std::uint32_t>(n), 4);
  }
  out += s;
}

// Reads fields from a file's bytes; every read fails once the bytes run out.
class Reader {
 public:
  explicit Reader(const std::string& bytes) : b_(bytes) {}
  bool Int(std::uint32_t& v, int bytes) {
    // pos_ never passes b_.size(), so the difference cannot wrap.
    if (b_.size() - pos_ < static_cast<std::size_t>(bytes)) return false;
    v = 0;
    for (int i = 0; i < bytes; ++i)
      v |= static_cast<std::uint32_t>(static_cast<unsigned char>(b_[pos_ + i])) << (8 * i);
    pos_ += static_cast<std::size_t>(bytes);
    return true;
  }
  bool I32(std::int32_t& v) {
    std::uint32_t u;
    if (!Int(u, 4)) return false;
    v = static_cast<std::int32_t>(u);
    return true;
  }
  bool Byte(unsigned char& v) {
    std::uint32_t u;
    if (!Int(u, 1)) return false;
    v = static_cast<unsigned char>(u);
    return true;
  }
  bool String(std::string& s) {
    std::uint32_t n;
    if (!Int(n, 1)) return false;
    if (n == 255) {
      if (!Int(n, 2)) return false;
      if (n == 65535 && !Int(n, 4)) return false;
    }
    // A length running past the end fails here instead of reading beyond the bytes.
    if (b_.size() - pos_ < n) return false;
    s.assign(b_, pos_, n);
    pos_ += n;
    return true;
  }

 private:
  // A reference: the bytes must outlive the Reader.
  const std::string& b_;
  std::size_t pos_ = 0;
};

bool ReadFile(const std::string& path, std::string& out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  // An empty file gives true and no bytes; DecodeOptions then fails on the version.
  return !in.bad();
}

}  // namespace

std::string EncodeOptions(const COptions& o) {
  std::string out;
  // The file layout is this order, not the struct's; DecodeOptions reads in exactly this order.
  PutInt(out, static_cast<std::uint32_t>(kOptionsVersion), 4);
  PutInt(out, o.follow_parent, 1);
  PutInt(out, static_cast<std::uint32_t>(o.external_max_depth), 4);
  PutInt(out, static_cast<std::uint32_t>(o.external_follow_max), 4);
  PutInt(out, static_cast<std::uint32_t>(o.max_size), 4);
  PutInt(out, static_cast<std::uint32_t>(o.min_size), 4);
  PutString(out, o.include_extensions);
  PutString(out, o.download_directory);
  PutInt(out, static_cast<std::uint32_t>(o.connection_timeout), 4);
  PutInt(out, o.auto_follow, 1);
  PutString(out, o.exclude_masks);
  PutInt(out, static_cast<std::uint32_t>(o.history_depth), 4);
  PutInt(out, static_cast<std::uint32_t>(o.auto_download), 4);
  PutInt(out, static_cast<std::uint32_t>(o.local_follow_max), 4);
  PutInt(out, o.check_length, 1);
  PutInt(out, static_cast<std::uint32_t>(o.download_threads), 4);
  return out;
}

bool DecodeOptions(const std::string& bytes, COptions& out) {
  Reader r(bytes);
  COptions o;
  std::int32_t version = 0;
  if (!r.I32(version) || version != kOptionsVersion) return false;
  bool ok = r.Byte(o.follow_parent) && r.I32(o.external_max_depth) && r.I32(o.external_follow_max) &&
            r.I32(o.max_size) && r.I32(o.min_size) && r.String(o.include_extensions) &&
            r.String(o.download_directory) && r.I32(o.connection_timeout) && r.Byte(o.auto_follow) &&
            r.String(o.exclude_masks) && r.I32(o.history_depth) && r.I32(o.auto_download) &&
            r.I32(o.local_follow_max) && r.Byte(o.check_length) && r.I32(o.download_threads);
  if (!ok) return false;
  // Never taken from a file, whatever it held.
  o.auto_download = 0;
  out = o;
  return true;
}

bool LoadOptions(const std::string& path, COptions& out) {
  std::string bytes;
  COptions read;
  if (ReadFile(path, bytes) && DecodeOptions(bytes, read)) {
    out = read;
    return true;
  }
  // On any failure the caller gets the defaults, not partly read values.
  out = COptions{};
  return false;
}

bool SaveOptions(const std::string& path, const COptions& options) {
  COptions o = options;
  o.auto_download = 0;
  int error = 0;
  return plat::write_whole_file(path, EncodeOptions(o), error);
}

std::vector<std::string> DecodeHistory(const std::string& bytes) {
  std::vector<std::string> entries;
  Reader r(bytes);
  std::uint32_t count = 0;
  if (!r.Int(count, 4)) return entries;
  // Stops at kHistoryEntries or at the first string cut short, keeping those read whole.
  for (std::uint32_t i = 0; i < count && entries.size() < kHistoryEntries; ++i) {
    std::string s;
    if (!r.String(s)) break;
    entries.push_back(std::move(s));
  }
  return entries;
}

std::vector<std::string> LoadHistory(const std::string& path) {
  std::string bytes;
  if (!ReadFile(path, bytes)) return {};
  return DecodeHistory(bytes);
}

std::string EncodeHistory(const std::string& text, const std::vector<std::string>& entries) {
  std::string body;
  // text is counted and written first, and every copy of it in entries is skipped: text b with
  // entries a, b, c gives a count of 3 and the strings b, a, c.
  std::uint32_t count = 1;
  PutString(body, text);
  for (const std::string& e : entries) {
    if (e == text) continue;
    PutString(body, e);
    ++count;
  }
  std::string out;
  // The count is known only after the body is built, so it is written separately and put in front.
  PutInt(out, count, 4);
  return out + body;
}

bool SaveHistory(const std::string& path, const std::string& text, const std::vector<std::string>& entries) {
  int error = 0;
  return plat::write_whole_file(path, EncodeHistory(text, entries), error);
}

}  // namespace crawlbench
