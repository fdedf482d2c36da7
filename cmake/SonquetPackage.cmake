# The Debian package (`cpack -G DEB`, run by scripts/package.sh): whatever
# the install rules install, under the install prefix, which a package
# build sets to /usr so the private folder is /usr/lib/<triplet>/sonquet.
# What a Debian package carries and a plain `cmake --install` does not
# (stripped binaries, gzipped manual pages, the copyright file,
# changelog.Debian.gz, the lintian overrides) packaging/debian/stage.cmake
# adds to CPack's staging folder.

set(SONQUET_PACKAGE_MAINTAINER
    "sonquet maintainers <maintainers@users.noreply.c-seed-614299cb.example>"
    CACHE STRING "Maintainer field of the Debian package")
# The Debian revision: changelog.Debian.gz belongs to a package whose
# version has one.
set(SONQUET_PACKAGE_RELEASE 1 CACHE STRING "Debian revision of the package")

set(sonquet_debian_changelog ${PROJECT_SOURCE_DIR}/packaging/debian/changelog)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${sonquet_debian_changelog})
file(STRINGS ${sonquet_debian_changelog} sonquet_changelog_top LIMIT_COUNT 1)
string(REGEX MATCH "\\(([^)]*)\\)" sonquet_changelog_match "${sonquet_changelog_top}")
if(NOT CMAKE_MATCH_1 STREQUAL "${PROJECT_VERSION}-${SONQUET_PACKAGE_RELEASE}")
  message(WARNING "packaging/debian/changelog starts at ${CMAKE_MATCH_1}, the "
          "package is ${PROJECT_VERSION}-${SONQUET_PACKAGE_RELEASE}: add an entry")
endif()

set(CPACK_PACKAGE_NAME sonquet)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT ${SONQUET_PACKAGE_MAINTAINER})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "bass boost and biquad filter effects, bit-exact in fixed point")
set(CPACK_PACKAGE_DESCRIPTION [=[
sonquet is an audio-effect plug-in library with two effects: a low-shelf
Bass Boost and a Variable Filters biquad with eight responses (global
preamp, low pass, high pass, band pass, notch, low shelf, high shelf,
peaking).
Coefficients are designed in double precision; every sample is filtered
with integer arithmetic alone, so the output is bit-identical on every
processor.

This package contains sonquet-host, a command-line program that generates
test signals, runs audio files through either effect, configures and
stores their settings, with its manual page and bash completion, and the
effect library it loads; and both effects as LADSPA plug-ins and as an
LV2 bundle, mono and stereo, for any LADSPA or LV2 host.]=])

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE ${SONQUET_PACKAGE_RELEASE})
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_PRE_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/packaging/debian/stage.cmake)
set(CPACK_SONQUET_DEBIAN_SOURCE_DIR ${PROJECT_SOURCE_DIR}/packaging/debian)
set(CPACK_SONQUET_DOC_DIR ${CMAKE_INSTALL_DOCDIR})
set(CPACK_SONQUET_STRIP ${CMAKE_STRIP})

include(CPack)
