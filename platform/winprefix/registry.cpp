// The registry as system.reg: a REGEDIT4 export read whole, changed in
// memory and written whole again. Values of types this layer does not write
// (dword:, hex:) are kept as their text, so a rewrite loses nothing.
#include <cstddef>
#include <cstdio>

#include "platform/winprefix/internal.h"
#include "platform/winprefix/winprefix.h"

namespace plat::winprefix {

using detail::same_text;

namespace {

constexpr char kRegeditHeader[] = "REGEDIT4";
// hex(7): lines are wrapped before they grow past this, as regedit does.
constexpr std::size_t kHexLineWidth = 76;

const char* const kHives[] = {"HKEY_LOCAL_MACHINE", "HKEY_CURRENT_USER", "HKEY_CLASSES_ROOT", "HKEY_USERS",
                              "HKEY_CURRENT_CONFIG"};

enum class ValueKind { String, MultiString, Raw };

struct Value {
  std::string name;  // empty: the key's default value ("@")
  ValueKind kind = ValueKind::String;
  std::string text;                // String: the data; Raw: everything behind "="
  std::vector<std::string> multi;  // MultiString
};

struct Key {
  std::string name;
  std::vector<Value> values;
};

struct Hive {
  std::vector<Key> keys;
};

// True for a full key path: a known hive, no empty level, nothing that
// would break a "[...]" line.
bool valid_key(const std::string& key) {
  bool hive_ok = false;
  for (const char* hive : kHives) {
    const std::string h = hive;
    if (same_text(key.substr(0, h.size()), h) && (key.size() == h.size() || key[h.size()] == '\\')) hive_ok = true;
  }
  if (!hive_ok || key.back() == '\\' || key.find("\\\\") != std::string::npos) return false;
  for (const char c : key)
    if (c == '\0' || c == '\r' || c == '\n' || c == '[' || c == ']') return false;
  return true;
}

// ---- reading ----

// A quoted string starting at text[pos] == '"'; pos ends behind the closing
// quote. Nothing when it is not closed.
std::optional<std::string> read_quoted(const std::string& text, std::size_t& pos) {
  std::string out;
  for (std::size_t i = pos + 1; i < text.size(); ++i) {
    if (text[i] == '\\' && i + 1 < text.size()) {
      out += text[++i];
    } else if (text[i] == '"') {
      pos = i + 1;
      return out;
    } else {
      out += text[i];
    }
  }
  return std::nullopt;
}

// The bytes of a "xx,xx,..." list; nothing when a byte is malformed.
std::optional<std::string> read_hex_bytes(const std::string& list) {
  std::string bytes;
  std::string digits;
  auto flush = [&]() -> bool {
    if (digits.empty()) return true;
    if (digits.size() > 2) return false;
    unsigned v = 0;
    for (const char c : digits) {
      const int d = (c >= '0' && c <= '9')   ? c - '0'
                    : (c >= 'a' && c <= 'f') ? c - 'a' + 10
                    : (c >= 'A' && c <= 'F') ? c - 'A' + 10
                                             : -1;
      if (d < 0) return false;
      v = v * 16 + static_cast<unsigned>(d);
    }
    bytes += static_cast<char>(v);
    digits.clear();
    return true;
  };
  for (const char c : list) {
    if (c == ',') {
      if (!flush()) return std::nullopt;
    } else if (c != ' ' && c != '\t') {
      digits += c;
    }
  }
  if (!flush()) return std::nullopt;
  return bytes;
}

std::vector<std::string> split_multi(const std::string& bytes) {
  std::vector<std::string> out;
  std::size_t start = 0;
  while (start < bytes.size()) {
    const std::size_t zero = bytes.find('\0', start);
    const std::size_t end = zero == std::string::npos ? bytes.size() : zero;
    if (end == start) break;  // the empty string that ends the list
    out.push_back(bytes.substr(start, end - start));
    start = end + 1;
  }
  return out;
}

// Parses one value line (continuations already joined). False when it is
// not a value line.
bool parse_value(const std::string& line, Value& value) {
  std::size_t pos = 0;
  if (line[0] == '@') {
    pos = 1;
  } else {
    const std::optional<std::string> name = read_quoted(line, pos);
    if (!name) return false;
    value.name = *name;
  }
  if (pos >= line.size() || line[pos] != '=') return false;
  const std::string data = line.substr(pos + 1);
  if (!data.empty() && data[0] == '"') {
    std::size_t p = 0;
    const std::optional<std::string> text = read_quoted(data, p);
    if (!text) return false;
    value.kind = ValueKind::String;
    value.text = *text;
  } else if (data.rfind("hex(7):", 0) == 0 || data.rfind("hex(1):", 0) == 0) {
    std::optional<std::string> bytes = read_hex_bytes(data.substr(7));
    if (!bytes) return false;
    if (data[4] == '7') {
      value.kind = ValueKind::MultiString;
      value.multi = split_multi(*bytes);
    } else {
      while (!bytes->empty() && bytes->back() == '\0') bytes->pop_back();
      value.kind = ValueKind::String;
      value.text = *bytes;
    }
  } else {
    value.kind = ValueKind::Raw;
    value.text = data;
  }
  return true;
}

// Nothing when the text is not a REGEDIT4 file; an empty text is an empty
// registry.
std::optional<Hive> parse_hive(const std::string& text) {
  Hive hive;
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // A trailing "\" continues the line (wrapped hex lists).
    if (!lines.empty() && !lines.back().empty() && lines.back().back() == '\\' &&
        lines.back().find('=') != std::string::npos && lines.back()[0] != '[') {
      lines.back().pop_back();
      std::size_t first = line.find_first_not_of(" \t");
      lines.back() += first == std::string::npos ? "" : line.substr(first);
    } else {
      lines.push_back(line);
    }
    start = end + 1;
  }
  bool header_seen = false;
  for (const std::string& line : lines) {
    if (line.empty() || line[0] == ';') continue;
    if (!header_seen) {
      if (line != kRegeditHeader) return std::nullopt;
      header_seen = true;
      continue;
    }
    if (line[0] == '[') {
      if (line.back() != ']') return std::nullopt;
      hive.keys.push_back(Key{line.substr(1, line.size() - 2), {}});
      continue;
    }
    Value value;
    if (hive.keys.empty() || !parse_value(line, value)) return std::nullopt;
    hive.keys.back().values.push_back(value);
  }
  return hive;
}

// ---- writing ----

std::string quote(const std::string& text) {
  std::string out = "\"";
  for (const char c : text) {
    if (c == '\\' || c == '"') out += '\\';
    out += c;
  }
  return out + "\"";
}

// `prefix` (the value's name, "=" and "hex(N):") followed by "xx,xx,...",
// wrapped with ",\" and two blanks, as regedit does.
std::string hex_list(const std::string& prefix, const std::string& bytes) {
  std::string out = prefix;
  std::size_t line_length = out.size();
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    char byte[4];
    std::snprintf(byte, sizeof byte, "%02x", static_cast<unsigned char>(bytes[i]));
    const bool last = i + 1 == bytes.size();
    if (line_length + 3 > kHexLineWidth) {
      out += "\\\n  ";
      line_length = 2;
    }
    out += byte;
    line_length += 2;
    if (!last) {
      out += ',';
      ++line_length;
    }
  }
  return out;
}

