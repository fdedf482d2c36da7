#pragma once
#include <cstdint>

// Status codes of the platform's operations: 0 on success, otherwise the
// platform's own error number, so callers can pass them on unchanged.

namespace sonquet::platform {

inline constexpr int32_t kSuccess = 0;
inline constexpr int32_t kErrorFileNotFound = 2;     // missing key or value
inline constexpr int32_t kErrorAccessDenied = 5;
inline constexpr int32_t kErrorInvalidHandle = 6;
inline constexpr int32_t kErrorOutOfMemory = 14;
inline constexpr int32_t kErrorInvalidParameter = 87;
inline constexpr int32_t kErrorBusy = 170;           // store locked by another program
inline constexpr int32_t kErrorMoreData = 234;       // data larger than the buffer
inline constexpr int32_t kErrorBadDatabase = 1009;   // store unreadable or corrupt
inline constexpr int32_t kErrorStoreNotAFile = 1011; // a device, pipe, socket or folder
inline constexpr int32_t kErrorRegistryIoFailed = 1016;

}  // namespace sonquet::platform
