#pragma once
#include <filesystem>

namespace sonquet::host {

// Copies all of standard input into an unnamed temporary file and puts that
// file on descriptor 0, so decoders that seek can read a pipe too. Returns
// the name the input is then read by.
std::filesystem::path SpoolStandardInput();

}  // namespace sonquet::host
