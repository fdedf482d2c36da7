// Opens the settings store from any file: the bytes go to a file that
// SONQUET_REGISTRY names, then a module's settings are loaded as init does,
// one changed and all saved as quit does, and one read back. Whatever the
// file holds, the store must not crash; a failed write is a valid answer.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "fuzz_input.h"
#include "sonquet/settings/persistent_settings.h"
#include "sonquet/settings/settings_store.h"

namespace {

const std::string& StorePath() {
  static const std::string path = [] {
    const char* tmp = std::getenv("TMPDIR");
    std::string result = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") +
                         "/sonquet-settings-fuzz-" + std::to_string(getpid()) + ".sqlite3";
    setenv("SONQUET_REGISTRY", result.c_str(), 1);
    return result;
  }();
  return path;
}

void RemoveStoreFiles() {
  for (const char* suffix : {"", "-journal", "-wal", "-shm"}) std::remove((StorePath() + suffix).c_str());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  RemoveStoreFiles();
  if (FILE* file = std::fopen(StorePath().c_str(), "wb")) {
    if (size > 0) std::fwrite(data, 1, size, file);
    std::fclose(file);
  }
  FuzzInput input(data, size);
  sonquet::settings::SharedParams params;
  sonquet::settings::PersistentSettings settings;
  const auto group = input.Take<uint8_t>() % 2 == 0 ? sonquet::settings::SettingsGroup::kBassBoost
                                                    : sonquet::settings::SettingsGroup::kVariableFilters;
  settings.Load(group, params);
  params.gain = input.Take<int32_t>();
  (void)settings.Save(params);
  (void)sonquet::settings::ReadSetting(u"gain", 0);
  RemoveStoreFiles();
  return 0;
}
