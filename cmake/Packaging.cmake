# The Debian package (cpack -G DEB in the build folder; ./build.sh package does it all): ordtour,
# DUMPEX, the key-summary screen TAVO.065 and the manual pages, below the install prefix, which
# must be /usr for a package (the tour has its data folder compiled in).
set(ORDTOUR_PACKAGE_MAINTAINER "ordtour developers <ordtour@example.org>"
    CACHE STRING "The Maintainer field of the Debian package: a name and an e-mail address")

# The files Debian wants in every package's documentation folder: the licence in the
# machine-readable copyright format and a changelog, both from the sources, compressed without
# a name or a time stamp.
set(package_doc_dir ${CMAKE_CURRENT_BINARY_DIR}/package-doc)
file(READ ${PROJECT_SOURCE_DIR}/LICENSE license_text)
string(REGEX REPLACE "\n$" "" license_text "${license_text}")
string(REGEX REPLACE "\n\n" "\n.\n" license_text "${license_text}")
string(REGEX REPLACE "\n" "\n " license_text "${license_text}")
file(WRITE ${package_doc_dir}/copyright
  "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n"
  "Upstream-Name: ordtour\n"
  "\n"
  "Files: *\n"
  "Copyright: 2026 the ordtour developers\n"
  "License: Expat\n"
  " ${license_text}\n")
configure_file(${CMAKE_CURRENT_LIST_DIR}/changelog.in ${package_doc_dir}/changelog @ONLY)
add_custom_command(OUTPUT ${package_doc_dir}/changelog.gz
  COMMAND gzip -9nkf ${package_doc_dir}/changelog
  DEPENDS ${package_doc_dir}/changelog
  VERBATIM)
add_custom_target(package_doc ALL DEPENDS ${package_doc_dir}/changelog.gz)
install(FILES ${package_doc_dir}/copyright ${package_doc_dir}/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/ordtour)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ordtour)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "the ordtour developers")
set(CPACK_PACKAGE_CONTACT ${ORDTOUR_PACKAGE_MAINTAINER})
set(CPACK_PACKAGING_INSTALL_PREFIX ${CMAKE_INSTALL_PREFIX})
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "animated tour of the ORD sort program, and a hex dump converter")
# The extended description: CPack indents each line by one blank; "." is an empty line.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
"Two classic PC text-mode programs, rebuilt to run in a Linux terminal.
.
ordtour is an animated, paged, colour tour of twenty 80x25 screens that
introduces the text file sort program ORD: its options, its sort template,
its sort parameters, its command line and configuration files, and a key
summary loaded from the screen image file TAVO.065.
.
DUMPEX converts a binary file into a hex dump text file, or a hex dump back
into the binary file, choosing the direction by looking at the input.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${ORDTOUR_PACKAGE_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_CURRENT_LIST_DIR}/PackageChecks.cmake)
include(CPack)
