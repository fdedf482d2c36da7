#pragma once
#include <string>
#include <string_view>

// What each module of the library does and which parameter options it
// uses, by its command-line name: the descriptor carries a display name
// alone.

namespace sonquet::host {

// The modules the library was built with, as a module option's help names
// them: "bass-boost (0) or variable-filters (1)".
std::string ModuleChoices();

// "low shelf: ... (uses --frequency, --gain)", or empty for a module this
// host does not know.
std::string DescribeModuleUse(std::string_view commandLineName);

// Whether the module uses a parameter option ("--q"); true for a module
// this host does not know, which it cannot judge.
bool ModuleUsesOption(std::string_view commandLineName, std::string_view option);
// "--frequency, --gain"; empty for a module this host does not know.
std::string ModuleOptions(std::string_view commandLineName);

}  // namespace sonquet::host
