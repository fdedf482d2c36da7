# Run by CPack after it installs into its staging folder: adds what Debian
# policy asks of a binary package and a plain install leaves out. ELF files
# are stripped as dh_strip does, of the .comment and .note sections too. Manual
# pages and the changelog are compressed with gzip -9n (no name, no time
# stamp), so the package comes out the same from the same sources.

if(NOT CPACK_GENERATOR STREQUAL "DEB")
  return()
endif()

set(root ${CPACK_TEMPORARY_INSTALL_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX})
if(NOT IS_DIRECTORY ${root})
  message(FATAL_ERROR "no staged install at ${root}")
endif()

function(gzip_in_place file)
  execute_process(COMMAND gzip -9nf ${file} RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "gzip ${file} failed")
  endif()
endfunction()

file(GLOB_RECURSE staged_files LIST_DIRECTORIES false ${root}/*)
foreach(file IN LISTS staged_files)
  if(IS_SYMLINK ${file})
    continue()
  endif()
  file(READ ${file} magic LIMIT 4 HEX)
  if(magic STREQUAL "7f454c46")
    execute_process(COMMAND ${CPACK_SONQUET_STRIP} --strip-unneeded
                            --remove-section=.comment --remove-section=.note ${file}
                    RESULT_VARIABLE failed)
    if(failed)
      message(FATAL_ERROR "strip ${file} failed")
    endif()
  endif()
endforeach()

file(GLOB_RECURSE manual_pages LIST_DIRECTORIES false ${root}/share/man/*)
foreach(page IN LISTS manual_pages)
  if(NOT page MATCHES "\\.gz$")
    gzip_in_place(${page})
  endif()
endforeach()

# CPack sets DESTDIR, which file(INSTALL) would prepend again.
set(doc ${root}/${CPACK_SONQUET_DOC_DIR})
file(MAKE_DIRECTORY ${doc})
file(COPY_FILE ${CPACK_SONQUET_DEBIAN_SOURCE_DIR}/copyright ${doc}/copyright)
file(COPY_FILE ${CPACK_SONQUET_DEBIAN_SOURCE_DIR}/changelog ${doc}/changelog.Debian)
file(CHMOD ${doc}/copyright ${doc}/changelog.Debian
     FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
gzip_in_place(${doc}/changelog.Debian)

set(overrides ${root}/share/lintian/overrides)
file(MAKE_DIRECTORY ${overrides})
file(COPY_FILE ${CPACK_SONQUET_DEBIAN_SOURCE_DIR}/lintian-overrides ${overrides}/sonquet)
file(CHMOD ${overrides}/sonquet FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
