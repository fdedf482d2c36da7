// Build-time tool: writes the dialog templates' bytes, as the layouts in
// dialog_layouts.h serialise them, to one .bin file each, and a resource
// script that embeds them as dialog resources (type 5, language 1033).
//
//   write_resource_script OUTPUT_FOLDER
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <span>
#include <string>

#include "sonquet/platform/resources.h"
#include "sonquet/ui/dialog_layouts.h"

namespace {

struct Resource {
  int32_t id;
  std::span<const uint8_t> bytes;
};

constexpr Resource kDialogs[] = {
    {sonquet::ui::kBoostDialogResourceId, sonquet::ui::kBoostDialogTemplate},
    {sonquet::ui::kFilterDialogResourceId, sonquet::ui::kFilterDialogTemplate},
};

// Primary and sublanguage of a language identifier, as LANGUAGE wants them.
constexpr uint32_t kPrimaryLanguage = sonquet::platform::kLanguageEnglishUs & 0x3FF;
constexpr uint32_t kSubLanguage = sonquet::platform::kLanguageEnglishUs >> 10;

bool WriteFile(const std::filesystem::path& path, std::span<const uint8_t> bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  out.close();
  return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: write_resource_script OUTPUT_FOLDER\n";
    return 2;
  }
  const std::filesystem::path folder = std::filesystem::absolute(argv[1]);
  std::string script = "LANGUAGE " + std::to_string(kPrimaryLanguage) + ", " +
                       std::to_string(kSubLanguage) + "\n";
  for (const Resource& dialog : kDialogs) {
    const std::filesystem::path bin = folder / ("dialog_" + std::to_string(dialog.id) + ".bin");
    if (!WriteFile(bin, dialog.bytes)) {
      std::cerr << "write_resource_script: cannot write " << bin << "\n";
      return 1;
    }
    script += std::to_string(dialog.id) + " " +
              std::to_string(sonquet::platform::kResourceTypeDialog) + " \"" +
              bin.generic_string() + "\"\n";
  }
  const std::string scriptBytes = script;
  if (!WriteFile(folder / "sonquet_resources.rc",
                 {reinterpret_cast<const uint8_t*>(scriptBytes.data()), scriptBytes.size()})) {
    std::cerr << "write_resource_script: cannot write the resource script\n";
    return 1;
  }
  return 0;
}
