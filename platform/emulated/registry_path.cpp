#include "sonquet/platform/emulated/registry_path.h"

#include <cstdlib>
#include <string_view>

namespace sonquet::platform::emulated {
namespace {

constexpr std::string_view kFileInConfigDirectory = "/sonquet/registry.sqlite3";

std::string_view Environment(const char* name) {
  const char* value = std::getenv(name);
  return value == nullptr ? std::string_view() : std::string_view(value);
}

}  // namespace

std::optional<std::string> RegistryFilePath() {
  if (const auto explicitFile = Environment("SONQUET_REGISTRY"); !explicitFile.empty()) {
    return std::string(explicitFile);
  }
  // Relative values are invalid by the XDG rules and must be ignored.
  if (const auto configHome = Environment("XDG_CONFIG_HOME"); configHome.starts_with('/')) {
    return std::string(configHome) + std::string(kFileInConfigDirectory);
  }
  if (const auto home = Environment("HOME"); !home.empty()) {
    return std::string(home) + "/.config" + std::string(kFileInConfigDirectory);
  }
  return std::nullopt;
}

bool IsMemoryStore(std::string_view path) { return path.starts_with(kMemoryStorePrefix); }

std::string MemoryStoreUri(std::string_view path) {
  path.remove_prefix(kMemoryStorePrefix.size());
  return "file:" + std::string(path) + "?mode=memory&cache=shared";
}

}  // namespace sonquet::platform::emulated
