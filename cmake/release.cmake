# SPDX-License-Identifier: MIT
# The release: what `make install` and `make package` install (the programs,
# the help file and the catalogues are added where they are built), the
# version text of --version, the manual pages, the documentation directory,
# shell completion, and the Debian package.

# Installing builds what is installed and nothing else: `make install` and
# `make package` build the target `installables`, never `all` with its tests.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)
add_custom_target(installables)
add_dependencies(installables velkora osc2vcd)
foreach(_target helpfile catalogues)
  if(TARGET ${_target})
    add_dependencies(installables ${_target})
  endif()
endforeach()

install(TARGETS velkora osc2vcd RUNTIME DESTINATION "${CMAKE_INSTALL_BINDIR}")

# --version: the project's version, and `git describe` when built from a git tree.
set(VELKORA_GENERATED "${CMAKE_BINARY_DIR}/generated")
add_custom_target(version_text
  COMMAND "${CMAKE_COMMAND}" -DSOURCE_DIR=${CMAKE_SOURCE_DIR} -DOUTPUT=${VELKORA_GENERATED}/program/version_text.hpp
          -DVERSION=${PROJECT_VERSION} -P "${CMAKE_SOURCE_DIR}/cmake/version_text.cmake"
  BYPRODUCTS "${VELKORA_GENERATED}/program/version_text.hpp"
  COMMENT "Version text" VERBATIM)
add_dependencies(velkora version_text)
target_include_directories(velkora PRIVATE "${VELKORA_GENERATED}")

# The manual pages with the project's version filled in, compressed as Debian
# installs them.
find_program(VELKORA_GZIP gzip REQUIRED)
set(_compressed "")
foreach(_page velkora osc2vcd)
  configure_file("${CMAKE_SOURCE_DIR}/data/${_page}.1" "${CMAKE_BINARY_DIR}/man/${_page}.1" @ONLY)
  add_custom_command(OUTPUT "${CMAKE_BINARY_DIR}/man/${_page}.1.gz"
    COMMAND "${VELKORA_GZIP}" -9 -n -c "${CMAKE_BINARY_DIR}/man/${_page}.1" > "${CMAKE_BINARY_DIR}/man/${_page}.1.gz"
    DEPENDS "${CMAKE_BINARY_DIR}/man/${_page}.1"
    COMMENT "Compressing the manual page ${_page}.1")
  list(APPEND _compressed "${CMAKE_BINARY_DIR}/man/${_page}.1.gz")
endforeach()
add_custom_target(manpages ALL DEPENDS ${_compressed})
add_dependencies(installables manpages)
install(FILES ${_compressed} DESTINATION "${CMAKE_INSTALL_MANDIR}/man1")

# /usr/share/doc/velkora: the README, the changelog compressed, the copyright
# file in Debian's machine-readable format. The changelog is CHANGELOG.md in
# the Debian changelog's format, which a native package's changelog.gz is read as.
set(CPACK_PACKAGE_CONTACT "Velkora developers <velkora@example.org>")
find_program(VELKORA_BASH bash REQUIRED)
add_custom_command(OUTPUT "${CMAKE_BINARY_DIR}/doc/changelog.gz"
  COMMAND "${CMAKE_COMMAND}" -E make_directory "${CMAKE_BINARY_DIR}/doc"
  COMMAND "${VELKORA_BASH}" "${CMAKE_SOURCE_DIR}/tools/dist/debian_changelog.sh" "${CMAKE_SOURCE_DIR}/CHANGELOG.md"
          "${CPACK_PACKAGE_CONTACT}" "${CMAKE_BINARY_DIR}/doc/changelog.gz"
  DEPENDS "${CMAKE_SOURCE_DIR}/CHANGELOG.md" "${CMAKE_SOURCE_DIR}/tools/dist/debian_changelog.sh"
  COMMENT "Writing the changelog" VERBATIM)
add_custom_target(changelog ALL DEPENDS "${CMAKE_BINARY_DIR}/doc/changelog.gz")
add_dependencies(installables changelog)
install(FILES "${CMAKE_SOURCE_DIR}/README.md" "${CMAKE_SOURCE_DIR}/data/copyright"
              "${CMAKE_BINARY_DIR}/doc/changelog.gz"
        DESTINATION "${CMAKE_INSTALL_DOCDIR}")

# Shell completion where bash-completion and zsh look for it.
install(FILES "${CMAKE_SOURCE_DIR}/data/completion/velkora"
        DESTINATION "${CMAKE_INSTALL_DATADIR}/bash-completion/completions")
install(FILES "${CMAKE_SOURCE_DIR}/data/completion/velkora" DESTINATION "${CMAKE_INSTALL_DATADIR}/bash-completion/completions"
        RENAME osc2vcd)
install(FILES "${CMAKE_SOURCE_DIR}/data/completion/_velkora"
        DESTINATION "${CMAKE_INSTALL_DATADIR}/zsh/vendor-completions")

# Debian package (cpack -G DEB, or make package): installed under /usr, its
# library dependencies found by dpkg-shlibdeps.
set(CPACK_PACKAGE_NAME velkora)
set(CPACK_PACKAGE_VENDOR "The Velkora authors")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "watch and drive PC parallel (LPT) ports in a text terminal")
set(CPACK_PACKAGE_DESCRIPTION "A full-screen text-mode tool that shows the data, status and control
registers of a parallel port with a live timing diagram of the printer
lines, and offers a register editor, a strobe-response capture, a printer
service tracer, ESC/P printer control, a pins window with a loopback
self-test and a hypertext help (in Russian and English). From scripts it
reads, sets, pulses and waits for single lines and records the lines
into value change dumps. Real ports are used through ppdev or direct
I/O; without one, simulated ports let the whole program be tried.")
set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://example.org/velkora")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_GENERATOR DEB)
include(CPack)
