// A fresh temporary folder for one test, removed with everything in it.
#pragma once

#include "testing/temp_dir.h"

namespace crawlbench::testing {

using TempDir = fixture::TempDir;

}  // namespace crawlbench::testing
