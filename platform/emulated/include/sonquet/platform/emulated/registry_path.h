#pragma once
#include <optional>
#include <string>

namespace sonquet::platform::emulated {

// The current user's store file: $SONQUET_REGISTRY, else
// $XDG_CONFIG_HOME/sonquet/registry.sqlite3, else
// $HOME/.config/sonquet/registry.sqlite3. Read from the environment on every
// call so a process (or a test) can switch stores. nullopt when none is set.
std::optional<std::string> RegistryFilePath();

}  // namespace sonquet::platform::emulated
