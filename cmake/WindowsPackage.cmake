# The Windows zip (cpack -G ZIP in build-windows/; ./build.sh windows does it all): one folder
# holding ordtour.exe and DUMPEX.exe (static: no DLL beside them), the key-summary screen image
# TAVO.065 beside them, where the tour finds it, README.md and LICENSE, and the manual pages as
# HTML in doc/.
install(FILES ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION .)

set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME ordtour)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "the ordtour developers")
set(CPACK_PACKAGE_FILE_NAME ordtour-${PROJECT_VERSION}-windows-x64)
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
set(CPACK_STRIP_FILES ON)
include(CPack)
