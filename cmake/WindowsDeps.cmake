# The libraries that Debian has no MinGW build of, compiled from the sources that
# scripts/windows-deps unpacks into KORVANE_WINDOWS_DEPS, under the names that find_package
# gives them in the Linux build: SQLite::SQLite3, simdjson::simdjson, GTest::gtest and
# GTest::gtest_main. Their own warnings are theirs: our flags (and -Werror) stay off them, and
# their headers are system headers to our code.
set(deps "${KORVANE_WINDOWS_DEPS}")
foreach(file sqlite/sqlite3.c simdjson/simdjson.cpp)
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
