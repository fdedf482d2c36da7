# Emulated platform backend: stands in for the handheld OS on Linux.
# The per-user registry lives in an SQLite file.

find_package(PkgConfig REQUIRED)
pkg_check_modules(SQLITE3 REQUIRED IMPORTED_TARGET sqlite3)

set(SONQUET_EMULATED_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/utf16.cpp
  ${CMAKE_CURRENT_LIST_DIR}/dialog_api.cpp
  ${CMAKE_CURRENT_LIST_DIR}/dialog_window.cpp
  ${CMAKE_CURRENT_LIST_DIR}/modal_dialog.cpp
  ${CMAKE_CURRENT_LIST_DIR}/resource_lookup.cpp
  ${CMAKE_CURRENT_LIST_DIR}/memory_registry_store.cpp
  ${CMAKE_CURRENT_LIST_DIR}/message_box.cpp
  ${CMAKE_CURRENT_LIST_DIR}/registry.cpp
  ${CMAKE_CURRENT_LIST_DIR}/registry_database.cpp
  ${CMAKE_CURRENT_LIST_DIR}/registry_handles.cpp
  ${CMAKE_CURRENT_LIST_DIR}/registry_key_path.cpp
  ${CMAKE_CURRENT_LIST_DIR}/registry_path.cpp
  ${CMAKE_CURRENT_LIST_DIR}/registry_testing.cpp
  ${CMAKE_CURRENT_LIST_DIR}/registry_transaction.cpp
  ${CMAKE_CURRENT_LIST_DIR}/registry_wait.cpp)

set(SONQUET_EMULATED_DEPS PkgConfig::SQLITE3 ${CMAKE_DL_LIBS})
