/*
 * Offers RegistryWriteTransaction to callers that pass UTF-16 paths under the current-user root.
 * Begin resolves the store file and opens the transaction, SetValue converts and checks each path
 * before writing, and Commit ends it. Each body runs through Run, so an allocation failure returns
 * kErrorOutOfMemory.
 */
#include "sonquet/platform/emulated/registry_transaction.h"

#include <new>

#include "registry_database.h"
#include "registry_handles.h"
#include "registry_key_path.h"
#include "sonquet/platform/emulated/registry_path.h"
#include "sonquet/platform/emulated/utf16.h"
#include "sonquet/platform/status.h"

namespace sonquet::platform::emulated {
namespace {

// Only std::bad_alloc is turned into a status; any other exception propagates.
template <typename Body>
int32_t Run(Body body) {
  try {
    return body();
  } catch (const std::bad_alloc&) {
    return kErrorOutOfMemory;
  }
}

}  // namespace

RegistryTransaction::RegistryTransaction() = default;
RegistryTransaction::~RegistryTransaction() = default;

int32_t RegistryTransaction::Begin() {
  return Run([&] {
    auto filePath = RegistryFilePath();
    if (!filePath) return kErrorRegistryIoFailed;
    // A second Begin replaces, and so destroys, the earlier transaction.
    transaction_ = std::make_unique<RegistryWriteTransaction>(std::move(*filePath));
    return transaction_->Begin();
  });
}

int32_t RegistryTransaction::SetValue(const char16_t* keyPath, const char16_t* valueName,
                                      uint32_t type, std::span<const uint8_t> data) {
  return Run([&] {
    if (!transaction_) return kErrorInvalidHandle;
    // Joining onto "" makes the caller's path the whole path. A null keyPath gives "", which names
    // the root itself.
    const auto path = JoinKeyPath("", Utf16ToUtf8(NulTerminatedView(keyPath)));
    if (!path) return kErrorInvalidParameter;
    return transaction_->WriteValue(kCurrentUserRootValue, *path,
                                    Utf16ToUtf8(NulTerminatedView(valueName)), type, data);
  });
}

int32_t RegistryTransaction::Commit() {
  return Run([&] { return transaction_ ? transaction_->Commit() : kErrorInvalidHandle; });
}

}  // namespace sonquet::platform::emulated
