# The libraries that Debian has no MinGW build of, compiled from the sources that
# scripts/windows-deps unpacks into KORVANE_WINDOWS_DEPS, under the names that find_package
# gives them in the Linux build: SQLite::SQLite3, simdjson::simdjson, GTest::gtest and
# GTest::gtest_main; libzip (with zlib) as libzip::zip, which scripts/windows-deps has compiled.
# Their own warnings are theirs: our flags (and -Werror) stay off them, and their headers are
# system headers to our code. Qt for Windows is the one that scripts/windows-qt builds, found
# through the link KORVANE_WINDOWS_DEPS/qt (KORVANE_WINDOWS_QT is where it leads); libpq, with
# OpenSSL, the one that scripts/windows-libpq builds, through KORVANE_WINDOWS_DEPS/libpq
# (KORVANE_WINDOWS_LIBPQ), as PostgreSQL::libpq: without it korvane publish is left out.
set(deps "${KORVANE_WINDOWS_DEPS}")
foreach(file sqlite/sqlite3.c simdjson/simdjson.cpp zip/lib/libzip.a)
  if(NOT EXISTS "${deps}/${file}")
    message(FATAL_ERROR "${deps}/${file} is missing: run scripts/windows-deps (or scripts/setup)")
  endif()
endforeach()

enable_language(C)
add_library(korvane_sqlite3 STATIC "${deps}/sqlite/sqlite3.c")
target_include_directories(korvane_sqlite3 SYSTEM INTERFACE "${deps}/sqlite")
# The options of Debian's own build that the store could notice: serialized threading, deleted
# content overwritten, URI file names.
target_compile_definitions(korvane_sqlite3 PRIVATE
  SQLITE_THREADSAFE=1 SQLITE_SECURE_DELETE SQLITE_USE_URI=1 SQLITE_OMIT_LOAD_EXTENSION)
add_library(SQLite::SQLite3 ALIAS korvane_sqlite3)

add_library(korvane_simdjson STATIC "${deps}/simdjson/simdjson.cpp")
target_include_directories(korvane_simdjson SYSTEM PUBLIC "${deps}/simdjson")
add_library(simdjson::simdjson ALIAS korvane_simdjson)

if(KORVANE_BUILD_TESTS)
  set(gtest_src /usr/src/googletest/googletest)
  add_library(korvane_gtest STATIC "${gtest_src}/src/gtest-all.cc")
  target_include_directories(korvane_gtest SYSTEM PUBLIC "${gtest_src}/include")
  target_include_directories(korvane_gtest PRIVATE "${gtest_src}")
  add_library(GTest::gtest ALIAS korvane_gtest)
  add_library(korvane_gtest_main STATIC "${gtest_src}/src/gtest_main.cc")
  target_link_libraries(korvane_gtest_main PUBLIC korvane_gtest)
  add_library(GTest::gtest_main ALIAS korvane_gtest_main)
endif()

add_library(libzip::zip STATIC IMPORTED GLOBAL)
set_target_properties(libzip::zip PROPERTIES
  IMPORTED_LOCATION "${deps}/zip/lib/libzip.a"
  INTERFACE_INCLUDE_DIRECTORIES "${deps}/zip/include"
  INTERFACE_COMPILE_DEFINITIONS ZIP_STATIC
  INTERFACE_LINK_LIBRARIES "${deps}/zip/lib/libz.a;advapi32")

if(EXISTS "${deps}/libpq/bin/libpq.dll")
  get_filename_component(KORVANE_WINDOWS_LIBPQ "${deps}/libpq" REALPATH)
  add_library(korvane_windows_libpq SHARED IMPORTED GLOBAL)
  set_target_properties(korvane_windows_libpq PROPERTIES
    IMPORTED_LOCATION "${KORVANE_WINDOWS_LIBPQ}/bin/libpq.dll"
    IMPORTED_IMPLIB "${KORVANE_WINDOWS_LIBPQ}/lib/libpq.a"
    INTERFACE_INCLUDE_DIRECTORIES "${KORVANE_WINDOWS_LIBPQ}/include")
  add_library(PostgreSQL::libpq ALIAS korvane_windows_libpq)
endif()

if(KORVANE_WITH_QT)
  if(NOT EXISTS "${deps}/qt/lib/cmake/Qt6/Qt6Config.cmake")
    message(FATAL_ERROR "${deps}/qt holds no Qt for Windows: run scripts/windows-qt "
                        "(or scripts/test)")
  endif()
  # Qt's packages are looked for in its own prefix (the toolchain keeps find_package inside the
  # MinGW root otherwise); moc, rcc and the rest are the build machine's, from QT_HOST_PATH.
  get_filename_component(KORVANE_WINDOWS_QT "${deps}/qt" REALPATH)
  list(APPEND CMAKE_FIND_ROOT_PATH "${KORVANE_WINDOWS_QT}")
  list(APPEND CMAKE_PREFIX_PATH "${KORVANE_WINDOWS_QT}")
  set(QT_HOST_PATH /usr CACHE PATH "Where the build machine's Qt tools are")
  set(QT_HOST_PATH_CMAKE_DIR /usr/lib/x86_64-linux-gnu/cmake CACHE PATH
    "Where the build machine's Qt CMake packages are")
endif()
