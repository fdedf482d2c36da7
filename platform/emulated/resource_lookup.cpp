// Finds a library's resources from its module handle (what dlopen returned):
// the handle gives the library's dynamic section, which identifies its
// program headers, whose PT_NOTE segments hold the resource note.
#include <dlfcn.h>
#include <link.h>

#include <cstring>

#include "sonquet/platform/emulated/resource_note.h"
#include "sonquet/platform/resources.h"

namespace sonquet::platform {

namespace {

// State carried through dl_iterate_phdr. The dynamic-section address identifies the module, the
// three keys pick the record, and found stays empty until a match.
struct Search {
  const void* dynamicSection;
  uint32_t type;
  uint32_t id;
  uint32_t language;
  std::span<const uint8_t> found;
};

// The value is built byte by byte, so it reads as little-endian whatever the host's byte order or
// alignment.
uint32_t ReadLittleEndian32(const uint8_t* p) {
  return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}

// Rounds up to a multiple of 4: 5 gives 8, and 8 stays 8.
std::size_t AlignTo4(std::size_t n) { return (n + 3) & ~std::size_t{3}; }

// Walks records whose header holds type, id, language and data size at offsets 0, 4, 8 and 12,
// followed by that many data bytes padded to 4. The first match wins.
void SearchDirectory(std::span<const uint8_t> directory, Search& search) {
  std::size_t at = 0;
  while (at + emulated::kResourceRecordHeaderSize <= directory.size()) {
    const uint8_t* header = directory.data() + at;
    const uint32_t size = ReadLittleEndian32(header + 12);
    const std::size_t dataAt = at + emulated::kResourceRecordHeaderSize;
    // Written as a subtraction so that a huge size cannot overflow. A record running past the end
    // stops the walk.
    if (size > directory.size() - dataAt) return;
    if (ReadLittleEndian32(header) == search.type && ReadLittleEndian32(header + 4) == search.id &&
        ReadLittleEndian32(header + 8) == search.language) {
      search.found = directory.subspan(dataAt, size);
      return;
    }
    at = dataAt + AlignTo4(size);
  }
}

// Walks ELF notes. Each has a 12-byte header of name size, descriptor size and type in host order,
// copied with memcpy to avoid unaligned reads. The name and then the descriptor follow, each
// padded to 4.
void SearchNotes(std::span<const uint8_t> segment, Search& search) {
  constexpr std::size_t kNoteHeaderSize = 12;
  std::size_t at = 0;
  while (at + kNoteHeaderSize <= segment.size() && search.found.empty()) {
    const uint8_t* header = segment.data() + at;
    uint32_t nameSize = 0, descriptorSize = 0, type = 0;
    std::memcpy(&nameSize, header, 4);
    std::memcpy(&descriptorSize, header + 4, 4);
    std::memcpy(&type, header + 8, 4);
    const std::size_t nameAt = at + kNoteHeaderSize;
    if (nameSize > segment.size() - nameAt) return;
    const std::size_t descriptorAt = nameAt + AlignTo4(nameSize);
    // Padding the name can carry descriptorAt past the end, so that is checked before the
    // subtraction.
    if (descriptorAt > segment.size() || descriptorSize > segment.size() - descriptorAt) return;
    const auto& expected = emulated::kResourceNoteName;
    if (type == emulated::kResourceNoteType && nameSize == expected.size() &&
        std::memcmp(segment.data() + nameAt, expected.data(), expected.size()) == 0) {
      SearchDirectory(segment.subspan(descriptorAt, descriptorSize), search);
    }
    at = descriptorAt + AlignTo4(descriptorSize);
  }
}

// Called once for each loaded object. The object is the target when one of its PT_DYNAMIC
// segments, offset by dlpi_addr, sits at the dynamic section dlinfo reported.
int VisitObject(dl_phdr_info* info, size_t /*size*/, void* data) {
  auto& search = *static_cast<Search*>(data);
  bool isTarget = false;
  for (ElfW(Half) i = 0; i < info->dlpi_phnum; ++i) {
    const ElfW(Phdr)& header = info->dlpi_phdr[i];
    if (header.p_type == PT_DYNAMIC &&
        reinterpret_cast<const void*>(info->dlpi_addr + header.p_vaddr) == search.dynamicSection) {
      isTarget = true;
    }
  }
  if (!isTarget) return 0;
  for (ElfW(Half) i = 0; i < info->dlpi_phnum; ++i) {
    const ElfW(Phdr)& header = info->dlpi_phdr[i];
    if (header.p_type != PT_NOTE) continue;
    const auto* start = reinterpret_cast<const uint8_t*>(info->dlpi_addr + header.p_vaddr);
    SearchNotes({start, static_cast<std::size_t>(header.p_memsz)}, search);
  }
  return 1;  // the object was found: stop
}

}  // namespace

std::span<const uint8_t> FindDialogResource(ModuleHandle module, int32_t id) {
  link_map* map = nullptr;
  // A handle that cannot be resolved gives an empty span, the same result as a missing resource.
  if (module == nullptr || dlinfo(module, RTLD_DI_LINKMAP, &map) != 0 || map == nullptr) return {};
  // Only dialog resources in the en-US language are looked for.
  Search search{map->l_ld, kResourceTypeDialog, static_cast<uint32_t>(id), kLanguageEnglishUs, {}};
  dl_iterate_phdr(VisitObject, &search);
  // The span points into the loaded module's memory, not into a copy.
  return search.found;
}

}  // namespace sonquet::platform
