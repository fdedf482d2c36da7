#pragma once
#include <CLI/CLI.hpp>

#include <cstdint>
#include <string>

// Checks for numeric options in the host's words ("'x' must be a whole
// number of Hz from 8000 to 384000"). Each takes what number_text.h reads
// and hands the parser the number in its plain form, so "1e3" and "60.0"
// reach an integer option as 1000 and 60.

namespace sonquet::host {

// A whole number from `low` to `high`; `unit` ("Hz", "frames") may be
// empty. `kilo` also takes 44.1k for 44100.
CLI::Validator WholeNumberOption(int64_t low, int64_t high, const std::string& unit,
                                 bool kilo = false);

// A finite number from `low` to `high`.
CLI::Validator NumberOption(double low, double high, const std::string& unit);

}  // namespace sonquet::host
