#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sonquet::platform::emulated {

// Appends a caller's subkey ("A\B", '\' separated) to an open key's path.
// An empty subkey names the key itself; empty components inside the subkey
// make it malformed (nullopt). One trailing separator is tolerated.
std::optional<std::string> JoinKeyPath(std::string_view parentPath, std::string_view subKey);

// The ancestors of `path` followed by the path itself, outermost first:
// "A\B\C" gives "A", "A\B", "A\B\C". The root's path "" gives none.
std::vector<std::string> KeyPathAndAncestors(std::string_view path);

}  // namespace sonquet::platform::emulated
