# What turns the build into something to install: the build-info header,
# the install rules beyond the binary and the man page (completions,
# documents, licence) and the Debian package that `make package` builds with
# CPack. The version is written once, in project(quarnel VERSION ...).

# base/build_info.h: name, version and source revision, written at configure
# time and again at every build, since the revision moves without CMake.
set(buildInfoArgs -DSOURCE_DIR=${CMAKE_SOURCE_DIR} -DOUTPUT=${CMAKE_BINARY_DIR}/generated/base/build_info.h
    -DNAME=${PROJECT_NAME} -DVERSION=${PROJECT_VERSION})
execute_process(COMMAND ${CMAKE_COMMAND} ${buildInfoArgs} -P ${CMAKE_SOURCE_DIR}/cmake/build_info.cmake)
add_custom_target(buildInfo COMMAND ${CMAKE_COMMAND} ${buildInfoArgs} -P ${CMAKE_SOURCE_DIR}/cmake/build_info.cmake
  BYPRODUCTS ${CMAKE_BINARY_DIR}/generated/base/build_info.h)
add_dependencies(quarnel_base buildInfo)
# Every subsystem links the base library, so the header is visible to all.
target_include_directories(quarnel_base PUBLIC ${CMAKE_BINARY_DIR}/generated)

include(GNUInstallDirs)
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

# Completion scripts come from the binary itself, so they never drift from
# its options; bash and zsh look for them under these names.
if(NOT CMAKE_CROSSCOMPILING)
  foreach(shell bash zsh)
    add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/completion.${shell}
      COMMAND quarnel --completion-script-${shell} > ${CMAKE_BINARY_DIR}/completion.${shell}
      DEPENDS quarnel)
  endforeach()
  add_custom_target(completions ALL DEPENDS ${CMAKE_BINARY_DIR}/completion.bash ${CMAKE_BINARY_DIR}/completion.zsh)
  install(FILES ${CMAKE_BINARY_DIR}/completion.bash
          DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions RENAME quarnel)
  install(FILES ${CMAKE_BINARY_DIR}/completion.zsh
          DESTINATION ${CMAKE_INSTALL_DATADIR}/zsh/vendor-completions RENAME _quarnel)
  # Debian keeps manual pages compressed; man reads them either way.
  install(CODE "execute_process(COMMAND gzip -9nf
    \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_MANDIR}/man1/quarnel.1\")")
endif()

# Documents: the user's pages and README (packaging/README.md, not the
# developers' one), the licence, the third-party notice, the history, and
# the copyright and changelog where Debian expects them.
file(GLOB docPages ${CMAKE_SOURCE_DIR}/doc/*.md ${CMAKE_SOURCE_DIR}/doc/*.json ${CMAKE_SOURCE_DIR}/doc/*.png)
install(FILES ${docPages} ${CMAKE_SOURCE_DIR}/packaging/README.md ${CMAKE_SOURCE_DIR}/LICENSE
              ${CMAKE_SOURCE_DIR}/THIRD-PARTY-NOTICES.md ${CMAKE_SOURCE_DIR}/CHANGELOG.md
              ${CMAKE_SOURCE_DIR}/packaging/copyright
        DESTINATION ${CMAKE_INSTALL_DOCDIR})
# The date of the release the version names (see CHANGELOG.md).
set(QUARNEL_RELEASE_DATE "Wed, 16 Dec 2026 12:00:00 +0000")
set(QUARNEL_MAINTAINER "quarnel maintainers <quarnel@example.org>" CACHE STRING
    "Maintainer named in the Debian package")
configure_file(${CMAKE_SOURCE_DIR}/packaging/changelog.Debian.in ${CMAKE_BINARY_DIR}/changelog @ONLY)
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/changelog.gz
  COMMAND gzip -9nc ${CMAKE_BINARY_DIR}/changelog > ${CMAKE_BINARY_DIR}/changelog.gz
  DEPENDS ${CMAKE_BINARY_DIR}/changelog)
add_custom_target(debianChangelog ALL DEPENDS ${CMAKE_BINARY_DIR}/changelog.gz)
install(FILES ${CMAKE_BINARY_DIR}/changelog.gz DESTINATION ${CMAKE_INSTALL_DOCDIR})

# The Debian package: cpack -G DEB in the release build (make package).
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME quarnel)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "${QUARNEL_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "segment hashes for disk images")
# CPack puts the summary first as the synopsis and indents these lines.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "quarnel computes per-segment digests (MD5, SHA-1, SHA-2) of disk images
and devices in one read, and verifies an image against them later,
listing the sector ranges that changed. Results are plain CSV files.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The completion script is installed; bash reads it once bash-completion is.
set(CPACK_DEBIAN_PACKAGE_SUGGESTS bash-completion)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS OFF)
find_program(DPKG_SHLIBDEPS dpkg-shlibdeps)
if(DPKG_SHLIBDEPS)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
else()
  # What dpkg-shlibdeps derives on Debian 12 for this binary.
  set(CPACK_DEBIAN_PACKAGE_DEPENDS
      "libafflib0v5 (>= 3.7.6), libc6 (>= 2.34), libewf2 (>= 20140813), libgcc-s1 (>= 3.0), libqcow1 (>= 20201213), libssl3 (>= 3.0.0), libstdc++6 (>= 12), libtsk19 (>= 4.11), libvhdi1 (>= 20201018), libvmdk1 (>= 20150516)")
endif()
include(CPack)
