// The emulated platform reads dialog templates from a note in the library's
// loaded program headers. A damaged note gives no resource: nothing found,
// no read outside the note, no endless walk.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <span>
#include <string>
#include <vector>

#include "sonquet/platform/resources.h"

namespace sonquet::platform {
namespace {

// Each row names one built note library and whether dialog 101 should come back from it; only the
// well-formed shape expects the record's eight bytes.
struct NoteCase {
  const char* shape;  // the library's name: libsonquet_test_note_<shape>.so
  bool found;
};

// gtest finds this overload for NoteCase, so a failing row is printed by its shape name rather
// than as raw struct bytes.
void PrintTo(const NoteCase& row, std::ostream* out) { *out << row.shape; }

class ResourceNote : public testing::TestWithParam<NoteCase> {};

TEST_P(ResourceNote, OnlyAWellFormedNoteGivesTheDialog) {
  // The shape string must match the file name the build gives each library, since the path is
  // assembled from it.
  const std::string path = std::string(SONQUET_NOTE_LIBRARY_FOLDER) + "/libsonquet_test_note_" +
                           GetParam().shape + ".so";
  // RTLD_NOW resolves every symbol at load, so a library that cannot load fails here with
  // dlerror's text. RTLD_LOCAL keeps its symbols out of the global scope.
  void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(library, nullptr) << dlerror();
  const auto module = reinterpret_cast<ModuleHandle>(library);

  // In the well-formed library the record's data are the two little-endian words 0x04030201 and
  // 0x08070605, which lie in memory as the bytes 1 through 8.
  const std::span<const uint8_t> found = FindDialogResource(module, 101);
  if (GetParam().found) {
    EXPECT_EQ(std::vector<uint8_t>(found.begin(), found.end()),
              (std::vector<uint8_t>{1, 2, 3, 4, 5, 6, 7, 8}));
  } else {
    // Streaming the size shows how many bytes a damaged note handed back if this fails.
    EXPECT_TRUE(found.empty()) << found.size() << " bytes";
  }
  // No shape carries a dialog 102, so this lookup must be empty even when the note is well formed.
  EXPECT_TRUE(FindDialogResource(module, 102).empty());
  dlclose(library);
}

// The name generator turns each instance into
// Shapes/ResourceNote.OnlyAWellFormedNoteGivesTheDialog/<shape>. Shape strings hold only letters
// and underscores, as gtest requires of these names.
INSTANTIATE_TEST_SUITE_P(Shapes, ResourceNote,
                         testing::Values(NoteCase{"well_formed", true},
                                         NoteCase{"foreign_name", false},
                                         NoteCase{"foreign_type", false},
                                         NoteCase{"record_past_the_note_end", false},
                                         NoteCase{"record_size_wraps", false},
                                         NoteCase{"short_record_header", false},
                                         NoteCase{"descriptor_past_the_segment_end", false},
                                         NoteCase{"name_past_the_segment_end", false}),
                         [](const auto& info) { return std::string(info.param.shape); });

}  // namespace
}  // namespace sonquet::platform
