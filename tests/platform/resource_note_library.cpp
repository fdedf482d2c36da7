// A library carrying one resource note, well formed or damaged in one way,
// chosen by SONQUET_NOTE_SHAPE when it is built. Every shape keeps the bytes
// of dialog 101 where a reader that trusted the sizes would look for them.
#include <cstdint>

#include "sonquet/platform/emulated/resource_note.h"
#include "sonquet/platform/resources.h"

namespace {

namespace emulated = sonquet::platform::emulated;

enum class Shape {
  kWellFormed,
  kForeignName,
  kForeignType,
  kRecordPastTheNoteEnd,  // the record's size runs past the descriptor
  kRecordSizeWraps,       // near 4 GiB: padded to 4, it wraps a 32-bit size
  kShortRecordHeader,     // 12 of the 16 header bytes
  kDescriptorPastTheSegmentEnd,
  kNamePastTheSegmentEnd,
};

constexpr Shape kShape = Shape::SONQUET_NOTE_SHAPE;

// The note as it lies in memory; every field a little-endian 32-bit word,
// as on every target the emulated platform runs on.
struct Note {
  uint32_t nameSize;
  uint32_t descriptorSize;
  uint32_t type;
  char name[8];
  uint32_t descriptor[6];  // one record: type, id, language, size, 8 bytes
};

constexpr Note MakeNote() {
  Note note{8, sizeof Note::descriptor, emulated::kResourceNoteType, "sonquet",
            {sonquet::platform::kResourceTypeDialog, 101, sonquet::platform::kLanguageEnglishUs, 8,
             0x04030201, 0x08070605}};
  switch (kShape) {
    case Shape::kWellFormed:
      break;
    case Shape::kForeignName:
      note.name[6] = 'x';
      break;
    case Shape::kForeignType:
      note.type = 1;
      break;
    case Shape::kRecordPastTheNoteEnd:
      note.descriptor[3] = 12;
      break;
    case Shape::kRecordSizeWraps:
      note.descriptor[3] = 0xFFFFFFFE;
      break;
    case Shape::kShortRecordHeader:
      note.descriptorSize = 12;
      break;
    case Shape::kDescriptorPastTheSegmentEnd:
      note.descriptorSize = 0x7FFFFFF0;
      break;
    case Shape::kNamePastTheSegmentEnd:
      note.nameSize = 0xFFFFFFF0;
      break;
  }
  return note;
}

static_assert(emulated::kResourceNoteName.size() == sizeof Note::name);

[[gnu::section(".note.sonquet.resources"), gnu::used]] alignas(4) constexpr Note kNote = MakeNote();

}  // namespace
