# Running the Windows tests under Wine (the emulator that the cross build names): a private
# prefix in the build folder, made headless on the first run, and one Wine server for all the
# tests, started by the first test (a CTest fixture) and ended by the last.
set(TESMAR_WINEPREFIX ${CMAKE_BINARY_DIR}/wineprefix CACHE PATH "The tests' private Wine prefix")
# No display, no messages from Wine, and no offer to install Wine's .NET or browser engine.
set(TESMAR_WINE_ENVIRONMENT
    "WINEPREFIX=${TESMAR_WINEPREFIX};WINEDEBUG=-all;WINEDLLOVERRIDES=mscoree,mshtml=;DISPLAY="
    CACHE INTERNAL "")

find_program(TESMAR_WINESERVER wineserver REQUIRED)
add_test(NAME wine.start COMMAND sh ${CMAKE_CURRENT_LIST_DIR}/wine_start.sh ${TESMAR_WINESERVER})
add_test(NAME wine.stop COMMAND ${TESMAR_WINESERVER} -k)
set_tests_properties(wine.start PROPERTIES FIXTURES_SETUP wine TIMEOUT 300
                     ENVIRONMENT "${TESMAR_WINE_ENVIRONMENT}")
set_tests_properties(wine.stop PROPERTIES FIXTURES_CLEANUP wine
                     ENVIRONMENT "${TESMAR_WINE_ENVIRONMENT}")

# Marks a test as one that runs under Wine.
function(tesmar_emulated_test name)
  set_tests_properties(${name} PROPERTIES FIXTURES_REQUIRED wine TIMEOUT 300
                       ENVIRONMENT "${TESMAR_WINE_ENVIRONMENT}")
endfunction()
