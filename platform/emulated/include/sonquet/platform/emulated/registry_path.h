#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace sonquet::platform::emulated {

// The current user's store file: $SONQUET_REGISTRY, else
// $XDG_CONFIG_HOME/sonquet/registry.sqlite3, else
// $HOME/.config/sonquet/registry.sqlite3. Read from the environment on every
// call so a process (or a test) can switch stores. nullopt when none is set.
std::optional<std::string> RegistryFilePath();

// A store path of the form ":memory:NAME" names a store in this process's
// memory rather than a file: every connection to the name shares it while
// one of them stays open (a MemoryRegistryStore holds one), and it is gone
// when the last closes, whatever ends the process.
inline constexpr std::string_view kMemoryStorePrefix = ":memory:";
bool IsMemoryStore(std::string_view path);
// The SQLite URI that opens the store such a path names.
std::string MemoryStoreUri(std::string_view path);

}  // namespace sonquet::platform::emulated
