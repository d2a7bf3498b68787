// Every test of this binary runs in a fresh temporary folder as its working
// directory, so nothing the crawler writes by a relative name ("cbench.log",
// "dl/", "options.dat") can ever land in the checkout or the build tree.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "testing/temp_dir.h"

namespace {

class TempWorkingDirectory : public ::testing::Environment {
 public:
  void SetUp() override {
    previous_ = std::filesystem::current_path();
    dir_ = std::make_unique<fixture::TempDir>();
    ASSERT_FALSE(dir_->path().empty());
    std::filesystem::current_path(dir_->path());
  }
  void TearDown() override {
    std::error_code ec;
    std::filesystem::current_path(previous_, ec);
    dir_.reset();
  }

 private:
  std::filesystem::path previous_;
  std::unique_ptr<fixture::TempDir> dir_;
};

[[maybe_unused]] ::testing::Environment* const kTempWorkingDirectory = ::testing::AddGlobalTestEnvironment(
    new TempWorkingDirectory);

}  // namespace
