#include <fstream>
#include <iostream>
#include <iterator>
#include <string>

#include "base/program.h"
#include "sonquet/adapters/effect_settings.h"
#include "sonquet/settings/settings_table.h"

// Writes the bash completion from its template, putting in the program's
// name and the module, type and setting names from the tables the program
// runs on.
//
//   sonquet-host-write-completion TEMPLATE OUTPUT

namespace {

using sonquet::settings::Setting;

std::string Modules() {
  std::string names;
  for (const sonquet::adapters::EffectInfo& effect : sonquet::adapters::kEffects) {
    names += std::string(effect.slug) + " ";
  }
  for (std::size_t index = 0; index < sonquet::adapters::kEffects.size(); ++index) {
    names += std::to_string(index) + (index + 1 < sonquet::adapters::kEffects.size() ? " " : "");
  }
  return names;
}

std::string Types() {
  std::string names;
  for (const sonquet::settings::FilterTypeName& type : sonquet::settings::kFilterTypes) {
    names += (names.empty() ? "" : " ") + std::string(type.slug);
  }
  return names;
}

// `separator`-joined option names; with `prefix`, only the settings whose
// values are numbers, which have nothing to offer.
std::string Settings(const char* separator, const char* prefix) {
  std::string names;
  for (const sonquet::settings::SettingInfo& info : sonquet::settings::kSettings) {
    if (*prefix != '\0' && info.setting == Setting::kType) continue;
    names += (names.empty() ? "" : separator) + std::string(prefix) + info.optionName;
  }
  return names;
}

void Replace(std::string& text, const std::string& placeholder, const std::string& value) {
  for (std::size_t at = 0; (at = text.find(placeholder, at)) != std::string::npos;
       at += value.size()) {
    text.replace(at, placeholder.size(), value);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: " << argv[0] << " TEMPLATE OUTPUT\n";
    return 2;
  }
  std::ifstream in(argv[1]);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (!in) {
    std::cerr << argv[0] << ": cannot read " << argv[1] << "\n";
    return 1;
  }
  Replace(text, "@PROGRAM@", sonquet::host::kProgramName);
  Replace(text, "@MODULES@", Modules());
  Replace(text, "@TYPES@", Types());
  Replace(text, "@SETTINGS@", Settings(" ", ""));
  Replace(text, "@VALUE_OPTIONS@", Settings(" | ", "--"));
  std::ofstream out(argv[2]);
  out << text;
  out.close();
  if (!out) {
    std::cerr << argv[0] << ": cannot write " << argv[2] << "\n";
    return 1;
  }
  return 0;
}