bool printable(const std::string& text) {
  for (const char c : text)
    if (static_cast<unsigned char>(c) < 0x20) return false;
  return true;
}

std::string format_value(const Value& v) {
  std::string line = v.name.empty() ? "@" : quote(v.name);
  line += '=';
  switch (v.kind) {
    case ValueKind::String:
      // Text with control characters has no REGEDIT4 string form that reads
      // back the same: it goes as hex(1) bytes with their zero.
      line = printable(v.text) ? line + quote(v.text) : hex_list(line + "hex(1):", v.text + std::string(1, '\0'));
      break;
    case ValueKind::MultiString: {
      std::string bytes;
      for (const std::string& s : v.multi) bytes += s + std::string(1, '\0');
      bytes += '\0';
      line = hex_list(line + "hex(7):", bytes);
      break;
    }
    case ValueKind::Raw: line += v.text; break;
  }
  return line;
}

std::string format_hive(const Hive& hive) {
  std::string out = std::string(kRegeditHeader) + "\n\n";
  for (const Key& key : hive.keys) {
    out += "[" + key.name + "]\n";
    for (const Value& v : key.values) out += format_value(v) + "\n";
    out += "\n";
  }
  return out;
}

Key* find_key(Hive& hive, const std::string& name) {
  for (Key& k : hive.keys)
    if (same_text(k.name, name)) return &k;
  return nullptr;
}

