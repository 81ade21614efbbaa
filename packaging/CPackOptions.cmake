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
  # One whole install of the program, the portable layout no part of it (the template's page of
  # components is its own: the program and the choice of PATH).
  set(CPACK_MONOLITHIC_INSTALL ON)
  set(CPACK_PACKAGE_FILE_NAME "${CPACK_TESMAR_SETUP_NAME}")
endif()
