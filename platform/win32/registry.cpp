/*
 * Maps the registry interface onto the Win32 registry calls, converting handles with ToKey and
 * FromKey and returning Windows' LSTATUS as the status. Output parameters are written only where
 * the code below allows, so a failed open or create leaves a null key.
 */
#include "sonquet/platform/registry.h"

#include "win32_types.h"

namespace sonquet::platform {

using win32::FromKey;
using win32::ToKey;
using win32::Wide;

RegistryKey CurrentUserRoot() { return FromKey(HKEY_CURRENT_USER); }

int32_t OpenRegistryKey(RegistryKey root, const char16_t* subKey, uint32_t options, uint32_t access,
                        RegistryKey* result) {
  // A null result pointer is refused before Windows is called, since there would be no way to hand
  // the key back.
  if (result == nullptr) return kErrorInvalidParameter;
  HKEY opened = nullptr;
  const LSTATUS status = RegOpenKeyExW(ToKey(root), Wide(subKey), options, access, &opened);
  *result = status == ERROR_SUCCESS ? FromKey(opened) : nullptr;
  return status;
}

int32_t CreateRegistryKey(RegistryKey root, const char16_t* subKey, uint32_t reserved,
                          const char16_t* keyClass, uint32_t options, uint32_t access,
                          void* securityAttributes, RegistryKey* result, uint32_t* disposition) {
  if (result == nullptr) return kErrorInvalidParameter;
  HKEY created = nullptr;
  DWORD createdOrOpened = 0;
  const LSTATUS status = RegCreateKeyExW(
      ToKey(root), Wide(subKey), reserved, const_cast<wchar_t*>(Wide(keyClass)), options, access,
      static_cast<SECURITY_ATTRIBUTES*>(securityAttributes), &created, &createdOrOpened);
  *result = status == ERROR_SUCCESS ? FromKey(created) : nullptr;
  // disposition is written only on success, and then holds Windows' created-or-opened value.
  if (status == ERROR_SUCCESS && disposition != nullptr) *disposition = createdOrOpened;
  return status;
}

int32_t QueryRegistryValue(RegistryKey key, const char16_t* valueName, uint32_t* reserved,
                           uint32_t* type, uint8_t* data, uint32_t* dataSize) {
  // DWORD is unsigned long here: copied rather than aliased.
  DWORD storedType = 0;
  // A null dataSize is passed to Windows as a null size pointer, not as a zero size.
  DWORD size = dataSize != nullptr ? *dataSize : 0;
  const LSTATUS status =
      RegQueryValueExW(ToKey(key), Wide(valueName), reinterpret_cast<DWORD*>(reserved),
                       type != nullptr ? &storedType : nullptr, data,
                       dataSize != nullptr ? &size : nullptr);
  // The type is also reported on ERROR_MORE_DATA, so one too-small read tells the caller both the
  // type and the size it needs.
  if (type != nullptr && (status == ERROR_SUCCESS || status == ERROR_MORE_DATA)) *type = storedType;
  // The size is copied back in every case. After kErrorMoreData it is the size needed: a 4-byte
  // buffer for an 8-byte value gives back 8.
  if (dataSize != nullptr) *dataSize = size;
  return status;
}

int32_t SetRegistryValue(RegistryKey key, const char16_t* valueName, uint32_t reserved,
                         uint32_t type, const uint8_t* data, uint32_t dataSize) {
  return RegSetValueExW(ToKey(key), Wide(valueName), reserved, type, data, dataSize);
}

int32_t CloseRegistryKey(RegistryKey key) {
  // The predefined roots are not open handles of ours.
  if (ToKey(key) == HKEY_CURRENT_USER) return kSuccess;
  return RegCloseKey(ToKey(key));
}

}  // namespace sonquet::platform
