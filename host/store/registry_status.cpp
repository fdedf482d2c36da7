/*
 * Maps a platform registry status to the phrase the host writes after a store's path in its
 * messages.
 */
#include "store/registry_status.h"

#include "sonquet/platform/status.h"

namespace sonquet::host {

std::string DescribeRegistryStatus(int32_t status) {
  switch (status) {
    case platform::kErrorBadDatabase:
      return "not a settings store of this version, or damaged";
    case platform::kErrorRegistryIoFailed:
      return "the file cannot be made or written (read-only, or the disk full)";
    case platform::kErrorBusy:
      return "store busy: another program holds it locked";
    case platform::kErrorStoreNotAFile:
      return "not a regular file (a device, pipe, socket or folder), so never opened";
    case platform::kErrorAccessDenied:
      return "unreadable: permission denied";
    case platform::kErrorFileNotFound:
      return "not found";
    case platform::kErrorOutOfMemory:
      return "out of memory";
    // Any other status keeps its number; a status of 5 reads "the registry failed with error 5".
    default:
      return "the registry failed with error " + std::to_string(status);
  }
}

}  // namespace sonquet::host
