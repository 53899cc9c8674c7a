# Read by cpack before it builds a package: a Debian package must install below /usr, and the
# tour has its data folder compiled in from the install prefix, so the build must say /usr too.
if(CPACK_GENERATOR STREQUAL "DEB" AND NOT CPACK_PACKAGING_INSTALL_PREFIX STREQUAL "/usr")
  message(FATAL_ERROR "A Debian package installs below /usr, and this build is configured for "
                      "${CPACK_PACKAGING_INSTALL_PREFIX}: configure it with "
                      "-DCMAKE_INSTALL_PREFIX=/usr (./build.sh package does it all)")
endif()
