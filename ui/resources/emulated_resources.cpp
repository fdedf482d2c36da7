// The library's resources for the emulated platform: the two dialog
// templates in a note the dialog manager finds through the module handle.
#include "sonquet/platform/emulated/resource_note.h"
#include "sonquet/platform/resources.h"
#include "sonquet/ui/dialog_layouts.h"

namespace sonquet::ui {
namespace {

using platform::emulated::ResourceRecord;

constexpr ResourceRecord kResources[] = {
    {platform::kResourceTypeDialog, kBoostDialogResourceId, platform::kLanguageEnglishUs,
     kBoostDialogTemplate},
    {platform::kResourceTypeDialog, kFilterDialogResourceId, platform::kLanguageEnglishUs,
     kFilterDialogTemplate},
};

// Notes are 4-aligned; a wider alignment would make readers misplace the next one.
[[gnu::section(".note.sonquet.resources"), gnu::used]] alignas(4) constexpr auto kResourceNote =
    platform::emulated::MakeResourceNote<platform::emulated::ResourceDirectorySize(kResources)>(
        kResources);

}  // namespace
}  // namespace sonquet::ui
