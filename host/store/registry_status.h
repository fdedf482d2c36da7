#pragma once
#include <cstdint>
#include <string>

namespace sonquet::host {

// What a registry status means to the user: "not a settings store ...",
// never the bare number.
std::string DescribeRegistryStatus(int32_t status);

}  // namespace sonquet::host
