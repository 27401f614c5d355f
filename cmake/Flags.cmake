# One place for the compiler flags that every target of ours carries.
add_library(korvane_flags INTERFACE)
target_compile_options(korvane_flags INTERFACE
  $<$<CXX_COMPILER_ID:GNU,Clang>:-Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wno-sign-conversion>
  $<$<CXX_COMPILER_ID:MSVC>:/W4 /utf-8>)
# GCC 12 reports -Wrestrict for ordinary `"x" + std::string` at -O2 and above (a known false
# positive of its string inlining, fixed in GCC 13).
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
  target_compile_options(korvane_flags INTERFACE -Wno-restrict)
endif()
target_compile_definitions(korvane_flags INTERFACE
  QT_NO_CONTEXTLESS_CONNECT
  $<$<CONFIG:Debug>:_GLIBCXX_ASSERTIONS>)

if(KORVANE_WERROR)
  target_compile_options(korvane_flags INTERFACE
    $<$<CXX_COMPILER_ID:GNU,Clang>:-Werror> $<$<CXX_COMPILER_ID:MSVC>:/WX>)
endif()

if(KORVANE_ASSERTIONS)
  target_compile_definitions(korvane_flags INTERFACE _GLIBCXX_ASSERTIONS)
endif()

if(KORVANE_SANITIZE)
  target_compile_options(korvane_flags INTERFACE
    -fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
  target_link_options(korvane_flags INTERFACE -fsanitize=address,undefined)
endif()

# Coverage feedback for libFuzzer in everything the fuzz targets reach; the targets themselves
# link the fuzzer's main.
if(KORVANE_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "KORVANE_FUZZ needs clang, which carries libFuzzer (the fuzz preset)")
  endif()
  target_compile_options(korvane_flags INTERFACE -fsanitize=fuzzer-no-link)
endif()

# Stricter rules for the program's own sources, linked privately by every target under src/ so
# that tests and benchmarks keep the plain flags: no implicit conversion between QString and
# 8-bit text (every literal says its encoding), nothing that Qt deprecated up to the version we
# build against, and a virtual destructor wherever there are virtual functions.
add_library(korvane_source_guards INTERFACE)
target_compile_definitions(korvane_source_guards INTERFACE
  QT_NO_CAST_FROM_ASCII
  QT_NO_CAST_TO_ASCII
  QT_DISABLE_DEPRECATED_UP_TO=0x060400)
target_compile_options(korvane_source_guards INTERFACE
  $<$<CXX_COMPILER_ID:GNU,Clang>:-Wnon-virtual-dtor>)
