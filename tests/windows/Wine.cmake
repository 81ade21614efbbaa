# Running the Windows tests under Wine (the emulator that the cross build names): a private
# prefix in the build folder, made on the first run, one Wine server for all the tests and a
# virtual display (Xvfb) for their windows, both started by the first test (a CTest fixture) and
# ended by the last.
set(TESMAR_WINEPREFIX ${CMAKE_BINARY_DIR}/wineprefix CACHE PATH "The tests' private Wine prefix")
# No messages from Wine, and no offer to install Wine's .NET or browser engine.
set(TESMAR_WINE_ENVIRONMENT
    "WINEPREFIX=${TESMAR_WINEPREFIX};WINEDEBUG=-all;WINEDLLOVERRIDES=mscoree,mshtml="
    CACHE INTERNAL "")
# Every test program runs through wine_run.sh, which gives it the tests' display.
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/wine_run.sh)

find_program(TESMAR_WINESERVER wineserver REQUIRED)
find_program(TESMAR_XVFB Xvfb REQUIRED)
add_test(NAME wine.start COMMAND sh ${CMAKE_CURRENT_LIST_DIR}/wine_start.sh ${TESMAR_WINESERVER})
add_test(NAME wine.stop COMMAND sh ${CMAKE_CURRENT_LIST_DIR}/wine_stop.sh ${TESMAR_WINESERVER})
set_tests_properties(wine.start PROPERTIES FIXTURES_SETUP wine TIMEOUT 300
                     ENVIRONMENT "${TESMAR_WINE_ENVIRONMENT}")
set_tests_properties(wine.stop PROPERTIES FIXTURES_CLEANUP wine
                     ENVIRONMENT "${TESMAR_WINE_ENVIRONMENT}")

# Marks a test as one that runs under Wine.
function(tesmar_emulated_test name)
  set_tests_properties(${name} PROPERTIES FIXTURES_REQUIRED wine TIMEOUT 300
                       ENVIRONMENT "${TESMAR_WINE_ENVIRONMENT}")
endfunction()
