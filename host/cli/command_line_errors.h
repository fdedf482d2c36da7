#pragma once
#include <CLI/CLI.hpp>

#include <string>

// The parser's complaints in the host's own words: "WHAT: WHY", with a
// suggestion for a near miss.

namespace sonquet::host {

std::string DescribeParseError(const CLI::App& root, const CLI::ParseError& error);

}  // namespace sonquet::host
