# Where `cmake --install` puts things. The host opens the effect library
# beside its own executable, and both need the platform library, so the
# three share one folder, each finding the others through an
# $ORIGIN-relative RUNPATH: the prefix can be moved as a whole. bin/ holds a
# link to the host (host/CMakeLists.txt).

include(GNUInstallDirs)

if(WIN32)
  set(SONQUET_INSTALL_PLUGIN_DIR ${CMAKE_INSTALL_BINDIR})
else()
  set(SONQUET_INSTALL_PLUGIN_DIR ${CMAKE_INSTALL_LIBDIR}/sonquet)
endif()

# Plug-ins for other hosts go where those hosts look, which is not the
# multiarch library folder: Debian's LADSPA and LV2 hosts search
# /usr/lib/ladspa and /usr/lib/lv2.
set(SONQUET_LADSPA_DIR lib/ladspa CACHE STRING
    "Where the LADSPA library installs, relative to the prefix")
set(SONQUET_LV2_DIR lib/lv2 CACHE STRING
    "Where the LV2 bundle installs, relative to the prefix")

# Installs the executables and shared libraries named into the shared folder.
function(sonquet_install_beside)
  foreach(target IN LISTS ARGN)
    set_target_properties(${target} PROPERTIES INSTALL_RPATH "$ORIGIN")
  endforeach()
  install(TARGETS ${ARGN}
    RUNTIME DESTINATION ${SONQUET_INSTALL_PLUGIN_DIR}
    LIBRARY DESTINATION ${SONQUET_INSTALL_PLUGIN_DIR})
endfunction()

# A test that installs the build into a temporary prefix and runs the
# installed host there, with nothing of the build tree on its search paths.
function(sonquet_add_install_test)
  # A LADSPA or LV2 host loads the plug-in; one built with the sanitizers it
  # cannot. "-" skips the LADSPA checks.
  set(ladspa_dir -)
  if(SONQUET_BUILD_LADSPA AND NOT CMAKE_CXX_FLAGS MATCHES "-fsanitize")
    set(ladspa_dir ${SONQUET_LADSPA_DIR})
  endif()
  if(SONQUET_BUILD_LV2 AND NOT CMAKE_CXX_FLAGS MATCHES "-fsanitize")
    set(lv2_dir ${SONQUET_LV2_DIR})
  endif()
  add_test(NAME install_layout
    COMMAND ${PROJECT_SOURCE_DIR}/scripts/check-install.sh ${PROJECT_BINARY_DIR}
            ${SONQUET_INSTALL_PLUGIN_DIR} ${CMAKE_INSTALL_BINDIR} ${ladspa_dir} ${lv2_dir})
  set_tests_properties(install_layout PROPERTIES
    LABELS install TIMEOUT 300
    ENVIRONMENT "CMAKE_COMMAND=${CMAKE_COMMAND};READELF=${CMAKE_READELF}")
endfunction()
