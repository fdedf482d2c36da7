# Compile options every sonquet target shares.
#
# Coefficient design must round each double operation on its own so that
# every target produces the same Q24 words: no contraction into fused
# multiply-adds, no fast-math, and SSE2 rather than x87 on 32-bit x86.

add_library(sonquet_options INTERFACE)
add_library(sonquet::options ALIAS sonquet_options)

target_compile_options(sonquet_options INTERFACE
  -Wall -Wextra -Wpedantic
  -ffp-contract=off
  -fno-fast-math)
if(SONQUET_WARNINGS_AS_ERRORS)
  target_compile_options(sonquet_options INTERFACE -Werror)
endif()

if(CMAKE_SYSTEM_PROCESSOR MATCHES "^(i[3-6]86|x86)$")
  target_compile_options(sonquet_options INTERFACE -msse2 -mfpmath=sse)
endif()

# Adds a library target `sonquet_<name>` (STATIC unless KIND says otherwise)
# with alias `sonquet::<name>` whose public headers live in <folder>/include.
function(sonquet_add_library name)
  cmake_parse_arguments(ARG "" "KIND" "SOURCES;PUBLIC_DEPS;PRIVATE_DEPS" ${ARGN})
  if(NOT ARG_KIND)
    set(ARG_KIND STATIC)
  endif()
  add_library(sonquet_${name} ${ARG_KIND} ${ARG_SOURCES})
  add_library(sonquet::${name} ALIAS sonquet_${name})
  target_include_directories(sonquet_${name} PUBLIC
    $<BUILD_INTERFACE:${CMAKE_CURRENT_SOURCE_DIR}/include>)
  target_link_libraries(sonquet_${name}
    PUBLIC ${ARG_PUBLIC_DEPS}
    PRIVATE sonquet::options ${ARG_PRIVATE_DEPS})
endfunction()
