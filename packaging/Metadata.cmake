# What every package of the program says about it, on Linux and on Windows.
set(CPACK_PACKAGE_NAME tesmar)
set(CPACK_PACKAGE_VENDOR "ORV Radio")
set(CPACK_PACKAGE_CONTACT "ORV Radio <support@orv-radio.example.com>")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "configuration utility for serial radio transceiver modules")
set(CPACK_PACKAGE_HOMEPAGE_URL "https://www.orv-radio.example.com/")
set(CPACK_OUTPUT_FILE_PREFIX ${CMAKE_BINARY_DIR}/packages)
set(CPACK_STRIP_FILES ON)
