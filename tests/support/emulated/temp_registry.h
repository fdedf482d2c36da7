#pragma once
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include "scoped_environment.h"

namespace sonquet::test {

// Points the emulated registry at a fresh store in a temporary folder of its
// own for the lifetime of the fixture; the folder goes with it.
class TempRegistry {
 public:
  // `store`: where the store file goes, relative to the folder; folders on
  // the way are left for the registry to make.
  explicit TempRegistry(const std::filesystem::path& store = "registry.sqlite3")
      : folder_(MakeFolder()),
        path_(folder_ / store),
        environment_("SONQUET_REGISTRY", path_.c_str()) {}
  ~TempRegistry() {
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }
  TempRegistry(const TempRegistry&) = delete;
  TempRegistry& operator=(const TempRegistry&) = delete;

  const std::filesystem::path& folder() const { return folder_; }
  const std::filesystem::path& path() const { return path_; }

 private:
  static std::filesystem::path MakeFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "sonquet-test-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) ADD_FAILURE() << "mkdtemp failed";
    return pattern;
  }

  std::filesystem::path folder_;
  std::filesystem::path path_;
  ScopedEnvironment environment_;
};

}  // namespace sonquet::test
