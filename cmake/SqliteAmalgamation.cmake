# SQLite for the Windows build, as the target tesmar_sqlite. Debian ships no SQLite for MinGW, so
# its one-file form (sqlite3.c, the amalgamation) is made in the build folder from Debian's
# source package of SQLite: `apt-get source --download-only sqlite3` (scripts/setup.sh adds the
# deb-src entry that it needs), then the source's own `make sqlite3.c` with the host's compiler
# and tclsh. Nothing of it enters the repository. TESMAR_SQLITE_AMALGAMATION names a folder that
# holds sqlite3.c and sqlite3.h already. When neither can be had, the build goes on without
# SQLite and its journal file says that it is not available in this build.
set(TESMAR_SQLITE_AMALGAMATION "" CACHE PATH
    "A folder with SQLite's sqlite3.c and sqlite3.h (empty: make them from Debian's source package)")

function(tesmar_make_sqlite_amalgamation dir out)
  file(MAKE_DIRECTORY ${dir})
  file(GLOB tarball ${dir}/sqlite3_*.orig.tar.*)
  list(FILTER tarball EXCLUDE REGEX "orig-www")
  if(NOT tarball)
    message(STATUS "SQLite for Windows: fetching Debian's source package of sqlite3")
    execute_process(COMMAND apt-get source --download-only sqlite3 WORKING_DIRECTORY ${dir}
                    RESULT_VARIABLE failed OUTPUT_QUIET ERROR_VARIABLE said)
    file(GLOB tarball ${dir}/sqlite3_*.orig.tar.*)
    list(FILTER tarball EXCLUDE REGEX "orig-www")
    if(NOT tarball)
      message(WARNING "SQLite for Windows: apt-get source sqlite3 failed (a deb-src entry is "
                      "needed; scripts/setup.sh adds one): ${said}")
      return()
    endif()
  endif()
  list(GET tarball 0 tarball)
  file(REMOVE_RECURSE ${dir}/source ${dir}/make)
  file(ARCHIVE_EXTRACT INPUT ${tarball} DESTINATION ${dir}/source)
  file(GLOB top LIST_DIRECTORIES true ${dir}/source/*)
  file(MAKE_DIRECTORY ${dir}/make)
  message(STATUS "SQLite for Windows: making sqlite3.c from ${tarball}")
  execute_process(COMMAND ${top}/configure --disable-tcl --quiet WORKING_DIRECTORY ${dir}/make
                  RESULT_VARIABLE failed OUTPUT_QUIET ERROR_VARIABLE said)
  if(NOT failed)
    execute_process(COMMAND make sqlite3.c WORKING_DIRECTORY ${dir}/make
                    RESULT_VARIABLE failed OUTPUT_QUIET ERROR_VARIABLE said)
  endif()
  if(failed OR NOT EXISTS ${dir}/make/sqlite3.c)
    message(WARNING "SQLite for Windows: sqlite3.c could not be made (the host's cc, make and "
                    "tclsh are needed): ${said}")
    return()
  endif()
  file(COPY ${dir}/make/sqlite3.c ${dir}/make/sqlite3.h DESTINATION ${out})
  file(REMOVE_RECURSE ${dir}/source ${dir}/make)
endfunction()

set(amalgamation ${TESMAR_SQLITE_AMALGAMATION})
if(NOT amalgamation)
  set(amalgamation ${CMAKE_BINARY_DIR}/sqlite/amalgamation)
  if(NOT EXISTS ${amalgamation}/sqlite3.c)
    tesmar_make_sqlite_amalgamation(${CMAKE_BINARY_DIR}/sqlite ${amalgamation})
  endif()
endif()

if(EXISTS ${amalgamation}/sqlite3.c AND EXISTS ${amalgamation}/sqlite3.h)
  enable_language(C)
  add_library(tesmar_sqlite STATIC ${amalgamation}/sqlite3.c)
  target_include_directories(tesmar_sqlite SYSTEM PUBLIC ${amalgamation})
  # Threads as the journal uses them; no extensions loaded from files.
  target_compile_definitions(tesmar_sqlite PRIVATE SQLITE_THREADSAFE=1 SQLITE_OMIT_LOAD_EXTENSION
                             SQLITE_DQS=0)
  target_compile_options(tesmar_sqlite PRIVATE -w)
else()
  message(WARNING "SQLite for Windows: not found; this build keeps no journal file")
endif()
