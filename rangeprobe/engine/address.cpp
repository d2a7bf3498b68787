#include "rangeprobe/engine/address.h"

#include <climits>

namespace rangeprobe {

std::string AddressCursor::Text() const {
  return std::to_string(part[0]) + "." + std::to_string(part[1]) + "." + std::to_string(part[2]) + "." +
         std::to_string(part[3]);
}

void AddressCursor::Add1(bool auto_add) {
  ++part[3];
  if (part[3] > kMaxPart && auto_add && part[2] < kMaxPart) {
    ++part[2];
    part[3] = 0;
  }
}

void AddressCursor::AnyNumber(std::mt19937& rng) {
  std::uniform_int_distribution<int> pick(0, kRandomParts - 1);
  for (int& p : part) p = pick(rng);
}

std::string ConversionError(const std::string& text) { return "'" + text + "' is not a valid integer value"; }

bool ReadStartField(const std::string& text, int& value, std::string& error) {
  if (text.empty()) {
    error = ConversionError(text);
    return false;
  }
  long long v = 0;
  for (char c : text) {
    if (c < '0' || c > '9') {
      error = ConversionError(text);
      return false;
    }
    v = v * 10 + (c - '0');
    if (v > INT_MAX) {  // as the platform's conversion: too large is no integer
      error = ConversionError(text);
      return false;
    }
  }
  value = v > kMaxPart ? kMaxPart : static_cast<int>(v);
  return true;
}

bool ReadStartAddress(const std::array<std::string, 4>& fields, AddressCursor& start, std::string& error) {
  AddressCursor read;
  for (std::size_t i = 0; i < 4; ++i)
    if (!ReadStartField(fields[i], read.part[i], error)) return false;
  start = read;
  return true;
}

std::array<std::string, 4> StartFieldsOf(const std::string& address, bool reset) {
  std::array<std::string, 4> parts;
  std::size_t start = 0;
  for (std::size_t i = 0; i < 4 && start <= address.size(); ++i) {
    std::size_t dot = address.find('.', start);
    if (dot == std::string::npos) dot = address.size();
    parts[i] = address.substr(start, dot - start);
    start = dot + 1;
  }
  if (reset) parts[3] = "1";
  return parts;
}

bool SplitDotted(const std::string& text, std::array<std::string, 4>& parts) {
  std::size_t start = 0;
  for (std::size_t i = 0; i < 4; ++i) {
    std::size_t dot = text.find('.', start);
    if (i == 3) {
      if (dot != std::string::npos) return false;
      parts[i] = text.substr(start);
    } else {
      if (dot == std::string::npos) return false;
      parts[i] = text.substr(start, dot - start);
      start = dot + 1;
    }
  }
  return true;
}

FillTable::FillTable() {
  fills_.resize(kFillStrings + 1);
  for (std::size_t i = 1; i <= kFillStrings; ++i) fills_[i] = std::string(i, ' ');
}

const std::string& FillTable::For(std::size_t length) const {
  if (length >= kHitColumn || kHitColumn - length > kFillStrings) return fills_[1];
  return fills_[kHitColumn - length];
}

std::string DisplayName(const std::string& name) {
  std::string out = name;
  for (char& c : out) {
    unsigned char u = static_cast<unsigned char>(c);
    if (u < 0x20 || u == 0x7F) c = '?';
  }
  return out;
}

std::string HitLine(const FillTable& fills, const std::string& address, const std::string& name) {
  return address + fills.For(address.size()) + DisplayName(name);
}

std::string HostNameOfHitLine(const std::string& line) {
  if (line.size() <= kHitColumn) return std::string();
  std::string name = line.substr(kHitColumn);
  std::size_t end = name.find_last_not_of(' ');
  name.erase(end == std::string::npos ? 0 : end + 1);
  return name;
}

}  // namespace rangeprobe
