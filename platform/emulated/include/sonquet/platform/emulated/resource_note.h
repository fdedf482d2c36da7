#pragma once
// Resources of a library on Linux: one ELF note, in a loaded PT_NOTE
// segment, holding a directory of records. The module handle a host has
// (what dlopen returned) leads to the library's program headers, so nothing
// needs exporting to find them.
//
// Note: name "sonquet", type kResourceNoteType; its descriptor is a run of
// records, each {type, id, language, size} as 32-bit little-endian numbers
// followed by `size` bytes padded to 4.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace sonquet::platform::emulated {

inline constexpr std::array<char, 8> kResourceNoteName = {'s', 'o', 'n', 'q', 'u', 'e', 't', 0};
inline constexpr uint32_t kResourceNoteType = 0x52455352;  // "RSER"
inline constexpr std::size_t kResourceRecordHeaderSize = 16;

struct ResourceRecord {
  uint32_t type;
  uint32_t id;
  uint32_t language;
  std::span<const uint8_t> bytes;
};

constexpr std::size_t ResourceDirectorySize(std::span<const ResourceRecord> records) {
  std::size_t n = 0;
  for (const ResourceRecord& r : records) n += kResourceRecordHeaderSize + ((r.bytes.size() + 3) & ~std::size_t{3});
  return n;
}

// The note as it lies in memory: every member a multiple of 4 bytes, so no
// padding comes between them.
template <std::size_t N>
struct ResourceNote {
  uint32_t nameSize;
  uint32_t descriptorSize;
  uint32_t type;
  std::array<char, 8> name;
  std::array<uint8_t, N> descriptor;
};

// N must be ResourceDirectorySize(records).
template <std::size_t N>
constexpr ResourceNote<N> MakeResourceNote(std::span<const ResourceRecord> records) {
  static_assert(N % 4 == 0);
  ResourceNote<N> note{static_cast<uint32_t>(kResourceNoteName.size()), static_cast<uint32_t>(N),
                       kResourceNoteType, kResourceNoteName, {}};
  std::size_t at = 0;
  auto put32 = [&](uint32_t v) {
    for (int shift = 0; shift < 32; shift += 8) note.descriptor[at++] = static_cast<uint8_t>(v >> shift);
  };
  for (const ResourceRecord& r : records) {
    put32(r.type);
    put32(r.id);
    put32(r.language);
    put32(static_cast<uint32_t>(r.bytes.size()));
    for (uint8_t b : r.bytes) note.descriptor[at++] = b;
    while (at % 4 != 0) note.descriptor[at++] = 0;
  }
  return note;
}

}  // namespace sonquet::platform::emulated
