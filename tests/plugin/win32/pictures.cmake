# dialog_picture: a plain Windows program that shows each configuration
# dialog of the built sonquet.dll for a moment, for scripts/dialog-pictures.sh
# to photograph under Wine. Not a test. It reaches the library only as a
# player does, through LoadLibrary, so it links none of the library's code.
add_executable(dialog_picture ${CMAKE_CURRENT_LIST_DIR}/dialog_picture.cpp)
target_link_libraries(dialog_picture PRIVATE sonquet::options user32 gdi32)
target_include_directories(dialog_picture PRIVATE
  ${PROJECT_SOURCE_DIR}/plugin/include ${PROJECT_SOURCE_DIR}/platform/include)
target_compile_definitions(dialog_picture PRIVATE UNICODE _UNICODE WIN32_LEAN_AND_MEAN NOMINMAX
                                                  _WIN32_WINNT=0x0601)
# wmain, and beside sonquet.dll, which it loads from its own folder.
target_link_options(dialog_picture PRIVATE -municode)
set_target_properties(dialog_picture PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/bin)
add_dependencies(dialog_picture sonquet)
