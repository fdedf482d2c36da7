# Win32 backend: the platform interface over the real Windows API. The seam's
# handles, status codes and message numbers are Windows' own, so every call
# forwards.

set(SONQUET_WIN32_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/dialog_api.cpp
  ${CMAKE_CURRENT_LIST_DIR}/message_box.cpp
  ${CMAKE_CURRENT_LIST_DIR}/registry.cpp
  ${CMAKE_CURRENT_LIST_DIR}/resources.cpp)

# comctl32 registers the trackbar class.
set(SONQUET_WIN32_DEPS comctl32)
