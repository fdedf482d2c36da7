/*
 * Loads the library and checks it as a host first sees it: the export and import tables read from
 * the loaded image's PE headers, the entry point's answers by index, each descriptor's fields, and
 * which callbacks the two effects share. CheckFields expects null host handles, so it has to run
 * before CheckHostHandlesStay, which stores a window into the records.
 */
#include <cctype>
#include <climits>
#include <set>
#include <string>
#include <vector>

#include "phases.h"
#include "plugin_library.h"

namespace sonquet::hosttest {

namespace {

using plugin::DSPModule;

// The names in the library's export directory, and how many entries the
// directory has (a name-less export would show only there).
struct ExportTable {
  std::vector<std::string> names;
  DWORD functions = 0;
};

// The loader has mapped the image, so each relative address is added to the module base. Without
// an export directory the table stays empty with 0 functions.
ExportTable ReadExportTable(HMODULE library) {
  const auto* base = reinterpret_cast<const uint8_t*>(library);
  const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
  const auto* headers = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
  const IMAGE_DATA_DIRECTORY& directory =
      headers->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_EXPORT];
  ExportTable table;
  if (directory.Size == 0) return table;
  const auto* exports =
      reinterpret_cast<const IMAGE_EXPORT_DIRECTORY*>(base + directory.VirtualAddress);
  const auto* names = reinterpret_cast<const DWORD*>(base + exports->AddressOfNames);
  // Only named exports are listed here. NumberOfFunctions also counts ordinal-only slots.
  for (DWORD i = 0; i < exports->NumberOfNames; ++i) {
    table.names.emplace_back(reinterpret_cast<const char*>(base + names[i]));
  }
  table.functions = exports->NumberOfFunctions;
  return table;
}

void CheckExports(Checks& checks, const PluginLibrary& plugin) {
  const ExportTable table = ReadExportTable(plugin.handle());
  // Exactly one function and one name, so no other export, named or ordinal-only, can slip
  // through.
  checks.Equal(table.functions, DWORD{1}, "exported functions");
  checks.Equal(static_cast<int64_t>(table.names.size()), int64_t{1}, "exported names");
  if (!table.names.empty())
    checks.Equal(table.names[0], std::string("OrvennaGetDSPModule"), "export");
}

// The DLLs the library imports from, lower-cased.
std::vector<std::string> ReadImportedLibraries(HMODULE library) {
  const auto* base = reinterpret_cast<const uint8_t*>(library);
  const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
  const auto* headers = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
  const IMAGE_DATA_DIRECTORY& directory =
      headers->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
  std::vector<std::string> names;
  if (directory.Size == 0) return names;
  // The descriptor array ends with a zeroed entry, which is why the loop stops at a Name of 0.
  for (const auto* entry =
           reinterpret_cast<const IMAGE_IMPORT_DESCRIPTOR*>(base + directory.VirtualAddress);
       entry->Name != 0; ++entry) {
    std::string name(reinterpret_cast<const char*>(base + entry->Name));
    // Lower-cased so that the set lookup ignores how the import table spells each name's case.
    for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    names.push_back(name);
  }
  return names;
}

// The C, C++ and thread runtimes are linked in: a player's machine need not
// have MinGW's DLLs.
void CheckImports(Checks& checks, const PluginLibrary& plugin) {
  // Every imported DLL missing from this set fails its own check.
  static const std::set<std::string> kSystemLibraries = {
      "advapi32.dll", "comctl32.dll", "gdi32.dll", "kernel32.dll", "msvcrt.dll", "user32.dll"};
  for (const std::string& name : ReadImportedLibraries(plugin.handle())) {
    checks.That(kSystemLibraries.contains(name), "imports only system libraries: " + name);
  }
}

void CheckEntryPoint(Checks& checks, const PluginLibrary& plugin) {
  const GetModuleFunction entry = plugin.entryPoint();
  checks.That(&plugin.boost() != &plugin.filters(), "the two descriptors are distinct");
  // `reserved` is not examined: every call gives the same record.
  for (int32_t reserved : {0, 1, -1, INT32_MAX}) {
    const std::string suffix = " with reserved " + std::to_string(reserved);
    // Each reserved value must give the same two records.
    checks.Equal(entry(reserved, 0), &plugin.boost(), "descriptor 0" + suffix);
    checks.Equal(entry(reserved, 1), &plugin.filters(), "descriptor 1" + suffix);
  }
  // Out-of-range and negative indexes must give null.
  for (int32_t index : {2, 3, -1, INT32_MAX, INT32_MIN}) {
    checks.Equal(entry(0, index), nullptr, "descriptor " + std::to_string(index));
  }
}

struct ExpectedDescriptor {
  const char* name;
  const DSPModule& module;
  std::u16string_view description;
  int32_t dialogResourceId;
};

// Callback pointers are only checked for being non-null. The handle fields are expected null
// because nothing has been attached yet.
void CheckFields(Checks& checks, const ExpectedDescriptor& expected) {
  const DSPModule& m = expected.module;
  const std::string name = expected.name;
  checks.Equal(m.interfaceVersion, plugin::kInterfaceVersion, name + " interfaceVersion");
  // That returns false for a null description, so no string view is built from a null pointer.
  if (checks.That(m.description != nullptr, name + " description")) {
    checks.Equal(std::u16string_view(m.description), expected.description, name + " description");
  }
  checks.Equal(m.hostWindow, nullptr, name + " hostWindow before the host stores it");
  checks.Equal(m.moduleInstance, nullptr, name + " moduleInstance before the host stores it");
  checks.Equal(m.reservedSlot, nullptr, name + " reservedSlot");
  checks.That(m.showAbout != nullptr, name + " showAbout");
  checks.That(m.init != nullptr, name + " init");
  checks.That(m.quit != nullptr, name + " quit");
  checks.That(m.passCount != nullptr, name + " passCount");
  checks.That(m.process != nullptr, name + " process");
  checks.That(m.dialogProc != nullptr, name + " dialogProc");
  checks.Equal(m.dialogResourceId, expected.dialogResourceId, name + " dialogResourceId");
}

void CheckSharedAndOwnCallbacks(Checks& checks, const PluginLibrary& plugin) {
  const DSPModule& boost = plugin.boost();
  const DSPModule& filters = plugin.filters();
  checks.Equal(boost.quit, filters.quit, "one quit for both effects");
  checks.Equal(boost.passCount, filters.passCount, "one passCount for both effects");
  checks.That(boost.showAbout != filters.showAbout, "each effect has its own About box");
  checks.That(boost.init != filters.init, "each effect has its own init");
  checks.That(boost.process != filters.process, "each effect has its own process");
  checks.That(boost.dialogProc != filters.dialogProc, "each effect has its own dialog");
  // passCount must return its argument unchanged, including 0, negatives and INT32_MAX.
  for (int32_t passes : {0, 1, -1, 576, INT32_MAX}) {
    checks.Equal(boost.passCount(passes), passes, "passCount(" + std::to_string(passes) + ")");
  }
  // Only Variable Filters carries the q, at its value before any init.
  checks.Equal(boost.privateData, nullptr, "Bass Boost privateData");
  checks.That(filters.privateData != nullptr, "Variable Filters privateData");
  if (filters.privateData != nullptr) checks.Equal(plugin.q(), 1.0, "q before init");
}

void CheckHostHandlesStay(Checks& checks, PluginLibrary& plugin) {
  // The library never writes the record: what the host stored stays.
  const auto window = reinterpret_cast<HWND>(0x1234);
  plugin.Attach(window);
  for (int32_t index : {0, 1}) {
    // The records are fetched again through the entry point, so what is compared is what a later
    // host call would see.
    const DSPModule* again = plugin.entryPoint()(0, index);
    const std::string name = "descriptor " + std::to_string(index);
    checks.Equal(again->hostWindow, reinterpret_cast<platform::WindowHandle>(window),
                 name + " keeps hostWindow");
    checks.Equal(again->moduleInstance, reinterpret_cast<platform::ModuleHandle>(plugin.handle()),
                 name + " keeps moduleInstance");
  }
  plugin.Attach(nullptr);
}

}  // namespace

void RunDescriptorsPhase(Checks& checks, const std::wstring& libraryPath) {
  PluginLibrary plugin(checks, libraryPath);
  if (!plugin.ok()) return;
  CheckExports(checks, plugin);
  CheckImports(checks, plugin);
  CheckEntryPoint(checks, plugin);
  CheckFields(checks, {"Bass Boost", plugin.boost(), u"Bass Boost", 101});
  CheckFields(checks, {"Variable Filters", plugin.filters(), u"Variable Filters", 102});
  CheckSharedAndOwnCallbacks(checks, plugin);
  CheckHostHandlesStay(checks, plugin);
}

}  // namespace sonquet::hosttest
