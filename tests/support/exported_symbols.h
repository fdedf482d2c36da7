#pragma once
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

namespace sonquet::test {

// The dynamic symbols a shared library defines, as `nm -D --defined-only`
// lists them; nothing when nm cannot run or fails.
inline std::optional<std::vector<std::string>> ExportedSymbols(const std::string& library) {
  const std::string command = "nm -D --defined-only " + library;
  std::FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return std::nullopt;
  std::vector<std::string> symbols;
  char line[512];
  while (std::fgets(line, sizeof line, pipe) != nullptr) {
    std::string text(line);
    text = text.substr(0, text.find_last_not_of("\r\n") + 1);
    symbols.push_back(text.substr(text.find_last_of(' ') + 1));
  }
  if (pclose(pipe) != 0) return std::nullopt;
  return symbols;
}

}  // namespace sonquet::test
