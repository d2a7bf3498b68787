// Scratch folders and whole-file reads for listblast's tests.
#pragma once

#include <fstream>
#include <sstream>
#include <string>

#include "testing/temp_dir.h"

namespace listblast::test {

using TempDir = fixture::TempDir;

// The file's bytes; empty when it cannot be read.
inline std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream b;
  b << in.rdbuf();
  return b.str();
}

}  // namespace listblast::test
