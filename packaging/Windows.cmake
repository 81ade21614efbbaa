# Install rules for Windows: the layout of the installed program on Linux, so that the program
# finds its starting files and its manual the same way (config/RunPlaces.h):
#   bin/                 Tesmar.exe, tesmar-cli.exe, and Qt's DLLs and plugins (windeployqt);
#   share/tesmar/        the starting text files, copied to %APPDATA%\tesmar\ at the first start
#                        when bin/ cannot be written (C:\Program Files\...);
#   share/doc/tesmar/    the manual help.pdf.
# A folder that the user may write and that holds Type.ini beside the executable runs portable:
# copying bin/'s contents with the starting files and help.pdf into one folder gives that.
file(GLOB starting_files CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/res/ini/*.ini)
install(TARGETS Tesmar tesmar-cli RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# What windeployqt placed beside the executable at build time.
install(DIRECTORY ${TESMAR_BIN_DIR}/ DESTINATION ${CMAKE_INSTALL_BINDIR}
        FILES_MATCHING PATTERN "*.dll" PATTERN "*.qm"
        PATTERN "*.ini" EXCLUDE PATTERN "*.pdf" EXCLUDE)
install(FILES ${starting_files} DESTINATION ${TESMAR_INSTALL_DATADIR})
install(FILES ${TESMAR_BIN_DIR}/help.pdf DESTINATION ${TESMAR_INSTALL_DOCDIR})
