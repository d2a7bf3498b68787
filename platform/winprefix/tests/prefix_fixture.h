// Helpers the prefix tests share: a prefix opened in a test folder, and a
// file's bytes written or read whole.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <optional>
#include <string>

#include "platform/winprefix/winprefix.h"

namespace prefix_test {

// The prefix at root, opened (and made) for a test; a failure to open
// fails the test.
inline plat::winprefix::Prefix open_prefix(const std::string& root) {
  int error = 0;
  std::optional<plat::winprefix::Prefix> p = plat::winprefix::Prefix::open(root, error);
  EXPECT_TRUE(p.has_value()) << error;
  return *p;
}

inline void write_text(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

inline std::string read_text(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace prefix_test
