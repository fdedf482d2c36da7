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
  // Every byte but the unreserved ones escaped: a '?', '#' or '%' in the
  // name must not end it or add options (a file on disk, say).
  constexpr std::string_view kHexDigits = "0123456789ABCDEF";
  std::string uri = "file:";
  for (const char c : path) {
    const auto byte = static_cast<unsigned char>(c);
    const bool unreserved = (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') ||
                            (byte >= '0' && byte <= '9') || c == '-' || c == '.' || c == '_' ||
                            c == '~';
    if (unreserved) {
      uri += c;
    } else {
      uri += '%';
      uri += kHexDigits[byte >> 4];
      uri += kHexDigits[byte & 0x0F];
    }
  }
  return uri + "?mode=memory&cache=shared";
}

}  // namespace sonquet::platform::emulated
