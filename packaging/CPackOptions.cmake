# Read by cpack for each package kind. The archives (.tar.gz on Linux, .zip on Windows) are the
# portable layout alone; the Debian package and the Windows setup take every rule outside it.
if(CPACK_GENERATOR STREQUAL "TGZ" OR CPACK_GENERATOR STREQUAL "ZIP")
  set(CPACK_ARCHIVE_COMPONENT_INSTALL ON)
  set(CPACK_COMPONENTS_ALL portable)
  set(CPACK_COMPONENTS_GROUPING ALL_COMPONENTS_IN_ONE)
  set(CPACK_COMPONENT_INCLUDE_TOPLEVEL_DIRECTORY ON)
  set(CPACK_PACKAGE_FILE_NAME "${CPACK_TESMAR_PORTABLE_NAME}")
  set(CPACK_ARCHIVE_FILE_NAME "${CPACK_TESMAR_PORTABLE_NAME}")
elseif(CPACK_GENERATOR STREQUAL "NSIS")
  # One whole install, without a page of components: the portable layout is no part of it.
  set(CPACK_MONOLITHIC_INSTALL ON)
  set(CPACK_PACKAGE_FILE_NAME "${CPACK_TESMAR_SETUP_NAME}")
  # The setup keeps the install folder in Software\<maker>\Tesmar, and the uninstaller removes
  # that key but not the maker's key above it. Here (these commands come first in the
  # uninstaller) the program's key goes, and the maker's with it once nothing else is left in it.
  set(key "Software\\${CPACK_PACKAGE_VENDOR}")
  set(CPACK_NSIS_EXTRA_UNINSTALL_COMMANDS
      "DeleteRegKey SHCTX \"${key}\\${CPACK_PACKAGE_INSTALL_REGISTRY_KEY}\"\n  DeleteRegKey /ifempty SHCTX \"${key}\"")
endif()
