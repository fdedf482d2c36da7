/*
 * Builds and splits backslash-separated key paths. JoinKeyPath checks a caller's subkey before
 * appending it, and KeyPathAndAncestors lists each prefix so that parents can be made outermost
 * first.
 */
#include "registry_key_path.h"

namespace sonquet::platform::emulated {
namespace {

constexpr char kSeparator = '\\';

}  // namespace

std::optional<std::string> JoinKeyPath(std::string_view parentPath, std::string_view subKey) {
  if (!subKey.empty() && subKey.back() == kSeparator) subKey.remove_suffix(1);
  if (subKey.empty()) return std::string(parentPath);

  // Checks each component in turn: "A\B" passes, while "A\\B" or "\A" hits a zero-length component
  // and is rejected.
  size_t start = 0;
  for (;;) {
    const size_t end = subKey.find(kSeparator, start);
    const size_t length = (end == std::string_view::npos ? subKey.size() : end) - start;
    if (length == 0) return std::nullopt;
    if (end == std::string_view::npos) break;
    start = end + 1;
  }

  std::string joined(parentPath);
  // Joining onto the root's empty path adds no leading separator.
  if (!joined.empty()) joined.push_back(kSeparator);
  joined.append(subKey);
  return joined;
}

std::vector<std::string> KeyPathAndAncestors(std::string_view path) {
  std::vector<std::string> paths;
  if (path.empty()) return paths;
  for (size_t end = path.find(kSeparator); end != std::string_view::npos;
       end = path.find(kSeparator, end + 1)) {
    paths.emplace_back(path.substr(0, end));
  }
  paths.emplace_back(path);
  return paths;
}

}  // namespace sonquet::platform::emulated
