# Install rules and packages for Windows. Two layouts of the same program, as on Linux:
#   installed (the setup program, cmake --install): Tesmar.exe and tesmar-cli.exe at the top of
#     the install folder, the starting files in share/tesmar/, copied to %APPDATA%\tesmar\ at
#     the first start and after an upgrade (C:\Program Files\Tesmar cannot be written;
#     config/StartingFiles.h), the manual in share/doc/tesmar/ (config/RunPlaces.h);
#   portable (the .zip, component "portable"): one folder with the programs, the starting files
#     and the manual side by side, which the program runs from in portable mode.
# scripts/package.sh builds both with CPack on Linux: the setup with NSIS (Debian's makensis),
# for 64-bit Windows.
file(GLOB starting_files CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/res/ini/*.ini)

# The manual is laid out by a Qt program (tools/mkhelp), which only the Linux build has: the
# packages take the Linux build's help.pdf, and the English help.en.pdf beside it.
set(TESMAR_HELP_PDF "" CACHE FILEPATH "The manual help.pdf of a Linux build, for the packages")
if(NOT TESMAR_HELP_PDF AND TESMAR_LINUX_BIN_DIR AND EXISTS ${TESMAR_LINUX_BIN_DIR}/help.pdf)
  set(TESMAR_HELP_PDF ${TESMAR_LINUX_BIN_DIR}/help.pdf)
endif()
set(manual)
if(TESMAR_HELP_PDF)
  get_filename_component(help_dir ${TESMAR_HELP_PDF} DIRECTORY)
  foreach(name help.pdf help.en.pdf)
    if(NOT EXISTS ${help_dir}/${name})
      continue()
    endif()
    # Beside the executable too, so that the build folder runs as a portable copy with its manual.
    add_custom_command(OUTPUT ${TESMAR_BIN_DIR}/${name}
      COMMAND ${CMAKE_COMMAND} -E copy ${help_dir}/${name} ${TESMAR_BIN_DIR}/${name}
      DEPENDS ${help_dir}/${name} VERBATIM)
    list(APPEND manual ${TESMAR_BIN_DIR}/${name})
  endforeach()
  add_custom_target(tesmar_help ALL DEPENDS ${manual})
else()
  message(STATUS "No help.pdf (TESMAR_HELP_PDF): the Windows packages go without the manual")
endif()

# ---- Installed layout -----------------------------------------------------------------------
install(TARGETS Tesmar tesmar-cli RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${starting_files} DESTINATION ${TESMAR_INSTALL_DATADIR})
if(manual)
  install(FILES ${manual} DESTINATION ${TESMAR_INSTALL_DOCDIR})
endif()

# ---- Portable layout: only for the archive ----------------------------------------------------
install(TARGETS Tesmar tesmar-cli RUNTIME DESTINATION . COMPONENT portable EXCLUDE_FROM_ALL)
install(FILES ${starting_files} ${manual} DESTINATION . COMPONENT portable EXCLUDE_FROM_ALL)

# ---- Packages --------------------------------------------------------------------------------
include(${CMAKE_CURRENT_LIST_DIR}/Metadata.cmake)
set(CPACK_GENERATOR NSIS ZIP)
set(CPACK_RESOURCE_FILE_LICENSE ${CMAKE_CURRENT_LIST_DIR}/copyright)

# The setup: C:\Program Files\Tesmar, the Start menu's entries (the window, a command prompt with
# tesmar-cli, the uninstaller), an uninstaller and the entry in the system's list of installed
# programs; the install folder on the user's PATH (HKCU\Environment) unless the user unticks it,
# taken off again by the uninstaller; English or Simplified Chinese by the system's language; a
# "run now" box at the end. Its script is our own template (nsis/NSIS.template.in), which CPack
# finds on CPACK_MODULE_PATH before its own. The user's %APPDATA%\tesmar\ is the user's and stays.
set(CPACK_PACKAGE_INSTALL_DIRECTORY Tesmar)
set(CPACK_PACKAGE_INSTALL_REGISTRY_KEY Tesmar)
set(CPACK_NSIS_INSTALL_ROOT "$PROGRAMFILES64")
set(CPACK_NSIS_PACKAGE_NAME Tesmar)
set(CPACK_NSIS_DISPLAY_NAME Tesmar)
set(CPACK_PACKAGE_EXECUTABLES Tesmar Tesmar)
set(CPACK_NSIS_EXECUTABLES_DIRECTORY .)
set(CPACK_NSIS_INSTALLED_ICON_NAME Tesmar.exe)
set(CPACK_NSIS_MUI_ICON ${PROJECT_SOURCE_DIR}/res/Tesmar.ico)
set(CPACK_NSIS_MUI_UNIICON ${PROJECT_SOURCE_DIR}/res/Tesmar.ico)
set(CPACK_NSIS_URL_INFO_ABOUT ${CPACK_PACKAGE_HOMEPAGE_URL})
set(CPACK_NSIS_IGNORE_LICENSE_PAGE ON)
set(CPACK_NSIS_MANIFEST_DPI_AWARE ON)
# A 64-bit setup with Unicode texts: Debian's makensis makes 32-bit ones by default, and the
# amd64-unicode stubs come with it.
set(CPACK_NSIS_DEFINES "Target amd64-unicode")

set(CPACK_MODULE_PATH ${CMAKE_CURRENT_LIST_DIR}/nsis ${CMAKE_MODULE_PATH})
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_CURRENT_LIST_DIR}/CPackOptions.cmake)
set(CPACK_TESMAR_PORTABLE_NAME "tesmar-${PROJECT_VERSION}-portable-win64")
set(CPACK_TESMAR_SETUP_NAME "tesmar-${PROJECT_VERSION}-win64-setup")
include(CPack)
