/*
 * Emulates the platform's current-user registry calls over a store file. Each public call runs its
 * body through RunCall, which lets an injected test fault answer first and turns allocation
 * failure into kErrorOutOfMemory, then reports the call and its final status through
 * RecordRegistryCall. A key handle carries a root and a path below it, and an empty path is the
 * root itself, which needs no stored row. A fresh RegistryDatabase is built for each call that
 * touches the store.
 */
#include "sonquet/platform/registry.h"

#include <cstring>
#include <new>
#include <optional>
#include <span>
#include <string>
#include <utility>

#include "registry_database.h"
#include "registry_handles.h"
#include "registry_hooks.h"
#include "registry_key_path.h"
#include "sonquet/platform/emulated/registry_path.h"
#include "sonquet/platform/emulated/utf16.h"

namespace sonquet::platform {
namespace {

using emulated::KeyLocation;
using emulated::RegistryDatabase;
using emulated::RegistryOperation;

// Faults injected by tests win over everything, including argument checks,
// so a test can fail any call it likes.
template <typename Body>
int32_t RunCall(RegistryOperation operation, Body body) {
  // A fault injected for this operation is returned without running the body at all, so not even
  // the body's argument checks or output resets happen.
  if (const auto fault = emulated::TakeInjectedFault(operation)) return *fault;
  // Only std::bad_alloc is caught; any other exception leaves the call.
  try {
    return body();
  } catch (const std::bad_alloc&) {
    return kErrorOutOfMemory;
  }
}

// Callers map a missing path to their own status: reads report kErrorFileNotFound, writes
// kErrorRegistryIoFailed.
std::optional<RegistryDatabase> CurrentUserDatabase() {
  auto filePath = emulated::RegistryFilePath();
  if (!filePath) return std::nullopt;
  return RegistryDatabase(std::move(*filePath));
}

// The location `subKey` names below `parent`, or a status explaining why not.
int32_t ResolveSubKey(RegistryKey parent, const char16_t* subKey, KeyLocation* location) {
  auto parentLocation = emulated::LocateKeyHandle(parent);
  if (!parentLocation) return kErrorInvalidHandle;
  // A null subKey reads as the empty string, which leaves the location at the parent itself; a
  // path JoinKeyPath rejects becomes kErrorInvalidParameter.
  auto path = emulated::JoinKeyPath(parentLocation->path,
                                    emulated::Utf16ToUtf8(emulated::NulTerminatedView(subKey)));
  if (!path) return kErrorInvalidParameter;
  *location = {parentLocation->root, std::move(*path)};
  return kSuccess;
}

int32_t OpenKey(RegistryKey root, const char16_t* subKey, uint32_t options, RegistryKey* result) {
  if (result == nullptr) return kErrorInvalidParameter;
  *result = nullptr;
  // This store has no link keys, so opening one itself is opening the key.
  if ((options & ~kKeyOptionOpenLink) != 0) return kErrorInvalidParameter;
  KeyLocation location;
  if (const int32_t status = ResolveSubKey(root, subKey, &location); status != kSuccess) {
    return status;
  }
  // A root always exists, stored or not.
  if (!location.path.empty()) {
    const auto database = CurrentUserDatabase();
    if (!database) return kErrorFileNotFound;
    // FindKey also gives kErrorFileNotFound when the store file is missing or holds no schema yet,
    // not only when the key is absent.
    if (const int32_t status = database->FindKey(location.root, location.path);
        status != kSuccess) {
      return status;
    }
  }
  *result = emulated::NewKeyHandle(std::move(location));
  return kSuccess;
}

int32_t CreateKey(RegistryKey root, const char16_t* subKey, uint32_t reserved, uint32_t options,
                  RegistryKey* result, uint32_t* disposition) {
  if (result == nullptr) return kErrorInvalidParameter;
  *result = nullptr;
  if (reserved != 0 || options != 0) return kErrorInvalidParameter;
  KeyLocation location;
  if (const int32_t status = ResolveSubKey(root, subKey, &location); status != kSuccess) {
    return status;
  }
  // Stays false for a root, so its disposition reads as opened existing.
  bool created = false;
  if (!location.path.empty()) {
    const auto database = CurrentUserDatabase();
    if (!database) return kErrorRegistryIoFailed;
    // Creates the store file if needed, and inserts the key and any missing parents in one write
    // transaction.
    if (const int32_t status = database->CreateKey(location.root, location.path, &created);
        status != kSuccess) {
      return status;
    }
  }
  *result = emulated::NewKeyHandle(std::move(location));
  if (disposition != nullptr) *disposition = created ? kKeyCreatedNew : kKeyOpenedExisting;
  return kSuccess;
}

int32_t QueryValue(RegistryKey key, const char16_t* valueName, const uint32_t* reserved,
                   uint32_t* type, uint8_t* data, uint32_t* dataSize) {
  // dataSize without data is a size query; data without dataSize gives no buffer size to check
  // against, so it is refused.
  if (reserved != nullptr || (data != nullptr && dataSize == nullptr)) {
    return kErrorInvalidParameter;
  }
  const auto location = emulated::LocateKeyHandle(key);
  if (!location) return kErrorInvalidHandle;
  const auto database = CurrentUserDatabase();
  if (!database) return kErrorFileNotFound;
  emulated::StoredValue value;
  // A key that does not exist simply has no value rows, so this also reports kErrorFileNotFound.
  if (const int32_t status =
          database->ReadValue(location->root, location->path,
                              emulated::Utf16ToUtf8(emulated::NulTerminatedView(valueName)), &value);
      status != kSuccess) {
    return status;
  }
  const auto storedSize = static_cast<uint32_t>(value.data.size());
  if (type != nullptr) *type = value.type;
  if (data != nullptr) {
    // For example, 12 stored bytes against a buffer of 8 set *dataSize to 12 and return
    // kErrorMoreData with data left untouched.
    if (storedSize > *dataSize) {
      *dataSize = storedSize;
      return kErrorMoreData;
    }
    // An empty stored value may have no buffer to copy from, so nothing is copied for size 0.
    if (storedSize > 0) std::memcpy(data, value.data.data(), storedSize);
  }
  // On success *dataSize always ends as the stored size, whether or not data was given.
  if (dataSize != nullptr) *dataSize = storedSize;
  return kSuccess;
}

int32_t SetValue(RegistryKey key, const char16_t* valueName, uint32_t reserved, uint32_t type,
                 const uint8_t* data, uint32_t dataSize) {
  // Null data with size 0 sets an empty value.
  if (reserved != 0 || (data == nullptr && dataSize != 0)) return kErrorInvalidParameter;
  const auto location = emulated::LocateKeyHandle(key);
  if (!location) return kErrorInvalidHandle;
  const auto database = CurrentUserDatabase();
  if (!database) return kErrorRegistryIoFailed;
  return database->WriteValue(location->root, location->path,
                              emulated::Utf16ToUtf8(emulated::NulTerminatedView(valueName)), type,
                              std::span<const uint8_t>(data, dataSize));
}

int32_t CloseKey(RegistryKey key) {
  // Only an unknown handle is an error; every other release result counts as closed.
  return emulated::ReleaseKeyHandle(key) == emulated::ReleaseResult::kUnknown ? kErrorInvalidHandle
                                                                              : kSuccess;
}

}  // namespace

RegistryKey CurrentUserRoot() { return emulated::RootHandle(emulated::kCurrentUserRootValue); }

int32_t OpenRegistryKey(RegistryKey root, const char16_t* subKey, uint32_t options,
                        uint32_t access, RegistryKey* result) {
  const int32_t status = RunCall(RegistryOperation::kOpen, [&] {
    return OpenKey(root, subKey, options, result);
  });
  // Cleared again here because an injected fault skips the body, which is what would otherwise
  // reset *result.
  if (status != kSuccess && result != nullptr) *result = nullptr;
  emulated::RecordRegistryCall(RegistryOperation::kOpen, access, subKey, 0, 0, status);
  return status;
}

int32_t CreateRegistryKey(RegistryKey root, const char16_t* subKey, uint32_t reserved,
                          const char16_t* /*keyClass*/, uint32_t options, uint32_t access,
                          void* /*securityAttributes*/, RegistryKey* result,
                          uint32_t* disposition) {
  const int32_t status = RunCall(RegistryOperation::kCreate, [&] {
    return CreateKey(root, subKey, reserved, options, result, disposition);
  });
  if (status != kSuccess && result != nullptr) *result = nullptr;
  emulated::RecordRegistryCall(RegistryOperation::kCreate, access, subKey, 0, 0, status);
  return status;
}

int32_t QueryRegistryValue(RegistryKey key, const char16_t* valueName, uint32_t* reserved,
                           uint32_t* type, uint8_t* data, uint32_t* dataSize) {
  // Taken before the call, since QueryValue overwrites *dataSize; the record shows the caller's
  // buffer size, not the stored one.
  const uint32_t bufferSize = dataSize != nullptr ? *dataSize : 0;
  const int32_t status = RunCall(RegistryOperation::kQuery, [&] {
    return QueryValue(key, valueName, reserved, type, data, dataSize);
  });
  emulated::RecordRegistryCall(RegistryOperation::kQuery, 0, valueName, 0, bufferSize, status);
  return status;
}

int32_t SetRegistryValue(RegistryKey key, const char16_t* valueName, uint32_t reserved,
                         uint32_t type, const uint8_t* data, uint32_t dataSize) {
  const int32_t status = RunCall(RegistryOperation::kSet, [&] {
    return SetValue(key, valueName, reserved, type, data, dataSize);
  });
  // The type and size recorded are those the caller passed, even when the set fails.
  emulated::RecordRegistryCall(RegistryOperation::kSet, 0, valueName, type, dataSize, status);
  return status;
}

int32_t CloseRegistryKey(RegistryKey key) {
  // A faulted close still frees the handle: callers never retry a close,
  // so keeping it would only leak it.
  const auto fault = emulated::TakeInjectedFault(RegistryOperation::kClose);
  const int32_t closeStatus = CloseKey(key);
  // The injected fault's status, if any, replaces the real close status in both the record and the
  // result.
  const int32_t status = fault.value_or(closeStatus);
  emulated::RecordRegistryCall(RegistryOperation::kClose, 0, nullptr, 0, 0, status);
  return status;
}

}  // namespace sonquet::platform