const Value* find_value(const Hive& hive, const std::string& key, const std::string& name) {
  for (const Key& k : hive.keys) {
    if (!same_text(k.name, key)) continue;
    for (const Value& v : k.values)
      if (same_text(v.name, name)) return &v;
  }
  return nullptr;
}

std::optional<Hive> load(const std::string& root) {
  const std::optional<std::string> text = detail::read_file(root + "/" + kRegistryFile);
  if (!text) return Hive{};  // no file yet: an empty registry
  return parse_hive(*text);
}

// Applies `change` to the registry and writes it whole. False when the key
// is no full key path, the file is no registry file (it is left as it is
// rather than lost) or it cannot be written.
template <typename Change>
bool update(const std::string& root, const std::string& key, Change change) {
  if (!valid_key(key)) return false;
  std::optional<Hive> hive = load(root);
  if (!hive) return false;
  Key* k = find_key(*hive, key);
  if (k == nullptr) {
    hive->keys.push_back(Key{key, {}});
    k = &hive->keys.back();
  }
  change(*k);
  return detail::write_file_whole(root + "/" + kRegistryFile, format_hive(*hive));
}

void put_value(Key& key, Value value) {
  for (Value& v : key.values) {
    if (same_text(v.name, value.name)) {
      value.name = v.name;  // the first spelling of the name stays
      v = std::move(value);
      return;
    }
  }
  key.values.push_back(std::move(value));
}

}  // namespace

bool Prefix::create_key(const std::string& key) const {
  return update(root_, key, [](Key&) {});
}

bool Prefix::reg_set_string(const std::string& key, const std::string& name, const std::string& value) const {
  return update(root_, key, [&](Key& k) { put_value(k, Value{name, ValueKind::String, value, {}}); });
}

bool Prefix::reg_set_multi_string(const std::string& key, const std::string& name,
                                  const std::vector<std::string>& values) const {
  return update(root_, key, [&](Key& k) { put_value(k, Value{name, ValueKind::MultiString, "", values}); });
}

bool Prefix::reg_delete_value(const std::string& key, const std::string& name) const {
  std::optional<Hive> hive = load(root_);
  if (!hive) return false;
  Key* k = find_key(*hive, key);
  if (k == nullptr) return true;
  const std::size_t before = k->values.size();
  std::erase_if(k->values, [&](const Value& v) { return same_text(v.name, name); });
  if (k->values.size() == before) return true;
  return detail::write_file_whole(root_ + "/" + kRegistryFile, format_hive(*hive));
}

std::optional<std::string> Prefix::reg_get_string(const std::string& key, const std::string& name) const {
  const std::optional<Hive> hive = load(root_);
  if (!hive) return std::nullopt;
  const Value* v = find_value(*hive, key, name);
  if (v == nullptr || v->kind != ValueKind::String) return std::nullopt;
  return v->text;
}

std::optional<std::vector<std::string>> Prefix::reg_get_multi_string(const std::string& key,
                                                                     const std::string& name) const {
  const std::optional<Hive> hive = load(root_);
  if (!hive) return std::nullopt;
  const Value* v = find_value(*hive, key, name);
  if (v == nullptr || v->kind != ValueKind::MultiString) return std::nullopt;
  return v->multi;
}

bool Prefix::reg_key_exists(const std::string& key) const {
  const std::optional<Hive> hive = load(root_);
  if (!hive) return false;
  for (const Key& k : hive->keys)
    if (same_text(k.name, key) || same_text(k.name.substr(0, key.size() + 1), key + "\\")) return true;
  return false;
}

}  // namespace plat::winprefix
